// The activity timer on its own: its commands and the signals its views follow, over a store that
// records what would be written.

#include "timer_fixture.h"

#include "activities/activitytimer.h"
#include "activities/timingstore.h"
#include "platform/oledate.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"
#include "test_support.h"

#include <QSignalSpy>

#include <map>

using namespace testing_support;
using namespace timer_fixture;

namespace {

TEST_F(ActivityTimerTest, StartAndStopSignalTheirViewsAndStoreTheNearestMinute) {
    QSignalSpy state(&timer, &ActivityTimer::stateChanged);
    QSignalSpy stopped(&timer, &ActivityTimer::stopped);
    QSignalSpy ticked(&timer, &ActivityTimer::elapsedTicked);
    choose(1);
    ASSERT_TRUE(timer.start());
    EXPECT_TRUE(timer.Timer1.isActive());
    EXPECT_FALSE(timer.start()) << "a running clock is not started again";
    tick(60);
    tick(29);
    ASSERT_EQ(ticked.count(), 2);
    // The elapsed value ticked is the stored duration plus the running seconds. Here 01:10 + 60 s
    // + 29 s gives 01:11:29, and the stop below rounds that down to 01:11 because 29 s is under
    // half a minute.
    EXPECT_NEAR(ticked.at(1).at(0).toDouble(), hm(1, 11, 29), 0.01 / 86400);
    EXPECT_TRUE(timer.stop());
    EXPECT_FALSE(timer.Timer1.isActive());
    EXPECT_FALSE(timer.stop()) << "a stopped clock is not stopped again";
    EXPECT_DOUBLE_EQ(store.durations[1], hm(1, 11));
    // stateChanged fires only twice, true on the start and false on the stop. The refused second
    // start and second stop add nothing.
    ASSERT_EQ(state.count(), 2);
    EXPECT_TRUE(state.at(0).at(0).toBool());
    EXPECT_FALSE(state.at(1).at(0).toBool());
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped.at(0).at(0).toInt(), 1);
    // The stopped signal carries the activity ID and whether its duration was stored.
    EXPECT_TRUE(stopped.at(0).at(1).toBool());
}

TEST_F(ActivityTimerTest, WithoutAnActivityStartIsRefusedAndSaysWhy) {
    QSignalSpy reports(&timer, &ActivityTimer::report);
    QSignalSpy state(&timer, &ActivityTimer::stateChanged);
    EXPECT_FALSE(timer.start());
    EXPECT_FALSE(timer.TimerIsRunning());
    // Without a chosen activity, start emits one report to explain the refusal and never changes
    // state.
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(state.count(), 0);
}

TEST_F(ActivityTimerTest, AnActivityDeletedMeanwhileStopsUnstored) {
    QSignalSpy stopped(&timer, &ActivityTimer::stopped);
    choose(2);
    ASSERT_TRUE(timer.start());
    // With the activity gone from the store mid-run, stop answers false, yet the clock still stops
    // and stopped reports the duration as not stored.
    store.durations.erase(2);
    tick(120);
    EXPECT_FALSE(timer.stop());
    EXPECT_FALSE(timer.TimerIsRunning());
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_FALSE(stopped.at(0).at(1).toBool());
}

TEST_F(ActivityTimerTest, PassingTwentyThreeFiftyNineContinuesInACopy) {
    // The activity starts at 23:59, so the first 45-second tick passes the limit. The original
    // keeps 23:59, and a copy takes the 45 s and becomes the timer's activity. The continued
    // signal carries the original's ID, then the copy's.
    store.durations[3] = hm(23, 59);
    QSignalSpy continued(&timer, &ActivityTimer::continued);
    QSignalSpy changed(&timer, &ActivityTimer::activityChanged);
    choose(3);
    // choose() itself emits activityChanged, so clearing here counts only the switch to the copy.
    changed.clear();
    ASSERT_TRUE(timer.start());
    tick(45);
    ASSERT_EQ(continued.count(), 1);
    const int copy = continued.at(0).at(1).toInt();
    EXPECT_EQ(continued.at(0).at(0).toInt(), 3);
    EXPECT_EQ(timer.ActivityID(), copy);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(store.durations[3], hm(23, 59));
    EXPECT_NEAR(store.durations[copy], hm(0, 0, 45), 0.01 / 86400);
    tick(60);
    timer.stop();
    // The carried 45 s plus 60 s make 01:45, which the stop rounds up to two minutes.
    EXPECT_DOUBLE_EQ(store.durations[copy], hm(0, 2)) << "45 s carried over plus a minute";
}

