// New timer file, back up, restore, condense and rebuild, driven as the File menu runs them.

#include "maintenance/filecommands.h"
#include "maintenance/repairflow.h"
#include "maintenance/safefile.h"
#include "maintenance_host.h"
#include "oldfiles.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

using namespace testing_support;
using platform::vbNo;
using platform::vbOK;
using platform::vbYes;

namespace {

// Fetches a resource string by number, so expected texts use the same strings the commands show.
QString res(int n) {
    return LoadResString(n);
}

// Shared fixture for the File menu tests. openFirm and openPath open a file through the startup
// setting, and openRows and deleteActivities work on the open App().TimerDB. host collects working
// lines and update counts, and repair is passed to the rebuild command.
class FileCommandsTest : public ChronelTest {
protected:
    // Firm.tdb (the practice data) as the open timer file, as the program opens it.
    QString openFirm() {
        const QString path = copySample(QStringLiteral("Firm.tdb"));
        openPath(path);
        return path;
    }
    // ASSERT_TRUE here returns only from this helper, not from the calling test, and its failure
    // prints the program's open-failure message.
    void openPath(const QString& path) {
        SaveSetting(App().AppName, reg::Startup, reg::Database, path);
        OpenTimerFile(host);
        ASSERT_TRUE(App().TimerFileOpen) << App().OpenFailMessage.toStdString();
    }
    // Counts rows in the open timer file, so it is valid only while TimerFileOpen is true.
    static qint64 openRows(const QString& table) {
        return App().TimerDB.OpenRecordset(table, dao::dbOpenTable).RecordCount();
    }
    // Deletes from the first row onward, moving on after each delete. It stops early at eof, so a
    // count larger than the table deletes every row.
    void deleteActivities(int count) {
        auto rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
        for (int i = 0; i < count && !rs.eof(); ++i) {
            rs.Delete();
            rs.MoveNext();
        }
    }
    // Returns the text of every prompt in the order shown, for tests that only need to know a text
    // appeared.
    QStringList promptTexts() const {
        QStringList texts;
        for (const auto& p : messages.prompts())
            texts << p.text;
        return texts;
    }

