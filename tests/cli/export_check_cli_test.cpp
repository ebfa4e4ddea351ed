// chronel-cli export --check, and an export that refuses what looks wrong unless --anyway.

#include "cli_run.h"
#include "export_data.h"
#include "import_support.h"
#include "store/state.h"
#include "test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace testing_support;

namespace {

using cli_run::Outcome;
using cli_run::run;

// Copies the template to a timer file of the test's own and fills it with the export fixture
// before each test.
class ExportCheckCliTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        timerFile = copyTemplate();
        export_data::fill(timerFile);
    }
    // Counts the activities marked exported by opening the timer file in this process; -1 when the
    // query yields no row.
    int exportedCount() {
        openAsTimerFile(timerFile);
        dao::ForwardReader r =
            App()
                .TimerDB
                .prepare(QStringLiteral("SELECT count(*) FROM \"Activities\" WHERE \"Exported\" <> 0"))
                .query();
        const int n = r.next() ? static_cast<int>(r.toInt(0)) : -1;
        r.close();
        // Closes the database again before the next command runs, since an export fails with 1
        // while another process holds the timer file.
        App().TimerDB.Close();
        return n;
    }
    QString timerFile;
};

TEST_F(ExportCheckCliTest, CheckListsWhatLooksWrongAndWritesNothing) {
    // Nothing wrong among the fixture's activities.
    Outcome r = run({"export", "--check", timerFile, "--through", "3/8/1998"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();

    // A split of a forgotten clock, billable without a customer:job.
    ASSERT_TRUE(runSql(timerFile,
                       "INSERT INTO \"Activities\" (\"ID\", \"UserDate\", \"CustJob ID\", \"Name ID\", "
                       "\"Service ID\", \"Class ID\", \"Duration\", \"Billable Status\", \"Note\", "
                       "\"Exported\") VALUES (6, 35861, 1, 8, 2, 1, 1439.0 / 1440, -1, 'late', 0)"));
    // The inserted duration of 1439/1440 of a day shows as 23:59 in the expected line; these bytes
    // let the check prove it leaves the timer file untouched.
    const QByteArray before = fileBytes(timerFile);
    const QString out = tempPath(QStringLiteral("check.tlx"));
    r = run({"export", "--check", timerFile, out, "--through", "3/8/1998"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.out,
        "3/7/1998  Ann \u00c9crivain  <None>  Labor  23:59  \"late\": 10 hours or more; Exactly 23:59 (a "
        "clock left running overnight?); Billable without a customer:job or service item\n")
        << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_EQ(fileBytes(timerFile), before);

    // In JSON the same reasons come as keys, in the same order as the text gives them.
    r = run({"export", "--check", "--format", "json", timerFile, "--through", "3/8/1998"});
    EXPECT_EQ(r.status, 1);
    const QJsonArray list = QJsonDocument::fromJson(r.out.toUtf8()).object()["activities"].toArray();
    ASSERT_EQ(list.size(), 1) << r.out.toStdString();
    EXPECT_EQ(list[0].toObject()["id"].toInt(), 6);
    EXPECT_EQ(list[0].toObject()["reasons"].toArray(),
              QJsonArray({"long", "exactly2359", "billableIncomplete"}));

    // A plain export refuses with the list; --anyway exports.
    r = run({"export", timerFile, out, "--through", "3/8/1998"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("Exactly 23:59")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_EQ(exportedCount(), 0);
    r = run({"export", timerFile, out, "--through", "3/8/1998", "--anyway"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(out));
    // Five marked: the four the fixture exports through 3/8/1998 plus the inserted activity 6.
    EXPECT_EQ(exportedCount(), 5);

    // csv is not a format --check offers, so it is refused with status 2, as a bad command line
    // is.
    EXPECT_EQ(run({"export", "--check", "--format", "csv", timerFile}).status, 2);
}

} // namespace
