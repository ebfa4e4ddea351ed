// Repairing damaged timer files: a filled file is damaged in one way per case, repaired, and the
// result compared row by row with the undamaged original.

#include "full_disk_vfs.h"
#include "store/engine/dao.h"
#include "store/state.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <sqlite3.h>

#include <cerrno>

#include <map>
#include <random>
#include <set>
#include <unordered_map>

using namespace testing_support;

namespace {

// Opens a file through SQLite directly, without the program's database layer, so the tests read
// and damage rows and pages exactly as stored; the connection is read-only unless write is set.
struct Db {
    sqlite3* db = nullptr;
    explicit Db(const QString& path, bool write = false) {
        sqlite3_open_v2(path.toUtf8().constData(), &db, write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                        nullptr);
    }
    // sqlite3_close_v2 treats a null handle as a no-op, so this also covers an open that never
    // produced a handle.
    ~Db() { sqlite3_close_v2(db); }
    // ASSERT_EQ inside a void member returns only from exec, not from the calling test, so the
    // caller keeps running after a failed statement.
    void exec(const char* sql) {
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
};

struct Query {
    sqlite3_stmt* stmt = nullptr;
    // EXPECT rather than ASSERT lets the constructor finish. A failed prepare leaves stmt null,
    // and next() then answers false, so a bad query reads as no rows while the failure is still
    // recorded.
    Query(sqlite3* db, const QString& sql) {
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK)
            << sql.toStdString() << sqlite3_errmsg(db);
    }
    ~Query() { sqlite3_finalize(stmt); }
    bool next() { return stmt && sqlite3_step(stmt) == SQLITE_ROW; }
    QString text(int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
    }
    qint64 integer(int c) { return sqlite3_column_int64(stmt, c); }
};

// Quotes an identifier for SQL by doubling any inner quote, so My "T" becomes "My ""T""". The name
// is taken by value, so replace changes only the copy.
QString quoted(QString name) {
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + '"';
}

// Every row of a table by key, each as its values with their storage classes.
using Rows = std::unordered_map<qint64, std::string>;

// Keys each row by its rowid and encodes its values into one byte string. Two rows compare equal
// only when every column has the same storage class and the same bytes. For example, (NULL, 'ab')
// encodes as "5", separator, "3ab", separator.
Rows readRows(sqlite3* db, const QString& table) {
    Rows rows;
    Query q(db, QStringLiteral("SELECT rowid, * FROM ") + quoted(table));
    while (q.next()) {
        std::string row;
        // Starts at column 1 because column 0 is the rowid, which already serves as the map key.
        for (int c = 1; c < sqlite3_column_count(q.stmt); ++c) {
            const int type = sqlite3_column_type(q.stmt, c);
            // The storage-class digit keeps the integer 7, the text '7' and a blob holding '7'
            // apart, even where their bytes match.
            row += char('0' + type);
            if (type == SQLITE_FLOAT) {
                const double d = sqlite3_column_double(q.stmt, c);
                // Stores the raw bytes of the double, so two floats match only when they are bit
                // for bit the same, and 0.0 and -0.0 differ.
                row.append(reinterpret_cast<const char*>(&d), sizeof d);
            } else if (type != SQLITE_NULL) {
                // For an integer column, SQLite's blob form is its decimal text. Text and blobs go
                // in byte for byte with their stated length.
                row.append(reinterpret_cast<const char*>(sqlite3_column_blob(q.stmt, c)),
                           sqlite3_column_bytes(q.stmt, c));
            }
            // The separator closes each column, so "ab","c" and "a","bc" encode differently.
            row += '\x1f';
        }
        rows.emplace(q.integer(0), std::move(row));
    }
    return rows;
}

// LIKE is case-insensitive for ASCII, so every table whose name starts with sqlite in any case,
// such as sqlite_sequence, is left out of the comparison.
QStringList tablesOf(sqlite3* db) {
    QStringList names;
    Query q(db, QStringLiteral(
                    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
    while (q.next())
        names << q.text(0);
    return names;
}

// The leaf pages of a table in key order, with the number of rows on each.
std::vector<std::pair<int, int>> leavesOf(sqlite3* db, const QString& table) {
    std::vector<std::pair<int, int>> leaves;
    Query q(db, QStringLiteral(
                    "SELECT pageno, ncell FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' ORDER BY path"));
    const QByteArray t = table.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text at bind time, so the binding does not depend on
    // how long t lives.
    sqlite3_bind_text(q.stmt, 1, t.constData(), -1, SQLITE_TRANSIENT);
    while (q.next())
        leaves.emplace_back(int(q.integer(0)), int(q.integer(1)));
    return leaves;
}

// Returns the first page, in tree order, of the table's pages that meet condition, or 0 when none
// does. The condition is pasted into the SQL as it stands, for example path = '/' for the root or
// pagetype = 'leaf'.
int pageWhere(sqlite3* db, const QString& table, const QString& condition) {
    Query q(db, QStringLiteral("SELECT pageno FROM dbstat WHERE name = ?1 AND ") + condition +
                    QStringLiteral(" ORDER BY path LIMIT 1"));
    const QByteArray t = table.toUtf8();
    sqlite3_bind_text(q.stmt, 1, t.constData(), -1, SQLITE_TRANSIENT);
    return q.next() ? int(q.integer(0)) : 0;
}

// The tests assume this page size for the filled file: page p starts at byte (p - 1) * 4096, and
// the page count is the file size divided by it.
constexpr int kPageSize = 4096;

// The filled file every case starts from: made once for the whole program.
struct Original {
    // Holds the filled file for as long as the Original exists.
    QTemporaryDir dir;
    QString path;
    int pages = 0;
    std::map<QString, Rows> rows;      // by table
    std::map<QString, Rows> template_; // the template's own rows
    // Which rows lived on which leaf page.
    std::map<int, std::vector<std::pair<QString, qint64>>> rowsOnPage;
};

// Shared by every RepairDamaged case; the suite's setup builds it on first use.
Original* original = nullptr;

void fill(const QString& path) {
    Db db(path, true);
    // A single transaction around all inserts commits the roughly 90,000 rows at once.
    db.exec("BEGIN");
    // A counting CTE gives 65500 names. Every third is a job, for example "Customer 3:Job 3", with
    // an indented UnQualName. The non-ASCII first and last names put multi-byte UTF-8 into rows
    // that are later compared byte for byte.
    db.exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65500)
        INSERT INTO "Names" ("NameStr", "UnQualName", "Type", "RefNum", "TimeStamp", "DelCount", "SeenOnImport",
                             "Exported", "First", "Last", "Addr1", "Phone")
        SELECT 'Customer ' || i || CASE WHEN i % 3 = 0 THEN ':Job ' || i ELSE '' END,
               CASE WHEN i % 3 = 0 THEN '    Job ' || i ELSE 'Customer ' || i END,
               i % 4, i * 7, '17000' || i, i % 5, -1, CASE WHEN i % 2 THEN -1 ELSE 0 END,
               'Zoë' || (i % 97), 'Lærke', i || ' Main Street', '555-' || (1000 + i % 9000) FROM n)");
    // Activities refer to name ids 1 to 65500 and cycle through 300 services and 100 classes.
    // Notes gain 0 to 47 dots, so record lengths vary: for i = 50 the note is "Note 50" plus 2
    // dots.
    db.exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
        INSERT INTO "Activities" ("Name ID", "CustJob ID", "Service ID", "Class ID", "Payroll Item ID", "UserDate",
                                  "CreateTime", "Duration", "Billable Status", "Note", "Exported")
        SELECT 1 + i % 65500, 1 + (i * 13) % 65500, 1 + i % 300, 1 + i % 100, 2, 46000 + i % 365,
               46000.25 + i % 365, (i % 1440) / 1440.0, CASE WHEN i % 2 THEN -1 ELSE 0 END,
               'Note ' || i || substr('................................................', 1, i % 48), i % 2 - 1
        FROM n)");
    db.exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
        INSERT INTO "Customer Info" ("Name ID", "Parent", "Indent Level", "SAddr1", "CustType", "WasOther")
        SELECT i * 3, CASE WHEN i % 2 THEN -1 ELSE i * 3 - 3 END, i % 2, 'Dock ' || i, 'Retail', 0 FROM n)");
    db.exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
        INSERT INTO "Contact Info" ("Ref ID", "AltPhone", "Fax", "Contact", "AltContact", "CompanyName")
        SELECT i * 5, '555-' || i, NULL, 'Contact ' || i, NULL, 'Company ' || i FROM n)");
    db.exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
        INSERT INTO "Items" ("Name", "UnQualName", "Type", "Desc", "RefNum", "TimeStamp", "DelCount", "SeenOnImport")
        SELECT 'Item ' || i, 'Item ' || i, 0, 'Description ' || i, i, '99' || i, 0, -1 FROM n)");
    db.exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
        INSERT INTO "Service Item Info" ("Item ID", "Parent", "Indent Level") SELECT i, -1, 0 FROM n)");
    db.exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)
        INSERT INTO "Classes" ("Name", "UnQualName", "RefNum", "TimeStamp", "DelCount", "SeenOnImport")
        SELECT 'Class ' || i, 'Class ' || i, i, '77' || i, 0, -1 FROM n)");
    db.exec(R"(INSERT INTO "Company Info" ("CompanyName", "CompanyID") VALUES ('Firm', 1234567))");
    db.exec(R"(UPDATE "Prefs - Startup" SET "RecentDays" = '14', "DefaultName" = 'Customer 1')");
    db.exec("COMMIT");
}

