#pragma once

#include "ui/windows.h"

#include <memory>

class AllActs;
class CurrentJob;

// File, Export Time Activities, run for the main window.
void runFileExport(CurrentJob& window);

// What windows ask of each other, answered by the main window, which owns the activity editor,
// and by the Time Activity Log while it is loaded.
class AppWindows final : public Windows {
public:
    explicit AppWindows(CurrentJob& window);
    ~AppWindows() override;

    ActivityLogView* activityLog() override;
    void reloadEditorLists() override;
    void refillEditorList(int list) override;
    bool showContactInfo(int custJobId) override;
    std::optional<int> editActivity(int activityId) override;
    int timedActivityId() const override;
    bool exportActivities(const std::vector<qint32>& chosenActivityIds) override;
    void showInActivityLog(const std::vector<qint32>& activityIds, double firstDate,
                           double lastDate) override;

    // View, Time Activity Log: loads the log on first use, positions it on the activity and shows
    // it; answers the log's ReturnVal and the activity it ended on.
    std::pair<int, int> showActivityLog(int activityId);
    // The log is dropped when the file closes; the next opening starts afresh.
    void unloadActivityLog();

private:
    CurrentJob& window_;
    std::unique_ptr<AllActs> log_;
};