    RecordingHost host;
    RepairHost repair;
};

// ---- New

TEST_F(FileCommandsTest, NewRefusesTheTemplatesNameInAnyFolderAndCase) {
    // The template's name is tried in another folder and in two other casings, and each attempt
    // must be refused.
    QDir(tempPath(QString())).mkdir(QStringLiteral("other"));
    for (const QString& name :
         {tempPath(QStringLiteral("other/NewTimer.tdb")), tempPath(QStringLiteral("NEWTIMER.TDB")),
          tempPath(QStringLiteral("other/newtimer.Tdb"))}) {
        SCOPED_TRACE(name.toStdString());
        messages.clear();
        // Setting a known previous path lets the test show that a refused name restores it.
        App().TimerFilePath = res(1068);
        // The first dialog returns the forbidden name and OK answers the refusal. The dialog is
        // then shown again, and the empty answer cancels it.
        fileDialogs.answerNext(name);
        messages.answerNext(vbOK, res(3580));
        fileDialogs.answerNext(QString());
        NewTimerFile(host);
        ASSERT_EQ(messages.prompts().size(), 1u);
        EXPECT_EQ(messages.prompts()[0].text,
                  res(3579) + "\r\r" + name + "\r\r" + res(3580) + "\r\r" + res(3581));
        EXPECT_EQ(App().TimerFilePath, res(1068)) << "the previous path comes back";
        // Only the template's own path may exist under such a name, so the refused command must
        // not have created any other variant.
        EXPECT_FALSE(QFileInfo(name).exists() && name != App().TemplateFilePath);
        EXPECT_FALSE(App().TimerFileOpen);
    }
}

TEST_F(FileCommandsTest, NewOntoTheOpenFileAfterYesGivesAnEmptyCopyOfTheTemplate) {
    const QString path = openFirm();
    ASSERT_GT(openRows(QStringLiteral("Activities")), 0);
    // a template that carries a default name: the new file must not
    CPrefs::SaveStrSetting(QStringLiteral("Prefs - Startup"), QStringLiteral("DefaultName"),
                           QStringLiteral("x"));
    // DefaultName is also written into the template's own table while the timer file is closed.
    // The block closes the template before the timer file is reopened.
    CloseTimerFile(host);
    {
        auto t = dao::DBEngine::Workspaces(0).OpenDatabase(App().TemplateFilePath, true);
        auto rs = t.OpenRecordset(QStringLiteral("Prefs - Startup"), dao::dbOpenDynaset);
        rs.Edit();
        rs.setValue(QStringLiteral("DefaultName"), QStringLiteral("Carried"));
        rs.Update();
        t.Close();
    }
    OpenTimerFile(host);

    // The dialog returns the open file's own path, so New must close that file and replace it once
    // Yes is answered.
    fileDialogs.answerNext(path);
    messages.answerNext(vbYes, res(3582));
    messages.answerNext(vbNo, res(3628)); // the new file offers the help on importing
    NewTimerFile(host);

    ASSERT_TRUE(App().TimerFileOpen);
    EXPECT_EQ(App().TimerFilePath, path);
    EXPECT_EQ(setting(reg::Startup, reg::Database), path);
    // The confirmation shows the path, then the resource texts. The button code is checked as
    // given.
    EXPECT_EQ(messages.prompts()[0].text, path + "\r\r" + res(3582) + "\r" + res(3547));
    EXPECT_EQ(messages.prompts()[0].buttons, 308);
    // The replaced file is empty. FileIsNew is set, and DefaultName is gone both from the file's
    // preferences and from Prefs() in memory.
    EXPECT_EQ(openRows(QStringLiteral("Activities")), 0);
    EXPECT_EQ(openRows(QStringLiteral("Names")), 0);
    EXPECT_TRUE(App().FileIsNew);
    EXPECT_EQ(CPrefs::GetStrSetting(QStringLiteral("Prefs - Startup"), QStringLiteral("DefaultName"), "none"),
              QStringLiteral("none"));
    EXPECT_TRUE(Prefs().DefaultName.isEmpty());
    // No part-written .partial copy may be left beside the new file.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".partial")));
}

TEST_F(FileCommandsTest, TheFirstStartDialogOpensInTheProgramFolder) {
    // With res(1068) as the path, the dialog must open in the program folder. Cancelling leaves
    // that path unchanged.
    App().TimerFilePath = res(1068);
    fileDialogs.answerNext(QString());
    NewTimerFile(host);
    ASSERT_EQ(fileDialogs.requests().size(), 1u);
    const auto& request = fileDialogs.requests()[0];
    // Both sides are compared as canonical paths, so different spellings of the same folder still
    // match.
    EXPECT_EQ(QDir(request.initialDir).canonicalPath(), QDir(App().AppPath).canonicalPath());
    EXPECT_EQ(request.fileName, QStringLiteral("*.tdb"));
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.title, res(3578));
    EXPECT_EQ(App().TimerFilePath, res(1068));
}

TEST_F(FileCommandsTest, NewWithoutTheTemplateStopsWithTheReinstallMessage) {
    // With the template gone, New stops at the message, which begins with the template's path, and
    // never opens a dialog.
    QFile::remove(App().TemplateFilePath);
    messages.answerNext(vbOK, res(3577));
    NewTimerFile(host);
    EXPECT_EQ(messages.prompts()[0].text, App().TemplateFilePath + "\r\r" + res(3576) + "\r" + res(3577));
    EXPECT_EQ(messages.prompts()[0].buttons, 16);
    EXPECT_TRUE(fileDialogs.requests().empty());
}

// ---- Back up and restore

