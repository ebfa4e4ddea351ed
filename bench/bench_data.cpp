/*
 * Builds the timer files the benchmarks run on. Each file is a copy of the built template in one
 * temporary folder that lasts as long as the program, then filled through plain SQLite.
 * makeNamesFile writes customers and jobs. makeFullListsFile builds on it with employees, items,
 * classes and one activity. insertActivities adds many activities in one recursive statement,
 * dated back from a fixed day (makeActivitiesFile) or from today (addActivities). Each writer
 * opens its own connection, works inside one transaction and closes it before returning, and
 * processCpuMs and steadyWallMs give the times the benchmarks report.
 */
#include "bench_data.h"

#include "platform/oledate.h"
#include "store/shared.h"

#include <QFile>

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <string>

namespace bench {

QString templatePath() {
    return QStringLiteral(CHRONEL_BIN_DIR "/NewTimer.tdb");
}

// Counts the processor time of every thread of this process: seconds times 1000 plus nanoseconds
// over a million, so 2 s and 500,000,000 ns give 2500 ms.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The steady clock's epoch is arbitrary, so only differences between two readings mean anything.
double steadyWallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Built on the first call and removed with its contents at program exit; every generated file
// lives here.
QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

// Index 0 gives customer 1 with job 0, "Customer 00001"; index 4 gives customer 2 with job 1,
// "Customer 00002:Job 1". Numbers pad to five digits and grow wider past 99999.
QString generatedName(int index) {
    // each customer is followed by two jobs
    const int customer = index / 3 + 1;
    const int job = index % 3;
    const QString parent = QStringLiteral("Customer %1").arg(customer, 5, 10, QLatin1Char('0'));
    return job == 0 ? parent : parent + QStringLiteral(":Job %1").arg(job);
}

QString makeNamesFile(const QString& name, int count) {
    const QString path = workDir().filePath(name);
    // QFile::copy refuses an existing target, so a file left by an earlier run is removed first.
    QFile::remove(path);
    if (!QFile::copy(templatePath(), path))
        throw std::runtime_error("cannot copy the template; build the timer_files target first");
    // Makes the copy readable and writable by its owner, whatever permissions the template
    // carries, so SQLite can write to it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // All the rows go into one transaction rather than a commit per insert.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // One "<None>" row for each Type from 0 to 3.
    sqlite3_exec(
        db,
        "INSERT INTO \"Names\" (\"NameStr\", \"UnQualName\", \"Type\") VALUES "
        "('<None>', '<None>', 0), ('<None>', '<None>', 1), ('<None>', '<None>', 2), ('<None>', '<None>', 3)",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* insertName = nullptr;
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO \"Names\" (\"NameStr\", \"UnQualName\", \"Type\", \"RefNum\", \"SeenOnImport\") "
        "VALUES (?1, ?2, 0, ?3, -1)",
        -1, &insertName, nullptr);
    sqlite3_prepare_v2(
        db, "INSERT INTO \"Customer Info\" (\"Name ID\", \"Parent\", \"Indent Level\") VALUES (?1, ?2, ?3)",
        -1, &info, nullptr);
    // The row ID of the latest customer, which the two jobs after it take as their Parent.
    qint64 parentId = -1;
    for (int i = 0; i < count; ++i) {
        const QString full = generatedName(i);
        const QByteArray fullUtf8 = full.toUtf8();
        // IndentName's result is what is stored as UnQualName.
        const QByteArray unqual = IndentName(full).toUtf8();
        sqlite3_bind_text(insertName, 1, fullUtf8.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insertName, 2, unqual.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insertName, 3, i + 1000);
        sqlite3_step(insertName);
        // Resetting lets the statement run again; every iteration binds all three parameters anew.
        sqlite3_reset(insertName);
        // Read straight after the step, so it is the ID of the Names row just inserted.
        const qint64 id = sqlite3_last_insert_rowid(db);
        // Only job names contain a colon.
        const bool isJob = full.contains(QLatin1Char(':'));
        if (!isJob)
            parentId = id;
        sqlite3_bind_int64(info, 1, id);
        // Customers get Parent -1 and indent 0; jobs get their customer's ID and indent 1.
        sqlite3_bind_int64(info, 2, isJob ? parentId : -1);
        sqlite3_bind_int(info, 3, isJob ? 1 : 0);
        sqlite3_step(info);
        sqlite3_reset(info);
    }
    sqlite3_finalize(insertName);
    sqlite3_finalize(info);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

namespace {

// Copies SQLite's message into a std::string before freeing it, so the exception never holds freed
// memory.
void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "sqlite error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return statement;
}

// Expects SQLITE_DONE, so it suits only statements that return no rows; the reset readies the
// statement for the next binding.
void step(sqlite3* db, sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(statement);
}

// The generated name with another first word: "Employee 00001", "Item 00001:Job 1", ...
QString renamed(int index, const QString& word) {
    // The generated name holds "Customer" once, at its start, so only the first word changes.
    QString name = generatedName(index);
    name.replace(QStringLiteral("Customer"), word);
    return name;
}

} // namespace

// Employees (Type 1) beside the generated customers and jobs, service items with their info
// rows and classes, each a parent followed by two children; "<None>" entries for items and
// classes; one activity using an entry near the end of every list.
QString makeFullListsFile(const QString& name, int count) {
    // Reopens the file makeNamesFile has already closed, keeping its customers and jobs.
    const QString path = makeNamesFile(name, count);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open the generated file");
    exec(db, "BEGIN");
    exec(db, "INSERT INTO \"Items\" (\"Name\", \"UnQualName\") VALUES ('<None>', '<None>')");
    // last_insert_rowid() here is the ID of the Items "<None>" row inserted just before.
    exec(db, "INSERT INTO \"Service Item Info\" (\"Item ID\", \"Parent\", \"Indent Level\") "
             "VALUES (last_insert_rowid(), -1, 0)");
    exec(db, "INSERT INTO \"Classes\" (\"Name\", \"UnQualName\") VALUES ('<None>', '<None>')");

    sqlite3_stmt* employee =
        prepare(db, "INSERT INTO \"Names\" (\"NameStr\", \"UnQualName\", \"Type\") VALUES (?1, ?1, 1)");
    sqlite3_stmt* item = prepare(db, "INSERT INTO \"Items\" (\"Name\", \"UnQualName\") VALUES (?1, ?2)");
    sqlite3_stmt* itemInfo = prepare(
        db,
        "INSERT INTO \"Service Item Info\" (\"Item ID\", \"Parent\", \"Indent Level\") VALUES (?1, ?2, ?3)");
    sqlite3_stmt* klass = prepare(db, "INSERT INTO \"Classes\" (\"Name\", \"UnQualName\", \"Parent\", "
                                      "\"Indent Level\") VALUES (?1, ?2, ?3, ?4)");
    qint64 parentItem = -1;
    qint64 parentClass = -1;
    for (int i = 0; i < count; ++i) {
        const QByteArray employeeName =
            QStringLiteral("Employee %1").arg(i + 1, 5, 10, QLatin1Char('0')).toUtf8();
        sqlite3_bind_text(employee, 1, employeeName.constData(), -1, SQLITE_TRANSIENT);
        step(db, employee);

        // The same rule as generatedName: indexes 1 and 2 of every three are children.
        const bool child = i % 3 != 0;
        const QString itemName = renamed(i, QStringLiteral("Item"));
        const QByteArray itemFull = itemName.toUtf8();
        const QByteArray itemShown = IndentName(itemName).toUtf8();
        sqlite3_bind_text(item, 1, itemFull.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(item, 2, itemShown.constData(), -1, SQLITE_TRANSIENT);
        step(db, item);
        // The item's ID is needed now for its info row, and on a parent it becomes parentItem
        // before that row is bound.
        const qint64 itemId = sqlite3_last_insert_rowid(db);
        if (!child)
            parentItem = itemId;
        sqlite3_bind_int64(itemInfo, 1, itemId);
        sqlite3_bind_int64(itemInfo, 2, child ? parentItem : -1);
        sqlite3_bind_int(itemInfo, 3, child ? 1 : 0);
        step(db, itemInfo);

        const QString className = renamed(i, QStringLiteral("Class"));
        const QByteArray classFull = className.toUtf8();
        const QByteArray classShown = IndentName(className).toUtf8();
        sqlite3_bind_text(klass, 1, classFull.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(klass, 2, classShown.constData(), -1, SQLITE_TRANSIENT);
        // Bound before the class row exists. A parent binds -1 and sets parentClass only after its
        // step, which is in time for the next two children.
        sqlite3_bind_int64(klass, 3, child ? parentClass : -1);
        sqlite3_bind_int(klass, 4, child ? 1 : 0);
        step(db, klass);
        if (!child)
            parentClass = sqlite3_last_insert_rowid(db);
    }
    for (sqlite3_stmt* statement : {employee, item, itemInfo, klass})
        sqlite3_finalize(statement);

    // The activity: the last employee, customer, item and class.
    exec(db, "INSERT INTO \"Activities\" (\"Name ID\", \"CustJob ID\", \"Service ID\", \"Class ID\", "
             "\"UserDate\", "
             "\"CreateTime\", \"Duration\", \"Billable Status\", \"Note\") "
             "SELECT (SELECT MAX(\"ID\") FROM \"Names\" WHERE \"Type\" = 1), "
             "(SELECT MAX(\"ID\") FROM \"Names\" WHERE \"Type\" = 0), (SELECT MAX(\"ID\") FROM \"Items\"), "
             "(SELECT MAX(\"ID\") FROM \"Classes\"), 46000, 46000.4, 0.0625, -1, 'Generated'");
    exec(db, "COMMIT");
    sqlite3_close(db);
    return path;
}

namespace {

// count activities on the days days up to lastDay (the newest on lastDay).
void insertActivities(const QString& path, int count, double lastDay, int days) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open the generated file");
    // n counts i from 0 to ?1 - 1. b holds each list's lowest ID and row count, leaving out the
    // customers' "<None>". Each pick is that lowest ID plus (i times a constant) modulo the count,
    // so picks stay below lowest ID plus count. The date is ?2 - (i % ?3): i = 0 lands on lastDay,
    // and i = days starts again from it. Durations run from 1 to 480 minutes as fractions of a
    // day, e.g. i = 1 gives 38/1440. Start times fall 0.4 of a day after the date. Billable status
    // alternates 0 and -1, and every third activity is marked exported.
    const char* sql = R"(
        WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?1 - 1),
        b AS (SELECT (SELECT MIN("ID") FROM "Names" WHERE "Type" = 0 AND "NameStr" <> '<None>') AS cj,
                     (SELECT COUNT(*) FROM "Names" WHERE "Type" = 0 AND "NameStr" <> '<None>') AS ncj,
                     (SELECT MIN("ID") FROM "Names" WHERE "Type" = 1) AS nm,
                     (SELECT COUNT(*) FROM "Names" WHERE "Type" = 1) AS nnm,
                     (SELECT MIN("ID") FROM "Items") AS it, (SELECT COUNT(*) FROM "Items") AS nit,
                     (SELECT MIN("ID") FROM "Classes") AS cl, (SELECT COUNT(*) FROM "Classes") AS ncl)
        INSERT INTO "Activities" ("Name ID", "CustJob ID", "Service ID", "Class ID", "UserDate",
                                  "CreateTime", "Duration", "Billable Status", "Note", "Exported")
        SELECT b.nm + (i * 31) % b.nnm, b.cj + (i * 7919) % b.ncj, b.it + (i * 104729) % b.nit,
               b.cl + (i * 613) % b.ncl, ?2 - (i % ?3), ?2 - (i % ?3) + 0.4,
               ((i * 37) % 480 + 1) / 1440.0, -(i % 2), 'note ' || i, CASE WHEN i % 3 = 0 THEN -1 ELSE 0 END
        FROM n, b)";
    sqlite3_stmt* insert = nullptr;
    // The transaction is open before the statement is prepared and stepped, so the whole insert
    // commits at once.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (sqlite3_prepare_v2(db, sql, -1, &insert, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_bind_int(insert, 1, count);
    sqlite3_bind_double(insert, 2, lastDay);
    sqlite3_bind_int(insert, 3, days);
    if (sqlite3_step(insert) != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

// The newest activity is dated today by the platform's OLE day count.
void addActivities(const QString& path, int count, int days) {
    insertActivities(path, count, platform::oleToday(), days);
}

QString makeActivitiesFile(const QString& name, int count, int activities) {
    const QString path = makeFullListsFile(name, count);
    insertActivities(path, activities, 46022, 1826); // 31 December 2025, five years back to 2021
    return path;
}

} // namespace bench