TEST_F(ActivityTimerTest, AJumpOfTheDateStopsAtTheLastTickAndReports) {
    QSignalSpy reports(&timer, &ActivityTimer::report);
    choose(1);
    ASSERT_TRUE(timer.start());
    tick(120);
    // A 25-hour tick counts as a date jump. The run stops at its last tick, keeping 01:10 + 120 s
    // = 01:12, and reports string 3668.
    tick(25 * 3600);
    EXPECT_FALSE(timer.TimerIsRunning());
    EXPECT_DOUBLE_EQ(store.durations[1], hm(1, 12));
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.at(0).at(0).toString(), LoadResString(3668));
}

// The duration reaches the file once a minute while the clock runs, and at no other tick.
//
//   start        +59 s      +60 s                  +119 s     +120 s
//   | record      | nothing  | 01:11:00               | nothing  | 01:12:00
TEST_F(ActivityTimerTest, ACheckpointIsWrittenEveryMinuteAndOnlyThen) {
    choose(1);
    ASSERT_TRUE(timer.start());
    // The start writes a first record holding the activity and its start time, taken before any
    // tick.
    ASSERT_EQ(store.checkpoints.size(), 1u) << "the start records the open run";
    ASSERT_TRUE(store.run);
    EXPECT_EQ(store.run->activityId, 1);
    EXPECT_DOUBLE_EQ(store.run->began, platform::oleNow());
    for (int second = 1; second < 60; ++second)
        tick(1);
    EXPECT_EQ(store.checkpoints.size(), 1u);
    // The 60th one-second tick writes the minute's checkpoint: 01:10 + 60 s = 01:11:00, with
    // lastWrite at that tick's time.
    tick(1);
    ASSERT_EQ(store.checkpoints.size(), 2u);
    EXPECT_NEAR(store.checkpoints.back().second, hm(1, 11), 0.01 / 86400);
    EXPECT_DOUBLE_EQ(store.run->lastWrite, platform::oleNow());
    for (int second = 1; second < 60; ++second)
        tick(1);
    EXPECT_EQ(store.checkpoints.size(), 2u);
    tick(1);
    ASSERT_EQ(store.checkpoints.size(), 3u);
    EXPECT_NEAR(store.checkpoints.back().second, hm(1, 12), 0.01 / 86400);
    timer.stop();
    EXPECT_FALSE(store.run) << "the stop closes the record";
}

TEST_F(ActivityTimerTest, ACheckpointThatCouldNotBeWrittenIsTriedOnTheNextTick) {
    choose(1);
    ASSERT_TRUE(timer.start());
    store.refuseCheckpoints = true; // another transaction holds the file
    tick(60);
    // With writes refused, both the checkpoint due at 60 s and the retry at 61 s fail, so only the
    // start's record exists.
    tick(1);
    EXPECT_EQ(store.checkpoints.size(), 1u);
    store.refuseCheckpoints = false;
    // The retry succeeds one tick later and writes the duration at that tick, 01:10 + 62 s =
    // 01:11:02, not the value of the minute it was due.
    tick(1);
    ASSERT_EQ(store.checkpoints.size(), 2u);
    EXPECT_NEAR(store.checkpoints.back().second, hm(1, 11, 2), 0.01 / 86400);
}