// Each ASSERT here only ends buildOriginal early. The failure is still recorded against the test
// being set up.
void buildOriginal() {
    original = new Original;
    ASSERT_TRUE(original->dir.isValid());
    original->path = original->dir.filePath(QStringLiteral("Filled.tdb"));
    ASSERT_TRUE(QFile::copy(templatePath(), original->path));
    // Sets the owner's read and write bits, so the copy can be filled whatever mode the template
    // file has.
    QFile::setPermissions(original->path, QFile::ReadOwner | QFile::WriteOwner);
    fill(original->path);
    // Whole pages only, which fits the 4096-byte page assumption.
    original->pages = int(QFileInfo(original->path).size() / kPageSize);
    Db db(original->path);
    Db tpl(templatePath());
    for (const QString& table : tablesOf(db.db)) {
        original->rows[table] = readRows(db.db, table);
        original->template_[table] = readRows(tpl.db, table);
        std::vector<qint64> keys;
        for (const auto& [key, row] : original->rows[table])
            keys.push_back(key);
        std::sort(keys.begin(), keys.end());
        // Deals the sorted keys out to the leaves in order, taking as many keys as each leaf has
        // cells. With leaves of 3 and 2 cells and keys 10 to 14, the first leaf gets 10, 11 and
        // 12, and the second gets 13 and 14.
        size_t next = 0;
        for (const auto& [page, cells] : leavesOf(db.db, table))
            for (int i = 0; i < cells && next < keys.size(); ++i)
                original->rowsOnPage[page].emplace_back(table, keys[next++]);
        // If leaves held fewer cells than there are rows, some rows would have no page, and the
        // lost-page arithmetic would be wrong.
        ASSERT_EQ(next, keys.size()) << "every row of " << table.toStdString() << " is on a leaf";
    }
    Query overflow(db.db,
                   QStringLiteral("SELECT count(*) FROM dbstat WHERE pagetype = 'overflow' AND name <> "
                                  "'MSysQueries' AND name NOT LIKE 'sqlite%'"));
    ASSERT_TRUE(overflow.next());
    // A row that spilled onto an overflow page could be lost with a page that rowsOnPage does not
    // list for it. MSysQueries is exempt because the test compares it whole with the template
    // instead of counting its rows.
    ASSERT_EQ(overflow.integer(0), 0) << "the rows-per-page count assumes no row spills";
}

