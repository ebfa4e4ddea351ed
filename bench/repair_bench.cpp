// Repairing damaged timer files: for each kind of damage, the rows the repair keeps against the rows
// still readable in the damaged file, and the time the repair takes. Prints one line per case.
//
//   build/rel/bin/repair_bench [names activities]

#include "bench_data.h"

#include "store/engine/dao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

// Page size the offsets and page counts below assume. Page n starts at byte (n - 1) * 4096, so
// page 1 sits at offset 0 and holds the 100-byte header.
constexpr int kPageSize = 4096;

// Any failing statement prints SQLite's message and ends the whole bench with status 1, so no case
// runs on a half-filled file.
void exec(sqlite3* db, const QString& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error);
        std::exit(1);
    }
}

// Builds the undamaged file once: a writable copy of the template with names rows added to "Names"
// and activities rows to "Activities", all in one transaction.
QString makeFilledFile(int names, int activities) {
    const QString path = bench::workDir().filePath(QStringLiteral("Filled.tdb"));
    // QFile::copy does not overwrite an existing file, so a file left by an earlier run is removed
    // first.
    QFile::remove(path);
    QFile::copy(bench::templatePath(), path);
    // Makes the copy writable whatever the template's permissions, since SQLite writes to it next.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    exec(db, QStringLiteral("BEGIN"));
    exec(db, QStringLiteral(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
        INSERT INTO "Names" ("NameStr", "UnQualName", "Type", "RefNum", "TimeStamp", "DelCount", "SeenOnImport",
                             "Exported", "First", "Last", "Addr1", "Addr2", "Phone")
        SELECT 'Customer ' || i, 'Customer ' || i, i % 4, i * 7, '17000' || i, i % 5, -1, -1, 'First' || (i % 97),
               'Last', i || ' Main Street', 'Suite ' || (i % 500), '555-' || (1000 + i % 9000) FROM n)")
                 .arg(names));
    // .arg fills %1 with activities and %2 with names, so every activity points at names in
    // 1..names. With 80,000 names, i = 1 gives "Name ID" 2 and "CustJob ID" 14, and i = 720 gives
    // a "Duration" of 0.5.
    exec(db, QStringLiteral(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
        INSERT INTO "Activities" ("Name ID", "CustJob ID", "Service ID", "Class ID", "Payroll Item ID", "UserDate",
                                  "CreateTime", "Duration", "Billable Status", "Note", "Exported")
        SELECT 1 + i % %2, 1 + (i * 13) % %2, 1, 1, 2, 46000 + i % 365, 46000.25 + i % 365, (i % 1440) / 1440.0,
               -1, 'Note ' || i || ' about the work that was done on the day', 0 FROM n)")
                 .arg(activities)
                 .arg(names));
    exec(db, QStringLiteral("COMMIT"));
    sqlite3_close(db);
    return path;
}

// rows[page] = how many rows of our tables live on that leaf page
std::map<int, int> rowsPerLeaf(const QString& path, qint64* total) {
    // Reads the cell count of each leaf page of the user tables from the dbstat virtual table,
    // leaving out index pages, SQLite's own tables and "MSysQueries". total receives their sum,
    // the row count the damage is measured against.
    std::map<int, int> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT pageno, ncell FROM dbstat WHERE pagetype = 'leaf' AND name IN (SELECT name FROM "
        "sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' AND name <> 'MSysQueries')",
        -1, &q, nullptr);
    *total = 0;
    while (sqlite3_step(q) == SQLITE_ROW) {
        rows[sqlite3_column_int(q, 0)] = sqlite3_column_int(q, 1);
        *total += sqlite3_column_int(q, 1);
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    return rows;
}

// Returns the first page, in dbstat's path order (the root is "/"), of the table pages that match
// condition, or 0 when none matches. condition is pasted into the SQL as raw text.
int firstPage(const QString& path, const char* table, const char* condition) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* q = nullptr;
    const QString sql =
        QStringLiteral("SELECT pageno FROM dbstat WHERE name = ?1 AND %1 ORDER BY path LIMIT 1")
            .arg(QString::fromUtf8(condition));
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &q, nullptr);
    sqlite3_bind_text(q, 1, table, -1, SQLITE_STATIC);
    const int page = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int(q, 0) : 0;
    sqlite3_finalize(q);
    sqlite3_close(db);
    return page;
}