TEST_F(FileCommandsTest, TheFirstBackUpProposesTheBdbBesideItAndALaterOneTheLastPathUsed) {
    // The first backup proposes the file's name with .bdb in the file's own folder. The second
    // proposes the last path used.
    const QString path = openFirm();
    const qint64 activities = openRows(QStringLiteral("Activities"));
    QDir(tempPath(QString())).mkdir(QStringLiteral("safe"));
    // The backup goes to another folder, so the second proposal can be told apart from the default
    // beside the file.
    const QString elsewhere = tempPath(QStringLiteral("safe/Monday.bdb"));

    fileDialogs.answerNext(elsewhere);
    messages.answerNext(vbOK, res(3554));
    BackUpTimerFile(host);
    ASSERT_EQ(fileDialogs.requests().size(), 1u);
    EXPECT_EQ(fileDialogs.requests()[0].fileName, QStringLiteral("Firm.bdb"));
    EXPECT_EQ(QDir(fileDialogs.requests()[0].initialDir).canonicalPath(), QFileInfo(path).canonicalPath());
    EXPECT_EQ(fileDialogs.requests()[0].title, res(3543));
    // host.working records the progress line, a resource text followed by the target path and
    // "...".
    EXPECT_TRUE(host.working.contains(res(3548) + elsewhere + "..."));
    ASSERT_TRUE(App().TimerFileOpen) << "the file is open again";
    // The path is kept under these two setting keys, which the next backup reads for its proposal.
    EXPECT_EQ(CPrefs::GetStrSetting(res(3541), res(3542), QString()), elsewhere);

    // The second backup is cancelled at the dialog, since only its proposal is checked.
    fileDialogs.answerNext(QString());
    BackUpTimerFile(host);
    ASSERT_EQ(fileDialogs.requests().size(), 2u);
    EXPECT_EQ(fileDialogs.requests()[1].fileName, QStringLiteral("Monday.bdb"));
    EXPECT_EQ(QDir(fileDialogs.requests()[1].initialDir).canonicalPath(),
              QFileInfo(elsewhere).canonicalPath());

    CloseTimerFile(host);
    // The count is read from the backup itself after closing and must match the timer file's.
    EXPECT_EQ(oldfiles::rowCount(elsewhere, QStringLiteral("Activities")), activities);
}

TEST_F(FileCommandsTest, BackUpAndCondenseWithNoFileOpenShowOnlyThatNoFileIsOpen) {
    // Both commands are tried with no file open. Each shows only the no-file message and no
    // working line, and neither asks for a file.
    for (auto command : {&BackUpTimerFile, &CondenseTimerFile}) {
        messages.clear();
        // This answer is given with no expected text, only the button.
        messages.answerNext(vbOK);
        command(host);
        ASSERT_EQ(messages.prompts().size(), 1u);
        EXPECT_EQ(messages.prompts()[0].text, res(3556));
        EXPECT_TRUE(host.working.isEmpty());
    }
    EXPECT_TRUE(fileDialogs.requests().empty());
}

