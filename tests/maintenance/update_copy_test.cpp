// The two ways the update copies a table (a few statements for the whole table, or a row at a time
// through a recordset) give the same file, whatever the old rows hold; rows that need converting
// or whose keys collide send their table the slow way, and Cancel is heard inside a large table.

#include "maintenance/update.h"
#include "oldfiles.h"
#include "store/state.h"
#include "test_support.h"

#include <QFile>

#include <algorithm>
#include <vector>

using namespace testing_support;
using oldfiles::scalar;

namespace {

struct CopyCase {
    const char* what;
    int version;
    std::vector<const char*> setup;     // run on the old file before it is converted
    std::vector<const char*> inBulk;    // tables the fast copy must take
    std::vector<const char*> notInBulk; // tables it must leave to the row-by-row copy
    const char* check;                  // a query on the converted file...
    const char* expected;               // ...and its answer (as text; "" for no row or NULL)
};

class UpdateCopy : public ChronelTest, public ::testing::WithParamInterface<CopyCase> {
protected:
    struct Run {
        int result;
        qint64 skipped;
        QStringList inBulk;
    };
    Run convert(const QString& path, int version, bool rowByRow) {
        App().TimerFilePath = path;
        platform::NoProgress none;
        TimerFileUpdate update(none);
        update.OldVer = version;
        update.NewVer = 31;
        update.copyRowByRow = rowByRow;
        const int result = update.DoUpdate();
        return {result, update.rowsSkipped(), update.tablesCopiedInBulk()};
    }
};

TEST_P(UpdateCopy, GivesTheSameFileAsCopyingRowByRow) {
    const CopyCase& c = GetParam();
    const QString bulk = tempPath(QStringLiteral("Bulk.tdb"));
    const QString rows = tempPath(QStringLiteral("Rows.tdb"));
    oldfiles::makeOldFile(App().TemplateFilePath, bulk, c.version);
    for (const char* sql : c.setup)
        oldfiles::exec(bulk, sql);
    ASSERT_TRUE(QFile::copy(bulk, rows));

    const Run fast = convert(bulk, c.version, false);
    const Run slow = convert(rows, c.version, true);
    ASSERT_EQ(fast.result, TimerFileUpdate::Updated);
    ASSERT_EQ(slow.result, TimerFileUpdate::Updated);
    EXPECT_TRUE(slow.inBulk.isEmpty());
    EXPECT_EQ(fast.skipped, slow.skipped);
    for (const char* table : c.inBulk)
        EXPECT_TRUE(fast.inBulk.contains(QLatin1String(table))) << table << " was copied row by row";
    for (const char* table : c.notInBulk)
        EXPECT_FALSE(fast.inBulk.contains(QLatin1String(table))) << table << " was copied in bulk";

    // every cell of every table, the new keys and the key counters included
    const QStringList tables = oldfiles::tableNames(bulk);
    ASSERT_EQ(tables, oldfiles::tableNames(rows));
    for (const QString& table : tables) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(oldfiles::dumpTable(bulk, table), oldfiles::dumpTable(rows, table));
    }
    EXPECT_EQ(scalar(bulk, QString::fromLatin1(c.check)).toString(), QString::fromLatin1(c.expected));
}

