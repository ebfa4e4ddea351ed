// The log's ranges of days and the text of its total, by table.

#include "activities/daterange.h"

#include <gtest/gtest.h>

namespace {

using namespace activitylog;

// One row of the table: the preset applied to the given today, and the first and last days of the
// range, both inclusive; what labels a failure.
struct RangeCase {
    const char* what;
    QDate today;
    int preset;
    QDate from;
    QDate to;
};

// The rows show weeks running from Sunday to Saturday. Wednesday 11 March 2026 falls in the week
// of 8 to 14 March, and last week is 1 to 7 March. Quarters are calendar quarters, so 18 February
// gives 1 January to 31 March, and the quarter before it reaches back into 2025.
const RangeCase kRanges[] = {
    {"today", {2026, 3, 11}, Today, {2026, 3, 11}, {2026, 3, 11}},
    {"yesterday over a year's turn", {2026, 1, 1}, Yesterday, {2025, 12, 31}, {2025, 12, 31}},
    {"this week on a Wednesday", {2026, 3, 11}, ThisWeek, {2026, 3, 8}, {2026, 3, 14}},
    {"this week on its Sunday", {2026, 3, 8}, ThisWeek, {2026, 3, 8}, {2026, 3, 14}},
    {"this week on its Saturday", {2026, 3, 14}, ThisWeek, {2026, 3, 8}, {2026, 3, 14}},
    {"last week on a Wednesday", {2026, 3, 11}, LastWeek, {2026, 3, 1}, {2026, 3, 7}},
    {"this week over a month's turn", {2026, 4, 1}, ThisWeek, {2026, 3, 29}, {2026, 4, 4}},
    {"this month in a leap February", {2024, 2, 10}, ThisMonth, {2024, 2, 1}, {2024, 2, 29}},
    {"this month on its last day", {2026, 1, 31}, ThisMonth, {2026, 1, 1}, {2026, 1, 31}},
    {"last month in January", {2026, 1, 15}, LastMonth, {2025, 12, 1}, {2025, 12, 31}},
    {"last month from a 31st", {2026, 3, 31}, LastMonth, {2026, 2, 1}, {2026, 2, 28}},
    {"this quarter in February", {2026, 2, 18}, ThisQuarter, {2026, 1, 1}, {2026, 3, 31}},
    {"last quarter in February", {2026, 2, 18}, LastQuarter, {2025, 10, 1}, {2025, 12, 31}},
    {"this quarter in November", {2026, 11, 30}, ThisQuarter, {2026, 10, 1}, {2026, 12, 31}},
    {"last quarter in November", {2026, 11, 30}, LastQuarter, {2026, 7, 1}, {2026, 9, 30}},
    {"this quarter on its first day", {2026, 4, 1}, ThisQuarter, {2026, 4, 1}, {2026, 6, 30}},
};

TEST(PresetRange, EachPresetFromEachKindOfDay) {
    for (const RangeCase& c : kRanges) {
        const auto range = presetRange(c.preset, c.today);
        // ASSERT_TRUE ends the whole test at the first row that yields no range, so the rows after
        // it go unchecked.
        ASSERT_TRUE(range) << c.what;
        // The computed date is appended, so a failing row shows it beside its label.
        EXPECT_EQ(range->from, c.from) << c.what << ": " << range->from.toString().toStdString();
        EXPECT_EQ(range->to, c.to) << c.what << ": " << range->to.toString().toStdString();
    }
}

TEST(PresetRange, AllAndCustomComeFromElsewhere) {
    // No range comes back for All or Custom, for numbers below zero or at PresetCount, or for a
    // null today.
    for (int preset : {int(All), int(Custom), -1, int(PresetCount)})
        EXPECT_FALSE(presetRange(preset, QDate(2026, 3, 11))) << preset;
    EXPECT_FALSE(presetRange(Today, QDate()));
}

// totalTimeText takes days, so each case's minutes are divided by 1440. Hours do not wrap at 24
// (26:05 stays 26:05), minutes always have two digits, and the text starts with a space.
TEST(TotalTimeText, HoursPastADayMinutesInTwoDigits) {
    const struct {
        double minutes;
        const char* text;
    } cases[] = {
        {26 * 60 + 5, " 26:05"},  {37 * 60 + 5, " 37:05"}, {0, " 0:00"}, {59, " 0:59"}, {60, " 1:00"},
        {23 * 60 + 59, " 23:59"}, {1000 * 60, " 1000:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(totalTimeText(c.minutes / 1440.0).toStdString(), c.text) << c.minutes;
    // Seconds are dropped, not rounded.
    EXPECT_EQ(totalTimeText((65 * 60 + 59) / 86400.0).toStdString(), " 1:05");
    // A negative total shows as zero.
    EXPECT_EQ(totalTimeText(-1).toStdString(), " 0:00");
}

} // namespace