TEST_F(FileCommandsTest, ABackupThatExistsIsKeptWhenTheUserAnswersNo) {
    const QString path = openFirm();
    const QString backup = tempPath(QStringLiteral("Firm.bdb"));
    QFile::copy(App().TemplateFilePath, backup);
    // The lambda runs at once, so before is set once and can be const.
    const QByteArray before = [&] {
        QFile f(backup);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    fileDialogs.answerNext(backup);
    // No to the overwrite question must leave the existing backup byte for byte and the timer file
    // open at its path.
    messages.answerNext(vbNo, res(3546));
    BackUpTimerFile(host);
    QFile f(backup);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
    EXPECT_TRUE(App().TimerFileOpen);
    EXPECT_EQ(App().TimerFilePath, path);
}

TEST_F(FileCommandsTest, RestoringOntoTheOpenFileReplacesItAndOpensTheRestoredCopy) {
    const QString path = openFirm();
    const qint64 before = openRows(QStringLiteral("Activities"));
    CloseTimerFile(host);
    const QString backup = tempPath(QStringLiteral("Friday.bdb"));
    // The backup is copied while the file is closed, so it holds the full set of rows. Three are
    // then deleted from the open file, so a restore shows up as the count going back to before.
    QFile::copy(path, backup);
    OpenTimerFile(host);
    deleteActivities(3);
    ASSERT_EQ(openRows(QStringLiteral("Activities")), before - 3);

    // The answers follow the restore's order: OK to the notice, choose the backup, OK, choose the
    // open file as target, Yes to replace it, then OK when it is done.
    messages.answerNext(vbOK, res(3588));
    fileDialogs.answerNext(backup);
    messages.answerNext(vbOK, res(3591));
    fileDialogs.answerNext(path);
    messages.answerNext(vbYes, res(3582));
    messages.answerNext(vbOK, res(3598));
    RestoreTimerFile(host);

    ASSERT_TRUE(App().TimerFileOpen);
    EXPECT_EQ(App().TimerFilePath, path);
    EXPECT_EQ(openRows(QStringLiteral("Activities")), before);
    // The first dialog is an open dialog (save is false) filtered to *.bdb, and the second has its
    // own title.
    EXPECT_EQ(fileDialogs.requests()[0].fileName, QStringLiteral("*.bdb"));
    EXPECT_FALSE(fileDialogs.requests()[0].save);
    EXPECT_EQ(fileDialogs.requests()[1].title, res(3592));
    EXPECT_TRUE(host.working.contains(res(3595) + path + "..."));
}

TEST_F(FileCommandsTest, RestoringOntoTheTemplatesNameIsRefusedInAnyFolderAndCase) {
    const QString path = openFirm();
    const QString backup = copySample(QStringLiteral("Some.bdb"));
    // The template's bytes are taken first, so the test can show no step wrote into it.
    const QByteArray templateBytes = [] {
        QFile f(App().TemplateFilePath);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QDir(tempPath(QString())).mkdir(QStringLiteral("other"));
    // The targets are the template's own path and a different-case name in another folder.
    for (const QString& target : {App().TemplateFilePath, tempPath(QStringLiteral("other/newTIMER.tdb"))}) {
        messages.clear();
        messages.answerNext(vbOK, res(3588));
        fileDialogs.answerNext(backup);
        messages.answerNext(vbOK, res(3591));
        fileDialogs.answerNext(target);
        messages.answerNext(vbOK, res(3580));
        RestoreTimerFile(host);
        // Checked with contains, so the refusal may appear anywhere among the prompts.
        EXPECT_TRUE(
            promptTexts().contains(res(3593) + "\r\r" + target + "\r\r" + res(3580) + "\r\r" + res(3594)));
        EXPECT_TRUE(App().TimerFileOpen);
        EXPECT_EQ(App().TimerFilePath, path);
    }
    // A successful restore shows a working line starting with res(3595), so none must appear here.
    EXPECT_FALSE(host.working.filter(res(3595)).size()) << "nothing was closed or restored";
    QFile t(App().TemplateFilePath);
    t.open(QIODevice::ReadOnly);
    EXPECT_EQ(t.readAll(), templateBytes) << "the template is untouched";
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("other/newTIMER.tdb"))));
}

TEST_F(FileCommandsTest, AnOlderBackupRestoredGoesThroughTheUpdate) {
    const QString backup = tempPath(QStringLiteral("Old.bdb"));
    // A version-24 backup forces the restore through the version check and the update.
    oldfiles::makeOldFile(App().TemplateFilePath, backup, 24);
    const QString target = tempPath(QStringLiteral("Restored.tdb"));

    messages.answerNext(vbOK, res(3588));
    fileDialogs.answerNext(backup);
    messages.answerNext(vbOK, res(3591));
    fileDialogs.answerNext(target);
    messages.answerNext(vbOK, res(3656)); // the version check asks to update
    messages.answerNext(vbOK, res(3659));
    messages.answerNext(vbOK, res(3598));
    RestoreTimerFile(host);

    ASSERT_TRUE(App().TimerFileOpen) << App().OpenFailMessage.toStdString();
    // host counts the updates it runs, and exactly one must have run.
    EXPECT_EQ(host.updates, 1);
    EXPECT_EQ(App()
                  .TimerDB.OpenRecordset(QStringLiteral("Version"))
                  .value(QStringLiteral("Version Number"))
                  .toInt(),
              33);
    EXPECT_EQ(openRows(QStringLiteral("Activities")), 2);
    CloseTimerFile(host);
    // Read after closing: the Names row for Acme:Kitchen must hold the unqualified name with four
    // leading spaces after the update.
    EXPECT_EQ(
        oldfiles::scalar(target, QStringLiteral("SELECT \"UnQualName\" FROM \"Names\" WHERE \"NameStr\" = "
                                                "'Acme:Kitchen'")),
        QVariant(QStringLiteral("    Kitchen")));
    // The name checked is the target's name with .bdb, beside the restored file.
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("Restored.bdb")))) << "the old version is kept";
}

