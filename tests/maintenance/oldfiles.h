#pragma once

// Timer files of older data versions, made from a copy of today's template by taking back what
// later versions added, and filled with a small set of lists and activities whose keys have gaps,
// so that a conversion that keeps old keys or loses a reference shows.
//
//   version 24: no "UnQualName" in "Names", "Items" and "Classes"; no "Prefs - Startup"."BackUpPath",
//               "Customer Info"."WasOther", "Other Name Info"."WasCustJob"; an "Items"."Rate"
//               field and an "Old Layouts" table that later versions dropped.
//   version 25: as 24, but with "UnQualName" (filled with texts of its own).
//   Before version 33 "Service Item Info" has no "Sort Parent" and "Sort Name" (nor their index and
//   triggers) and the service item list is sorted as a whole: the earlier union before version 32,
//   one join in 32 (earlier_queries.h). 31 and 32 are files of today's layout otherwise.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace oldfiles {

// Builds an old file of the given version (24, 25, 31 or 32) at path from the template at templatePath.
void makeOldFile(const QString& templatePath, const QString& path, int version);

// Adds count activities to an old or current file (for larger files).
void addActivities(const QString& path, int count);

// One value of a query on a closed file; a null QVariant when there is no row.
QVariant scalar(const QString& path, const QString& sql, const QVariant& parameter = QVariant());

// Runs a statement on a closed file.
void exec(const QString& path, const char* sql);

// Rows of a table of a closed file.
qint64 rowCount(const QString& path, const QString& table);

// The tables of a closed file (SQLite's own included), by name.
QStringList tableNames(const QString& path);

// Every row of a table of a closed file in key order, each value with its storage class, for
// comparing two files cell by cell.
QStringList dumpTable(const QString& path, const QString& table);

} // namespace oldfiles
