// Faults during back up, condense and update: a full disk, and the process killed part-way. The
// timer file must stay whole and openable, and no part-written file may sit under a final name.

#include "full_disk_vfs.h"
#include "maintenance/filecommands.h"
#include "maintenance/update.h"
#include "maintenance_host.h"
#include "oldfiles.h"
#include "platform/programend.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cerrno>

using namespace testing_support;
using platform::vbOK;
using platform::vbYes;

namespace {

// Fetches a resource string by number, so each expected prompt text is built from the same strings
// the commands show. The assertions compare whole texts, so if a resource changes, the expectation
// changes with it.
QString res(int n) {
    return LoadResString(n);
}

// Opens the file through the first DAO workspace, counts its Activities rows and closes it again,
// so no later step finds the file held open. Because the file is opened here, a file that cannot
// be opened fails the test at this point, and no separate openability check is needed.
qint64 activitiesIn(const QString& path) {
    auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    const qint64 n = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenTable).RecordCount();
    db.Close();
    return n;
}

// Files beside the timer file that are neither it nor one the test made.
QStringList leftOver(const QString& folder, const QStringList& expected) {
    // Lists plain files only (QDir::Files), so folders such as the settings folder the killed
    // tests make are not reported. Names are matched exactly. An empty result means nothing
    // unexpected is left, which the tests check by comparing with an empty QStringList.
    QStringList extra;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (!expected.contains(name))
            extra << name;
    return extra;
}

// Shared setup for the fault tests. openFirm gives each test a fresh copy of the sample file,
// opened the way the program opens it. host takes the working lines and calls the commands make,
// and baseFiles names what may stay in the temporary folder.
class FaultsTest : public ChronelTest {
protected:
    // The copy's path is saved as the startup Database setting before OpenTimerFile runs, and
    // OpenTimerFile is given no path of its own.
    QString openFirm() {
        const QString path = copySample(QStringLiteral("Firm.tdb"));
        SaveSetting(App().AppName, reg::Startup, reg::Database, path);
        OpenTimerFile(host);
        EXPECT_TRUE(App().TimerFileOpen);
        return path;
    }
    // These files are in the temporary folder before any command runs, so leftOver does not report
    // them. Each test adds the names it made itself.
    const QStringList baseFiles{QStringLiteral("Firm.tdb"), QStringLiteral("NewTimer.tdb"),
                                QStringLiteral("Sample.tdb")};
    RecordingHost host;
};

TEST_F(FaultsTest, BackUpOnAFullDiskKeepsTheEarlierBackupAndReopensTheFile) {
    const QString path = openFirm();
    // The file is closed so its bytes are read with nothing holding it, then reopened, because
    // back up with no file open only says that no file is open.
    CloseTimerFile(host);
    const QByteArray original = fileBytes(path);
    OpenTimerFile(host);
    const QString backup = tempPath(QStringLiteral("Firm.bdb"));
    // An earlier backup, copied from the template, already stands at the target name, so the test
    // can show that a failed backup neither replaces it nor removes it.
    QFile::copy(App().TemplateFilePath, backup);
    const QByteArray earlier = fileBytes(backup);

    // The fault object is a local, so it lasts to the end of the test. It is given the suffix of
    // the backup's part-written file.
    FullDiskVfs full(".bdb.partial");
    // Scripted answers are used in order: the dialog returns the existing backup, Yes answers the
    // first prompt and OK answers the one after it.
    fileDialogs.answerNext(backup);
    messages.answerNext(vbYes, res(3546));
    messages.answerNext(vbOK, res(3552));
    BackUpTimerFile(host);

    // prompts()[1] is the failure box that follows the scripted Yes. Its text is three resource
    // strings joined by "\r".
    EXPECT_EQ(messages.prompts()[1].text, res(3549) + "\r" + res(3551) + "\r" + res(3552));
    EXPECT_EQ(messages.prompts()[1].buttons, 16);
    ASSERT_TRUE(App().TimerFileOpen);
    // The last-backup-path setting must still be missing, so the "none" default comes back. The
    // successful backup in the filecommands tests writes its path under these same two keys.
    EXPECT_EQ(CPrefs::GetStrSetting(res(3541), res(3542), "none"), QStringLiteral("none"));
    CloseTimerFile(host);
    EXPECT_EQ(fileBytes(path), original);
    EXPECT_EQ(fileBytes(backup), earlier);
    // Only the base files and the earlier backup may remain, so a part-written file under any name
    // would show up here.
    EXPECT_EQ(leftOver(tempPath(QString()), baseFiles + QStringList{"Firm.bdb"}), QStringList());
}