// ---- Condense

TEST_F(FileCommandsTest, CondenseWhenTheBackupExistsAsksAndNoCancels) {
    const QString path = openFirm();
    const QString backup = tempPath(QStringLiteral("Firm.bdb"));
    // An existing backup, copied from the template, has its size recorded to show that condense
    // leaves it in place.
    QFile::copy(App().TemplateFilePath, backup);
    const qint64 backupSize = QFileInfo(backup).size();

    // Yes to condense, No to replacing the existing backup, then OK to the notice that follows.
    messages.answerNext(vbYes, res(3557));
    messages.answerNext(vbNo, res(3563));
    messages.answerNext(vbOK, res(3566));
    CondenseTimerFile(host);

    EXPECT_EQ(messages.prompts()[0].text, res(3557) + "\r" + res(3558) + "\r" + res(3559) + "\r" + res(3560));
    // The replace question starts with the backup's path and uses the same button code as New's
    // replace question.
    EXPECT_EQ(messages.prompts()[1].text, backup + "\r\r" + res(3563) + "\r" + res(3547));
    EXPECT_EQ(messages.prompts()[1].buttons, 308);
    EXPECT_EQ(messages.prompts()[2].text, res(3566));
    EXPECT_TRUE(App().TimerFileOpen) << "the file is open again";
    EXPECT_EQ(App().TimerFilePath, path);
    EXPECT_EQ(QFileInfo(backup).size(), backupSize);
}

TEST_F(FileCommandsTest, CondenseKeepsTheUncondensedFileAsABackupThatRestores) {
    const QString path = openFirm();
    // A stale Firm.tmp with content is made first, so the test can show a condense removes it.
    const QString stale = tempPath(QStringLiteral("Firm.tmp"));
    {
        QFile f(stale);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("left over");
    }
    // rows deleted leave space behind that condensing gives back
    CloseTimerFile(host);
    // 3000 rows are added, then every row whose ID is not a multiple of 7 is deleted, so about one
    // row in seven remains. The count is taken with the file closed.
    oldfiles::addActivities(path, 3000);
    oldfiles::exec(path, "DELETE FROM \"Activities\" WHERE \"ID\" % 7 <> 0");
    const qint64 after = oldfiles::rowCount(path, QStringLiteral("Activities"));
    // The size before condensing is kept. Afterwards the timer file must be smaller and the backup
    // exactly this size, because it is the uncondensed file.
    const qint64 uncondensedSize = QFileInfo(path).size();
    OpenTimerFile(host);

    messages.answerNext(vbYes, res(3557));
    messages.answerNext(vbOK, res(3574));
    CondenseTimerFile(host);

    const QString backup = tempPath(QStringLiteral("Firm.bdb"));
    // The success message ends with the path of the kept backup.
    EXPECT_EQ(messages.prompts()[1].text, res(3574) + "\r" + res(3575) + "\r" + backup);
    ASSERT_TRUE(App().TimerFileOpen);
    EXPECT_EQ(openRows(QStringLiteral("Activities")), after);
    EXPECT_FALSE(QFile::exists(stale)) << "the stale temporary file is removed";
    EXPECT_TRUE(host.working.contains(res(3561)));
    CloseTimerFile(host);
    EXPECT_LT(QFileInfo(path).size(), uncondensedSize);
    EXPECT_EQ(QFileInfo(backup).size(), uncondensedSize);
    EXPECT_EQ(oldfiles::rowCount(backup, QStringLiteral("Activities")), after);

    // the backup restores as a timer file
    const QString restored = tempPath(QStringLiteral("Again.tdb"));
    // Clearing drops the condense's prompts and answers, so the restore starts from a blank
    // record.
    messages.clear();
    messages.answerNext(vbOK, res(3588));
    fileDialogs.answerNext(backup);
    messages.answerNext(vbOK, res(3591));
    fileDialogs.answerNext(restored);
    messages.answerNext(vbOK, res(3598));
    RestoreTimerFile(host);
    ASSERT_TRUE(App().TimerFileOpen);
    // The file restored from the condense backup opens with the same number of activities.
    EXPECT_EQ(openRows(QStringLiteral("Activities")), after);
}

