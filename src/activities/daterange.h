#pragma once

// The log's ranges of days and its total, free of any window: the ten choices of the Dates list
// and the text of a total time.

#include <QDate>
#include <QString>

#include <optional>

namespace activitylog {

// The Dates list, in list order.
enum Preset {
    All = 0,
    Today,
    ThisWeek,
    ThisMonth,
    ThisQuarter,
    Yesterday,
    LastWeek,
    LastMonth,
    LastQuarter,
    Custom,
    PresetCount
};

struct DateRange {
    QDate from;
    QDate to; // the last day, included
    friend bool operator==(const DateRange&, const DateRange&) = default;
};

// The days a preset stands for, seen from today; weeks run Sunday to Saturday. All and Custom take
// their days from elsewhere (the activities, the boxes) and answer nothing.
std::optional<DateRange> presetRange(int preset, const QDate& today);

// A total of durations (a date-time value counted from day 0) as hours and minutes: " 26:05".
// Seconds are dropped; the hours may pass 24 and carry a blank where a sign would stand.
QString totalTimeText(double sumOfDuration);

} // namespace activitylog