enum class Damage {
    RandomPages,
    Truncate,
    ZeroHeader,
    Page,
    RandomBytes,
    FreelistNamesLeaves, // a trunk added at the end lists leaves of two tables
    FreelistTrunkInTree, // the header's freelist starts at an interior page of a table
    SwappedLeaves,       // a leaf of the table and one of "Activities" trade places
};

struct Case {
    const char* name;
    Damage damage;
    int count = 0; // pages overwritten, or per cent kept
    // Seeds the generator for random pages and random bytes; a fixed seed makes each case damage
    // the same bytes on every run.
    unsigned seed = 1;
    const char* table = ""; // the page's table ...
    const char* where = ""; // ... and which of its pages
    // Tables allowed to come back short, and why: with the schema lost, a small table whose records
    // fit the shape of another table cannot be placed.
    bool schemaMayBeLost = false;
};

// gtest prints parameters through this operator, so failure messages name the case instead of
// dumping the struct's bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

// Each byte is the low 8 bits of one generator output.
QByteArray randomBytes(std::mt19937& random, int size) {
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = char(random() & 0xff);
    return bytes;
}

// Damages path as the case says; answers the pages whose contents are lost.
std::set<int> damage(const QString& path, const Case& c) {
    // Only whole pages whose contents are destroyed go in here. Damage that moves or mislabels
    // pages leaves the set empty, so the test then expects every row back.
    std::set<int> lost;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    std::mt19937 random(c.seed);
    const int pages = original->pages;
    // Pages are numbered from 1, so page p starts at (p - 1) * kPageSize.
    auto overwrite = [&](int page) {
        f.seek(qint64(page - 1) * kPageSize);
        f.write(randomBytes(random, kPageSize));
        lost.insert(page);
    };
    switch (c.damage) {
    case Damage::RandomPages:
        // Draws from pages 2 to pages, never page 1. For 1000 pages that is 2 + r % 999. The set
        // ignores repeats, so the loop runs until count distinct pages are destroyed.
        while (int(lost.size()) < c.count)
            overwrite(2 + int(random() % unsigned(pages - 1)));
        break;
    case Damage::Truncate: {
        // For example, 1000 pages at 50 per cent keeps 2,048,000 bytes, so pages 501 to 1000 are
        // lost. A page cut partway through also counts as lost, because the division rounds down
        // before the + 1.
        const qint64 size = f.size() * c.count / 100;
        f.resize(size);
        for (int page = int(size / kPageSize) + 1; page <= pages; ++page)
            lost.insert(page);
        break;
    }
    case Damage::ZeroHeader:
        // The file was just opened, so this writes at offset 0 over SQLite's 100-byte header. No
        // page is listed as lost.
        f.write(QByteArray(100, '\0'));
        break;
    case Damage::Page: {
        int page = 0;
        {
            // Pages are looked up in the undamaged original; the copy being damaged has the same
            // layout.
            Db db(original->path);
            page = pageWhere(db.db, QString::fromUtf8(c.table), QString::fromUtf8(c.where));
        }
        EXPECT_GT(page, 0) << "no such page in the original";
        overwrite(page);
        break;
    }
    case Damage::RandomBytes:
        // Replaces the whole file with 64 pages of noise. The lost set stays empty because the
        // test handles this case on its own path.
        f.resize(0);
        f.write(randomBytes(random, 64 * kPageSize));
        break;
    case Damage::FreelistNamesLeaves: {
        std::vector<int> listed;
        {
            Db db(original->path);
            for (const char* table : {"Names", "Activities"}) {
                const auto leaves = leavesOf(db.db, QString::fromUtf8(table));
                // Picks five leaves spread evenly over each table, at k * (n - 1) / 5. With 101
                // leaves that is indices 20, 40, 60, 80 and 100, so ten in-use leaves end up
                // listed as free.
                for (size_t k = 1; k <= 5; ++k)
                    listed.push_back(leaves[k * (leaves.size() - 1) / 5].first);
            }
        }
        // A freelist trunk page: bytes 0 to 3 give the next trunk, left 0 for none; bytes 4 to 7
        // give the leaf count; the leaf page numbers follow from byte 8, all big-endian.
        QByteArray trunk(kPageSize, '\0');
        qToBigEndian<quint32>(quint32(listed.size()), trunk.data() + 4);
        for (size_t i = 0; i < listed.size(); ++i)
            qToBigEndian<quint32>(quint32(listed[i]), trunk.data() + 8 + 4 * i);
        // Appends the trunk as page pages + 1, just past the current end of the file.
        f.seek(qint64(pages) * kPageSize);
        f.write(trunk);
        QByteArray header(8, '\0');
        qToBigEndian<quint32>(quint32(pages + 1), header.data()); // pages in the file
        f.seek(28);
        // Offset 28 of the header holds the database size in pages; only its first four bytes are
        // written here.
        f.write(header.left(4));
        qToBigEndian<quint32>(quint32(pages + 1), header.data());             // first trunk
        // The count of free pages includes the trunk page itself, hence the + 1.
        qToBigEndian<quint32>(quint32(listed.size() + 1), header.data() + 4); // free pages
        f.seek(32);
        // Writes offsets 32 to 39 in one go: the first trunk page and the free-page count.
        f.write(header);
        break;
    }
    case Damage::FreelistTrunkInTree: {
        int page = 0;
        {
            Db db(original->path);
            page = pageWhere(db.db, QString::fromUtf8(c.table), QString::fromUtf8(c.where));
        }
        EXPECT_GT(page, 0) << "no such page in the original";
        QByteArray header(8, '\0');
        // Points the header's first freelist trunk at a page still in use inside the table's tree,
        // and claims one free page.
        qToBigEndian<quint32>(quint32(page), header.data());
        qToBigEndian<quint32>(1, header.data() + 4);
        f.seek(32);
        f.write(header);
        break;
    }
    case Damage::SwappedLeaves: {
        int mine = 0;
        int theirs = 0;
        {
            Db db(original->path);
            const auto a = leavesOf(db.db, QString::fromUtf8(c.table));
            const auto b = leavesOf(db.db, QStringLiteral("Activities"));
            // Takes the middle leaf of the named table and a leaf a third of the way into
            // "Activities".
            mine = a[a.size() / 2].first;
            theirs = b[b.size() / 3].first;
        }
        f.seek(qint64(mine - 1) * kPageSize);
        // Both pages are read before either is written, so neither page's contents are overwritten
        // before they are saved.
        const QByteArray first = f.read(kPageSize);
        f.seek(qint64(theirs - 1) * kPageSize);
        const QByteArray second = f.read(kPageSize);
        f.seek(qint64(mine - 1) * kPageSize);
        f.write(second);
        f.seek(qint64(theirs - 1) * kPageSize);
        f.write(first);
        break;
    }
    }
    return lost;
}

