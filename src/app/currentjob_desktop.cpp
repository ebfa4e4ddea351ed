// The main window's clock as the desktop sees it: what the session bus and the tray read, and
// their commands, taken with the rules of the Start/Stop button and of a click in the list.

#include "app/currentjob.h"

#include "platform/messages.h"
#include "platform/oledate.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/state.h"
#include "store/timerfile.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

#include <cmath>

namespace {

qint64 seconds(double days) {
    return std::llround(days * 86400.0);
}

} // namespace

desktop::ClockSnapshot CurrentJob::snapshot() const {
    desktop::ClockSnapshot now;
    now.fileOpen = App().TimerFileOpen;
    if (!now.fileOpen)
        return now;
    now.filePath = App().TimerFilePath;
    now.running = TimerIsRunning();
    now.activityId = ActivityID();
    if (now.activityId < 0)
        return now;
    now.elapsedSeconds =
        seconds(now.running ? platform::oleNow() - timer_.TimingStart() : timer_.CurrentDuration());
    // Clones, so that the window's recordsets keep their places.
    try {
        dao::Recordset today = todays.Clone();
        today.FindFirst(LoadResString(1066) + QString::number(now.activityId));
        if (!today.NoMatch()) {
            now.customerJob = today.value(QStringLiteral("Customer/Job")).toString();
            now.serviceItem = today.value(QStringLiteral("Service Item")).toString();
        }
        today.Close();
        dao::Recordset activity = activities.Clone();
        activity.FindFirst(LoadResString(1042) + QString::number(now.activityId));
        if (!activity.NoMatch())
            now.note = activity.value(QStringLiteral("Note")).toString();
        activity.Close();
    } catch (const dao::DbError&) {
        // A reader on the bus gets what could be read; the window's own reads find the damage.
    }
    return now;
}

// A dialog, the working message or a long run holds the window: its button is out of reach.
bool CurrentJob::desktopBusy() const {
    return QApplication::activeModalWidget() || !formEnabled_ || loadingShown_ || shutDown_;
}

desktop::Refusal CurrentJob::desktopRefusal() const {
    if (!App().TimerFileOpen)
        return desktop::Refusal::NoFile;
    if (desktopBusy())
        return desktop::Refusal::Busy;
    return desktop::Refusal::None;
}

desktop::TrayState CurrentJob::trayState() const {
    desktop::TrayState state;
    state.clock = snapshot();
    state.startCaption = Start->text();
    state.startEnabled = Start->isEnabled() && TimeMenu->isEnabled();
    state.newEnabled = NewAct->isEnabled() && TimeMenu->isEnabled();
    state.windowVisible = isVisible() && !isMinimized();
    state.busy = desktopBusy();
    if (!state.clock.fileOpen || noToday_)
        return state;
    try {
        dao::Recordset today = todays.Clone();
        for (today.MoveFirst(); !today.eof(); today.MoveNext())
            state.today.append({today.value(QStringLiteral("ActivityID")).toInt(),
                                today.value(QStringLiteral("Customer/Job")).toString(),
                                today.value(QStringLiteral("Service Item")).toString(),
                                seconds(today.value(QStringLiteral("RoundedDuration")).toDouble())});
        today.Close();
    } catch (const dao::DbError&) {
        state.today.clear();
    }
    return state;
}

desktop::Refusal CurrentJob::openFile(const QString& path) {
    if (desktopBusy())
        return desktop::Refusal::Busy;
    // Opened once the call is answered: a failed open shows its message, which waits for the user.
    QTimer::singleShot(0, this, [this, path] { openNamedFile(path); });
    return desktop::Refusal::None;
}

// A start-up's command line, given to the running copy: the file is remembered and opened as at
// start-up; the template is never opened so, and the open file is not opened again.
void CurrentJob::openNamedFile(const QString& path) {
    auto& app = App();
    const QString named = path.trimmed();
    if (named.isEmpty() || named.compare(app.TemplateFilePath, Qt::CaseInsensitive) == 0)
        return;
    if (app.TimerFileOpen && QFileInfo(named) == QFileInfo(app.TimerFilePath))
        return;
    if (desktopBusy())
        return;
    SaveSetting(app.AppName, reg::Startup, reg::Database, named);
    CloseTimerFile(*this);
    app.OpenFailMessage.clear();
    OpenTimerFile(*this);
    if (app.TimerFileOpen)
        return;
    EnableMenus(false);
    EnableTimeCommands(false, false);
    showNoFile();
    if (!app.OpenFailMessage.isEmpty())
        ShowMsg(app.OpenFailMessage);
}

desktop::Refusal CurrentJob::start() {
    if (const auto refusal = desktopRefusal(); refusal != desktop::Refusal::None)
        return refusal;
    if (TimerIsRunning())
        return desktop::Refusal::Running;
    if (noToday_ || nonActivity_ || ActivityID() < 0)
        return desktop::Refusal::NoActivity;
    StartClock(true);
    return TimerIsRunning() ? desktop::Refusal::None : desktop::Refusal::NoActivity;
}

desktop::Refusal CurrentJob::stop() {
    if (const auto refusal = desktopRefusal(); refusal != desktop::Refusal::None)
        return refusal;
    if (!TimerIsRunning())
        return desktop::Refusal::NotRunning;
    StopClock(true);
    return desktop::Refusal::None;
}

desktop::Refusal CurrentJob::selectActivity(int activityId) {
    if (const auto refusal = desktopRefusal(); refusal != desktop::Refusal::None)
        return refusal;
    if (noToday_)
        return desktop::Refusal::NoSuchActivity;
    int index = -1;
    try {
        dao::Recordset today = todays.Clone();
        today.FindFirst(LoadResString(1066) + QString::number(activityId));
        if (!today.NoMatch())
            index = today.AbsolutePosition() + 1;
        today.Close();
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
    if (index < 1)
        return desktop::Refusal::NoSuchActivity;
    setListIndex(index);
    return desktop::Refusal::None;
}

void CurrentJob::showWindow() {
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    QMainWindow::activateWindow();
}
