#pragma once

// The activity timer's writes to the open timer file.

#include "activities/activitytimer.h"

class TimerFileTiming : public TimingStore {
public:
    bool storeDuration(int activityId, double duration) override;
    int continueActivity(int activityId, double carry) override;
};
