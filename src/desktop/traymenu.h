#pragma once

// What the tray icon shows: its tooltip and the entries of its menu, worked out from the clock and
// the main window's state, so that the icon's widget only shows them.

#include "desktop/clockbus.h"

#include <QList>
#include <QString>

namespace desktop {

// One of today's activities, as the current-activity list holds it.
struct TodayEntry {
    int activityId = -1;
    QString customerJob;
    QString serviceItem;
    qint64 durationSeconds = 0;
};

// What the menu is made from.
struct TrayState {
    ClockSnapshot clock;
    // The Time menu's Start item: its caption ("&Start Timing", "&Resume Timing", "&Stop Timing")
    // and whether it is enabled, so that the tray gives the same command as the window.
    QString startCaption;
    bool startEnabled = false;
    bool newEnabled = false;
    QList<TodayEntry> today;
    bool windowVisible = true;
    // A dialog or a long run holds the program: only showing the window and Exit stay.
    bool busy = false;
};

struct TrayEntry {
    enum Kind { StartStop, Activity, NewActivity, ShowHide, Exit, Separator };
    Kind kind = Separator;
    QString text;
    bool enabled = true;
    bool checked = false; // an activity: the current one
    int activityId = -1;

    bool operator==(const TrayEntry& other) const = default;
};

// The menu: Start/Stop Timing, today's activities, New Activity, Show/Hide Chronel, Exit, with
// separators between the groups.
QList<TrayEntry> trayMenu(const TrayState& state);
// The tooltip: the timed activity and its running time, or that nothing is timed.
QString trayToolTip(const ClockSnapshot& clock);
// hh:mm, to the nearest minute, as the clock shows it.
QString clockText(qint64 seconds);

} // namespace desktop