// One kind of damage, applied in this order: randomPages pages overwritten with random bytes, the
// file cut to keepPerCent of its size, the first 100 bytes zeroed, then the first page of table
// that matches where overwritten.
struct Case {
    const char* name;
    int randomPages = 0;
    int keepPerCent = 100;
    bool zeroHeader = false;
    const char* table = nullptr;
    const char* where = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The counts are read only when both are given; a single argument is ignored and the defaults
    // hold.
    const int names = argc > 2 ? std::atoi(argv[1]) : 80000;
    const int activities = argc > 2 ? std::atoi(argv[2]) : 25000;
    const QString original = makeFilledFile(names, activities);
    qint64 total = 0;
    const std::map<int, int> onLeaf = rowsPerLeaf(original, &total);
    const int pages = int(QFileInfo(original).size() / kPageSize);
    std::printf("file: %.1f MB, %d pages, %lld rows\n", QFileInfo(original).size() / 1e6, pages,
                static_cast<long long>(total));

    const std::vector<Case> cases = {
        {"sound file", 0},
        {"1 random page", 1},
        {"10 random pages", 10},
        {"truncated at 50%", 0, 50},
        {"truncated at 90%", 0, 90},
        {"header zeroed", 0, 100, true},
        {"schema page", 0, 100, false, "sqlite_schema", "pagetype = 'leaf'"},
        {"Names root page", 0, 100, false, "Names", "path = '/'"},
        {"Names interior page", 0, 100, false, "Names", "pagetype = 'internal' AND path <> '/'"},
    };
    std::printf("%-22s %10s %10s %10s %8s\n", "case", "kept", "readable", "unplaced", "seconds");
    // The fixed seed makes each run damage the same pages. The generator is shared by all cases,
    // so each case's draws follow those of the cases before it.
    std::mt19937 random(1);
    for (const Case& c : cases) {
        const QString path = bench::workDir().filePath(QStringLiteral("Damaged.tdb"));
        // Removes both names an earlier case or run may have left, so each case starts from an
        // exact copy of the original.
        for (const QString& leftover :
             {path, bench::workDir().filePath(QStringLiteral("Damaged (damaged).tdb"))})
            QFile::remove(leftover);
        QFile::copy(original, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        std::set<int> lost;
        {
            QFile f(path);
            f.open(QIODevice::ReadWrite);
            // Fills one whole page with random bytes and records it as lost.
            auto overwrite = [&](int page) {
                QByteArray bytes(kPageSize, '\0');
                for (char& b : bytes)
                    b = char(random() & 0xff);
                f.seek(qint64(page - 1) * kPageSize);
                f.write(bytes);
                lost.insert(page);
            };
            // Draws pages 2..pages until randomPages distinct pages are lost, so a repeated draw
            // does not count twice. With 1,000 pages, random() % 999 + 2 spans 2..1000.
            while (int(lost.size()) < c.randomPages)
                overwrite(2 + int(random() % unsigned(pages - 1)));
            // Every page from the one the cut falls in to the last is lost. With 1,000 pages at
            // 50%, pages 501..1000 go; a cut inside a page counts that page too.
            if (c.keepPerCent < 100) {
                const qint64 size = f.size() * c.keepPerCent / 100;
                f.resize(size);
                for (int page = int(size / kPageSize) + 1; page <= pages; ++page)
                    lost.insert(page);
            }
            // The file position is still 0 here, because this case neither overwrites nor cuts
            // anything first.
            if (c.zeroHeader)
                f.write(QByteArray(100, '\0'));
            // The page is looked up in the original, whose layout the copy shares.
            if (c.table)
                overwrite(firstPage(original, c.table, c.where));
        }
        // Only lost leaf pages lower this figure, so damage to a root, interior or schema page
        // leaves readable equal to total.
        qint64 readable = total;
        for (int page : lost)
            if (auto it = onLeaf.find(page); it != onLeaf.end())
                readable -= it->second;
        QElapsedTimer timer;
        timer.start();
        // Only the repair call is timed. A DbError prints the case as failed and skips to the next
        // case.
        dao::DBEngine::RepairReport report;
        try {
            report = dao::DBEngine::RepairDatabase(path, bench::templatePath());
        } catch (const dao::DbError& e) {
            std::printf("%-22s failed: %d %s\n", c.name, e.number(), e.description().toUtf8().constData());
            continue;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        // a sound file is left alone, so all of it is kept
        const qint64 kept = report.damagedCopy.isEmpty() ? total : report.rowsKept;
        std::printf("%-22s %10lld %10lld %10lld %8.3f\n", c.name, static_cast<long long>(kept),
                    static_cast<long long>(readable), static_cast<long long>(report.rowsUnplaced), seconds);
    }
    return 0;
}
