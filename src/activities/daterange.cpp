/*
 * Computes ranges of days and total-time text from dates and numbers alone. presetRange anchors
 * each preset on a start day, either the Sunday of the week, the first of the month or the first
 * of the quarter, and spanning adds the length and ends one day short. totalTimeText turns a sum
 * of day fractions into whole hours and minutes.
 */
#include "activities/daterange.h"

#include <cmath>

namespace activitylog {

namespace {

QDate sundayOf(const QDate& day) {
    // Wednesday has dayOfWeek 3, so it goes back 3 days. Sunday gives 7 % 7 = 0 and stays where it
    // is.
    return day.addDays(-(day.dayOfWeek() % 7)); // Qt counts Monday 1 .. Sunday 7
}

QDate quarterStart(const QDate& day) {
    // For August, (8 - 1) / 3 = 2, so 6 months past 1 January gives 1 July.
    return QDate(day.year(), 1, 1).addMonths(3 * ((day.month() - 1) / 3));
}

DateRange spanning(const QDate& from, int months, int days) {
    // The end is the day before the start moved on by the span. From 1 Feb with one month: 1 Mar
    // minus one day is the last of February. A week from Sunday ends on Saturday.
    return {from, from.addMonths(months).addDays(days - 1)};
}

} // namespace

std::optional<DateRange> presetRange(int preset, const QDate& today) {
    if (!today.isValid())
        return std::nullopt;
    const QDate firstOfMonth(today.year(), today.month(), 1);
    switch (preset) {
    case Today:
        return DateRange{today, today};
    case Yesterday:
        return DateRange{today.addDays(-1), today.addDays(-1)};
    case ThisWeek:
        return spanning(sundayOf(today), 0, 7);
    case LastWeek:
        return spanning(sundayOf(today).addDays(-7), 0, 7);
    case ThisMonth:
        return spanning(firstOfMonth, 1, 0);
    case LastMonth:
        return spanning(firstOfMonth.addMonths(-1), 1, 0);
    case ThisQuarter:
        return spanning(quarterStart(today), 3, 0);
    case LastQuarter:
        return spanning(quarterStart(today).addMonths(-3), 3, 0);
    default:
        return std::nullopt;
    }
}

QString totalTimeText(double sumOfDuration) {
    if (!std::isfinite(sumOfDuration) || sumOfDuration < 0)
        sumOfDuration = 0;
    // Whole minutes from day 0; a hair under a minute from the stored fractions still counts as
    // that minute, as the stored durations are whole minutes already.
    const auto minutes = static_cast<qint64>(std::floor(sumOfDuration * 1440.0 + 1e-7));
    // For example, 0.0625 days × 1440 = 90 minutes, which gives " 1:30". 1565 minutes gives 26
    // hours and 5 minutes, " 26:05".
    const qint64 hours = minutes / 60;
    return QStringLiteral(" %1:%2").arg(hours).arg(minutes - 60 * hours, 2, 10, QLatin1Char('0'));
}

} // namespace activitylog
