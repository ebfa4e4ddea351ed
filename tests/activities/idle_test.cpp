// Idle and sleep detection of the activity timer, with the test clock and a fake idle source.

#include "timer_fixture.h"

#include "platform/idle.h"

#include <QSignalSpy>

using namespace testing_support;
using namespace timer_fixture;

namespace {

// Stands in for the desktop's idle time: idleSeconds returns whatever the test last put in
// seconds, so a test places the user's last input by setting it.
class FakeIdle : public platform::IdleSource {
public:
    std::optional<qint64> idleSeconds() override { return seconds; }
    // Seconds since the last input; 0 means input just now.
    std::optional<qint64> seconds = 0;
};

class IdleTest : public ActivityTimerTest {
protected:
    void SetUp() override {
        ActivityTimerTest::SetUp();
        // Makes the fake the static idle source that the timer reads.
        platform::IdleSource::install(&idle);
        // Periods without input longer than 15 minutes (900 seconds) are asked about; the sleep
        // and threshold tests are built around this value.
        timer.setIdleThreshold(15 * 60);
        connect();
    }
    void TearDown() override {
        // Cleared before the fixture, and its idle member with it, goes away, so the installed
        // source never points at a destroyed object.
        platform::IdleSource::install(nullptr);
        ActivityTimerTest::TearDown();
    }
    void connect() {
        // Keeps each question's text, the activity it names and the period's start and end as OLE
        // dates; with timer as the context, the connection ends with the timer.
        QObject::connect(&timer, &ActivityTimer::idleQuestion, &timer,
                         [this](int id, double from, double to, const QString& text) {
                             questions.push_back(text);
                             askedFor = id;
                             periodFrom = from;
                             periodTo = to;
                         });
    }
    // Ticks a minute at a time up to minute `until` after 09:00; from minute `awayFrom` on there
    // is no input.
    void tickUntil(int until, int awayFrom = 1000) {
        // Counts from 09:00 of the clock's day and adds one minute and one tick per pass, so
        // tickUntil(48) from 09:00 makes 48 ticks.
        while (clock.now().time() < QTime(9, 0).addSecs(until * 60)) {
            clock.advanceSeconds(60);
            const int minute = QTime(9, 0).secsTo(clock.now().time()) / 60;
            // With awayFrom 10 the 09:48 tick sets (48 - 10) * 60 = 2280 seconds; the default 1000
            // is never reached within a day, so input is seen on every tick.
            idle.seconds = minute >= awayFrom ? (minute - awayFrom) * 60 : 0;
            timer.tick();
        }
    }
    double at(int minute) const {
        // The same date as RecordingStore::userDate, so these values can be compared with the
        // period bounds the timer reports.
        return platform::toOleDate(QDateTime(QDate(2026, 3, 10), QTime(9, minute)));
    }

