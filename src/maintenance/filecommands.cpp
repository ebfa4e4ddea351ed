/*
 * Runs the commands that act on the timer database file as a whole: new from the template, back
 * up, restore, condense and rebuild. Each one closes the open file with CloseTimerFile before
 * touching it on disk and calls OpenTimerFile afterwards, on most failure paths as well, then
 * returns focus with activateWindow. They share App() state, mainly TimerFilePath and
 * TimerFileOpen. New and restore also record the chosen path as the startup database.
 */
#include "maintenance/filecommands.h"

#include "maintenance/fileoperations.h"
#include "maintenance/repairflow.h"
#include "maintenance/safefile.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/shared.h"
#include "store/state.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace maintenance;

namespace {

const QString CR = QStringLiteral("\r");
const QString TimerFilter = QStringLiteral("Timer Files (*.tdb)|*.tdb");
const QString TimerExt = QStringLiteral("tdb");

QString res(int number) {
    return LoadResString(number);
}

// An empty path, or the text of resource string 1068, counts as no file.
bool noFile(const QString& path) {
    return path.isEmpty() || path == res(1068);
}

// No timer file may carry the template's name, in any folder.
bool isReservedName(const QString& path) {
    // Only the file name part is compared, ignoring letter case, so the template's name is refused
    // in any folder and any capitalisation.
    return GetFileName(path).compare(GetFileName(App().TemplateFilePath), Qt::CaseInsensitive) == 0;
}

int askReplace(const QString& path, int existsText) {
    // The second button (No) is the default, so pressing Enter does not replace the file.
    return ShowMsg(path + CR + CR + res(existsText) + CR + res(3547),
                   platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton2);
}

} // namespace

void NewTimerFile(TimerFileHost& host) {
    auto& app = App();
    // A new timer file is a copy of the template, so without the template nothing can be made.
    if (!FileExists(app.TemplateFilePath)) {
        ShowMsg(app.TemplateFilePath + CR + CR + res(3576) + CR + res(3577), platform::vbCritical);
        return;
    }
    // Whenever the choice is cancelled or refused, the path goes back to this value.
    const QString previous = app.TimerFilePath;
    if (noFile(app.TimerFilePath))
        app.TimerFilePath = DefaultFileFolder() + QStringLiteral("*.") + TimerExt;

    while (true) {
        const QString chosen = ChooseFile(GetFilePath(app.TimerFilePath) + QStringLiteral("*.") + TimerExt,
                                          res(3578), TimerFilter, TimerExt, true);
        app.TimerFilePath = chosen;
        if (chosen.isEmpty()) {
            app.TimerFilePath = previous;
            break;
        }
        if (isReservedName(chosen)) {
            ShowMsg(res(3579) + CR + CR + chosen + CR + CR + res(3580) + CR + CR + res(3581));
            app.TimerFilePath = previous;
            continue;
        }
        if (FileExists(chosen) && askReplace(chosen, 3582) != platform::vbYes) {
            app.TimerFilePath = previous;
            continue;
        }
        // The open file is closed first because the copy may overwrite it.
        CloseTimerFile(host);
        // A protected file cannot be replaced: as with any copy that fails, the dialog comes again.
        if (isProtected(chosen) || !copyInto(app.TemplateFilePath, chosen))
            continue;
        // The path is recorded as the startup database before OpenTimerFile runs.
        SaveSetting(app.AppName, reg::Startup, reg::Database, chosen);
        OpenTimerFile(host);
        if (app.TimerFileOpen) {
            const QString section = QStringLiteral("Prefs - Startup");
            const QString key = QStringLiteral("DefaultName");
            // On success, any stored DefaultName preference is removed, both from settings and
            // from the Prefs held in memory.
            if (!CPrefs::GetStrSetting(section, key, QString()).isEmpty()) {
                CPrefs::DeleteStrSetting(section, key);
                Prefs().DefaultName.clear();
            }
            break;
        }
        // An open that fails shows the reason and offers the dialog again.
        ShowMsg(app.OpenFailMessage);
        app.TimerFilePath = previous;
    }
    host.activateWindow();
}

void BackUpTimerFile(TimerFileHost& host) {
    auto& app = App();
    if (!app.TimerFileOpen) {
        ShowMsg(res(3556));
        host.activateWindow();
        return;
    }
    QString proposed = CPrefs::GetStrSetting(res(3541), res(3542), QString());
    // With no remembered backup path, one is derived from the timer file path with withLastThree.
    if (proposed.isEmpty())
        proposed = withLastThree(app.TimerFilePath, res(3545));
    const QString backup = ChooseFile(proposed, res(3543), res(3544), res(3545), true);
    if (backup.isEmpty() || (FileExists(backup) && askReplace(backup, 3546) != platform::vbYes)) {
        host.activateWindow();
        return;
    }

    host.showWorkingMsg(res(3548) + backup + QStringLiteral("..."));
    CloseTimerFile(host);
    // processEvents lets the working message appear before the copy blocks.
    QCoreApplication::processEvents();

    const FileResult result = backUpFile(app.TimerFilePath, backup);
    // A protected target gets an OK-only notice; other failures are shown as critical, and
    // DiskFull picks its own last line.
    if (result != FileResult::Done) {
        const QString message =
            result == FileResult::TargetProtected
                ? res(3549) + CR + res(3550)
                : res(3549) + CR + res(3551) + CR + res(result == FileResult::DiskFull ? 3552 : 3553);
        host.hideWorkingMsg();
        ShowMsg(message, result == FileResult::TargetProtected ? platform::vbOKOnly : platform::vbCritical);
        // On failure the original file is reopened so the user can go on working.
        OpenTimerFile(host);
        host.activateWindow();
        return;
    }
    OpenTimerFile(host);
    host.hideWorkingMsg();
    if (app.TimerFileOpen) {
        // The backup stands even when the disk has no room left to remember its path.
        ShowMsg(rememberBackupPath(backup) ? res(3554) : res(3554) + CR + CR + backupPathNotKept());
    } else {
        ShowMsg(res(3555));
    }
    host.activateWindow();
}