class RepairDamaged : public ChronelTest, public ::testing::WithParamInterface<Case> {
protected:
    static void SetUpTestSuite() {
        // The null check means a second run of the suite in the same program reuses the filled
        // file instead of building it again.
        if (!original)
            buildOriginal();
    }
};

// Opens the file as the program does: exclusively, a current data version, every stored query.
void expectOpensAsTheProgramOpensIt(const QString& path) {
    auto& ws = dao::DBEngine::Workspaces(0);
    dao::Database db;
    // The true argument is the exclusive open that the function's leading comment describes.
    ASSERT_NO_THROW(db = ws.OpenDatabase(path, true));
    auto tpl = ws.OpenDatabase(App().TemplateFilePath, true);
    auto version = db.OpenRecordset(QStringLiteral("Version"), dao::dbOpenDynaset);
    auto expected = tpl.OpenRecordset(QStringLiteral("Version"), dao::dbOpenDynaset);
    ASSERT_GT(version.RecordCount(), 0);
    EXPECT_EQ(version.value(QStringLiteral("Version Number")),
              expected.value(QStringLiteral("Version Number")));
    // Every stored query that the template defines must also open in the repaired file.
    for (const QString& name : tpl.queryDefNames())
        EXPECT_NO_THROW(db.QueryDefs(name).Close()) << name.toStdString();
    EXPECT_NO_THROW(
        db.OpenRecordset(QStringLiteral("Employees Vendors And Other Names"), dao::dbOpenDynaset));
    tpl.Close();
    db.Close();
}

