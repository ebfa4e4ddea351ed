// chronel-cli's maintenance commands and check, each with its success and a refusal that leaves
// every file as it was; check on a sound, a damaged and an old file.

#include "../activities/summary_data.h"
#include "cli_run.h"
#include "oldfiles.h"
#include "test_support.h"

#include <QFile>

#include <sqlite3.h>

using namespace testing_support;
using cli_run::run;

namespace {

// Writes bytes to path, replacing anything already there. The tests use it to plant a backup or
// target file that a refused command must leave unchanged.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Counts the rows of the Activities table. After summary_data::fill there are 7, and the backup,
// restore and condense tests check for that number.
qint64 activities(const QString& path) {
    return oldfiles::rowCount(path, QStringLiteral("Activities"));
}

class MaintenanceCliTest : public ChronelTest {
protected:
    // Firm.bdb is where condense keeps the uncondensed copy of timerFile.
    // CondenseKeepsTheUncondensedFileAsItsBackup plants a file there first, so it relies on this
    // name.
    void SetUp() override {
        ChronelTest::SetUp();
        timerFile = copyTemplate();
        summary_data::fill(timerFile);
        backup = tempPath("Firm.bdb");
    }
    QString timerFile;
    QString backup;
};

// The first backup names a target, and its path is stored in "Prefs - Startup". Later calls that
// give no name reuse that path.
TEST_F(MaintenanceCliTest, BackUpWritesACopyAndRemembersWhere) {
    const QString elsewhere = tempPath("Monday.bdb");
    const cli_run::Outcome r = run({"backup", timerFile, elsewhere});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(activities(elsewhere), 7);
    EXPECT_EQ(oldfiles::scalar(timerFile, R"(SELECT "BackUpPath" FROM "Prefs - Startup")").toString(),
              elsewhere);
    // Without a name the remembered path is taken, and it exists now.
    const QByteArray kept = fileBytes(elsewhere);
    // The remembered path now exists, so a plain backup fails with status 1 and the earlier copy
    // keeps its bytes.
    EXPECT_EQ(run({"backup", timerFile}).status, 1);
    EXPECT_EQ(fileBytes(elsewhere), kept);
    summary_data::exec(timerFile, R"(DELETE FROM "Activities" WHERE "ID" = 7)");
    // The forced backup overwrites the old copy. Deleting activity 7 first makes the new copy show
    // 6 rows instead of 7, which proves it was rewritten.
    EXPECT_EQ(run({"backup", timerFile, "--force"}).status, 0);
    EXPECT_EQ(activities(elsewhere), 6);
}

TEST_F(MaintenanceCliTest, RestoreReplacesOnlyWithForceAndNeverTheTemplatesName) {
    ASSERT_EQ(run({"backup", timerFile, backup}).status, 0);
    const QString other = copyTemplate("Other.tdb");
    const QByteArray before = fileBytes(other);
    // Two refusals. One restores over an existing file without --force. The other targets
    // newtimer.TDB, the template's name, which is refused even though no such file exists.
    const QStringList refused[] = {{"restore", backup, other}, {"restore", backup, tempPath("newtimer.TDB")}};
    for (const QStringList& arguments : refused) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const cli_run::Outcome r = run(arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_EQ(fileBytes(other), before);
    EXPECT_FALSE(QFile::exists(tempPath("newtimer.TDB")));
    // With --force the restore replaces other, so it ends up with the 7 activities of the backup.
    EXPECT_EQ(run({"restore", backup, other, "--force"}).status, 0);
    EXPECT_EQ(activities(other), 7);
}

TEST_F(MaintenanceCliTest, CondenseKeepsTheUncondensedFileAsItsBackup) {
    const QByteArray original = fileBytes(timerFile);
    // An older backup already sits where condense would keep its copy, so condense without --force
    // must refuse and leave both files untouched.
    writeFile(backup, "an older backup");
    cli_run::Outcome r = run({"condense", timerFile});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(fileBytes(backup), QByteArray("an older backup"));
    EXPECT_EQ(fileBytes(timerFile), original);
    r = run({"condense", timerFile, "--force"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // After a forced condense, the backup holds the exact pre-condense bytes of timerFile. The
    // Firm.tmp check after it shows that no working file is left behind.
    EXPECT_EQ(fileBytes(backup), original);
    EXPECT_EQ(activities(timerFile), 7);
    EXPECT_FALSE(QFile::exists(tempPath("Firm.tmp")));
}

TEST_F(MaintenanceCliTest, UpdateConvertsAnOldFileAndStampsTheVersion) {
    const QString old = tempPath("Old.tdb");
    // Builds a file at schema version 24 from the template. Update must convert it to version 33
    // without losing rows.
    oldfiles::makeOldFile(templatePath(), old, 24);
    const qint64 rows = activities(old);
    // A stale Old.bdb blocks the update without --force, in the same way that condense is blocked.
    writeFile(tempPath("Old.bdb"), "last year's backup");
    const QByteArray before = fileBytes(old);
    EXPECT_EQ(run({"update", old}).status, 1);
    EXPECT_EQ(fileBytes(old), before);
    EXPECT_EQ(fileBytes(tempPath("Old.bdb")), QByteArray("last year's backup"));

    const cli_run::Outcome r = run({"update", old, "--force"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(oldfiles::scalar(old, R"(SELECT "Version Number" FROM "Version")").toInt(), 33);
    EXPECT_EQ(activities(old), rows);
    // The update keeps the unconverted bytes as Old.bdb, replacing the planted stale backup.
    EXPECT_EQ(fileBytes(tempPath("Old.bdb")), before);
    EXPECT_EQ(run({"check", old}).status, 0);
    // Running update on a file already at version 33 succeeds with status 0 and needs no --force.
    EXPECT_EQ(run({"update", old}).status, 0); // current already: nothing to do
}

// The template is only read, beside whoever else reads it at the same time (another command, a
// program starting): a command that reads it must not need it for itself alone.
TEST_F(MaintenanceCliTest, CommandsReadTheTemplateBesideOthers) {
    const QString old = tempPath("Old.tdb");
    oldfiles::makeOldFile(templatePath(), old, 24);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(templatePath().toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    // a read in progress holds the file shared until it ends
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM \"Version\";", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Each command runs while reader's open transaction still holds the template shared. Every one
    // of them must finish with status 0.
    const QStringList commands[] = {{"check", timerFile}, {"update", timerFile}, {"update", old, "--force"}};
    for (const QStringList& arguments : commands) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const cli_run::Outcome r = run(arguments);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
    }
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    // Shows that the forced update really converted the old file even with another reader on the
    // template.
    EXPECT_EQ(oldfiles::scalar(old, R"(SELECT "Version Number" FROM "Version")").toInt(), 33);
}

class DamagedFileTest : public MaintenanceCliTest {
protected:
    // 3000 extra activities spread the table over many pages before page 3 is damaged, so a repair
    // can recover most of the rows.
    void SetUp() override {
        MaintenanceCliTest::SetUp();
        oldfiles::addActivities(timerFile, 3000);
        damagePage(timerFile, 3);
    }
};

TEST_F(DamagedFileTest, CheckTellsAndRepairKeepsTheDamagedOriginal) {
    const QByteArray damaged = fileBytes(timerFile);
    cli_run::Outcome r = run({"check", timerFile});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("is damaged")) << r.err.toStdString();
    EXPECT_EQ(fileBytes(timerFile), damaged);

    // With --repair the damaged file is set aside and its path is reported after "kept as: ".
    r = run({"check", timerFile, "--repair"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const qsizetype kept = r.err.indexOf("kept as: ");
    ASSERT_GE(kept, 0) << r.err.toStdString();
    // kept + 9 skips "kept as: " (9 characters), leaving the path of the kept file. That file must
    // still hold the damaged bytes.
    EXPECT_EQ(fileBytes(r.err.mid(kept + 9).trimmed()), damaged);
    EXPECT_EQ(run({"check", timerFile}).status, 0);
    // Repair is only required to recover more than 2000 of the rows, not all of them.
    EXPECT_GT(activities(timerFile), 2000);
}

TEST_F(DamagedFileTest, RebuildRepairsAndRefusesWhatIsNoDatabase) {
    cli_run::Outcome r = run({"rebuild", timerFile});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(run({"check", timerFile}).status, 0);
    const QString nothing = tempPath("Nothing.tdb");
    // 8192 bytes with no database header, which rebuild must refuse with status 1.
    writeFile(nothing, QByteArray(8192, '\0'));
    r = run({"rebuild", nothing});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("could not be repaired")) << r.err.toStdString();
}

TEST_F(MaintenanceCliTest, CheckTellsSoundOldAndNewerFilesApart) {
    const QString old = tempPath("Old.tdb");
    oldfiles::makeOldFile(templatePath(), old, 25);
    const QString newer = copyTemplate("Newer.tdb");
    // Version 40 is above the version 33 that update produces, so check reports a newer version.
    summary_data::exec(newer, R"(UPDATE "Version" SET "Version Number" = 40)");
    const QString missing = copyTemplate("Missing.tdb");
    summary_data::exec(missing, R"(DROP TABLE "Classes")");
    const struct {
        QString path;
        int status;
        const char* says;
    } cases[] = {{timerFile, 0, "is sound"},
                 {old, 1, "older version (version 25"},
                 {newer, 1, "newer version"},
                 {missing, 1, "the table \"Classes\" is missing"},
                 {tempPath("Absent.tdb"), 1, "no such file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        // Every case, including a failing one, must leave the file's bytes as they were.
        const QByteArray before = fileBytes(c.path);
        const cli_run::Outcome r = run({"check", c.path});
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_EQ(fileBytes(c.path), before);
    }
}

// Every command answers --help on standard output with its usage line and status 0. An unknown
// option gives status 2 and is named on standard error.
TEST(CliHelp, EveryCommandHasHelpAndExitStatusTwoForAnUnknownOption) {
    for (const char* command :
         {"report", "add", "list", "backup", "restore", "condense", "rebuild", "update", "check"}) {
        SCOPED_TRACE(command);
        const cli_run::Outcome help = run({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.startsWith("Usage: chronel-cli " + QString::fromLatin1(command) + " [options]"))
            << help.out.toStdString();
        const cli_run::Outcome wrong = run({command, "--no-such-option"});
        EXPECT_EQ(wrong.status, 2);
        EXPECT_TRUE(wrong.err.contains("no-such-option")) << wrong.err.toStdString();
    }
}

} // namespace
