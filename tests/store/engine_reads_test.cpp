// The engine's reading of what it already knows: copied rows read again only when they can have
// changed, stored queries looked up in a file without the query table, declared field types.

#include "platform/oledate.h"
#include "store/engine/dao.h"
#include "store/engine/detail.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <functional>

using namespace testing_support;

namespace {

// Adds one Activities row through a dynaset. Its UserDate is today's date and its CreateTime is
// now, so the engine counts it among today's activities. The cases that call this expect exactly
// one more row in "Todays Activities".
void addActivityToday(dao::Database& file) {
    auto activities = file.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
    activities.AddNew();
    activities.setValue(QStringLiteral("UserDate"), platform::oleToday());
    activities.setValue(QStringLiteral("CreateTime"), platform::oleNow());
    activities.Update();
    activities.Close();
}

// The practice file on the day it was made, when it has activities of today.
class RereadTest : public ChronelTest {
protected:
    // Sets the test clock to the sample file's modification time before the copy is made. The
    // engine's "today" is then the day the sample was saved, which is what makes its activities of
    // that day show in "Todays Activities".
    void SetUp() override {
        ChronelTest::SetUp();
        clock.set(QFileInfo(samplePath()).lastModified());
        path = copySample();
    }
    // Closes this fixture's database before the shared teardown runs, so no file opened here is
    // still held.
    void TearDown() override {
        db.Close();
        ChronelTest::TearDown();
    }