// The backup is made, and then the disk has no room to remember its path in the timer file: the
// backup stands and says so, with a line on the path not kept; the timer file is as it was. Another
// failure there is a damaged file, for its handler.
TEST_F(FaultsTest, ABackUpWhosePathCannotBeRememberedStandsAndSaysSo) {
    // Each write-refusal case carries a name, a cause passed to the fault and a damaged flag.
    // Every pass starts again from a fresh copy: messages are cleared, openFirm copies the sample
    // anew, and the old backup is removed.
    for (const auto& c : testing_support::WriteRefusals) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const QString path = openFirm();
        CloseTimerFile(host);
        const QByteArray original = fileBytes(path);
        OpenTimerFile(host);
        const QString backup = tempPath(QStringLiteral("Firm.bdb"));
        // The backup is removed so that the Firm.bdb checked below can only be the one this pass
        // made.
        QFile::remove(backup);
        // The fault is aimed at ".tdb-journal". The backup file can still be written, but the
        // later write into the timer file cannot, as the comment above the test describes.
        FullDiskVfs full(".tdb-journal", c.cause);
        fileDialogs.answerNext(backup);
        // A damaged-file cause ends the program by throwing ProgramEnded and shows no message box,
        // so no answer is scripted for it.
        if (c.damaged) {
            EXPECT_THROW(BackUpTimerFile(host), platform::ProgramEnded);
        } else {
            messages.answerNext(vbOK, res(3554));
            BackUpTimerFile(host);
            // Exactly one prompt is shown: the success message with the unkept-path line appended.
            // No separate error box appears.
            ASSERT_EQ(messages.prompts().size(), 1u);
            EXPECT_EQ(
                messages.prompts()[0].text,
                res(3554) + "\r\r" + res(7563) +
                    "3026 - Not enough space on disk.\rIts path is not kept to be proposed for the next "
                    "backup.");
            EXPECT_TRUE(App().TimerFileOpen);
        }
        CloseTimerFile(host);
        EXPECT_EQ(fileBytes(path), original);
        // The backup's row count must match the unchanged timer file's, in both branches.
        EXPECT_EQ(activitiesIn(backup), activitiesIn(path)) << "the backup is whole";
        EXPECT_EQ(leftOver(tempPath(QString()), baseFiles + QStringList{"Firm.bdb"}), QStringList());
    }
}

TEST_F(FaultsTest, CondenseOnAFullDiskLeavesTheFileAsItWas) {
    const QString path = openFirm();
    CloseTimerFile(host);
    const QByteArray original = fileBytes(path);
    OpenTimerFile(host);

    // The fault is aimed at ".tmp", the suffix of the compacted copy that condense writes
    // (Firm.tmp in the filecommands tests).
    FullDiskVfs full(".tmp");
    messages.answerNext(vbYes, res(3557));
    messages.answerNext(vbOK, res(3570));
    CondenseTimerFile(host);

    // prompts()[0] is the scripted Yes to condense, and prompts()[1] is the failure text.
    EXPECT_EQ(messages.prompts()[1].text, res(3569) + "\r" + res(3570));
    EXPECT_TRUE(App().TimerFileOpen);
    CloseTimerFile(host);
    EXPECT_EQ(fileBytes(path), original);
    // Only the base files may remain: neither Firm.tmp nor Firm.bdb is left, although a successful
    // condense keeps Firm.bdb.
    EXPECT_EQ(leftOver(tempPath(QString()), baseFiles), QStringList());
}

// The template copy fails, or the copied rows cannot be written when the transaction commits.
class UpdateOnAFullDisk : public FaultsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UpdateOnAFullDisk, FailsWithTheDiskSpaceMessageAndLeavesTheOldFile) {
    const QString path = tempPath(QStringLiteral("Firm.tdb"));
    // makeOldFile builds a version-24 file that holds 2 activities, and 20000 more are added. That
    // gives the 20002 rows checked after the update fails.
    oldfiles::makeOldFile(App().TemplateFilePath, path, 24);
    oldfiles::addActivities(path, 20000);
    const QByteArray original = fileBytes(path);
    // The update object is given no path, so the file is named through App().TimerFilePath before
    // it is built.
    App().TimerFilePath = path;
    // result starts at -1, so an update that never returned could not match Failed by chance.
    int result = -1;
    {
        // The inner block ends the fault, the NoProgress object and the update before any check,
        // so the old file is read back with no fault in place.
        FullDiskVfs full(GetParam());
        messages.answerNext(vbOK, res(11502));
        platform::NoProgress none;
        TimerFileUpdate update(none);
        update.OldVer = 24;
        update.NewVer = 31;
        result = update.DoUpdate();
    }
    EXPECT_EQ(result, TimerFileUpdate::Failed);
    EXPECT_EQ(messages.prompts()[0].text, res(11502) + "\r" + res(8007));
    EXPECT_EQ(fileBytes(path), original);
    // The 20000 rows added plus the 2 the version-24 file brings.
    EXPECT_EQ(activitiesIn(path), 20002);
    EXPECT_EQ(leftOver(tempPath(QString()), baseFiles), QStringList());
    // A failed commit must leave no transaction open in workspace 0.
    EXPECT_EQ(dao::DBEngine::Workspaces(0).transactionDepth(), 0);
}