// Works on a copy in the test's own folder, so the shared original stays intact for every case.
TEST_P(RepairDamaged, KeepsEveryRowNotOnADamagedPageAndInventsNone) {
    const Case& c = GetParam();
    const QString path = tempPath(QStringLiteral("Firm.tdb"));
    ASSERT_TRUE(QFile::copy(original->path, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const std::set<int> lost = damage(path, c);

    // Reads the file's bytes before the repair, to show afterwards that a refused file is left
    // exactly as it was.
    if (c.damage == Damage::RandomBytes) {
        // Not a database at all: refused, and the file is left as it was.
        const QByteArray before = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        try {
            dao::DBEngine::RepairDatabase(path, App().TemplateFilePath);
            ADD_FAILURE() << "random bytes were repaired";
        } catch (const dao::DbError& e) {
            EXPECT_EQ(e.number(), dao::errUnrecognizedFormat);
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("Firm (damaged).tdb"))));
        return;
    }

    dao::DBEngine::RepairReport report;
    ASSERT_NO_THROW(report = dao::DBEngine::RepairDatabase(path, App().TemplateFilePath));
    // The damaged original is kept beside the repaired file, under the name with " (damaged)"
    // added.
    EXPECT_EQ(report.damagedCopy, tempPath(QStringLiteral("Firm (damaged).tdb")));
    EXPECT_TRUE(QFile::exists(report.damagedCopy));
    expectOpensAsTheProgramOpensIt(path);

    Db repaired(path);
    Db tpl(App().TemplateFilePath);
    EXPECT_EQ(readRows(repaired.db, QStringLiteral("MSysQueries")),
              readRows(tpl.db, QStringLiteral("MSysQueries")))
        << "stored queries are the template's";

    // The physical limit: every row not on a lost page.
    std::map<QString, qint64> limit;
    // Starts each table's limit at its full row count, then takes off one for each of its rows
    // that sat on a lost page.
    for (const auto& [table, rows] : original->rows)
        limit[table] = qint64(rows.size());
    // rowsOnPage lists only leaves, so a lost root or interior page lowers no limit. Those rows
    // are still on their leaves and are expected back.
    for (int page : lost)
        if (auto it = original->rowsOnPage.find(page); it != original->rowsOnPage.end())
            for (const auto& [table, key] : it->second)
                --limit[table];

    qint64 shortfall = 0;
    qint64 totalKept = 0;
    qint64 totalLimit = 0;
    for (const auto& [table, rows] : original->rows) {
        if (table == QLatin1String("MSysQueries"))
            continue;
        const Rows& fromTemplate = original->template_[table];
        qint64 kept = 0;
        for (const auto& [key, row] : readRows(repaired.db, table)) {
            auto it = rows.find(key);
            // A row counts as kept only when it is unchanged under its original key.
            if (it != rows.end() && it->second == row) {
                ++kept;
                continue;
            }
            // Only a row the template holds under the same key may stand in for one the file lost.
            auto fallback = fromTemplate.find(key);
            EXPECT_TRUE(fallback != fromTemplate.end() && fallback->second == row)
                << table.toStdString() << " row " << key << (it == rows.end() ? " invented" : " altered");
        }
        totalKept += kept;
        totalLimit += limit[table];
        // Keeping fewer rows than the limit is allowed only in cases marked schemaMayBeLost, and
        // only for tables of at most 100 rows. "Names", with 65500 rows, must always reach its
        // limit.
        if (kept < limit[table]) {
            const bool large = rows.size() > 100;
            EXPECT_TRUE(c.schemaMayBeLost && !large)
                << table.toStdString() << ": kept " << kept << " of the " << limit[table] << " readable rows";
            shortfall += limit[table] - kept;
        }
        // Keys are never given out again.
        Query seq(repaired.db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1"));
        const QByteArray t = table.toUtf8();
        sqlite3_bind_text(seq.stmt, 1, t.constData(), -1, SQLITE_TRANSIENT);
        Query top(repaired.db, QStringLiteral("SELECT max(rowid) FROM ") + quoted(table));
        ASSERT_TRUE(top.next());
        // An empty table's max(rowid) is NULL, which reads as 0, so a missing sequence row is
        // accepted only for an empty table.
        if (top.integer(0) > 0) {
            ASSERT_TRUE(seq.next()) << table.toStdString();
            // A sequence value at or above the highest key means new rows get fresh keys rather
            // than reusing keys of lost rows.
            EXPECT_GE(seq.integer(0), top.integer(0)) << table.toStdString();
        }
    }
    // Every row missing beyond the physical limit must be counted in the report as unplaced.
    EXPECT_LE(shortfall, report.rowsUnplaced)
        << "rows missing beyond the lost pages are ones that fit no one table";
    std::cout << "[ " << c.name << " ] kept " << totalKept << " rows, physical limit " << totalLimit
              << ", lost pages " << lost.size() << ", unplaced " << report.rowsUnplaced << "\n";
}

// Fields in order are name, damage, count, seed, table, where and schemaMayBeLost. The cases that
// damage the schema are the ones that set schemaMayBeLost.
const Case kCases[] = {
    {"OneRandomPageSeed1", Damage::RandomPages, 1, 1, "", "", true},
    {"OneRandomPageSeed2", Damage::RandomPages, 1, 2, "", "", true},
    {"TenRandomPagesSeed1", Damage::RandomPages, 10, 1, "", "", true},
    {"TenRandomPagesSeed2", Damage::RandomPages, 10, 2, "", "", true},
    {"TruncatedAtHalf", Damage::Truncate, 50},
    {"TruncatedAtNinetyPerCent", Damage::Truncate, 90},
    {"HeaderZeroed", Damage::ZeroHeader},
    {"FirstPage", Damage::Page, 0, 10, "sqlite_schema", "path = '/'", true},
    {"SchemaPage", Damage::Page, 0, 4, "sqlite_schema", "pagetype = 'leaf'", true},
    {"NamesInteriorPage", Damage::Page, 0, 5, "Names", "pagetype = 'internal' AND path <> '/'"},
    {"NamesRootPage", Damage::Page, 0, 6, "Names", "path = '/'"},
    {"VersionPage", Damage::Page, 0, 7, "Version", "path = '/'"},
    {"StoredQueryPage", Damage::Page, 0, 8, "MSysQueries", "pagetype = 'leaf'"},
    {"RandomBytes", Damage::RandomBytes, 0, 9},
    // Damage that costs no row: everything is still on its page.
    {"FreelistNamesLeavesOfTwoTables", Damage::FreelistNamesLeaves},
    {"FreelistStartsInsideATree", Damage::FreelistTrunkInTree, 0, 1, "Names",
     "pagetype = 'internal' AND path <> '/'"},
    {"LeavesOfTwoTablesSwapped", Damage::SwappedLeaves, 0, 1, "Names"},
};

// Each test takes its case's name, so a failure names the damage.
INSTANTIATE_TEST_SUITE_P(Cases, RepairDamaged, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

class RepairFiles : public ChronelTest {
protected:
    // The QFile is closed when it goes out of scope, so the bytes are written before the caller
    // reads the file again.
    void overwrite(const QString& path, qint64 offset, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(offset);
        f.write(bytes);
    }
};

TEST_F(RepairFiles, TheDamagedOriginalTakesAFreeNameBesideTheRepairedFile) {
    const QString path = copySample(QStringLiteral("Firm.tdb"));
    const QString taken = tempPath(QStringLiteral("Firm (damaged).tdb"));
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an earlier repair's original");
    }
    // Zeroing the header is enough to make the file need repair.
    overwrite(path, 0, QByteArray(100, '\0'));
    const QByteArray damaged = fileBytes(path);
    const auto report = dao::DBEngine::RepairDatabase(path, App().TemplateFilePath);
    // The plain " (damaged)" name is already taken, so the repair takes the next free one, "
    // (damaged 2)".
    EXPECT_EQ(report.damagedCopy, tempPath(QStringLiteral("Firm (damaged 2).tdb")));
    EXPECT_EQ(fileBytes(report.damagedCopy), damaged);
    EXPECT_EQ(fileBytes(taken), QByteArray("an earlier repair's original")) << "never over an existing file";
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("Firm.bdb"))));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".rebuild")));

    // A sound file is left alone: nothing to keep beside it.
    const QByteArray sound = fileBytes(path);
    // An empty damagedCopy is how the report says that a sound file was left as it was.
    EXPECT_TRUE(dao::DBEngine::RepairDatabase(path, App().TemplateFilePath).damagedCopy.isEmpty());
    EXPECT_EQ(fileBytes(path), sound);
}

