/*
 * Answers the requests of Windows for the main window: export through a host adapter, the Time
 * Activity Log, the activity editor and the contact dialog. The log is made on first use as a
 * child of the main window and is held by log_. It is dropped when the file closes, or after exec
 * when it asks to unload. The log's ReturnVal 1 to 3 repopulates the main window on its own
 * activity, and 4 repopulates it on the activity the log ended on.
 */
#include "app/appwindows.h"

#include "activities/allacts.h"
#include "app/currentjob.h"
#include "customers/custlist.h"
#include "customers/editcustjob.h"
#include "interchange/exportwindows.h"
#include "store/state.h"

#include <QApplication>

namespace {

// What the export asks of the main window.
class MainWindowExportHost final : public ExportCommandHost {
public:
    explicit MainWindowExportHost(CurrentJob& window) : window_(window) {}
    QWidget* exportParent() override { return &window_; }
    bool exportTimerRunning() const override { return window_.TimerIsRunning(); }
    // RecordCount is asked only of an open Activities set, so with no file this answers false.
    bool hasActivities() override {
        return window_.activities.isOpen() && window_.activities.RecordCount() > 0;
    }
    int currentActivity() const override { return window_.ActivityID(); }
    // The loaded log is requeried first, then the main window is repopulated on the activity the
    // export reports.
    void afterExport(int activityId) override {
        if (ActivityLogView* log = Windows::instance().activityLog())
            log->requeryActivities();
        window_.Repopulate(activityId);
    }

private:
    CurrentJob& window_;
};

} // namespace

void runFileExport(CurrentJob& window) {
    MainWindowExportHost host(window);
    FileExportCommand(host);
}

bool AppWindows::exportActivities(const std::vector<qint32>& chosenActivityIds) {
    // The export's dialogs go over the modal window on top (the log, when its Export asked), else
    // over the main window.
    QWidget* parent = QApplication::activeModalWidget();
    return ExportFromLog(parent ? parent : &window_, window_.TimerIsRunning(), chosenActivityIds);
}

AppWindows::AppWindows(CurrentJob& window) : window_(window) {
    // The main window is the connection's context, so the connection ends with the window.
    QObject::connect(&App(), &AppState::fileClosing, &window_, [this] { unloadActivityLog(); });
}

AppWindows::~AppWindows() = default;

ActivityLogView* AppWindows::activityLog() {
    return log_.get();
}

void AppWindows::unloadActivityLog() {
    if (!log_)
        return;
    // It may be the window whose event loop runs this: it goes once that loop has returned.
    log_->hide();
    // Releasing first leaves log_ null at once, so the checks after exec in showActivityLog and
    // showInActivityLog see the log as gone while the widget is deleted later.
    log_.release()->deleteLater();
}

std::pair<int, int> AppWindows::showActivityLog(int activityId) {
    if (!log_)
        log_ = std::make_unique<AllActs>(&window_);
    log_->ActivityID = activityId;
    log_->InitForTodays();
    log_->exec();
    // The file closed during exec and unloaded the log: the answer is 0 and the activity asked for
    // is handed back.
    if (!log_)
        return {0, activityId};
    const std::pair<int, int> answer{log_->ReturnVal, log_->ActivityID};
    // Both answers are read before the reset destroys the log.
    if (log_->unloadRequested())
        log_.reset();
    return answer;
}

void AppWindows::showInActivityLog(const std::vector<qint32>& activityIds, double firstDate,
                                   double lastDate) {
    // Asked from the log's own Export: the log under the export dialog changes its rows.
    if (log_ && log_->isVisible()) {
        log_->showOnly(activityIds, firstDate, lastDate);
        return;
    }
    if (!log_)
        log_ = std::make_unique<AllActs>(&window_);
    // -1 positions the log on no activity.
    log_->ActivityID = -1;
    log_->InitForTodays();
    log_->showOnly(activityIds, firstDate, lastDate);
    log_->exec();
    if (!log_)
        return;
    const int answer = log_->ReturnVal;
    const int activity = log_->ActivityID;
    if (log_->unloadRequested())
        log_.reset();
    // The same codes as activityLogCommand: 1 to 3 repopulate on the main window's activity, and 4
    // on the one the log ended on.
    if (answer >= 1 && answer <= 3)
        window_.Repopulate(window_.ActivityID());
    else if (answer == 4)
        window_.Repopulate(activity);
}

std::optional<int> AppWindows::editActivity(int activityId) {
    EditActModal* editor = window_.editor();
    if (!editor)
        return std::nullopt;
    editor->ActivityID = activityId;
    editor->exec();
    // window_.editor() is checked before the editor is touched again, because a file closed during
    // exec resets the editor.
    if (!window_.editor() || !editor->ReturnVal)
        return std::nullopt;
    return editor->ActivityID;
}

int AppWindows::timedActivityId() const {
    // -1 stands for no timed activity when the clock is stopped.
    return window_.TimerIsRunning() ? window_.ActivityID() : -1;
}

// A new file has no editor until its first import: the import loads it.
void AppWindows::reloadEditorLists() {
    window_.loadEditorLists();
}

void AppWindows::refillEditorList(int list) {
    if (EditActModal* editor = window_.editor())
        editor->RefillCombo(list);
}

bool AppWindows::showContactInfo(int custJobId) {
    EditCustJob dialog(&window_);
    dialog.CustJobID = custJobId;
    dialog.exec();
    return dialog.ReturnVal;
}

void CurrentJob::custJobListCommand() {
    bool changed = false;
    {
        // The list lives in its own scope so it is destroyed before the main window is
        // repopulated.
        CustList list(this);
        list.exec();
        changed = list.ReturnVal;
    }
    // The list's names changed: today's entries show them.
    if (changed)
        Repopulate(ActivityID());
}

void CurrentJob::activityLogCommand() {
    int id = -1;
    try {
        // bof and eof together mean an empty set. A database error while reading leaves id at -1,
        // and the log then opens on no activity.
        if (activities.isOpen() && !(activities.bof() && activities.eof()))
            id = activities.value(QStringLiteral("ID")).toInt();
    } catch (const dao::DbError&) {
    }
    const auto [answer, logActivity] = static_cast<AppWindows&>(*windows_).showActivityLog(id);
    if (answer >= 1 && answer <= 3)
        Repopulate(ActivityID());
    else if (answer == 4)
        Repopulate(logActivity);
}