// The fixture's keys: Names 17 Acme, 18 Acme:Kitchen, 30 Pat Smith; Items 41 Design, 42 Design:Logo;
// Classes 51 Office:North (child of 53), 53 Office; activities 'first' and 'second'.
INSTANTIATE_TEST_SUITE_P(
    OldRows, UpdateCopy,
    ::testing::Values(
        CopyCase{
            "plain24",
            24,
            {},
            {"Names", "Items", "Classes", "Customer Info", "Job Info", "Activities", "Service Item Info"},
            {"Payroll Items"}, // its old rows 1 and 2 replace the template's
            "SELECT \"UnQualName\" FROM \"Names\" WHERE \"Old ID\" = 18",
            "    Kitchen"},
        CopyCase{"plain25",
                 25,
                 {},
                 {"Names", "Items", "Classes", "Activities"},
                 {},
                 "SELECT \"UnQualName\" FROM \"Classes\" WHERE \"Old ID\" = 51",
                 "kept 51"},
        CopyCase{"flagStoredAsOne",
                 24,
                 {"UPDATE \"Names\" SET \"SeenOnImport\" = 1 WHERE \"ID\" = 17"},
                 {"Items", "Classes", "Activities"},
                 {"Names"},
                 "SELECT \"SeenOnImport\" FROM \"Names\" WHERE \"Old ID\" = 17",
                 "-1"},
        CopyCase{"fractionInAWholeNumberField",
                 24,
                 {"UPDATE \"Activities\" SET \"Billable Status\" = 1.5 WHERE \"Note\" = 'first'"},
                 {"Names"},
                 {"Activities"},
                 "SELECT \"Billable Status\" FROM \"Activities\" WHERE \"Note\" = 'first'",
                 "2"},
        CopyCase{"textTooLongForItsField",
                 24,
                 {"UPDATE \"Items\" SET \"TimeStamp\" = printf('%.60c', 'x') WHERE \"ID\" = 42"},
                 {"Names"},
                 {"Items"},
                 "SELECT count(*) FROM \"Items\" WHERE \"Old ID\" = 42",
                 "0"},
        CopyCase{"wordInANumberField",
                 24,
                 {"UPDATE \"Classes\" SET \"Indent Level\" = 'one' WHERE \"ID\" = 51"},
                 {"Names"},
                 {"Classes"},
                 "SELECT count(*) FROM \"Classes\"",
                 "2"},
        CopyCase{
            "keyTakenTwice",
            24,
            {"DROP INDEX \"Customer Info.PrimaryKey\"",
             "INSERT INTO \"Customer Info\" (\"ID\", \"Name ID\", \"Parent\", \"Indent Level\") VALUES (6, "
             "18, 17, 1)"},
            // the jobs still find their customers by "Old ID"
            {"Names", "Job Info"},
            {"Customer Info"},
            "SELECT count(*) FROM \"Customer Info\"",
            "3"},
        CopyCase{"emptyAndMissingNames",
                 24,
                 {"INSERT INTO \"Names\" (\"ID\", \"NameStr\", \"Type\") VALUES (40, '', 0), (41, NULL, 0)"},
                 {"Names"},
                 {},
                 "SELECT count(*) FROM \"Names\" WHERE \"Old ID\" IN (40, 41)",
                 "2"},
        CopyCase{"indentedNameTooLong",
                 24,
                 {"INSERT INTO \"Names\" (\"ID\", \"NameStr\", \"Type\") VALUES (42, printf('%.80c', ':') || "
                  "'b', 0)"},
                 {"Items"},
                 {"Names"},
                 "SELECT count(*) FROM \"Names\" WHERE \"Old ID\" = 42",
                 "0"}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.what); });

// Records what the run has done when it first hears Cancel.
class CancelAt : public platform::Progress {
public:
    explicit CancelAt(qint64 at) : at_(at) {}
    void setRange(qint64 range) override { range_ = range; }
    void setValue(qint64 done) override { done_ = done; }
    bool cancelRequested() override {
        if (done_ >= at_ && heardAt_ < 0)
            heardAt_ = done_;
        return done_ >= at_;
    }
    qint64 range_ = 0;
    qint64 heardAt_ = -1;

private:
    qint64 at_;
    qint64 done_ = 0;
};

using UpdateCancel = ChronelTest;

TEST_F(UpdateCancel, IsHeardWhileALargeTableIsCopiedInBulk) {
    const QString path = tempPath(QStringLiteral("Firm.tdb"));
    oldfiles::makeOldFile(App().TemplateFilePath, path, 24);
    oldfiles::addActivities(path, 60000);
    App().TimerFilePath = path;
    CancelAt cancel(100);
    TimerFileUpdate update(cancel);
    update.OldVer = 24;
    update.NewVer = 31;
    EXPECT_EQ(update.DoUpdate(), TimerFileUpdate::Cancelled);
    ASSERT_GE(cancel.heardAt_, 100);
    // heard after a step of the activities, long before their 60,000 rows are through
    EXPECT_LT(cancel.heardAt_, 30000);
    EXPECT_GT(cancel.range_, 60000);
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("Firm.bdb"))));
    EXPECT_EQ(oldfiles::rowCount(path, QStringLiteral("Activities")), 60002);
}

} // namespace
