#pragma once

// List files for the import tests, and a dump of every table of a timer file.

#include "interchange/tlxnames.h"
#include "listrows.h"
#include "store/engine/dao.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace testing_support {

struct ListRow {
    QString type;
    QMap<QString, QString> values;
};

// The timer header block: fromTimer "N" for a list file of the accounting program.
inline QByteArray timerHeader(const QString& company = QStringLiteral("Acme Ltd"),
                              const QString& createTime = QStringLiteral("1234567"),
                              const QString& fromTimer = QStringLiteral("N")) {
    return (QStringLiteral(
                "!TIMERHDR\tVER\tREL\tCOMPANYNAME\tIMPORTEDBEFORE\tFROMTIMER\tCOMPANYCREATETIME\r\n"
                "TIMERHDR\t9\t0\t%1\tN\t%2\t%3\r\n!HDR\tPROD\tVER\r\nHDR\tHalvern\t12\r\n")
                .arg(company, fromTimer, createTime))
        .toLatin1();
}

// A list record: type, name, record number, and more values when given.
inline ListRow row(const QString& type, const QString& name, int refNum, QMap<QString, QString> more = {}) {
    more.insert(tlx::NAME, name);
    more.insert(tlx::REFNUM, QString::number(refNum));
    if (!more.contains(tlx::DELCOUNT))
        more.insert(tlx::DELCOUNT, QStringLiteral("0"));
    if (type == tlx::INVITEM && !more.contains(tlx::INVITEMTYPE))
        more.insert(tlx::INVITEMTYPE, tlx::SERV);
    return {type, more};
}

inline QByteArray listFile(const std::vector<ListRow>& rows, const QByteArray& header = timerHeader()) {
    QByteArray text = header;
    for (const ListRow& r : rows)
        text += listRecord(r.type, r.values);
    return text;
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// The file's schema (tables and indexes as stored), then every row of every table of the open
// timer file, as text, table by table.
inline QStringList dumpTables(dao::Database& db) {
    QStringList out;
    dao::ForwardReader schema =
        db.prepare(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name")).query();
    while (schema.next())
        out << QStringLiteral("schema:") + schema.toString(0) + QLatin1Char('|') + schema.toString(1) +
                   QLatin1Char('|') + schema.toString(2);
    QStringList tables = db.tableNames();
    tables.sort();
    for (const QString& table : tables) {
        dao::ForwardReader rows = db.OpenForwardOnly(table);
        while (rows.next()) {
            QStringList fields;
            for (int i = 0; i < rows.columnCount(); ++i)
                fields << (rows.isNull(i) ? QStringLiteral("<null>") : rows.value(i).toString());
            out << table + QLatin1Char(':') + fields.join(QLatin1Char('|'));
        }
    }
    return out;
}

// Runs SQL on a timer file that is not open (to fill it quickly for a test).
inline bool runSql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    char* error = nullptr;
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK;
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

} // namespace testing_support