// Writing the compacted copy or the repaired file fails: for want of room (SQLITE_FULL, or an I/O
// error whose cause is ENOSPC or EDQUOT) that is a full disk (3026), as the maintenance commands
// tell it; another I/O error is not. Either way the file is as it was and no part-written copy
// remains.
TEST_F(RepairFiles, AFailedWriteOfTheCopyIsAFullDiskOnlyForWantOfRoom) {
    const struct {
        const char* name;
        int cause; // 0: SQLITE_FULL
        int number;
    } causes[] = {
        {"full disk", 0, dao::errDiskFull},
        {"I/O error for want of room", ENOSPC, dao::errDiskFull},
        {"I/O error over quota", EDQUOT, dao::errDiskFull},
        {"another I/O error", EIO, dao::errDiskIO},
    };
    // The compact path runs on a sound file. The repair path zeroes the header first, because a
    // sound file would be left alone without any copy being written.
    for (const bool repair : {false, true}) {
        for (const auto& c : causes) {
            SCOPED_TRACE(std::string(repair ? "repair, " : "compact, ") + c.name);
            const QString path = copySample(QStringLiteral("Firm.tdb"));
            if (repair)
                overwrite(path, 0, QByteArray(100, '\0'));
            const QByteArray before = fileBytes(path);
            const QString copy = tempPath(QStringLiteral("Firm.copy"));
            int number = 0;
            QString description;
            try {
                // The limits this sets up end with its scope, before the catch runs, so the later
                // file checks run without them.
                testing_support::FullDiskVfs full(repair ? ".rebuild" : ".copy", c.cause);
                if (repair)
                    dao::DBEngine::RepairDatabase(path, App().TemplateFilePath);
                else
                    dao::DBEngine::CompactDatabase(path, copy);
            } catch (const dao::DbError& e) {
                number = e.number();
                description = e.description();
            }
            EXPECT_EQ(number, c.number) << description.toStdString();
            // The fixed message is checked only for the full-disk number, not for other I/O
            // errors.
            if (c.number == dao::errDiskFull) {
                EXPECT_EQ(description, QStringLiteral("Not enough space on disk."));
            }
            // Whether the write failed or not, the original file must be byte for byte as it was
            // before.
            EXPECT_TRUE(fileBytes(path) == before);
            EXPECT_FALSE(QFile::exists(copy));
            EXPECT_FALSE(QFile::exists(path + QStringLiteral(".rebuild")));
            EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("Firm (damaged).tdb"))));
            QFile::remove(path);
        }
    }
}

