#include "maintenance/filecommands.h"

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

bool noFile(const QString& path) {
    return path.isEmpty() || path == res(1068);
}

// No timer file may carry the template's name, in any folder.
bool isReservedName(const QString& path) {
    return GetFileName(path).compare(GetFileName(App().TemplateFilePath), Qt::CaseInsensitive) == 0;
}

int askReplace(const QString& path, int existsText) {
    return ShowMsg(path + CR + CR + res(existsText) + CR + res(3547),
                   platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton2);
}

// A file the user protected is not replaced, even where the folder would allow it. Its read-only
// mark is its own, whoever asks: a file without the owner's write permission is protected even
// from a user who could write it anyway.
bool isProtected(const QString& path) {
    if (!FileExists(path))
        return false;
    const QFileInfo info(path);
    return !info.isWritable() || !info.permission(QFile::WriteOwner);
}

} // namespace

void NewTimerFile(TimerFileHost& host) {
    auto& app = App();
    if (!FileExists(app.TemplateFilePath)) {
        ShowMsg(app.TemplateFilePath + CR + CR + res(3576) + CR + res(3577), platform::vbCritical);
        return;
    }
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
        CloseTimerFile(host);
        // A protected file cannot be replaced: as with any copy that fails, the dialog comes again.
        if (isProtected(chosen) || !copyInto(app.TemplateFilePath, chosen))
            continue;
        SaveSetting(app.AppName, reg::Startup, reg::Database, chosen);
        OpenTimerFile(host);
        if (app.TimerFileOpen) {
            const QString section = QStringLiteral("Prefs - Startup");
            const QString key = QStringLiteral("DefaultName");
            if (!CPrefs::GetStrSetting(section, key, QString()).isEmpty()) {
                CPrefs::DeleteStrSetting(section, key);
                Prefs().DefaultName.clear();
            }
            break;
        }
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
    if (proposed.isEmpty())
        proposed = withLastThree(app.TimerFilePath, res(3545));
    const QString backup = ChooseFile(proposed, res(3543), res(3544), res(3545), true);
    if (backup.isEmpty() || (FileExists(backup) && askReplace(backup, 3546) != platform::vbYes)) {
        host.activateWindow();
        return;
    }

    host.showWorkingMsg(res(3548) + backup + QStringLiteral("..."));
    CloseTimerFile(host);
    QCoreApplication::processEvents();

    if (isProtected(backup)) {
        host.hideWorkingMsg();
        ShowMsg(res(3549) + CR + res(3550));
        OpenTimerFile(host);
        host.activateWindow();
        return;
    }
    try {
        // the earlier backup stays whole until the new one is complete
        compactInto(app.TimerFilePath, backup);
    } catch (const dao::DbError& e) {
        const QString message =
            res(3549) + CR + res(3551) + CR + res(e.number() == dao::errDiskFull ? 3552 : 3553);
        host.hideWorkingMsg();
        ShowMsg(message, platform::vbCritical);
        OpenTimerFile(host);
        host.activateWindow();
        return;
    }
    OpenTimerFile(host);
    host.hideWorkingMsg();
    if (app.TimerFileOpen) {
        CPrefs::SaveStrSetting(res(3541), res(3542), backup);
        ShowMsg(res(3554));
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
    if (isProtected(target)) {
        host.hideWorkingMsg();
        ShowMsg(res(3596) + CR + res(3597));
        OpenTimerFile(host);
        host.activateWindow();
        return;
    }
    try {
        // the target, even the file that was open, stays whole until the restored copy is complete
        compactInto(backup, target);
    } catch (const dao::DbError&) {
        host.hideWorkingMsg();
        ShowMsg(res(3596) + CR + res(3551));
        OpenTimerFile(host);
        host.activateWindow();
        return;
    }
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
    auto stop = [&](const QString& message) {
        host.hideWorkingMsg();
        ShowMsg(message);
        OpenTimerFile(host);
        host.activateWindow();
    };

    if (FileExists(backup)) {
        if (askReplace(backup, 3563) != platform::vbYes)
            return stop(res(3566));
        if (isProtected(backup))
            return stop(res(3549) + CR + res(3564) + backup + res(3565));
    }
    if (!removeFile(temp))
        return stop(res(3567) + CR + res(3568) + temp + res(3565));
    try {
        dao::DBEngine::CompactDatabase(path, temp);
    } catch (const dao::DbError&) {
        return stop(res(3569) + CR + res(3570));
    }
    // The uncondensed file takes the backup name as a second name, so that the timer file's name
    // never stands empty: the compacted copy then replaces it in one step.
    if (!keepAs(path, backup)) {
        removeFile(temp);
        return stop(res(3571) + CR + res(3572) + path + res(3573) + backup);
    }
    if (!replaceFile(temp, path)) {
        removeFile(temp);
        // The timer file is reopened as it was: the backup must not stay a second name of it.
        separateCopy(path, backup);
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
    const bool wasOpen = app.TimerFileOpen;
    if (wasOpen)
        CloseTimerFile(host);
    app.TimerFilePath = ChooseFile(app.TimerFilePath, res(3587), TimerFilter, TimerExt, false);
    if (app.TimerFilePath.isEmpty())
        return;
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