// A rename that fails makes the last step of a condense fail: the compacted copy cannot take the
// timer file's name.
TEST_F(FileCommandsTest, CondenseWhoseLastRenameFailsLeavesABackupOfItsOwn) {
    const QString path = openFirm();
    CloseTimerFile(host);
    const QByteArray uncondensed = fileBytes(path);
    OpenTimerFile(host);
    // The struct installs a rename that fails with EACCES for any source ending in .tmp and calls
    // std::rename otherwise. Its destructor passes nullptr to put back the default, so the close
    // and reads after the inner block rename normally.
    struct FailingRename {
        FailingRename() {
            maintenance::setRenameFunction([](const char* from, const char* to) {
                if (QByteArray(from).endsWith(".tmp")) {
                    errno = EACCES;
                    return -1;
                }
                return std::rename(from, to);
            });
        }
        ~FailingRename() { maintenance::setRenameFunction(nullptr); }
    };
    const QString temp = tempPath(QStringLiteral("Firm.tmp"));
    messages.answerNext(vbYes, res(3557));
    // The expected message names the temporary copy and the timer file, joined by resource texts.
    messages.answerNext(vbOK, res(3572) + temp + res(3573) + path);
    {
        FailingRename failing;
        CondenseTimerFile(host);
    }
    EXPECT_EQ(messages.prompts()[1].text, res(3571) + "\r" + res(3572) + temp + res(3573) + path);
    ASSERT_TRUE(App().TimerFileOpen) << "the timer file is open again as it was";
    deleteActivities(2); // the user goes on working in it
    CloseTimerFile(host);
    const QString backup = tempPath(QStringLiteral("Firm.bdb"));
    // The user's deletes changed the timer file but not the backup, which still matches the bytes
    // taken before the condense.
    EXPECT_NE(fileBytes(path), uncondensed);
    EXPECT_EQ(fileBytes(backup), uncondensed) << "the backup is a copy of its own, unchanged";
    // The compacted copy that could not be renamed must not be left behind.
    EXPECT_FALSE(QFile::exists(temp));
}

// ---- Files the user protected

struct ProtectedScript {
    // The case scripts answer through these references, which point at the fixture's own
    // recorders.
    ScriptedMessages& messages;
    ScriptedFileDialogs& dialogs;
    QString locked; // the protected file
    QString backup; // a backup to restore from
};

// One protected-file case: the command, the answers queued before it runs, and how many file
// dialogs it must open.
struct ProtectedCase {
    const char* name;
    const char* file; // made read-only beside the open Firm.tdb
    void (*command)(TimerFileHost&);
    void (*script)(ProtectedScript&);
    size_t dialogs; // the file dialogs shown
};

// gtest calls this to print a case by its name instead of its raw bytes.
void PrintTo(const ProtectedCase& c, std::ostream* os) {
    *os << c.name;
}

class ProtectedFiles : public FileCommandsTest, public ::testing::WithParamInterface<ProtectedCase> {};

// A read-only file is never replaced, whoever runs the program: New Timer File asks for another
// name, the others say why they stop.
TEST_P(ProtectedFiles, AreRefusedAndLeftAsTheyWere) {
    const ProtectedCase& c = GetParam();
    openFirm();
    // Permissions are set to read for owner, group and others, with no write bit, on a fresh copy
    // beside Firm.tdb.
    const QString locked = copySample(QString::fromLatin1(c.file));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray before = fileBytes(locked);
    // Friday.bdb serves as the backup that the Restore case chooses.
    ProtectedScript script{messages, fileDialogs, locked, copySample(QStringLiteral("Friday.bdb"))};
    // The answers are queued first, because the command asks for them as it runs.
    c.script(script);
    c.command(host);
    // The file's bytes and its read-only state are unchanged, the dialog count matches the case,
    // and no .partial copy was left beside it.
    EXPECT_EQ(fileBytes(locked), before);
    EXPECT_FALSE(QFileInfo(locked).permission(QFile::WriteOwner));
    EXPECT_EQ(fileDialogs.requests().size(), c.dialogs);
    EXPECT_FALSE(QFile::exists(locked + QStringLiteral(".partial")));
}