void RestoreTimerFile(TimerFileHost& host) {
    auto& app = App();
    ShowMsg(res(3588));
    const QString backup = ChooseFile(res(3589), res(3590), res(3544), res(3545), false);
    if (backup.isEmpty()) {
        host.activateWindow();
        return;
    }
    ShowMsg(res(3591));
    const QString target =
        ChooseFile(QStringLiteral("*.") + TimerExt, res(3592), TimerFilter, TimerExt, false);
    if (target.isEmpty()) {
        host.activateWindow();
        return;
    }
    if (isReservedName(target)) {
        ShowMsg(res(3593) + CR + CR + target + CR + CR + res(3580) + CR + CR + res(3594));
        host.activateWindow();
        return;
    }
    if (FileExists(target) && askReplace(target, 3582) != platform::vbYes) {
        host.activateWindow();
        return;
    }

    host.showWorkingMsg(res(3595) + target + QStringLiteral("..."));
    CloseTimerFile(host);
    const FileResult result = restoreFile(backup, target);
    if (result != FileResult::Done) {
        host.hideWorkingMsg();
        ShowMsg(res(3596) + CR + res(result == FileResult::TargetProtected ? 3597 : 3551));
        OpenTimerFile(host);
        host.activateWindow();
        return;
    }
    // The path and the startup setting change only after a successful restore.
    app.TimerFilePath = target;
    SaveSetting(app.AppName, reg::Startup, reg::Database, target);
    OpenTimerFile(host);
    host.hideWorkingMsg();
    ShowMsg(res(app.TimerFileOpen ? 3598 : 3599));
    host.activateWindow();
}

void CondenseTimerFile(TimerFileHost& host) {
    auto& app = App();
    if (!app.TimerFileOpen) {
        ShowMsg(res(3556));
        host.activateWindow();
        return;
    }
    if (ShowMsg(res(3557) + CR + res(3558) + CR + res(3559) + CR + res(3560),
                platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton2) != platform::vbYes)
        return;

    host.showWorkingMsg(res(3561));
    CloseTimerFile(host);
    const QString path = app.TimerFilePath;
    const QString backup = withLastThree(path, res(3545));
    const QString temp = withLastThree(path, res(3562));
    // Every failure goes through stop, which reopens the file. It answers void, so return
    // stop(...) both reports and leaves the command.
    auto stop = [&](const QString& message) {
        host.hideWorkingMsg();
        ShowMsg(message);
        OpenTimerFile(host);
        host.activateWindow();
    };

    // The condense writes the backup here, so an existing file needs consent first; declining ends
    // the command.
    if (FileExists(backup)) {
        if (askReplace(backup, 3563) != platform::vbYes)
            return stop(res(3566));
    }
    // Each FileResult has its own message. KeepFailed and ReplaceFailed name the two files
    // involved, and only Done goes on to the normal reopen.
    switch (condenseFile(path, backup, temp)) {
    case FileResult::Done:
        break;
    case FileResult::TargetProtected:
        return stop(res(3549) + CR + res(3564) + backup + res(3565));
    case FileResult::TempNotRemoved:
        return stop(res(3567) + CR + res(3568) + temp + res(3565));
    case FileResult::DiskFull:
    case FileResult::CompactFailed:
        return stop(res(3569) + CR + res(3570));
    case FileResult::KeepFailed:
        return stop(res(3571) + CR + res(3572) + path + res(3573) + backup);
    case FileResult::ReplaceFailed:
        return stop(res(3571) + CR + res(3572) + temp + res(3573) + path);
    }
    OpenTimerFile(host);
    host.hideWorkingMsg();
    if (app.TimerFileOpen)
        ShowMsg(res(3574) + CR + res(3575) + CR + backup);
    else
        ShowMsg(res(3571));
    host.activateWindow();
}

void RebuildTimerFile(TimerFileHost& host, RepairHost& repair) {
    auto& app = App();
    if (ShowMsg(res(3584) + CR + res(3585) + CR + res(3586),
                platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton2) != platform::vbYes)
        return;
    // Remembered so that only a file that was open before is reopened afterwards.
    const bool wasOpen = app.TimerFileOpen;
    if (wasOpen)
        CloseTimerFile(host);
    app.TimerFilePath = ChooseFile(app.TimerFilePath, res(3587), TimerFilter, TimerExt, false);
    if (app.TimerFilePath.isEmpty())
        return;
    // A failure while closing the repaired database is swallowed so that the reopen below still
    // runs.
    if (RepairTimerFile(repair, false)) {
        try {
            app.TimerDB.Close();
        } catch (const dao::DbError&) {
        }
    }
    if (wasOpen)
        OpenTimerFile(host);
    host.activateWindow();
}
