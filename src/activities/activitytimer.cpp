#include "activities/activitytimer.h"

#include "platform/oledate.h"
#include "resources/strings.h"

ActivityTimer::ActivityTimer(TimingStore& store, QObject* parent) : QObject(parent), store_(store) {
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &ActivityTimer::tick);
}

ActivityTimer::~ActivityTimer() = default;

void ActivityTimer::setActivityID(int activityId) {
    if (activityId == activityId_)
        return;
    activityId_ = activityId;
    emit activityChanged(activityId_);
}

bool ActivityTimer::start() {
    if (running_)
        return false;
    if (activityId_ < 0) {
        emit report(QStringLiteral("Choose one of today's activities to time."));
        return false;
    }
    clock_.start(platform::oleNow(), currentDuration_);
    elapsed_ = currentDuration_;
    Timer1.start();
    running_ = true;
    emit started(activityId_);
    emit stateChanged(true);
    return true;
}

bool ActivityTimer::stop() {
    if (!running_)
        return false;
    Timer1.stop();
    running_ = false;
    elapsed_ = clock_.elapsed(platform::oleNow());
    const bool stored = store_.storeDuration(activityId_, ActivityClock::roundedToMinute(elapsed_));
    emit stopped(activityId_, stored);
    emit stateChanged(false);
    return stored;
}

void ActivityTimer::tick() {
    if (!running_)
        return;
    switch (clock_.tick(platform::oleNow())) {
    case ActivityClock::Tick::DateJump:
        stop();
        emit report(LoadResString(3668));
        return;
    case ActivityClock::Tick::Split: {
        currentDuration_ = clock_.carry();
        const int from = activityId_;
        const int continuation = store_.continueActivity(from, currentDuration_);
        if (continuation >= 0) {
            activityId_ = continuation;
            emit activityChanged(activityId_);
            emit continued(from, continuation);
        }
        break;
    }
    case ActivityClock::Tick::Running:
        break;
    }
    if (!running_)
        return; // a view stopped the clock on the continuation
    elapsed_ = clock_.elapsed(platform::oleNow());
    emit elapsedTicked(elapsed_);
}