TEST_F(ActivityTimerTest, AfterTheSplitTheRecordNamesTheContinuation) {
    store.durations[3] = hm(23, 58, 30);
    choose(3);
    ASSERT_TRUE(timer.start());
    tick(20);
    tick(40); // 23:59:30: split, 30 s carried
    // 23:58:30 plus 20 s keeps running. The next 40 s passes 23:59, and the open-run record
    // follows the timer to the copy instead of keeping ID 3.
    ASSERT_TRUE(store.run);
    EXPECT_EQ(store.run->activityId, timer.ActivityID());
    EXPECT_NE(timer.ActivityID(), 3);
    EXPECT_NEAR(store.durations[timer.ActivityID()], hm(0, 0, 30), 0.01 / 86400);
}

struct LeftRunCase {
    const char* name;
    int daysLater;  // when the file is opened again
    bool deleted;   // the activity was deleted since
    bool resume;    // the user's answer
    bool resumable; // offered
    double kept;    // the activity's duration after settling
};

class LeftOpenRunTest : public ActivityTimerTest, public ::testing::WithParamInterface<LeftRunCase> {};

// The run was checkpointed at 01:11:30 (at 09:01:30) and then left.
TEST_P(LeftOpenRunTest, TellsWhatWasKeptAndOffersToResumeOnlyToday) {
    const LeftRunCase& c = GetParam();
    store.durations[1] = hm(1, 11, 30);
    // The run began at the current time and was last written 90 s later. The clock then moves
    // daysLater days and one hour on, so resuming is offered only for a run from the same day
    // whose activity still exists.
    store.run = OpenRun{1, platform::oleNow(), platform::oleNow() + hm(0, 1, 30)};
    if (c.deleted)
        store.durations.erase(1);
    clock.advanceSeconds(c.daysLater * 86400 + 3600);
    const std::optional<LeftOpenRun> left = timer.findLeftOpenRun();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->resumable, c.resumable);
    EXPECT_EQ(left->message.contains(QStringLiteral("resume")), c.resumable) << left->message.toStdString();
    if (!c.deleted) {
        EXPECT_TRUE(left->message.contains(QStringLiteral("Acme, Design, 3/10/2026")))
            << left->message.toStdString();
        EXPECT_TRUE(left->message.contains(QStringLiteral("up to 09:01"))) << left->message.toStdString();
        EXPECT_TRUE(left->message.contains(QStringLiteral("holds 01:12"))) << left->message.toStdString();
    } else {
        EXPECT_TRUE(left->message.contains(QStringLiteral("deleted"))) << left->message.toStdString();
    }
    // Resuming keeps the stored 01:11:30. Declining, or a run from an earlier day, rounds it to
    // 01:12 because 30 s rounds up. Either way the record is closed and no left run is found
    // again.
    timer.settleLeftOpenRun(*left, c.resume);
    EXPECT_FALSE(store.run) << "the record is closed either way";
    EXPECT_FALSE(timer.findLeftOpenRun());
    if (!c.deleted) {
        EXPECT_NEAR(store.durations[1], c.kept, 0.01 / 86400);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftOpenRunTest,
                         ::testing::Values(LeftRunCase{"TodayResumed", 0, false, true, true, hm(1, 11, 30)},
                                           LeftRunCase{"TodayNotResumed", 0, false, false, true, hm(1, 12)},
                                           LeftRunCase{"YesterdaysRun", 1, false, false, false, hm(1, 12)},
                                           LeftRunCase{"ActivityDeleted", 0, true, false, false, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The store over a real timer file.
class TimerFileTimingTest : public ChronelTest {
protected:
    // Each test works on a copy of the sample file opened as the timer file. It times the first
    // activity read from a snapshot of Activities.
    void SetUp() override {
        ChronelTest::SetUp();
        path = copySample();
        openAsTimerFile(path);
        auto rs = GetRecordSet(QStringLiteral("Activities"), dao::dbOpenSnapshot);
        rs.MoveFirst();
        id = rs.value(QStringLiteral("ID")).toInt();
        rs.Close();
    }
    // Reads the Duration afresh through a dynaset search on the ID, so each call sees what was
    // last written.
    double duration() {
        auto rs = GetRecordSet(QStringLiteral("Activities"), dao::dbOpenDynaset);
        rs.FindFirst(QStringLiteral("ID = ") + QString::number(id));
        return rs.value(QStringLiteral("Duration")).toDouble();
    }
    void reopen() {
        // Closes the timer database and opens the same file again, so later reads come from the
        // file itself.
        App().TimerDB.Close();
        openAsTimerFile(path);
    }
    QString path;
    int id = -1;
    TimerFileTiming store;
};

TEST_F(TimerFileTimingTest, ACheckpointOutlivesTheProcessAndAStopClosesIt) {
    const QString recentDays = CPrefs::GetStrSetting(QStringLiteral("Prefs - Startup"),
                                                     QStringLiteral("RecentDays"), QStringLiteral("-"));
    EXPECT_FALSE(store.openRun());
    // Dates are OLE days. The fraction .375 is 09:00, and lastWrite is 0.0173611 days, or 25
    // minutes, later.
    const OpenRun run{id, 46091.375, 46091.3923611};
    ASSERT_TRUE(store.checkpoint(run, hm(2, 3, 17)));
    reopen(); // as after a crash: nothing was closed in order
    const std::optional<OpenRun> found = store.openRun();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->activityId, id);
    EXPECT_NEAR(found->began, run.began, 1e-9);
    EXPECT_NEAR(found->lastWrite, run.lastWrite, 1e-9);
    EXPECT_NEAR(duration(), hm(2, 3, 17), 1e-9);
    EXPECT_EQ(CPrefs::GetStrSetting(QStringLiteral("Prefs - Startup"), QStringLiteral("RecentDays"),
                                    QStringLiteral("-")),
              recentDays)
        << "the settings keep their values";
    // a setting written meanwhile goes to the settings, not into the record
    CPrefs::SaveStrSetting(QStringLiteral("Prefs - Startup"), QStringLiteral("RecentDays"),
                           QStringLiteral(" 12"));
    EXPECT_EQ(store.openRun()->activityId, id);
    EXPECT_EQ(CPrefs::GetStrSetting(QStringLiteral("Prefs - Startup"), QStringLiteral("RecentDays"),
                                    QStringLiteral("-")),
              QStringLiteral(" 12"));
    // storeDuration writes the final value and also clears the open-run record, as a stop does.
    ASSERT_TRUE(store.storeDuration(id, hm(2, 3)));
    EXPECT_FALSE(store.openRun());
    EXPECT_DOUBLE_EQ(duration(), hm(2, 3));
}

TEST_F(TimerFileTimingTest, NoCheckpointInsideAnotherTransaction) {
    const double before = duration();
    dao::Transaction outer;
    // While another dao::Transaction is open, checkpoint answers false. After the outer
    // transaction is rolled back, neither a run record nor the added seven minutes remain.
    EXPECT_FALSE(store.checkpoint(OpenRun{id, 1.0, 2.0}, before + hm(0, 7)));
    outer.rollback();
    EXPECT_FALSE(store.openRun());
    EXPECT_DOUBLE_EQ(duration(), before);
}

TEST_F(TimerFileTimingTest, FactsNameTheActivity) {
    const std::optional<ActivityFacts> facts = store.activityFacts(id);
    ASSERT_TRUE(facts);
    // An existing ID yields its customer:job and service item names and a positive user date; the
    // ID -5 yields nothing.
    EXPECT_FALSE(facts->customerJob.isEmpty());
    EXPECT_FALSE(facts->serviceItem.isEmpty());
    EXPECT_GT(facts->userDate, 0);
    EXPECT_FALSE(store.activityFacts(-5));
}

} // namespace
