/*
 * Builds timer files of earlier data versions from a copy of the template, and reads or changes
 * closed files for the tests. makeOldFile undoes the template's later additions in one
 * transaction: it drops triggers, indexes and columns, stamps the version, and stores the earlier
 * service item query where needed. It then adds a fixed set of rows. Every helper opens its own
 * connection through Db, and Db closes it when the helper returns, so no connection or statement
 * is kept between calls.
 */
#include "oldfiles.h"

#include "earlier_queries.h"
#include "store/engine/collation.h"

#include <QFile>

#include <sqlite3.h>

#include <stdexcept>

namespace oldfiles {

namespace {

// Owns one SQLite connection for the length of a helper call; a failed open throws with the path,
// so callers never get a Db without a connection.
struct Db {
    sqlite3* db = nullptr;
    explicit Db(const QString& path) {
        if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
        // SQLite collations belong to a connection, so each new connection registers this one; a
        // statement that needs a collation the connection lacks fails.
        dao::registerListCollation(db);
    }
    ~Db() { sqlite3_close(db); }
    // Runs one or more statements through sqlite3_exec; on failure it throws the engine's text (or
    // "error" when there is none) followed by the SQL, after freeing the engine's string.
    void exec(const char* sql) const {
        char* error = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = std::string(error ? error : "error") + " in " + sql;
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }
};

} // namespace

// The result is a file of the asked version holding the same rows whatever the version, so a
// converted file can be checked against known keys.
void makeOldFile(const QString& templatePath, const QString& path, int version) {
    // QFile::copy does not overwrite, so a file left at path by an earlier run is removed first.
    QFile::remove(path);
    if (!QFile::copy(templatePath, path))
        throw std::runtime_error("cannot copy the template");
    // Makes the copy writable for its owner whatever permissions the template carries, so the
    // statements below can write it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    Db d(path);
    // Everything up to COMMIT is one transaction; if any exec throws, Db closes the connection
    // with the transaction still open, SQLite rolls it back, and the file stays a plain template
    // copy.
    d.exec("BEGIN");
    // SQLite refuses DROP COLUMN on a column that an index or trigger uses, so the triggers and
    // the index go before the two columns.
    if (version < 33) {
        // no copies of the names the service item list is ordered by, nor their index and triggers
        d.exec("DROP TRIGGER \"Service Item Info.Sort Names On Insert\"");
        d.exec("DROP TRIGGER \"Service Item Info.Sort Names On Update\"");
        d.exec("DROP TRIGGER \"Items.Service Item Sort Names On Update\"");
        d.exec("DROP INDEX \"Service Item Info.List Order\"");
        d.exec("ALTER TABLE \"Service Item Info\" DROP COLUMN \"Sort Parent\"");
        d.exec("ALTER TABLE \"Service Item Info\" DROP COLUMN \"Sort Name\"");
    }
    // Dropped for every version passed in, not only below 25.
    d.exec("ALTER TABLE \"Prefs - Startup\" DROP COLUMN \"BackUpPath\"");
    d.exec("ALTER TABLE \"Customer Info\" DROP COLUMN \"WasOther\"");
    d.exec("ALTER TABLE \"Other Name Info\" DROP COLUMN \"WasCustJob\"");
    if (version < 25) {
        d.exec("ALTER TABLE \"Names\" DROP COLUMN \"UnQualName\"");
        d.exec("ALTER TABLE \"Items\" DROP COLUMN \"UnQualName\"");
        d.exec("ALTER TABLE \"Classes\" DROP COLUMN \"UnQualName\"");
        d.exec("ALTER TABLE \"Items\" ADD COLUMN \"Rate\" DOUBLE");
        d.exec(
            "CREATE TABLE \"Old Layouts\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Layout\" TEXT(20))");
        d.exec("INSERT INTO \"Old Layouts\" VALUES (1, 'narrow')");
    }
    // For version 24 this gives UPDATE "Version" SET "Version Number" = 24, applied to every row
    // of the table.
    const QByteArray stamp =
        QStringLiteral("UPDATE \"Version\" SET \"Version Number\" = %1").arg(version).toUtf8();
    d.exec(stamp.constData());
    if (version < 33) {
        // the service item list sorted as a whole: a union before version 32, one join in 32
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(d.db, "UPDATE \"MSysQueries\" SET \"SQL\" = ?1 WHERE \"Name\" = ?2", -1, &query,
                           nullptr);
        sqlite3_bind_text(query, 1,
                          version < 32 ? earlier_queries::kServiceItemsNameAndIdNoNone
                                       : earlier_queries::kServiceItemsNameAndIdNoNone32,
                          -1, SQLITE_STATIC);
        sqlite3_bind_text(query, 2, "Service Items Name & ID No None", -1, SQLITE_STATIC);
        const int done = sqlite3_step(query);
        sqlite3_finalize(query);
        // Exactly one row must change: a template without a stored query of that name gives 0
        // changes and throws, so the old file never goes on with today's query.
        if (done != SQLITE_DONE || sqlite3_changes(d.db) != 1)
            throw std::runtime_error("cannot store the earlier service item list");
    }

    // The keys have gaps (5, 17, 18, 30, 31, 33), so a conversion that renumbers rows or loses a
    // reference gives visibly different values.
    d.exec("INSERT INTO \"Names\" (\"ID\", \"NameStr\", \"Type\") VALUES (5, '<None>', 0), (17, 'Acme', 0), "
           "(18, 'Acme:Kitchen', 0), (30, 'Pat Smith', 1), (31, 'Supplies Co', 2), (33, 'Lee Other', 3)");
    // Only files of version 25 or later have the column; each value is built from the row's key
    // (ID 17 gets 'kept 17'), so it can be told apart from anything computed from the name.
    if (version >= 25)
        d.exec("UPDATE \"Names\" SET \"UnQualName\" = 'kept ' || \"ID\"");
    // Parent holds the parent's Names key, not a Customer Info key: row 4 ('Acme:Kitchen') points
    // at 17, Acme's name.
    d.exec("INSERT INTO \"Customer Info\" (\"ID\", \"Name ID\", \"Parent\", \"Indent Level\") VALUES "
           "(2, 5, -1, 0), (3, 17, -1, 0), (4, 18, 17, 1)");
    // the customer rows' keys sit where other names' old keys are: a rewrite in place would collide
    d.exec("INSERT INTO \"Job Info\" (\"ID\", \"Cust ID\", \"JobDesc\") VALUES (9, 4, 'Fit the kitchen')");
    // Ref ID points at Names keys: 17 is the customer Acme and 31 the vendor Supplies Co.
    d.exec("INSERT INTO \"Contact Info\" (\"ID\", \"Ref ID\", \"Contact\") VALUES (6, 17, 'Jo'), (8, 31, "
           "'Sam')");
    d.exec("INSERT INTO \"Employee Info\" (\"ID\", \"Name ID\") VALUES (1, 30)");
    d.exec("INSERT INTO \"Vendor Info\" (\"ID\", \"Name ID\", \"VendType\") VALUES (1, 31, 'Parts')");
    d.exec("INSERT INTO \"Other Name Info\" (\"ID\", \"Name ID\") VALUES (1, 33)");
    d.exec("INSERT INTO \"Items\" (\"ID\", \"Name\", \"Type\") VALUES (40, '<None>', 0), (41, 'Design', 0), "
           "(42, 'Design:Logo', 0)");
    // As with customers, Parent is the parent's Items key: 42 ('Design:Logo') points at 41.
    d.exec("INSERT INTO \"Service Item Info\" (\"ID\", \"Item ID\", \"Parent\", \"Indent Level\") VALUES "
           "(7, 40, -1, 0), (8, 41, -1, 0), (9, 42, 41, 1)");
    // a child class stored before its parent
    d.exec("INSERT INTO \"Classes\" (\"ID\", \"Name\", \"Parent\", \"Indent Level\") VALUES (50, '<None>', "
           "-1, 0), "
           "(51, 'Office:North', 53, 1), (53, 'Office', -1, 0)");
    // Run after the Items and Classes rows exist, for the same reason as the Names update above.
    if (version >= 25) {
        d.exec("UPDATE \"Items\" SET \"UnQualName\" = 'kept ' || \"ID\"");
        d.exec("UPDATE \"Classes\" SET \"UnQualName\" = 'kept ' || \"ID\"");
    }
    d.exec("INSERT INTO \"Payroll Items\" (\"ID\", \"Name\") VALUES (3, 'Salary')");
    d.exec("UPDATE \"Prefs - Startup\" SET \"DefaultName\" = 'Pat Smith' WHERE \"ID\" = 1");
    d.exec("INSERT INTO \"Company Info\" (\"ID\", \"CompanyName\", \"CompanyID\") VALUES (1, 'Firm Ltd', 7)");
    d.exec(
        "INSERT INTO \"Activities\" (\"ID\", \"Name ID\", \"CustJob ID\", \"Service ID\", \"Class ID\", "
        "\"Payroll Item ID\", \"UserDate\", \"Duration\", \"Note\") VALUES "
        "(100, 30, 17, 41, 51, 2, 46000, 0.0625, 'first'), (101, 30, 18, 42, 53, 3, 46001, 0.125, 'second')");
    d.exec("COMMIT");
}

// Reuses one prepared insert, bound and reset per row, inside one transaction. Each row has its
// own note and a date 46000 + (i % 400), since % binds tighter than +: i = 401 gives 46001.
void addActivities(const QString& path, int count) {
    Db d(path);
    d.exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        d.db,
        "INSERT INTO \"Activities\" (\"Name ID\", \"CustJob ID\", \"Service ID\", \"Class ID\", "
        "\"UserDate\", \"Duration\", \"Note\") VALUES (30, 17, 41, 51, 46000 + ?1 % 400, 0.04, "
        "'A note long enough to make the file grow a little with every activity ' || ?1)",
        -1, &insert, nullptr);
    for (int i = 0; i < count; ++i) {
        sqlite3_bind_int(insert, 1, i);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    d.exec("COMMIT");
}

// Reads only the first column of the first row. A missing row or a NULL gives an invalid QVariant;
// text and blobs come back as UTF-8 strings. The parameter, when valid, is bound as a 64-bit
// integer to ?1.
QVariant scalar(const QString& path, const QString& sql, const QVariant& parameter) {
    Db d(path);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(d.db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(d.db));
    if (parameter.isValid())
        sqlite3_bind_int64(stmt, 1, parameter.toLongLong());
    QVariant result;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        switch (sqlite3_column_type(stmt, 0)) {
        case SQLITE_INTEGER:
            result = static_cast<qint64>(sqlite3_column_int64(stmt, 0));
            break;
        case SQLITE_FLOAT:
            result = sqlite3_column_double(stmt, 0);
            break;
        case SQLITE_NULL:
            break;
        default:
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
    }
    sqlite3_finalize(stmt);
    return result;
}

// The temporary Db closes its connection as soon as the statement has run.
void exec(const QString& path, const char* sql) {
    Db(path).exec(sql);
}

// count(*) always returns one integer row, so the result is never null.
qint64 rowCount(const QString& path, const QString& table) {
    return scalar(path, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toLongLong();
}

// type = 'table' also lists the tables SQLite makes itself, such as sqlite_sequence for the
// AUTOINCREMENT keys.
QStringList tableNames(const QString& path) {
    Db d(path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(d.db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &stmt,
                       nullptr);
    QStringList names;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return names;
}

QStringList dumpTable(const QString& path, const QString& table) {
    Db d(path);
    QString quotedName = table;
    // Doubled quotes keep a table name that contains '"' inside the quoted identifier.
    quotedName.replace(QLatin1Char('"'), QLatin1String("\"\""));
    const QByteArray sql =
        (QStringLiteral("SELECT * FROM \"") + quotedName + QStringLiteral("\" ORDER BY rowid")).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(d.db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(d.db));
    QStringList rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList cells;
        // Each cell becomes kind:text, so the integer 17 and the text '17' compare unequal
        // ("int:17" against "text:17"), and NULL becomes "null:", since its text pointer is null.
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            // Indexed by SQLite's type codes, 1 (integer) to 5 (null); slot 0 is never hit.
            static const char* const kinds[] = {"?", "int", "real", "text", "blob", "null"};
            // The type is read before sqlite3_column_text, which may convert the stored value, so
            // the kind shows the type as stored.
            const int kind = sqlite3_column_type(stmt, c);
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            cells << QString::fromLatin1(kinds[kind]) + QLatin1Char(':') +
                         QString::fromUtf8(text ? text : "");
        }
        rows << cells.join(QLatin1Char('|'));
    }
    sqlite3_finalize(stmt);
    return rows;
}

} // namespace oldfiles
