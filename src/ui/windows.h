#pragma once

// Requests that one window makes of another. A window never includes another window's header: it
// asks through Windows, which the application implements; changes to the open file are signals of
// AppState (store/state.h).

#include <QtGlobal>

#include <optional>
#include <vector>

// What the activity editor asks of the Time Activity Log while the log is loaded.
class ActivityLogView {
public:
    virtual ~ActivityLogView() = default;
    // While the log is not shown the editor steps through its own activities.
    virtual bool isVisible() const = 0;
    // Moves the log's row one back (step -1) or on (step +1) and answers that row's activity. At the
    // first row it stays there and answers that row's; past the last row it answers nothing.
    virtual std::optional<int> stepRow(int step) = 0;
    // Shows the activity: its dates are taken in and its row is selected.
    virtual void showActivity(int activityId) = 0;
    // Reads the activities again after another window wrote one.
    virtual void requeryActivities() = 0;
    // Shows only these activities (dated from firstDate to lastDate), until the user picks a range.
    virtual void showOnly(const std::vector<qint32>& activityIds, double firstDate, double lastDate) {
        (void)activityIds, (void)firstDate, (void)lastDate;
    }
};

class Windows {
public:
    virtual ~Windows() = default;
    // The Time Activity Log while it is loaded, else nullptr.
    virtual ActivityLogView* activityLog() = 0;
    // Refills the activity editor's four lists behind the list-loading window, after the lists
    // changed.
    virtual void reloadEditorLists() = 0;
    // Refills one of the activity editor's lists (1: customers:jobs) after names were added or
    // deleted; nothing while no editor is loaded.
    virtual void refillEditorList(int list);
    // Shows the contact information of a customer or job modally; true when the user saved it.
    virtual bool showContactInfo(int custJobId);
    // The export from the Time Activity Log: the chosen activities, in the log's order, when there
    // are any, otherwise all unexported ones through a date. True when a file was written (the
    // export dialog's ReturnVal), so that the log reads its rows again.
    virtual bool exportActivities(const std::vector<qint32>& chosenActivityIds);
    // The Time Activity Log showing only these activities (dated from firstDate to lastDate): the
    // one that is open, or opened for them.
    virtual void showInActivityLog(const std::vector<qint32>& activityIds, double firstDate, double lastDate);
    // Opens the activity editor modally on an activity (-1 for a new one); the saved activity's ID
    // when the user saved, nothing otherwise (or when no editor is loaded).
    virtual std::optional<int> editActivity(int activityId);
    // The activity the main window's clock is timing, -1 while it is not running.
    virtual int timedActivityId() const;

    // The installed implementation; until one is installed there are no other windows to ask.
    static Windows& instance();
    static void install(Windows* windows); // not owned; nullptr goes back to none
};