    FakeIdle idle;
    // Every question text in the order asked; its size is how the tests count questions.
    std::vector<QString> questions;
    // Stays -1 until a question arrives.
    int askedFor = -1;
    double periodFrom = 0;
    double periodTo = 0;
};

// One run of GiveTheRightDurations: the stored duration, when input stops, the answer, and the
// durations expected of the timed activity and of any continuation.
struct IdleCase {
    const char* name;
    double stored;       // the activity's duration at 09:00
    int awayFrom;        // the last input, minutes after 09:00; back at 09:48
    IdleAnswer answer;   // given at 09:48:30
    double first;        // the timed activity's duration at the end (stopped at 09:50)
    double continuation; // the continuation's after a split at 23:59 (09:29 or 09:30), -1: none
    int askedFor;        // the activity the question names
};

class IdleAnswers : public IdleTest, public ::testing::WithParamInterface<IdleCase> {};

//   09:00 start   09:awayFrom last input   (09:29/30 split)   09:48 back   09:48:30 asked   09:50 stop
TEST_P(IdleAnswers, GiveTheRightDurations) {
    const IdleCase& c = GetParam();
    // Activity 3 is not among the seeded ids, so this adds it; the store refuses writes to ids it
    // does not hold.
    store.durations[3] = c.stored;
    choose(3);
    ASSERT_TRUE(timer.start());
    // At 09:48 no input has been seen for 48 - awayFrom minutes, e.g. 38 for awayFrom 10, which is
    // past the threshold, yet nothing is asked while input is still missing.
    tickUntil(48, c.awayFrom);
    EXPECT_TRUE(questions.empty()) << "not asked while away";
    clock.advanceSeconds(30);
    // Input 30 seconds before 09:48:30 puts the return at 09:48, which ends the period and brings
    // the one question.
    idle.seconds = 30;
    timer.tick();
    ASSERT_EQ(questions.size(), 1u);
    const int minutes = 48 - c.awayFrom;
    EXPECT_TRUE(questions[0].contains(
        QStringLiteral("timing Acme, Design, you were away from 09:%1 to 09:48, %2 minutes.")
            .arg(c.awayFrom)
            .arg(minutes)))
        << questions[0].toStdString();
    EXPECT_EQ(askedFor, c.askedFor);
    EXPECT_NEAR(periodFrom, at(c.awayFrom), 1e-9);
    EXPECT_NEAR(periodTo, at(48), 1e-9);
    timer.answerIdle(c.answer);
    EXPECT_FALSE(timer.idleQuestionPending());
    EXPECT_EQ(timer.TimerIsRunning(), c.answer != IdleAnswer::RemoveAndStop);
    // A further tick after the answer must not raise the same period again.
    clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 50)));
    timer.tick();
    EXPECT_EQ(questions.size(), 1u) << "asked once per period";
    timer.stop();
    // 0.01 / 86400 is a hundredth of a second as a fraction of a day.
    EXPECT_NEAR(store.durations[3], c.first, 0.01 / 86400);
    if (c.continuation >= 0) {
        // The store numbers continuations from 100, so id 100 is the continuation made by the
        // split.
        ASSERT_TRUE(store.durations.count(100));
        EXPECT_NEAR(store.durations[100], c.continuation, 0.01 / 86400);
    } else {
        EXPECT_FALSE(store.durations.count(100));
    }
}

