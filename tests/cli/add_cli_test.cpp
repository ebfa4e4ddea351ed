// chronel-cli add: a finished activity written with the activity editor's rules, and every rule's
// refusal, which leaves the timer file as it was, byte for byte.

#include "../activities/summary_data.h"
#include "cli_run.h"
#include "resources/strings.h"
#include "store/state.h"
#include "test_support.h"

using namespace testing_support;
using cli_run::run;

namespace {

// Each test works on a fresh copy of the template file, with its lists filled by
// summary_data::fillLists.
class AddCliTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        timerFile = copyTemplate();
        summary_data::fillLists(timerFile);
    }
    // The one activity of the file, read after the program has ended.
    QVariantMap onlyActivity() {
        openAsTimerFile(timerFile);
        QVariantMap values;
        dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenSnapshot);
        EXPECT_EQ(rs.RecordCount(), 1);
        for (const char* field : {"ID", "UserDate", "Duration", "Name ID", "CustJob ID", "Service ID",
                                  "Class ID", "Billable Status", "Note", "Exported", "Payroll Item ID"})
            values.insert(QString::fromLatin1(field), rs.value(QString::fromLatin1(field)));
        rs.Close();
        App().TimerDB.Close();
        return values;
    }
    QString timerFile;
};

TEST_F(AddCliTest, WritesTheActivityAsTheEditorWould) {
    // "1 1/2" is one and a half hours: 90 minutes, stored as 90/1440 of a day; the note's "\n" is
    // stored as "\r\n".
    const cli_run::Outcome r = run({"add", timerFile, "--date", "3/9/26", "--duration", "1 1/2", "--customer",
                                    "acme:roof", "--item", "Labor", "--person", "Bob Ray", "--class", "Field",
                                    "--billable", "--note", "two lines\nof note"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QVariantMap a = onlyActivity();
    // The command prints only the new activity's ID on standard output.
    EXPECT_EQ(r.out.trimmed(), a.value("ID").toString());
    EXPECT_DOUBLE_EQ(a.value("UserDate").toDouble(), 46090); // 3/9/2026
    EXPECT_DOUBLE_EQ(a.value("Duration").toDouble(), 90 / 1440.0);
    EXPECT_EQ(a.value("Name ID").toInt(), 21);
    EXPECT_EQ(a.value("CustJob ID").toInt(), 11); // the only entry that differs in case alone
    EXPECT_EQ(a.value("Service ID").toInt(), 3);
    EXPECT_EQ(a.value("Class ID").toInt(), 3);
    // --billable is stored as -1.
    EXPECT_EQ(a.value("Billable Status").toInt(), -1);
    EXPECT_EQ(a.value("Note").toString(), "two lines\r\nof note");
    EXPECT_EQ(a.value("Exported").toInt(), 0);
    // No option names a payroll item, yet one is stored.
    EXPECT_EQ(a.value("Payroll Item ID").toInt(), 2);
}

TEST_F(AddCliTest, DefaultsComeFromTheFileAndNoneFromTheListsPlaceholders) {
    // The default name and billable flag are set in the file's startup preferences, so with no
    // --person and no --billable the command takes them from there.
    summary_data::exec(timerFile,
                       R"(UPDATE "Prefs - Startup" SET "DefaultName" = 'Ann Lee', "Billable" = '1')");
    const cli_run::Outcome r = run({"add", timerFile, "--date", "3/9/2026", "--duration", "0:45",
                                    "--customer", "Baker:Kitchen", "--item", "Design"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QVariantMap a = onlyActivity();
    EXPECT_EQ(a.value("Name ID").toInt(), 20);
    EXPECT_EQ(a.value("Billable Status").toInt(), -1);
    EXPECT_EQ(a.value("Class ID").toInt(), 1); // "<None>"
}

// message is matched as a part of standard error, not the whole of it.
struct Refusal {
    const char* what;
    QStringList options;
    QString message;
};

TEST_F(AddCliTest, EachRuleRefusesWithItsMessageAndWritesNothing) {
    const QStringList good{"--date", "3/9/2026", "--duration", "90",      "--customer", "Acme",
                           "--item", "Labor",    "--person",   "Ann Lee", "--billable"};
    // Replaces the value after an option; an option not in good leaves the list unchanged, so the
    // class and note cases append theirs instead.
    const auto with = [&](const QString& option, const QString& value) {
        QStringList options = good;
        const qsizetype at = options.indexOf(option);
        if (at >= 0)
            options[at + 1] = value;
        return options;
    };
    // Each case breaks a single rule and keeps every other value valid, so the expected message is
    // the one for that rule.
    const Refusal cases[] = {
        {"no date", with("--date", "2/30/2026"), LoadResString(1064)},
        {"year out of range", with("--date", "1/1/2070"), LoadResString(1069)},
        {"24 hours", with("--duration", "1440"), LoadResString(12505)},
        {"no duration form", with("--duration", "24:00"), LoadResString(6045)},
        {"minutes out of range", with("--duration", "3/2"), LoadResString(12504)},
        {"billable, no customer:job", with("--customer", ""), LoadResString(6037)},
        {"billable, no service item", with("--item", "<None>"), LoadResString(6038)},
        {"no name and no default", with("--person", ""), LoadResString(6035)},
        {"customer not in its list", with("--customer", "Acme:Walls"),
         "'Acme:Walls' is not in the customer:job list"},
        {"a name that is no person", with("--person", "Acme"), "'Acme' is not in the name list"},
        {"class not in its list", good + QStringList{"--class", "Office"},
         "'Office' is not in the class list"},
        {"note too long", good + QStringList{"--note", QString(1001, 'n')}, "longer than 1000"},
    };
    // Every refusal must exit with 1, print nothing on standard output and leave the file byte for
    // byte as this snapshot.
    const QByteArray before = fileBytes(timerFile);
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const cli_run::Outcome r = run(QStringList{"add", timerFile} + c.options);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(fileBytes(timerFile), before);
    }
}

// Usage errors exit with 2: no --date, --billable together with --not-billable, and no file
// argument.
TEST_F(AddCliTest, WrongCommandLinesAreRefusedWithUsage) {
    const QStringList cases[] = {
        {"add", timerFile, "--duration", "1", "--customer", "Acme", "--item", "Labor"},
        {"add", timerFile, "--date", "3/9/2026", "--duration", "1", "--customer", "Acme", "--item", "Labor",
         "--billable", "--not-billable"},
        {"add", "--date", "3/9/2026"},
    };
    const QByteArray before = fileBytes(timerFile);
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        EXPECT_EQ(run(arguments).status, 2);
    }
    EXPECT_EQ(fileBytes(timerFile), before);
}

} // namespace