    QString path;
    dao::Database db;
};

// One way the file can change, or not change, between two readings, together with what
// RequeryIfChanged should leave behind.
struct RereadCase {
    const char* what;
    // Runs between the first reading of today's activities and RequeryIfChanged.
    std::function<void(dao::Database& db, const QString& path, TestClock& clock)> between;
    // This can be negative. For example, -1 when one of today's activities is moved to the day
    // before.
    int moreRows;  // today's activities after it, beside those before
    bool rowsKept; // the rows first read stay (their bookmarks still fit)
    // When set, the file is opened without exclusive use, so a separate SQLite connection can
    // write to it.
    bool openShared = false;
    bool inTransaction = false; // the first reading happens inside a transaction that "between" ends
};

class RequeryIfChangedTest : public RereadTest, public ::testing::WithParamInterface<RereadCase> {};

TEST_P(RequeryIfChangedTest, ReadsAgainExactlyWhenTheRowsCanHaveChanged) {
    const RereadCase& c = GetParam();
    // The exclusive flag is the inverse of openShared. The shared case therefore passes false,
    // then true.
    db = dao::DBEngine::Workspaces(0).OpenDatabase(path, !c.openShared, c.openShared);
    if (c.inTransaction) {
        dao::DBEngine::Workspaces(0).BeginTrans();
        addActivityToday(db);
    }
    auto todays = db.OpenRecordset(QStringLiteral("Todays Activities"), dao::dbOpenDynaset);
    // A row added inside the open transaction is not counted. For example, six rows read with one
    // of them uncommitted give before = 5. The rollback case then expects 5 again after rereading.
    const int before = todays.RecordCount() - (c.inTransaction ? 1 : 0);
    // More than one row is required, so the case that moves one activity away still leaves at
    // least one row.
    ASSERT_GT(before, 1) << "the practice file has activities on the day it was made";
    // Keeps the last row's bookmark and ID so they can be tried again after the second reading.
    todays.MoveLast();
    const dao::Bookmark last = todays.bookmark();
    const QVariant lastId = todays.value(QStringLiteral("ActivityID"));

    c.between(db, path, clock);
    todays.RequeryIfChanged();

    EXPECT_EQ(todays.RecordCount(), before + c.moreRows) << c.what;
    // After RequeryIfChanged the current record is the first one, whether or not anything was read
    // again. An empty result gives position -1.
    EXPECT_EQ(todays.AbsolutePosition(), todays.RecordCount() > 0 ? 0 : -1) << "the first record is current";
    // If the rows were not read again, the old bookmark must still reach the same activity.
    if (c.rowsKept) {
        todays.setBookmark(last);
        EXPECT_EQ(todays.value(QStringLiteral("ActivityID")), lastId);
    } else {
        // The test passes only if setBookmark throws errNotValidBookmark. Any other error, or no
        // error at all, leaves refused false.
        bool refused = false;
        try {
            todays.setBookmark(last);
        } catch (const dao::DbError& e) {
            refused = e.number() == dao::errNotValidBookmark;
        }
        EXPECT_TRUE(refused) << c.what << ": rows read again give the old bookmarks up";
    }
}

// The first three cases change no Activities row: nothing at all, five seconds within the same
// day, and a read of another table. None of them may cause a reread. The others change the rows
// through a recordset, a statement, a rollback, or an outside connection, and each must be seen.
INSTANTIATE_TEST_SUITE_P(
    Between, RequeryIfChangedTest,
    ::testing::Values(
        RereadCase{"nothing", [](dao::Database&, const QString&, TestClock&) {}, 0, true},
        RereadCase{"a few seconds",
                   [](dao::Database&, const QString&, TestClock& clock) { clock.advanceSeconds(5); }, 0,
                   true},
        RereadCase{"another table read",
                   [](dao::Database& db, const QString&, TestClock&) {
                       // Opening and closing a snapshot of another table writes nothing, so the
                       // activities must not be read again.
                       db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenSnapshot).Close();
                   },
                   0, true},
        RereadCase{"an activity added through a recordset",
                   [](dao::Database& db, const QString&, TestClock&) { addActivityToday(db); }, 1, false},
        RereadCase{"an activity moved to another day by a statement",
                   [](dao::Database& db, const QString&, TestClock&) {
                       // Takes the highest ID among rows dated today or later and subtracts one
                       // from its UserDate. This moves that row out of today, so the count drops
                       // by one.
                       dao::Statement move = db.prepare(QStringLiteral(
                           "UPDATE \"Activities\" SET \"UserDate\" = \"UserDate\" - 1 WHERE \"ID\" = "
                           "(SELECT max(\"ID\") FROM \"Activities\" WHERE \"UserDate\" >= Today())"));
                       move.exec();
                   },
                   -1, false},
        RereadCase{
            "a rolled back addition",
            [](dao::Database&, const QString&, TestClock&) { dao::DBEngine::Workspaces(0).Rollback(); }, 0,
            false, false, true},
        RereadCase{"another program's addition to a file opened shared",
                   [](dao::Database&, const QString& path, TestClock&) {
                       // A plain SQLite connection outside the engine. The engine must notice a
                       // write it did not make itself.
                       sqlite3* other = nullptr;
                       ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
                       // The dates are written as fixed decimals with six places, so the SQL text
                       // holds them as numbers.
                       const QByteArray add =
                           QStringLiteral("INSERT INTO \"Activities\" (\"UserDate\", \"CreateTime\") "
                                          "VALUES (%1, %2)")
                               .arg(platform::oleToday(), 0, 'f', 6)
                               .arg(platform::oleNow(), 0, 'f', 6)
                               .toUtf8();
                       ASSERT_EQ(sqlite3_exec(other, add.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
                           << sqlite3_errmsg(other);
                       // Closed before RequeryIfChanged runs, so the write is complete when the
                       // engine checks.
                       sqlite3_close(other);
                   },
                   1, false, true}),
    [](const auto& info) { return std::to_string(info.index); });

// The next day has no activities at all: every row of the day before is gone.
TEST_F(RereadTest, TheNextDayReadsNoneOfTheDayBefore) {
    // Opened exclusively.
    db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    auto todays = db.OpenRecordset(QStringLiteral("Todays Activities"), dao::dbOpenDynaset);
    ASSERT_GT(todays.RecordCount(), 0);
    // 24 × 3600 = 86400 seconds moves Today() one day on without writing any row. The rows read
    // before must be dropped because they no longer match.
    clock.advanceSeconds(24 * 3600);
    todays.RequeryIfChanged();
    EXPECT_EQ(todays.RecordCount(), 0);
}

// A query that reads the time of day is read again whenever it is asked to be.
TEST_F(RereadTest, AQueryOfTheTimeOfDayIsAlwaysReadAgain) {
    db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    // Writes a stored query straight into MSysQueries. The engine then finds it by name when the
    // recordset opens.
    db
        .prepare(QStringLiteral(
            "INSERT INTO \"MSysQueries\" (\"Name\", \"SQL\") VALUES ('The Time', 'SELECT Now() AS \"At\"')"))
        .exec();
    auto time = db.OpenRecordset(QStringLiteral("The Time"), dao::dbOpenSnapshot);
    const double first = time.value(QStringLiteral("At")).toDouble();
    clock.advanceSeconds(60);
    time.RequeryIfChanged();
    // Dates count whole days as 1, so 60 seconds are 60 / 86400 ≈ 0.000694 of a day. This is the
    // amount Now() must have moved on the reread.
    EXPECT_NEAR(time.value(QStringLiteral("At")).toDouble() - first, 60.0 / 86400, 1e-9);
}

// A file without the query table has no stored queries, until one is made through the engine.
TEST_F(RereadTest, AQueryTableMadeAfterALookupIsFound) {
    // Made with plain SQLite and holding only the Things table, so the file has no MSysQueries
    // table.
    const QString bare = tempPath(QStringLiteral("Bare.tdb"));
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(bare.toUtf8().constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE \"Things\" (\"ID\" INTEGER PRIMARY KEY, \"Name\" TEXT)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    db = dao::DBEngine::Workspaces(0).OpenDatabase(bare, true);
    // A lookup in a file without MSysQueries answers false rather than failing.
    EXPECT_FALSE(db.hasQueryDef(QStringLiteral("All Things")));
    // The query table is created after the failed lookup. The next lookup must not rely on the
    // earlier answer that it was absent.
    db.prepare(QStringLiteral("CREATE TABLE \"MSysQueries\" (\"Name\" TEXT PRIMARY KEY COLLATE NOCASE, "
                              "\"SQL\" TEXT NOT NULL)"))
        .exec();
    db.prepare(
          QStringLiteral("INSERT INTO \"MSysQueries\" VALUES ('All Things', 'SELECT * FROM \"Things\"')"))
        .exec();
    EXPECT_TRUE(db.hasQueryDef(QStringLiteral("All Things")));
    // A name that differs only in case finds the same stored query.
    EXPECT_TRUE(db.hasQueryDef(QStringLiteral("all things")));
    EXPECT_FALSE(db.hasQueryDef(QStringLiteral("No Things")));
}

// A declared column type, with the field type and text width expected from it.
struct DeclCase {
    const char* declared;
    dao::FieldType type;
    int size;
};

class DeclaredTypeTest : public ::testing::TestWithParam<DeclCase> {};

TEST_P(DeclaredTypeTest, GivesTheFieldTypeAndTextWidth) {
    const DeclCase& c = GetParam();
    // Starts at -1 so a call that never writes the width is caught. Every case expects a written
    // value, with 0 where no width applies.
    int size = -1;
    EXPECT_EQ(dao::detail::fieldTypeFromDecl(QString::fromUtf8(c.declared), &size), c.type) << c.declared;
    EXPECT_EQ(size, c.size) << c.declared;
}

// A number in parentheses after TEXT, VARCHAR or CHAR gives Text of that width. This holds
// whatever the case, the surrounding whitespace (including tabs and newlines), or any trailing
// constraints. A width too large gives Text of width 0. An empty, unclosed, non-numeric or
// negative width falls to Memo, as do CHARACTER(10), a bare TEXT and an empty declaration. INTEGER
// and BIGINT both give Long.
INSTANTIATE_TEST_SUITE_P(
    Declarations, DeclaredTypeTest,
    ::testing::Values(
        DeclCase{"TEXT(41)", dao::FieldType::Text, 41}, DeclCase{"text (10)", dao::FieldType::Text, 10},
        DeclCase{"  VARCHAR( 255 )  ", dao::FieldType::Text, 255},
        DeclCase{"CHAR(5) NOT NULL", dao::FieldType::Text, 5},
        DeclCase{"TEXT\t(\n7\r)", dao::FieldType::Text, 7},
        DeclCase{"TEXT(99999999999)", dao::FieldType::Text, 0}, DeclCase{"TEXT", dao::FieldType::Memo, 0},
        DeclCase{"TEXT()", dao::FieldType::Memo, 0}, DeclCase{"TEXT(4", dao::FieldType::Memo, 0},
        DeclCase{"TEXT(x)", dao::FieldType::Memo, 0}, DeclCase{"TEXT(-4)", dao::FieldType::Memo, 0},
        DeclCase{"CHARACTER(10)", dao::FieldType::Memo, 0}, DeclCase{"", dao::FieldType::Memo, 0},
        DeclCase{"INTEGER", dao::FieldType::Long, 0}, DeclCase{"BIGINT", dao::FieldType::Long, 0},
        DeclCase{"SMALLINT", dao::FieldType::Integer, 0}, DeclCase{"YESNO", dao::FieldType::Boolean, 0},
        DeclCase{"DATETIME", dao::FieldType::Date, 0}, DeclCase{"DOUBLE", dao::FieldType::Double, 0},
        DeclCase{"real", dao::FieldType::Double, 0}, DeclCase{"FLOAT", dao::FieldType::Double, 0},
        DeclCase{"BLOB", dao::FieldType::Binary, 0}),
    [](const auto& info) { return std::to_string(info.index); });

} // namespace

// A closed file's whole number read from its pages, as the template's version is read at every
// opening; anything unusual is left to the usual reading.
class PeekTest : public ChronelTest {
protected:
    // A database file made with plain SQLite from the given statements.
    QString makeFile(const char* name, const char* sql) {
        // Uses EXPECT rather than ASSERT, so a failed setup is reported and the path is still
        // returned.
        const QString file = tempPath(QString::fromLatin1(name));
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
        return file;
    }
};

// The value read through an ordinary open must be the same one PeekFirstInteger finds in the
// closed file.
TEST_F(PeekTest, TheTemplatesVersionIsTheOneItsTableHolds) {
    const QString file = copyTemplate();
    int stored = -1;
    {
        auto db = dao::DBEngine::Workspaces(0).OpenDatabase(file, false, true);
        auto version = db.OpenRecordset(QStringLiteral("Version"), dao::dbOpenDynaset);
        stored = version.value(QStringLiteral("Version Number")).toInt();
        version.Close();
        db.Close();
    }
    // Confirms the value read replaced the -1 it started with.
    EXPECT_GT(stored, 30);
    EXPECT_EQ(
        dao::DBEngine::PeekFirstInteger(file, QStringLiteral("Version"), QStringLiteral("Version Number")),
        stored);
    // Table and column names are matched regardless of case.
    EXPECT_EQ(
        dao::DBEngine::PeekFirstInteger(file, QStringLiteral("VERSION"), QStringLiteral("version number")),
        stored);
    // An unknown table or column gives no value.
    EXPECT_EQ(
        dao::DBEngine::PeekFirstInteger(file, QStringLiteral("Versions"), QStringLiteral("Version Number")),
        std::nullopt);
    EXPECT_EQ(dao::DBEngine::PeekFirstInteger(file, QStringLiteral("Version"), QStringLiteral("Number")),
              std::nullopt);
}

// The schema holds a comma inside a quoted name, a comma and a parenthesis inside a default, a
// bracketed name and a backtick name. It also has doubled quote marks and a table constraint, and
// the peek must parse past all of these to find N"o. The rows have rowids 5, 2 and 9, so the first
// by key is rowid 2, with the value 20.
TEST_F(PeekTest, ReadsTheFirstRowByKeyPastQuotedAndBracketedNames) {
    const QString file = makeFile(
        "Quoted.tdb", "CREATE TABLE \"T\" (\"a,b\" TEXT(10) DEFAULT 'x,(y', [c d] INT CHECK (\"c d\" > 0), "
                      "`e``f` REAL, \"N\"\"o\" INTEGER, UNIQUE (\"N\"\"o\"));"
                      "INSERT INTO \"T\" (rowid, \"N\"\"o\") VALUES (5, 50), (2, 20), (9, 90);");
    EXPECT_EQ(dao::DBEngine::PeekFirstInteger(file, QStringLiteral("T"), QStringLiteral("N\"o")), 20);
    // Column a,b is null in that row, so it gives no value.
    EXPECT_EQ(dao::DBEngine::PeekFirstInteger(file, QStringLiteral("T"), QStringLiteral("a,b")), std::nullopt)
        << "a null";
}

struct PeekMissCase {
    const char* what;
    // When this is nullptr the file is a copy of the template.
    const char* sql; // the file's contents; nullptr: the template
    std::function<void(const QString& file)> prepare;
};

class PeekMissTest : public PeekTest, public ::testing::WithParamInterface<PeekMissCase> {};

TEST_P(PeekMissTest, LeavesTheUnusualToTheUsualReading) {
    const PeekMissCase& c = GetParam();
    // The prepare step runs after the file exists, so it can add a file beside it, overwrite it,
    // or delete it.
    const QString file = c.sql ? makeFile("Unusual.tdb", c.sql) : copyTemplate();
    if (c.prepare)
        c.prepare(file);
    EXPECT_EQ(
        dao::DBEngine::PeekFirstInteger(file, QStringLiteral("Version"), QStringLiteral("Version Number")),
        std::nullopt)
        << c.what;
}

// Each file has a Version Number that the ordinary reading could still make sense of. The cases
// are: no row, a text value '31', a real value 31.5, a value the row only has through a column
// added after it was written, a view rather than a table, a journal beside the file, a file that
// is not a database, and no file. The peek answers none of them.
INSTANTIATE_TEST_SUITE_P(
    Files, PeekMissTest,
    ::testing::Values(
        PeekMissCase{"no row",
                     "CREATE TABLE \"Version\" (\"ID\" INTEGER PRIMARY KEY, \"Version Number\" SMALLINT)",
                     {}},
        PeekMissCase{
            "a text",
            "CREATE TABLE \"Version\" (\"Version Number\" TEXT); INSERT INTO \"Version\" VALUES ('31')",
            {}},
        PeekMissCase{"a real",
                     "CREATE TABLE \"Version\" (\"Version Number\"); INSERT INTO \"Version\" VALUES (31.5)",
                     {}},
        PeekMissCase{"a column added later",
                     "CREATE TABLE \"Version\" (\"ID\" INTEGER); INSERT INTO \"Version\" VALUES (1);"
                     "ALTER TABLE \"Version\" ADD COLUMN \"Version Number\" SMALLINT DEFAULT 31",
                     {}},
        PeekMissCase{"a view of that name",
                     "CREATE TABLE \"V\" (\"Version Number\"); INSERT INTO \"V\" VALUES (31);"
                     "CREATE VIEW \"Version\" AS SELECT * FROM \"V\"",
                     {}},
        PeekMissCase{"a journal beside it", nullptr,
                     [](const QString& file) {
                         // Opening the file for writing creates an empty file with the journal's
                         // name next to the database.
                         QFile journal(file + QStringLiteral("-journal"));
                         ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
                     }},
        PeekMissCase{"not a database", nullptr,
                     [](const QString& file) {
                         QFile text(file);
                         ASSERT_TRUE(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
                         // 8192 bytes of 'x' replace the template's contents.
                         text.write(QByteArray(8192, 'x'));
                     }},
        PeekMissCase{"no file", nullptr, [](const QString& file) { ASSERT_TRUE(QFile::remove(file)); }}),
    [](const auto& info) { return std::to_string(info.index); });

// A file another opener holds for itself is not read past its lock: the usual opening then tells.
TEST_F(PeekTest, AFileHeldExclusivelyIsNotRead) {
    const QString file = copyTemplate();
    // The engine holds the file exclusively.
    auto holder = dao::DBEngine::Workspaces(0).OpenDatabase(file, true);
    EXPECT_EQ(
        dao::DBEngine::PeekFirstInteger(file, QStringLiteral("Version"), QStringLiteral("Version Number")),
        std::nullopt);
    int error = 0;
    try {
        // An ordinary open fails with errOpenedExclusively, which is how the caller learns why the
        // peek gave nothing.
        dao::DBEngine::Workspaces(0).OpenDatabase(file, false, true);
    } catch (const dao::DbError& e) {
        error = e.number();
    }
    EXPECT_EQ(error, dao::errOpenedExclusively);
    // and the holder still holds it
    holder.OpenRecordset(QStringLiteral("Version"), dao::dbOpenDynaset).Close();
    holder.Close();
    // Once the holder has closed the file, the peek reads a value again.
    EXPECT_TRUE(
        dao::DBEngine::PeekFirstInteger(file, QStringLiteral("Version"), QStringLiteral("Version Number")));
}