// Keep counts all 50 minutes (1:10 + 0:50 = 2:00); Remove drops 09:10 to 09:48, 38 minutes (1:22);
// RemoveAndStop keeps only 09:00 to 09:10 (1:20). Across the split, Remove leaves 23:30 + 0:10 =
// 23:40 before it and 09:48 to 09:50 after it. With input gone from 09:32, the continuation gets 1
// carried + 2 + 2 = 5 minutes, and the question names it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdleAnswers,
    ::testing::Values(
        IdleCase{"Keep", hm(1, 10), 10, IdleAnswer::Keep, hm(2, 0), -1, 3},
        IdleCase{"Remove", hm(1, 10), 10, IdleAnswer::Remove, hm(1, 22), -1, 3},
        IdleCase{"RemoveAndStop", hm(1, 10), 10, IdleAnswer::RemoveAndStop, hm(1, 20), -1, 3},
        // 23:30 at 09:00 passes 23:59 at 09:29: split on the 09:30 tick, a minute carried
        IdleCase{"KeepAcrossTheSplit", hm(23, 30), 10, IdleAnswer::Keep, hm(23, 59), hm(0, 21), 3},
        IdleCase{"RemoveAcrossTheSplit", hm(23, 30), 10, IdleAnswer::Remove, hm(23, 40), hm(0, 2), 3},
        IdleCase{"RemoveAndStopAcrossTheSplit", hm(23, 30), 10, IdleAnswer::RemoveAndStop, hm(23, 40),
                 hm(0, 0), 3},
        IdleCase{"RemoveAfterTheSplit", hm(23, 30), 32, IdleAnswer::Remove, hm(23, 59), hm(0, 5), 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdleTest, IdleNotLongerThanTheThresholdIsNotAskedAbout) {
    choose(1);
    ASSERT_TRUE(timer.start());
    // At 09:25 the idle time is exactly 900 seconds, equal to the threshold; the 09:26 tick sees
    // input again.
    tickUntil(25, 10); // 15 minutes without input at 09:25: not longer than the threshold
    tickUntil(26);
    timer.stop();
    EXPECT_TRUE(questions.empty());
    // Nothing is removed: 1:10 plus 26 minutes.
    EXPECT_NEAR(store.durations[1], hm(1, 36), 0.01 / 86400);
}

TEST_F(IdleTest, EachPeriodIsAskedAboutOnce) {
    choose(1);
    ASSERT_TRUE(timer.start());
    tickUntil(30, 5);
    tickUntil(35);
    ASSERT_EQ(questions.size(), 1u);
    tickUntil(40); // not answered yet: not asked again
    EXPECT_EQ(questions.size(), 1u);
    timer.answerIdle(IdleAnswer::Keep);
    tickUntil(45);
    EXPECT_EQ(questions.size(), 1u);
    // Input stops again from 09:50 and the ticks run to 10:10 (minute 70): a 20-minute period
    // apart from the answered one.
    tickUntil(70, 50);
    tickUntil(71);
    EXPECT_EQ(questions.size(), 2u) << "a new period is asked about";
    EXPECT_NEAR(periodFrom, at(50), 1e-9);
}

struct GapCase {
    const char* name;
    int gapMinutes;
    bool asked;
};

class SleepGap : public IdleTest, public ::testing::WithParamInterface<GapCase> {};

// The machine slept from 09:10 on; the next tick comes when it wakes. The desktop cannot tell idle
// time here: the gap alone finds the period.
TEST_P(SleepGap, IsAskedAboutAsAnIdlePeriod) {
    // Without an idle source the timer cannot see input, only how long it has been since the last
    // tick.
    platform::IdleSource::install(nullptr);
    choose(1);
    ASSERT_TRUE(timer.start());
    tickUntil(10);
    // Short: 10 minutes is under the 15-minute threshold; Long: 40 minutes, 09:10 to 09:50, is
    // over it.
    clock.advanceSeconds(GetParam().gapMinutes * 60);
    timer.tick();
    ASSERT_EQ(questions.size(), GetParam().asked ? 1u : 0u);
    if (!GetParam().asked)
        return;
    EXPECT_TRUE(questions[0].contains(QStringLiteral("away from 09:10 to 09:%1, %2 minutes")
                                          .arg(10 + GetParam().gapMinutes)
                                          .arg(GetParam().gapMinutes)))
        << questions[0].toStdString();
    timer.answerIdle(IdleAnswer::Remove);
    clock.advanceSeconds(60);
    timer.tick();
    timer.stop();
    // The 40 slept minutes are removed: 1:10 + 10 minutes before + 1 after = 1:21.
    EXPECT_NEAR(store.durations[1], hm(1, 21), 0.01 / 86400);
}

INSTANTIATE_TEST_SUITE_P(Gaps, SleepGap,
                         ::testing::Values(GapCase{"Short", 10, false}, GapCase{"Long", 40, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdleTest, AJumpOfTheDateStillStopsTheClock) {
    // Made before start so that the report sent when the timer stops is caught.
    QSignalSpy reports(&timer, &ActivityTimer::report);
    choose(1);
    ASSERT_TRUE(timer.start());
    tickUntil(10);
    // A 25-hour jump passes into another day; the timer stops instead of asking and does not count
    // the jump: 1:10 + 0:10 = 1:20.
    clock.advanceSeconds(25 * 3600);
    timer.tick();
    EXPECT_FALSE(timer.TimerIsRunning());
    EXPECT_EQ(reports.count(), 1);
    EXPECT_TRUE(questions.empty());
    EXPECT_NEAR(store.durations[1], hm(1, 20), 0.01 / 86400);
}

TEST_F(IdleTest, WithDetectionOffNothingIsAsked) {
    // A threshold of 0 turns idle detection off.
    timer.setIdleThreshold(0);
    choose(1);
    ASSERT_TRUE(timer.start());
    tickUntil(40, 5);
    tickUntil(41);
    clock.advanceSeconds(3600);
    timer.tick();
    timer.stop();
    EXPECT_TRUE(questions.empty());
    // All time is counted, the 35 idle minutes and the hour's gap too: 1:10 + 41 minutes + 60
    // minutes = 2:51.
    EXPECT_NEAR(store.durations[1], hm(2, 51), 0.01 / 86400);
}

} // namespace
