/*
 * Runs ActivityTimer against RecordingStore, an in-memory TimingStore that keeps each activity's
 * duration in a map keyed by id and refuses ids it does not hold. ActivityTimerTest seeds
 * activities 1 (1:10) and 2 (0:00); choose loads one into the timer, and tick moves the shared
 * test clock before calling timer.tick, so the timer sees the time that passed. Continuations take
 * ids from 100 up, and every accepted checkpoint is kept in order for tests to read. Durations are
 * fractions of a day, the unit hm builds.
 */
#pragma once

// The activity timer over a store that records what would be written, with the test clock: the
// fixture of the timer's own tests.

#include "activities/activitytimer.h"
#include "platform/oledate.h"
#include "test_support.h"

#include <map>
#include <vector>

namespace timer_fixture {

using namespace testing_support;

// Fraction of a day, the unit of durations here: hm(1, 10) = 4200 / 86400 ≈ 0.0486.
inline double hm(int hours, int minutes, int seconds = 0) {
    return (hours * 3600 + minutes * 60 + seconds) / 86400.0;
}

class RecordingStore : public TimingStore {
public:
    bool storeDuration(int activityId, double duration) override {
        // Cleared before the id check, so even a refused store ends the open run.
        run.reset();
        if (!durations.count(activityId))
            return false;
        durations[activityId] = duration;
        return true;
    }
    int continueActivity(int activityId, double carry) override {
        if (!durations.count(activityId))
            return -1;
        // The original is capped at the maximum, and the carried time starts a new activity whose
        // id comes from nextId.
        durations[activityId] = ActivityClock::kMaxDuration;
        const int id = nextId++;
        durations[id] = carry;
        return id;
    }
    bool checkpoint(const OpenRun& r, double duration) override {
        if (refuseCheckpoints)
            return false;
        // An unknown id gets no duration, but the run and the checkpoint are still recorded.
        if (durations.count(r.activityId))
            durations[r.activityId] = duration;
        run = r;
        checkpoints.push_back({r.activityId, duration});
        return true;
    }
    bool writeDuration(int activityId, double duration) override {
        if (!durations.count(activityId))
            return false;
        durations[activityId] = duration;
        return true;
    }
    std::optional<OpenRun> openRun() override { return run; }
    void clearOpenRun() override { run.reset(); }
    std::optional<ActivityFacts> activityFacts(int activityId) override {
        if (!durations.count(activityId))
            return std::nullopt;
        // Customer and item are fixed, so every idle question reads "timing Acme, Design".
        return ActivityFacts{QStringLiteral("Acme"), QStringLiteral("Design"), userDate,
                             durations[activityId]};
    }
    std::map<int, double> durations;
    int nextId = 100;
    std::optional<OpenRun> run;
    std::vector<std::pair<int, double>> checkpoints;
    bool refuseCheckpoints = false;
    double userDate = platform::toOleDate(QDate(2026, 3, 10));
};

class ActivityTimerTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        store.durations = {{1, hm(1, 10)}, {2, 0.0}};
    }
    void choose(int id) {
        timer.setActivityID(id);
        // std::map::operator[] adds an unknown id with 0, after which the store accepts writes for
        // it.
        timer.setCurrentDuration(store.durations[id]);
    }
    void tick(int seconds) {
        clock.advanceSeconds(seconds);
        timer.tick();
    }
    RecordingStore store;
    // Declared after store, so store is already built when timer is given it.
    ActivityTimer timer{store};
};

} // namespace timer_fixture
