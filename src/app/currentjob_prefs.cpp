// The Preferences menu's commands: the per-file default name and days of templates, the per-user
// settings, and the one-time messages.

#include "app/currentjob.h"

#include "app/idledialogs.h"
#include "app/prefsdialogs.h"
#include "platform/settings.h"
#include "store/access.h"
#include "store/shared.h"
#include "store/state.h"
#include "ui/onetime.h"

void CurrentJob::defaultNameCommand() {
    DefaultName dialog(this);
    dialog.exec();
}

void CurrentJob::rememberActsCommand() {
    // The days are read before the dialog so that the recent-templates set is reopened only when
    // the dialog changed them and a timer file is open.
    const int before = Prefs().RecentDays;
    RememberActs dialog(this);
    dialog.exec();
    if (Prefs().RecentDays != before && App().TimerFileOpen) {
        recent.Close();
        try {
            // The set is closed and reopened with the new day count as its PNumDays parameter; a
            // database error goes to HandleDamagedFile.
            recentQuery.setParameter(QStringLiteral("PNumDays"), Prefs().RecentDays);
            recent = recentQuery.OpenRecordset(dao::dbOpenDynaset);
        } catch (const dao::DbError&) {
            HandleDamagedFile();
        }
        // Refilling keeps the current activity selected.
        Repopulate(ActivityID());
    }
}

void CurrentJob::idleTimeCommand() {
    IdleTime dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        timer_.setIdleThreshold(static_cast<qint64>(idleMinutesSetting()) * 60);
}

void CurrentJob::restoreOneTimes() {
    // Each of the three guide names is given the status -1 through COneTime.
    for (const char* guide : {"ImportGuide", "ExportGuide", "UseActGuide"})
        COneTime::SetStatus(QString::fromLatin1(guide), -1);
}

void CurrentJob::toggleShowTime() {
    auto& prefs = Prefs();
    prefs.ShowTimeOnTaskBar = !prefs.ShowTimeOnTaskBar;
    // The menu check follows the new value, which is then stored per user as "1" or "0".
    PrefsShowTimeInTaskBar->setChecked(prefs.ShowTimeOnTaskBar);
    SaveSetting(App().AppName, reg::Startup, QStringLiteral("ShowTimeOnTaskBar"),
                prefs.ShowTimeOnTaskBar ? QStringLiteral("1") : QStringLiteral("0"));
}

void CurrentJob::toggleKeepInTray() {
    keepInTray_ = !keepInTray_;
    PrefsKeepInTray->setChecked(keepInTray_);
    saveKeepInTraySetting(keepInTray_);
}

void CurrentJob::reminderCommand() {
    Reminder dialog(this);
    // Only an accepted dialog signals a change; Cancel leaves the listeners untouched.
    if (dialog.exec() == QDialog::Accepted)
        emit reminderSettingsChanged();
}
