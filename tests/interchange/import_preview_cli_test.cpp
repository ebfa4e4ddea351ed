// chronel-cli import's summary: printed after the commit, as text or JSON, and a dry run that
// prints it and leaves the timer file's bytes as they were.

#include "cli_run.h"
#include "import_support.h"
#include "test_support.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace testing_support;

namespace {

using cli_run::Outcome;
using cli_run::run;

// Fixture whose helper writes the given rows, after the default timer header, to a named file in
// the temp directory and returns its path.
class ImportSummaryCliTest : public ChronelTest {
protected:
    QString list(const char* name, const std::vector<ListRow>& rows) {
        const QString p = tempPath(QString::fromLatin1(name));
        writeFile(p, listFile(rows));
        return p;
    }
};

// The template starts without these entries, so every row of the first file is reported as added.
// The two EMP rows give "2 added" and zeros for every other kind.
TEST_F(ImportSummaryCliTest, SummaryAfterTheCommitAndADryRunThatKeepsNothing) {
    const QString timer = copyTemplate();
    const QString first =
        list("first.tlx", {row(tlx::EMP, "Ann", 1), row(tlx::EMP, "Bob", 2), row(tlx::CUST, "C", 13),
                           row(tlx::CLASS, "K", 20), row(tlx::CLASS, "L", 21)});
    Outcome r = run({"import", timer, first});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Employees (EMP): 2 added, 0 changed, 0 renamed, 0 moved, 0 removed, 0 kept, "
                               "0 activities replaced\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("Data imported successfully."));

    // Bob renamed, C's phone changed, class K gone: what a dry run reports, with every entry.
    const QString second =
        list("second.tlx", {row(tlx::EMP, "Ann", 1), row(tlx::EMP, "Robert", 2),
                            row(tlx::CUST, "C", 13, {{tlx::PHONE1, "555-0"}}), row(tlx::CLASS, "L", 21)});
    // The timer file's bytes before the dry runs; each dry run must leave them exactly as they
    // were.
    const QByteArray bytes = fileBytes(timer);
    r = run({"import", "--dry-run", "--details", timer, second});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(fileBytes(timer), bytes);
    EXPECT_FALSE(r.err.contains("Data imported successfully."));
    EXPECT_TRUE(r.out.contains(QString::fromUtf8("  renamed: Bob \u2192 Robert\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("  changed: C [Phone]\n"));
    EXPECT_TRUE(r.out.contains("  removed: K\n"));

    // The JSON summary has one member per record kind, six in all, whether or not the kind occurs
    // in the list file. VEND is checked here although the file has no VEND rows.
    r = run({"import", "--dry-run", "--format", "json", timer, second});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(fileBytes(timer), bytes);
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    ASSERT_EQ(json.size(), 6) << r.out.toStdString();
    EXPECT_EQ(json["EMP"].toObject()["renamed"].toInt(), 1);
    EXPECT_EQ(json["EMP"].toObject()["added"].toInt(), 0);
    EXPECT_EQ(json["CUST"].toObject()["changed"].toInt(), 1);
    EXPECT_EQ(json["CLASS"].toObject()["removed"].toInt(), 1);
    EXPECT_EQ(json["VEND"].toObject()["activitiesReplaced"].toInt(), 0);

    // The real import commits the same and says so.
    r = run({"import", "--format", "json", timer, second});
    ASSERT_EQ(r.status, 0);
    // The committing run changes the file, yet its JSON equals the dry run's, so the dry run
    // reports exactly what the commit then does.
    EXPECT_NE(fileBytes(timer), bytes);
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object(), json);

    // An unknown format is rejected with status 2, apart from the status 1 of a failed import.
    EXPECT_EQ(run({"import", "--format", "xml", timer, second}).status, 2);
}

TEST_F(ImportSummaryCliTest, AFailedDryRunPrintsNoSummary) {
    const QString timer = copyTemplate();
    ASSERT_EQ(run({"import", timer, list("first.tlx", {row(tlx::EMP, "Ann", 1)})}).status, 0);
    const QByteArray bytes = fileBytes(timer);
    const QString other = tempPath("other.tlx");
    // The second list file's header gives another company name and creation time. The dry run
    // therefore fails with status 1, prints no summary on stdout and leaves the file's bytes
    // unchanged.
    writeFile(other, listFile({row(tlx::EMP, "Ann", 1)}, timerHeader("Other Co", "5")));
    const Outcome r = run({"import", "--dry-run", timer, other});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(fileBytes(timer), bytes);
}

} // namespace