// Rows longer than a page continue on overflow pages; a chain that is broken or loops loses its
// own row and no other.
TEST_F(RepairFiles, OverflowChainsThatBreakOrLoopCostOnlyTheirRow) {
    enum Break { None, Overwritten, Looped };
    for (Break breakage : {None, Overwritten, Looped}) {
        SCOPED_TRACE(int(breakage));
        const QString path = copyTemplate(QStringLiteral("Small.tdb"));
        {
            Db db(path, true);
            // The new page size takes effect only once VACUUM rebuilds the file. The smaller pages
            // let each note run onto overflow pages.
            db.exec("PRAGMA page_size = 1024");
            db.exec("VACUUM");
            // 1000 two-byte characters: each note runs over two more pages
            db.exec(R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
                INSERT INTO "Activities" ("Note", "UserDate") SELECT printf('%04d', i) || replace(hex(zeroblob(498)),
                '00', 'éé'), 46000 + i FROM n)");
        }
        Rows before;
        int chainStart = 0;
        {
            Db db(path);
            before = readRows(db.db, QStringLiteral("Activities"));
            chainStart =
                pageWhere(db.db, QStringLiteral("Activities"), QStringLiteral("pagetype = 'overflow'"));
            ASSERT_GT(chainStart, 0);
        }
        if (breakage == Overwritten)
            overwrite(path, qint64(chainStart - 1) * 1024, QByteArray(1024, '\x5a'));
        // The first four bytes of an overflow page give the next page in the chain, big-endian.
        // Writing the page's own number there makes the chain point back to itself.
        if (breakage == Looped) {
            const char self[4] = {char(chainStart >> 24), char(chainStart >> 16), char(chainStart >> 8),
                                  char(chainStart)};
            overwrite(path, qint64(chainStart - 1) * 1024, QByteArray(self, 4));
        }
        // the damage must be found by the repair, not by its check of a sound file
        overwrite(path, 0, QByteArray(100, '\0'));
        ASSERT_NO_THROW(dao::DBEngine::RepairDatabase(path, App().TemplateFilePath));
        Db repaired(path);
        const Rows after = readRows(repaired.db, QStringLiteral("Activities"));
        for (const auto& [key, row] : after) {
            auto it = before.find(key);
            EXPECT_TRUE(it != before.end() && it->second == row) << "row " << key << " altered or invented";
        }
        // A broken or looped chain costs exactly one row, and an intact chain costs none.
        EXPECT_EQ(after.size(), before.size() - (breakage == None ? 0 : 1));
    }
}

