/*
 * Works out the tray menu's entries and the tooltip as plain values from a TrayState or
 * ClockSnapshot, so the widget that shows them holds no rules of its own. trayMenu builds the
 * groups in a fixed order and adds an activity group only when there is something to show in it;
 * clockText formats the durations shown in both.
 */
#include "desktop/traymenu.h"

#include "resources/strings.h"

namespace desktop {

QString clockText(qint64 seconds) {
    // Adding 30 rounds to the nearest minute, a half minute up: 89 s gives 119 / 60 = 1, "00:01";
    // 90 s gives 2, "00:02"; 3629 s gives 60, "01:00". Hours are padded to two digits but not
    // capped, so 100 hours reads "100:00".
    const qint64 minutes = (seconds + 30) / 60;
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// A service item follows its customer:job in brackets. An activity without one ("<None>", the
// lists' placeholder) shows both as the main window's list does, side by side, so that it does not
// read "<None> (<None>)".
QString activityText(const QString& customerJob, const QString& serviceItem) {
    if (serviceItem.isEmpty())
        return customerJob;
    if (serviceItem == LoadResString(1068))
        return customerJob + QStringLiteral("   ") + serviceItem;
    return customerJob + QStringLiteral(" (") + serviceItem + QLatin1Char(')');
}

} // namespace

QList<TrayEntry> trayMenu(const TrayState& state) {
    QList<TrayEntry> entries;
    // Entries that act on the file are disabled with no file open or while busy; Show/Hide and
    // Exit are always enabled.
    const bool usable = state.clock.fileOpen && !state.busy;
    TrayEntry startStop{TrayEntry::StartStop, state.startCaption, usable && state.startEnabled};
    entries << startStop;
    // The activity group brings its own leading separator, so a menu without it never has two
    // separators side by side.
    if (state.clock.fileOpen && !state.today.isEmpty()) {
        entries << TrayEntry{};
        for (const TodayEntry& today : state.today) {
            // The current activity is checked even when its clock is stopped; only while it runs
            // does its duration give way to the resource text.
            const bool timed = today.activityId == state.clock.activityId && state.clock.running;
            TrayEntry entry{TrayEntry::Activity,
                            activityText(today.customerJob, today.serviceItem) + QLatin1Char('\t') +
                                (timed ? LoadResString(3665) : clockText(today.durationSeconds)),
                            usable, today.activityId == state.clock.activityId, today.activityId};
            entries << entry;
        }
    }
    entries << TrayEntry{};
    entries << TrayEntry{TrayEntry::NewActivity, LoadResString(3521), usable && state.newEnabled};
    entries << TrayEntry{};
    entries << TrayEntry{
        TrayEntry::ShowHide,
        state.windowVisible ? QStringLiteral("&Hide Chronel") : QStringLiteral("&Show Chronel"), true};
    entries << TrayEntry{TrayEntry::Exit, LoadResString(3519), true};
    return entries;
}

// The first line is always the same resource text; the second depends on the state, with no file
// checked before not running.
QString trayToolTip(const ClockSnapshot& clock) {
    QString tip = LoadResString(3648);
    if (!clock.fileOpen)
        return tip + QStringLiteral("\nNo timer file is open");
    if (!clock.running)
        return tip + QStringLiteral("\nNot timing");
    return tip + QStringLiteral("\nTiming ") + activityText(clock.customerJob, clock.serviceItem) +
           QLatin1Char(' ') + clockText(clock.elapsedSeconds);
}

} // namespace desktop
