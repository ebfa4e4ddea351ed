// The activity timer on its own: its commands and the signals its views follow, over a store that
// records what would be written.

#include "activities/activitytimer.h"
#include "platform/oledate.h"
#include "resources/strings.h"
#include "test_support.h"

#include <QSignalSpy>

#include <map>

using namespace testing_support;

namespace {

double hm(int hours, int minutes, int seconds = 0) {
    return (hours * 3600 + minutes * 60 + seconds) / 86400.0;
}

class RecordingStore : public TimingStore {
public:
    bool storeDuration(int activityId, double duration) override {
        if (!durations.count(activityId))
            return false;
        durations[activityId] = duration;
        return true;
    }
    int continueActivity(int activityId, double carry) override {
        if (!durations.count(activityId))
            return -1;
        durations[activityId] = ActivityClock::kMaxDuration;
        const int id = nextId++;
        durations[id] = carry;
        return id;
    }
    std::map<int, double> durations;
    int nextId = 100;
};

class ActivityTimerTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        store.durations = {{1, hm(1, 10)}, {2, 0.0}};
    }
    void choose(int id) {
        timer.setActivityID(id);
        timer.setCurrentDuration(store.durations[id]);
    }
    void tick(int seconds) {
        clock.advanceSeconds(seconds);
        timer.tick();
    }
    RecordingStore store;
    ActivityTimer timer{store};
};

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
    EXPECT_NEAR(ticked.at(1).at(0).toDouble(), hm(1, 11, 29), 0.01 / 86400);
    EXPECT_TRUE(timer.stop());
    EXPECT_FALSE(timer.Timer1.isActive());
    EXPECT_FALSE(timer.stop()) << "a stopped clock is not stopped again";
    EXPECT_DOUBLE_EQ(store.durations[1], hm(1, 11));
    ASSERT_EQ(state.count(), 2);
    EXPECT_TRUE(state.at(0).at(0).toBool());
    EXPECT_FALSE(state.at(1).at(0).toBool());
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(stopped.at(0).at(1).toBool());
}

TEST_F(ActivityTimerTest, WithoutAnActivityStartIsRefusedAndSaysWhy) {
    QSignalSpy reports(&timer, &ActivityTimer::report);
    QSignalSpy state(&timer, &ActivityTimer::stateChanged);
    EXPECT_FALSE(timer.start());
    EXPECT_FALSE(timer.TimerIsRunning());
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(state.count(), 0);
}

TEST_F(ActivityTimerTest, AnActivityDeletedMeanwhileStopsUnstored) {
    QSignalSpy stopped(&timer, &ActivityTimer::stopped);
    choose(2);
    ASSERT_TRUE(timer.start());
    store.durations.erase(2);
    tick(120);
    EXPECT_FALSE(timer.stop());
    EXPECT_FALSE(timer.TimerIsRunning());
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_FALSE(stopped.at(0).at(1).toBool());
}

TEST_F(ActivityTimerTest, PassingTwentyThreeFiftyNineContinuesInACopy) {
    store.durations[3] = hm(23, 59);
    QSignalSpy continued(&timer, &ActivityTimer::continued);
    QSignalSpy changed(&timer, &ActivityTimer::activityChanged);
    choose(3);
    changed.clear();
    ASSERT_TRUE(timer.start());
    tick(45);
    ASSERT_EQ(continued.count(), 1);
    const int copy = continued.at(0).at(1).toInt();
    EXPECT_EQ(continued.at(0).at(0).toInt(), 3);
    EXPECT_EQ(timer.ActivityID(), copy);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(store.durations[3], hm(23, 59));
    EXPECT_DOUBLE_EQ(store.durations[copy], hm(0, 0, 45));
    tick(60);
    timer.stop();
    EXPECT_DOUBLE_EQ(store.durations[copy], hm(0, 2)) << "45 s carried over plus a minute";
}

TEST_F(ActivityTimerTest, AJumpOfTheDateStopsAtTheLastTickAndReports) {
    QSignalSpy reports(&timer, &ActivityTimer::report);
    choose(1);
    ASSERT_TRUE(timer.start());
    tick(120);
    tick(25 * 3600);
    EXPECT_FALSE(timer.TimerIsRunning());
    EXPECT_DOUBLE_EQ(store.durations[1], hm(1, 12));
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.at(0).at(0).toString(), LoadResString(3668));
}

} // namespace
