#pragma once

// Rebuilding a damaged timer file from the pages it still holds, over the template's schema.

#include <QMap>
#include <QString>

namespace dao::detail {

struct RecoveryResult {
    qint64 rowsKept = 0;       // rows written into the rebuilt file
    qint64 rowsUnreadable = 0; // cells that could not be read whole, or fit no table
    qint64 rowsUnplaced = 0;   // sound rows whose table could not be told
    QMap<QString, qint64> keptByTable;
};

// Reads the damaged file page by page and writes every row it can place, with its key, into target,
// a fresh copy of the template. Raises 3343 when the file holds nothing of a database.
RecoveryResult recoverTimerFile(const QString& damaged, const QString& templatePath, const QString& target);

// Whether a file that does not open as a database still gives the repair something to read: it
// says it is a database, or pages of one can be read from it.
bool holdsDatabase(const QString& path, const QString& templatePath);

// What opening asks of a timer file: it opens exclusively, holds every table and stored query of the
// template, and has a data version the template can work with; with checkPages, every page of it
// also reads as sound.
bool timerFileUsable(const QString& path, const QString& templatePath, bool checkPages);

} // namespace dao::detail