// Four cases; the generator at the end names each run after its case's name.
INSTANTIATE_TEST_SUITE_P(
    Commands, ProtectedFiles,
    ::testing::Values(ProtectedCase{"New", "Locked.tdb", &NewTimerFile,
                                    [](ProtectedScript& s) {
                                        // New: choose the locked file and answer Yes to replace
                                        // it. The refusal then reopens the dialog, and the empty
                                        // answer cancels it, which makes 2 dialogs.
                                        s.dialogs.answerNext(s.locked);
                                        s.messages.answerNext(vbYes, res(3582));
                                        s.dialogs.answerNext(QString()); // asked again: Cancel
                                    },
                                    2},
                      ProtectedCase{"BackUp", "Locked.bdb", &BackUpTimerFile,
                                    [](ProtectedScript& s) {
                                        // BackUp: choose the locked backup and answer Yes. OK then
                                        // answers the two-line message saying why it stops, with 1
                                        // dialog.
                                        s.dialogs.answerNext(s.locked);
                                        s.messages.answerNext(vbYes, res(3546));
                                        s.messages.answerNext(vbOK, res(3549) + "\r" + res(3550));
                                    },
                                    1},
                      ProtectedCase{"Restore", "Locked.tdb", &RestoreTimerFile,
                                    [](ProtectedScript& s) {
                                        // Restore: choose the backup, then the locked target, and
                                        // answer Yes to replace it. The stop message is answered
                                        // with OK, with 2 dialogs.
                                        s.messages.answerNext(vbOK, res(3588));
                                        s.dialogs.answerNext(s.backup);
                                        s.messages.answerNext(vbOK, res(3591));
                                        s.dialogs.answerNext(s.locked);
                                        s.messages.answerNext(vbYes, res(3582));
                                        s.messages.answerNext(vbOK, res(3596) + "\r" + res(3597));
                                    },
                                    2},
                      ProtectedCase{"Condense", "Firm.bdb", &CondenseTimerFile,
                                    [](ProtectedScript& s) {
                                        // Condense: the locked file is Firm.bdb, the backup's name
                                        // beside the open file. Yes is answered twice, and OK
                                        // answers the message that names it, with no dialog.
                                        s.messages.answerNext(vbYes, res(3557));
                                        s.messages.answerNext(vbYes, res(3563));
                                        s.messages.answerNext(vbOK, res(3564) + s.locked + res(3565));
                                    },
                                    0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Rebuild

TEST_F(FileCommandsTest, RebuildingAnotherFileReopensTheOpenOne) {
    const QString path = openFirm();
    const QString other = copySample(QStringLiteral("Other.tdb"));
    // Yes, then choose another file. The last OK answers the message that ends the rebuild.
    messages.answerNext(vbYes, res(3584));
    fileDialogs.answerNext(other);
    messages.answerNext(vbOK, res(8010));
    RebuildTimerFile(host, repair);
    EXPECT_EQ(messages.prompts()[0].text, res(3584) + "\r" + res(3585) + "\r" + res(3586));
    ASSERT_TRUE(App().TimerFileOpen);
    // Rebuilding another file must leave the previously open file open again at its own path.
    EXPECT_EQ(App().TimerFilePath, path);
    EXPECT_EQ(fileDialogs.requests()[0].title, res(3587));
    // The rebuilt file is opened directly and must still hold activities.
    EXPECT_GT(oldfiles::rowCount(other, QStringLiteral("Activities")), 0) << "the rebuilt file opens";
}

TEST_F(FileCommandsTest, RebuildAnsweredNoTouchesNothing) {
    const QString path = openFirm();
    // No at the first question must end the command before any dialog, with the file still open.
    messages.answerNext(vbNo, res(3584));
    RebuildTimerFile(host, repair);
    EXPECT_TRUE(App().TimerFileOpen);
    EXPECT_TRUE(fileDialogs.requests().empty());
}

} // namespace
