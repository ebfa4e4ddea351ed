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

#include <optional>

// What the activity editor and the log read of the clock.
class TimingSource {
public:
    virtual ~TimingSource() = default;
    virtual int timedActivityId() const = 0; // the current activity, -1 when none
    virtual bool timerIsRunning() const = 0;
    virtual double elapsedTime() const = 0; // running duration, a time-of-day value
};

// The record a timer file keeps of a timing run while it is open: which activity, since when,
// and when its duration was last written. A file whose record is still there when it is opened
// was left while timing (the program was killed, the session ended, the power went).
struct OpenRun {
    int activityId = -1;
    double began = 0;     // the moment the run started
    double lastWrite = 0; // the moment of the last checkpoint
};

// What the recovery tells of the activity a run was left open on.
struct ActivityFacts {
    QString customerJob;
    QString serviceItem;
    double userDate = 0;
    double duration = 0; // as stored: up to the last checkpoint
};

// What the timer writes to the open timer file.
class TimingStore {
public:
    virtual ~TimingStore() = default;
    // Writes a stopped run's duration into the activity's "Duration" and removes the open-run
    // record, in one transaction; false when the activity is gone (deleted meanwhile) or the write
    // failed: a stop never fails for it.
    virtual bool storeDuration(int activityId, double duration) = 0;
    // The checkpoint of a running clock: the activity's "Duration" and the open-run record, in a
    // short transaction of their own. False when it could not be written now (another transaction
    // is open, the disk is full): the next tick tries again.
    virtual bool checkpoint(const OpenRun& run, double duration) = 0;
    // Corrects a finished activity's duration (time found idle after it was split at 23:59), in a
    // short transaction; the open-run record stays as it is.
    virtual bool writeDuration(int activityId, double duration) = 0;
    // The open-run record of the file, if one is left.
    virtual std::optional<OpenRun> openRun() = 0;
    virtual void clearOpenRun() = 0;
    // The activity's facts; nothing when it is gone.
    virtual std::optional<ActivityFacts> activityFacts(int activityId) = 0;
    // Closes a run at 23:59: the activity gets 23:59, and a copy of it for today (note kept)
    // holding carry is added. Answers the copy's "ID", -1 when the activity is gone.
    virtual int continueActivity(int activityId, double carry) = 0;
};

// A run found open when a file was opened, and what to tell the user of it.
struct LeftOpenRun {
    OpenRun run;
    std::optional<ActivityFacts> facts; // nothing when the activity is gone
    bool resumable = false;             // an activity of today: timing it can go on
    QString message;
};

// What the user does with a period away from the desktop while the clock ran.
enum class IdleAnswer {
    Keep,          // the activity keeps the time
    Remove,        // the activity keeps the time until the period began; the clock goes on
    RemoveAndStop, // as Remove, and the clock stops at the period's start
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

    // The longest the clock runs between two checkpoints of its duration, in seconds.
    static constexpr qint64 kCheckpointSeconds = 60;

    // On opening a file: the run it was left with, if any, and the message that tells of it.
    std::optional<LeftOpenRun> findLeftOpenRun();
    // Closes the left run's record. Not resumed, the activity keeps its time rounded to the minute,
    // as a stop would have stored it; resumed, the caller starts timing it again.
    void settleLeftOpenRun(const LeftOpenRun& left, bool resume);

    // Idle and sleep. With a threshold (seconds; 0 is off), a desktop without keyboard or mouse input
    // for longer than it while the clock runs, or a gap between two ticks longer than it (the
    // machine slept, the program was frozen), is an idle period: once the user is back, the timer
    // asks once what to do with it (idleQuestion) and the answer comes back through answerIdle.
    static constexpr qint64 kDefaultIdleMinutes = 15;
    void setIdleThreshold(qint64 seconds) { idleThreshold_ = seconds; }
    qint64 idleThreshold() const { return idleThreshold_; }
    void answerIdle(IdleAnswer answer);
    bool idleQuestionPending() const { return pending_.has_value(); }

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
    // The user was away from..to (date-time values) while activityId was timed; question names the
    // activity and the period. Asked once per period; answerIdle gives the answer.
    void idleQuestion(int activityId, double from, double to, const QString& question);

private:
    struct IdlePeriod {
        int activityId = -1;
        double from = 0;
        double to = 0;
    };
    struct SplitMoment {
        int activityId = -1; // the activity that was given 23:59
        double start = 0;    // its clock's start
        double at = 0;       // when it was split
    };
    void writeCheckpoint(double now);
    void watchIdle(double now, std::optional<double> previousTick);
    void forgetIdle();

    TimingStore& store_;
    double runBegan_ = 0;
    double lastCheckpoint_ = 0;
    ActivityClock clock_;
    int activityId_ = -1;
    bool running_ = false;
    double elapsed_ = 0;
    double currentDuration_ = 0;
    // While a continuation takes over at 23:59 its views stop and start the clock: that is one run.
    bool splitting_ = false;
    qint64 idleThreshold_ = 0;
    std::optional<double> lastTick_;
    std::optional<double> idleFrom_;
    std::optional<IdlePeriod> pending_;
    std::optional<SplitMoment> lastSplit_;
};