// Each value reaches the test through GetParam(), so the test runs once per value, and gtest names
// the runs /0 and /1.
INSTANTIATE_TEST_SUITE_P(Where, UpdateOnAFullDisk, ::testing::Values(".tbd", ".tbd-journal"));

// ---- killed part-way

class KilledTest : public FaultsTest {
protected:
    // Runs maintenance_child from the test binaries' folder. The settings folder comes first, then
    // the given arguments. The caller owns the returned process and wraps it in unique_ptr, and
    // start waits up to 10 s for the process to begin.
    QProcess* start(const QStringList& args) {
        auto* child = new QProcess;
        child->setProgram(binDir() + QStringLiteral("/maintenance_child"));
        child->setArguments(QStringList{tempPath(QStringLiteral("settings"))} + args);
        child->start();
        EXPECT_TRUE(child->waitForStarted(10000));
        return child;
    }
};

TEST_F(KilledTest, AKilledCondenseLeavesTheFileOpenableWithAllItsRows) {
    // The settings folder must exist before the child is given its path.
    QDir(tempPath(QString())).mkdir(QStringLiteral("settings"));
    const QString path = copySample(QStringLiteral("Firm.tdb"));
    // 40000 extra rows make the condense last long enough to be killed at different stages.
    oldfiles::addActivities(path, 40000);
    const qint64 rows = activitiesIn(path);
    // The same file is used for every delay, so each run starts from whatever the previous kill
    // left. The row count must still equal rows after each one.
    for (int delayMs : {0, 1, 3, 8, 15, 30, 60, 120, 250}) {
        SCOPED_TRACE(delayMs);
        std::unique_ptr<QProcess> child(start({QStringLiteral("condense"), path, App().TemplateFilePath}));
        // The child is killed only after it has written output, so each delay is measured from the
        // same point.
        ASSERT_TRUE(child->waitForReadyRead(20000));
        QThread::msleep(static_cast<unsigned long>(delayMs));
        child->kill();
        ASSERT_TRUE(child->waitForFinished(20000));
        // Opening the file in activitiesIn is itself the check that the killed condense left it
        // openable.
        EXPECT_EQ(activitiesIn(path), rows);
    }
}

TEST_F(KilledTest, AKilledUpdateLeavesTheFileOpenableWithAllItsRows) {
    QDir(tempPath(QString())).mkdir(QStringLiteral("settings"));
    const QString path = tempPath(QStringLiteral("Firm.tdb"));
    // killed while copying, before the commit, after it, between and after the renames
    for (const char* point : {"1", "5000", "end-5", "end-4", "end-3", "end-2"}) {
        SCOPED_TRACE(point);
        // Each point starts from a fresh version-24 file with 10000 rows added, which is 10002 in
        // all.
        oldfiles::makeOldFile(App().TemplateFilePath, path, 24);
        oldfiles::addActivities(path, 10000);
        // Firm.bdb is removed so a file left by the previous point cannot carry over into this
        // run.
        QFile::remove(tempPath(QStringLiteral("Firm.bdb")));
        // The kill point is passed to the child, which stops itself there. The parent therefore
        // waits for the child to finish instead of killing it.
        std::unique_ptr<QProcess> child(start({QStringLiteral("update"), path, App().TemplateFilePath,
                                               QStringLiteral("24"), QString::fromLatin1(point)}));
        ASSERT_TRUE(child->waitForFinished(60000));
        // A crash exit shows the child stopped at its point instead of finishing. Its stderr is
        // printed if this check fails.
        EXPECT_EQ(child->exitStatus(), QProcess::CrashExit) << child->readAllStandardError().toStdString();
        EXPECT_EQ(activitiesIn(path), 10002);
        // A second table is counted, so rows outside Activities are checked as well.
        const qint64 names = oldfiles::rowCount(path, QStringLiteral("Names"));
        EXPECT_EQ(names, 6);
    }
}

} // namespace
