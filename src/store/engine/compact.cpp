// Compacting a closed file into a new one, and repairing a damaged file from what can still be read.

#include "store/engine/detail.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace dao {
namespace detail {

sqlite3* openExclusive(const QString& path);

namespace {

struct Handle {
    sqlite3* db = nullptr;
    ~Handle() {
        if (db)
            sqlite3_close_v2(db);
    }
};

// VACUUM INTO does not sync what it writes.
bool syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QString text(sqlite3_stmt* stmt, int column) {
    const auto* raw = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return raw ? QString::fromUtf8(raw) : QString();
}

struct SchemaEntry {
    QString type, name, table, sql;
};

QStringList columnNames(sqlite3* db, const QString& table) {
    QStringList names;
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid", -1, &info, nullptr);
    const QByteArray t = table.toUtf8();
    sqlite3_bind_text(info, 1, t.constData(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(info) == SQLITE_ROW)
        names << quoteIdent(text(info, 0));
    sqlite3_finalize(info);
    return names;
}

// Copies the rows of one table with their row ids, so that keys and references stay as they were,
// stepping over stretches that cannot be read.
void copyTable(sqlite3* from, sqlite3* to, const QString& table) {
    const QStringList names = columnNames(to, table);
    if (names.isEmpty())
        return;
    QStringList marks;
    for (int i = 1; i <= names.size() + 1; ++i)
        marks << QStringLiteral("?%1").arg(i);
    const QString source = quoteIdent(table);
    const QString insertSql = QStringLiteral("INSERT OR IGNORE INTO ") + source + QStringLiteral(" (rowid,") +
                              names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                              marks.join(QLatin1Char(',')) + QLatin1Char(')');
    const QString readSql = QStringLiteral("SELECT rowid,") + names.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                            source + QStringLiteral(" WHERE rowid > ?1 ORDER BY rowid");
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* read = nullptr;
    if (sqlite3_prepare_v2(to, insertSql.toUtf8().constData(), -1, &insert, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(from, readSql.toUtf8().constData(), -1, &read, nullptr) != SQLITE_OK) {
        // the table cannot be read at all: it stays empty
        sqlite3_finalize(insert);
        sqlite3_finalize(read);
        return;
    }
    const int columns = static_cast<int>(names.size()) + 1;
    qint64 last = std::numeric_limits<qint64>::min();
    qint64 jump = 1;
    for (int failures = 0; failures < 64;) {
        sqlite3_bind_int64(read, 1, last);
        int rc;
        while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
            last = sqlite3_column_int64(read, 0);
            for (int c = 0; c < columns; ++c)
                sqlite3_bind_value(insert, c + 1, sqlite3_column_value(read, c));
            sqlite3_step(insert);
            sqlite3_reset(insert);
            jump = 1;
        }
        sqlite3_reset(read);
        if (rc == SQLITE_DONE)
            break;
        ++failures;
        if (last == std::numeric_limits<qint64>::min())
            last = 0;
        last += jump;
        jump *= 4;
    }
    sqlite3_finalize(read);
    sqlite3_finalize(insert);
}

// AutoNumber keys go on from where they were, never reusing one.
void copySequences(sqlite3* from, sqlite3* to) {
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    if (sqlite3_prepare_v2(from, "SELECT name, seq FROM sqlite_sequence", -1, &read, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(to, "UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1", -1, &write,
                           nullptr) == SQLITE_OK) {
        while (sqlite3_step(read) == SQLITE_ROW) {
            sqlite3_bind_value(write, 1, sqlite3_column_value(read, 0));
            sqlite3_bind_value(write, 2, sqlite3_column_value(read, 1));
            sqlite3_step(write);
            sqlite3_reset(write);
        }
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
}

} // namespace
} // namespace detail

using namespace detail;

namespace DBEngine {

void CompactDatabase(const QString& source, const QString& target) {
    if (QFileInfo::exists(target))
        raise(errTargetExists, QStringLiteral("Database '%1' already exists.").arg(target));
    Handle src;
    src.db = openExclusive(source);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(src.db, "VACUUM INTO ?1", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray t = target.toUtf8();
        sqlite3_bind_text(stmt, 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) {
        // a full disk leaves a part-written target behind
        const int number = errorNumberFor(rc);
        const QString message = QString::fromUtf8(sqlite3_errmsg(src.db));
        QFile::remove(target);
        if (number == errDiskFull)
            raise(errDiskFull, QStringLiteral("Not enough space on disk."));
        raise(number, QStringLiteral("Could not compact '%1': %2").arg(source, message));
    }
    if (!syncFile(target)) {
        QFile::remove(target);
        raise(errDiskIO, QStringLiteral("Could not write '%1' to disk.").arg(target));
    }
}

void RepairDatabase(const QString& path) {
    Handle damaged;
    damaged.db = openExclusive(path);

    // A sound file needs nothing.
    {
        sqlite3_stmt* check = nullptr;
        bool sound = false;
        if (sqlite3_prepare_v2(damaged.db, "PRAGMA integrity_check(1)", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW)
            sound = text(check, 0) == QLatin1String("ok");
        sqlite3_finalize(check);
        if (sound)
            return;
    }

    // Rebuild from the schema and the rows that can still be read.
    std::vector<SchemaEntry> schema;
    {
        sqlite3_stmt* list = nullptr;
        int rc = sqlite3_prepare_v2(damaged.db,
                                    "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                                    "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY type DESC",
                                    -1, &list, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(list)) == SQLITE_ROW) {
            schema.push_back({text(list, 0), text(list, 1), text(list, 2), text(list, 3)});
            rc = SQLITE_OK;
        }
        sqlite3_finalize(list);
        if (rc != SQLITE_DONE || schema.empty())
            raise(errUnrecognizedFormat, QStringLiteral("The file '%1' is damaged beyond repair.").arg(path));
    }

    const QString rebuilt = path + QStringLiteral(".rebuild");
    QFile::remove(rebuilt);
    Handle fresh;
    if (sqlite3_open_v2(rebuilt.toUtf8().constData(), &fresh.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        vfsName().isEmpty() ? nullptr : vfsName().constData()) != SQLITE_OK)
        raise(errCannotOpen, QStringLiteral("Could not create '%1'.").arg(rebuilt));
    sqlite3_exec(fresh.db, "PRAGMA journal_mode=DELETE; BEGIN", nullptr, nullptr, nullptr);
    bool tablesMade = false;
    for (const auto& entry : schema)
        if (entry.type == QLatin1String("table")) {
            if (sqlite3_exec(fresh.db, entry.sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
                tablesMade = true;
        }
    if (!tablesMade) {
        sqlite3_close_v2(fresh.db);
        fresh.db = nullptr;
        QFile::remove(rebuilt);
        raise(errUnrecognizedFormat, QStringLiteral("The file '%1' is damaged beyond repair.").arg(path));
    }
    for (const auto& entry : schema)
        if (entry.type == QLatin1String("table"))
            copyTable(damaged.db, fresh.db, entry.name);
    copySequences(damaged.db, fresh.db);
    for (const auto& entry : schema) {
        if (entry.type != QLatin1String("index"))
            continue;
        if (sqlite3_exec(fresh.db, entry.sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            // Rows that now break a unique index: keep the first of each.
            QStringList names;
            sqlite3_stmt* cols = nullptr;
            const QByteArray n = entry.name.toUtf8();
            sqlite3_prepare_v2(damaged.db, "SELECT name FROM pragma_index_info(?1)", -1, &cols, nullptr);
            sqlite3_bind_text(cols, 1, n.constData(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(cols) == SQLITE_ROW)
                names << quoteIdent(text(cols, 0));
            sqlite3_finalize(cols);
            if (!names.isEmpty()) {
                const QString dedupe = QStringLiteral("DELETE FROM %1 WHERE rowid NOT IN (SELECT min(rowid) FROM %1 "
                                                      "GROUP BY %2)")
                                           .arg(quoteIdent(entry.table), names.join(QLatin1Char(',')));
                sqlite3_exec(fresh.db, dedupe.toUtf8().constData(), nullptr, nullptr, nullptr);
            }
            sqlite3_exec(fresh.db, entry.sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        }
    }
    const int rc = sqlite3_exec(fresh.db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(fresh.db);
    fresh.db = nullptr;
    sqlite3_close_v2(damaged.db);
    damaged.db = nullptr;
    if (rc != SQLITE_OK || !syncFile(rebuilt)) {
        QFile::remove(rebuilt);
        if (errorNumberFor(rc) == errDiskFull)
            raise(errDiskFull, QStringLiteral("Not enough space on disk."));
        raise(errDiskIO, QStringLiteral("Could not write the repaired file '%1'.").arg(rebuilt));
    }
    if (std::rename(QFile::encodeName(rebuilt).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(rebuilt);
        raise(errDiskIO, QStringLiteral("Could not replace '%1' with its repaired copy.").arg(path));
    }
}

} // namespace DBEngine
} // namespace dao