// Bytes changed anywhere, in any number: the repair ends, and what it reports as repaired opens.
TEST_F(RepairFiles, ScrambledFilesNeverCrashOrPassForRepairedWhenTheyAreNot) {
    // The fixed seed makes all 40 scrambled files the same on every run.
    std::mt19937 random(17);
    const QByteArray sample = fileBytes(samplePath());
    int repaired = 0;
    for (int round = 0; round < 40; ++round) {
        const QString path = tempPath(QStringLiteral("Scrambled%1.tdb").arg(round));
        QByteArray bytes = sample;
        const int changes = 1 + int(random() % 40);
        for (int i = 0; i < changes; ++i) {
            const int at = int(random() % unsigned(bytes.size()));
            // One change in four writes a run of 0 to 599 random bytes; the rest change a single
            // byte. Runs are cut off at the end of the file.
            const int length = (random() % 4 == 0) ? int(random() % 600) : 1;
            for (int j = at; j < std::min<int>(bytes.size(), at + length); ++j)
                bytes[j] = char(random() & 0xff);
        }
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        try {
            dao::DBEngine::RepairDatabase(path, App().TemplateFilePath);
        } catch (const dao::DbError&) {
            // Refusing a file with DbError is allowed. Any other exception escapes and fails the
            // test.
            continue;
        }
        ++repaired;
        // A file reported as repaired must open exactly as the program opens it.
        expectOpensAsTheProgramOpensIt(path);
    }
    // Of the 40 rounds, more than 20 must come out repaired.
    EXPECT_GT(repaired, 20) << "most scrambled files still hold a timer file";
}

} // namespace
