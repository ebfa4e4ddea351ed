#include "app/appwindows.h"

#include "app/currentjob.h"

#include "customers/custlist.h"
#include "customers/editcustjob.h"
#include "interchange/exportwindows.h"
#include <QApplication>

namespace {

// What the export asks of the main window.
class MainWindowExportHost final : public ExportCommandHost {
public:
    explicit MainWindowExportHost(CurrentJob& window) : window_(window) {}
    QWidget* exportParent() override { return &window_; }
    bool exportTimerRunning() const override { return window_.TimerIsRunning; }
    bool hasActivities() override {
        return window_.activities.isOpen() && window_.activities.RecordCount() > 0;
    }
    int currentActivity() const override { return window_.ActivityID; }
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
    QWidget* parent = QApplication::activeModalWidget();
    return ExportFromLog(parent ? parent : &window_, window_.TimerIsRunning, chosenActivityIds);
}

void AppWindows::reloadEditorLists() {
    if (EditActModal* editor = window_.editor())
        editor->LoadEditActModalCombos();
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
        CustList list(this);
        list.exec();
        changed = list.ReturnVal;
    }
    // The list's names changed: today's entries show them.
    if (changed)
        Repopulate(ActivityID);
}
