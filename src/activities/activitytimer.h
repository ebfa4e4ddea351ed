#pragma once

// The activity timer: the one object that owns the timing run. It holds the current activity,
// starts and stops the clock, ticks it, splits a run that passes 23:59, stops on a jump of the
// system date, and writes what the run reaches to the timer file through a TimingStore. Windows
// (the main window, the activity editor, the Time Activity Log) are its views: they read its state
// and follow its signals, and any of them may give its commands.

#include "activities/activityclock.h"

#include <QObject>
#include <QString>
#include <QTimer>

// What the activity editor and the log read of the clock.
class TimingSource {
public:
    virtual ~TimingSource() = default;
    virtual int timedActivityId() const = 0; // the current activity, -1 when none
    virtual bool timerIsRunning() const = 0;
    virtual double elapsedTime() const = 0; // running duration, a time-of-day value
};

// What the timer writes to the open timer file.
class TimingStore {
public:
    virtual ~TimingStore() = default;
    // Writes a stopped run's duration into the activity's "Duration"; false when the activity is
    // gone (deleted meanwhile) or the write failed: a stop never fails for it.
    virtual bool storeDuration(int activityId, double duration) = 0;
    // Closes a run at 23:59: the activity gets 23:59, and a copy of it for today (note kept)
    // holding carry is added. Answers the copy's "ID", -1 when the activity is gone.
    virtual int continueActivity(int activityId, double carry) = 0;
};

class ActivityTimer : public QObject, public TimingSource {
    Q_OBJECT
public:
    explicit ActivityTimer(TimingStore& store, QObject* parent = nullptr);
    ~ActivityTimer() override;

    // The state the windows read.
    int ActivityID() const { return activityId_; }
    bool TimerIsRunning() const { return running_; }
    // The timed activity's duration: refreshed on every tick, and at the stop.
    double ElapsedTime() const { return elapsed_; }
    // The current activity's stored duration when it was chosen; after a split, the carry.
    double CurrentDuration() const { return currentDuration_; }
    // The moment the run counts from: now set back by the stored duration at the start.
    double TimingStart() const { return clock_.startTime(); }

    // Choosing the current activity (the main window's list does). Changing it while the clock
    // runs changes what the running clock is timing: stop first.
    void setActivityID(int activityId);
    void setCurrentDuration(double duration) { currentDuration_ = duration; }
    // Reselecting the timed entry keeps its run: the restarted clock counts from the old start.
    void setTimingStart(double start) { clock_.setStartTime(start); }

    // Commands. start() times the current activity from its stored duration; refused (reported)
    // when there is none or the clock runs already. stop() stores the elapsed time, to the
    // nearest minute, and answers whether the activity was written.
    bool start();
    bool stop();
    // One tick of the running clock (Timer1 gives one every second).
    void tick();

    // TimingSource
    int timedActivityId() const override { return activityId_; }
    bool timerIsRunning() const override { return running_; }
    double elapsedTime() const override { return elapsed_; }

    // Every second while the clock runs.
    QTimer Timer1;

signals:
    // The clock started or stopped, by any view's command or by the timer itself.
    void stateChanged(bool running);
    void started(int activityId);
    // After a stop: stored tells whether the activity's "Duration" was written.
    void stopped(int activityId, bool stored);
    // The current activity changed (chosen in a view, or a continuation after 23:59).
    void activityChanged(int activityId);
    // The running clock reached elapsed (a time-of-day value), once a second.
    void elapsedTicked(double elapsed);
    // The run passed 23:59: from holds 23:59 and the clock goes on for the continuation.
    void continued(int fromActivityId, int continuationId);
    // Something the user must be told: a refused command, or why the clock stopped by itself.
    void report(const QString& message);

private:
    TimingStore& store_;
    ActivityClock clock_;
    int activityId_ = -1;
    bool running_ = false;
    double elapsed_ = 0;
    double currentDuration_ = 0;
};
