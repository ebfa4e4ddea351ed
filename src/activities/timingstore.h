/*
 * Implements TimingStore on the open timer file; checkpoint writes the running duration and the
 * open run together, and storeDuration writes the final duration and deletes that run.
 */
#pragma once

// The activity timer's writes to the open timer file.

#include "activities/activitytimer.h"

class TimerFileTiming : public TimingStore {
public:
    bool storeDuration(int activityId, double duration) override;
    // Returns the ID of the new copy carrying carry, or -1 when no activity has activityId.
    int continueActivity(int activityId, double carry) override;
    bool checkpoint(const OpenRun& run, double duration) override;
    bool writeDuration(int activityId, double duration) override;
    std::optional<OpenRun> openRun() override;
    void clearOpenRun() override;
    std::optional<ActivityFacts> activityFacts(int activityId) override;
};
