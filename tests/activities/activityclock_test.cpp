/*
 * Tests ActivityClock with OLE dates, which are days as doubles, so a count of seconds is days
 * times 86400. It checks that a run splits only one tick past kMaxSeconds, that a stored duration
 * moves the start back, and that a date jump ends the run without counting the jumped time. It
 * also checks that durations round to the nearest minute, both for the hh:mm texts and for the
 * stored value.
 */
#include "activities/activityclock.h"
#include "platform/oledate.h"

#include <QDateTime>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Every test passes the clock day-fraction values from platform::toOleDate.
double at(const QDateTime& t) {
    return platform::toOleDate(t);
}

// A run reaches exactly 23:59:00 on the tick after 86,340 seconds: it is split only on the next
// tick, whatever the time of day it started at.
//
//   start ............................ start + 23:59:00 | + 23:59:01
//   |------------ Running --------------------------------|  Split
struct SplitCase {
    QTime start;
};

class SplitAtTheLastMinute : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitAtTheLastMinute, HappensOnlyPastExactly2359) {
    const QDateTime start(QDate(2026, 3, 10), GetParam().start);
    ActivityClock clock;
    clock.start(at(start), 0.0);
    // Tick every second through the last minute, so that the date-jump check sees a running clock.
    for (int s = ActivityClock::kMaxSeconds - 60; s <= ActivityClock::kMaxSeconds; ++s)
        ASSERT_EQ(clock.tick(at(start.addSecs(s))), ActivityClock::Tick::Running) << "at second " << s;

    // One second past the limit the clock splits and carries that second, so carry() times 86400
    // rounds to 1. Elapsed at the same instant is also 1 s, so the continuation starts at
    // 00:00:01.
    EXPECT_EQ(clock.tick(at(start.addSecs(ActivityClock::kMaxSeconds + 1))), ActivityClock::Tick::Split);
    EXPECT_EQ(std::llround(clock.carry() * 86400.0), 1);
    EXPECT_EQ(std::llround(clock.elapsed(at(start.addSecs(ActivityClock::kMaxSeconds + 1))) * 86400.0), 1)
        << "the continuation counts on from the carried second";
}

// The start times include midnight and 23:59:59, so the split cannot depend on the time of day or
// on crossing a date.
INSTANTIATE_TEST_SUITE_P(StartTimes, SplitAtTheLastMinute,
                         ::testing::Values(SplitCase{QTime(0, 0, 0)}, SplitCase{QTime(0, 0, 1)},
                                           SplitCase{QTime(9, 0, 0)}, SplitCase{QTime(12, 34, 56)},
                                           SplitCase{QTime(17, 59, 59)}, SplitCase{QTime(23, 59, 59)}));

TEST(ActivityClock, AStoredDurationSetsTheStartBack) {
    const QDateTime now(QDate(2026, 3, 10), QTime(10, 0));
    ActivityClock clock;
    // A stored 90 minutes is 90/1440 of a day. With 30 minutes running, elapsed is 120 minutes, so
    // the start was set back by the stored duration.
    clock.start(at(now), 90.0 / 1440.0);
    EXPECT_EQ(std::llround(clock.elapsed(at(now.addSecs(30 * 60))) * 1440.0), 120);
}

struct JumpCase {
    const char* name;
    qint64 jumpSeconds;
    ActivityClock::Tick expected;
};

class DateJump : public ::testing::TestWithParam<JumpCase> {};

TEST_P(DateJump, EndsTheRunAtItsLastTick) {
    const QDateTime start(QDate(2026, 3, 10), QTime(9, 0));
    ActivityClock clock;
    clock.start(at(start), 0.0);
    ASSERT_EQ(clock.tick(at(start.addSecs(600))), ActivityClock::Tick::Running);
    // The jump is measured from the last tick at 600 s. A full day on or back ends the run, while
    // an hour on is still an ordinary Running tick.
    const QDateTime jumped = start.addSecs(600 + GetParam().jumpSeconds);
    EXPECT_EQ(clock.tick(at(jumped)), GetParam().expected);
    if (GetParam().expected == ActivityClock::Tick::DateJump) {
        EXPECT_EQ(std::llround(clock.elapsed(at(jumped)) * 86400.0), 600) << "the jumped time is not counted";
    }
}

INSTANTIATE_TEST_SUITE_P(Jumps, DateJump,
                         ::testing::Values(JumpCase{"aDayOn", 86400, ActivityClock::Tick::DateJump},
                                           JumpCase{"aDayBack", -86400, ActivityClock::Tick::DateJump},
                                           JumpCase{"anHourOn", 3600, ActivityClock::Tick::Running}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RoundCase {
    int seconds;
    const char* shown;
};

class NearestMinute : public ::testing::TestWithParam<RoundCase> {};

// Each case is checked two ways: the hours and minutes texts joined by a colon, and
// roundedToMinute in whole seconds against the expected text read as a time of day. For example,
// 90 s is 1.5 minutes, which rounds up to 2, so it shows 00:02 and is stored as 120 s.
TEST_P(NearestMinute, HalfAMinuteRoundsUp) {
    const double duration = GetParam().seconds / 86400.0;
    const auto [hours, minutes] = ActivityClock::clockTexts(duration);
    EXPECT_EQ(hours + QLatin1Char(':') + minutes, QString::fromLatin1(GetParam().shown));
    EXPECT_EQ(std::llround(ActivityClock::roundedToMinute(duration) * 86400.0),
              QTime::fromString(QString::fromLatin1(GetParam().shown), QStringLiteral("hh:mm"))
                      .msecsSinceStartOfDay() /
                  1000);
}

// 29 s and 30 s sit on each side of the half minute. 86339 s is 23:58:59, which rounds to 23:59.
INSTANTIATE_TEST_SUITE_P(Durations, NearestMinute,
                         ::testing::Values(RoundCase{0, "00:00"}, RoundCase{29, "00:00"},
                                           RoundCase{30, "00:01"}, RoundCase{89, "00:01"},
                                           RoundCase{90, "00:02"}, RoundCase{3600 + 29, "01:00"},
                                           RoundCase{86339, "23:59"}));

} // namespace
