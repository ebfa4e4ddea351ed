/*
 * Times one activity at a time with an ActivityClock that Timer1 ticks every second, and writes
 * its duration through a TimingStore. start sets the clock back by the activity's stored duration
 * and writes a first checkpoint. Each tick then either stops the clock on a date jump or moves the
 * run to a continuation activity at a split, and it writes a checkpoint at least every
 * kCheckpointSeconds. stop stores the elapsed time rounded to the minute. While the clock runs,
 * watchIdle finds periods away and asks about each one once, and answerIdle moves the clock start
 * to take that time out. findLeftOpenRun and settleLeftOpenRun deal with an open-run record found
 * when a file is opened.
 */
#include "activities/activitytimer.h"

#include "platform/idle.h"
#include "platform/oledate.h"
#include "resources/strings.h"

#include <cmath>

namespace {

const QString CR = QStringLiteral("\r");

qint64 secondsBetween(double from, double to) {
    // Moments are day fractions, so their difference is scaled to seconds and rounded to the
    // nearest: 59.5 seconds counts as 60.
    return std::llround((to - from) * platform::kSecondsPerDay);
}

QString clockText(double duration) {
    const auto [hours, minutes] = ActivityClock::clockTexts(duration);
    return hours + QLatin1Char(':') + minutes;
}

QString timeOfDay(double moment) {
    return platform::dateTimeFromOle(moment).toString(QStringLiteral("HH:mm"));
}

} // namespace

ActivityTimer::ActivityTimer(TimingStore& store, QObject* parent) : QObject(parent), store_(store) {
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &ActivityTimer::tick);
}

ActivityTimer::~ActivityTimer() = default;

void ActivityTimer::setActivityID(int activityId) {
    // Choosing the same activity again sends no signal.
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
    const double now = platform::oleNow();
    clock_.start(now, currentDuration_);
    elapsed_ = currentDuration_;
    // A restart during a split keeps the run's begin moment and its idle tracking, so the
    // continuation counts as the same run.
    if (!splitting_) {
        runBegan_ = now;
        forgetIdle();
    }
    Timer1.start();
    running_ = true;
    // Writing a checkpoint at once leaves an open-run record in the file from the first second of
    // the run.
    writeCheckpoint(now);
    emit started(activityId_);
    emit stateChanged(true);
    return true;
}

bool ActivityTimer::stop() {
    if (!running_)
        return false;
    Timer1.stop();
    running_ = false;
    if (!splitting_)
        forgetIdle();
    // The elapsed time is read after Timer1 stops, so no tick can change it between the read and
    // the store.
    elapsed_ = clock_.elapsed(platform::oleNow());
    const bool stored = store_.storeDuration(activityId_, ActivityClock::roundedToMinute(elapsed_));
    emit stopped(activityId_, stored);
    emit stateChanged(false);
    return stored;
}

// The checkpoint holds whole seconds, as the clock counts them.
void ActivityTimer::writeCheckpoint(double now) {
    const double duration =
        static_cast<double>(secondsBetween(clock_.startTime(), now)) / platform::kSecondsPerDay;
    // lastCheckpoint_ only moves on success, so after a failed write the next tick is still at
    // least kCheckpointSeconds past it and tries again.
    if (store_.checkpoint(OpenRun{activityId_, runBegan_, now}, duration))
        lastCheckpoint_ = now;
}

void ActivityTimer::tick() {
    if (!running_)
        return;
    const double now = platform::oleNow();
    // Both values are taken before the clock ticks: the split needs the old start, and watchIdle
    // needs the gap since the previous tick.
    const double startBefore = clock_.startTime();
    const std::optional<double> previousTick = lastTick_;
    lastTick_ = now;
    switch (clock_.tick(now)) {
    case ActivityClock::Tick::DateJump:
        stop();
        emit report(LoadResString(3668));
        return;
    case ActivityClock::Tick::Split: {
        // The carry becomes the continuation's starting duration, so a later restart of the clock
        // on it counts from there.
        currentDuration_ = clock_.carry();
        const int from = activityId_;
        const int continuation = store_.continueActivity(from, currentDuration_);
        if (continuation >= 0) {
            lastSplit_ = SplitMoment{from, startBefore, now};
            activityId_ = continuation;
            // the open run is the continuation's from here on
            writeCheckpoint(now);
            // splitting_ is set only while the signals go out, so views that stop and start the
            // clock in answer to them keep the run's idle state.
            splitting_ = true;
            emit activityChanged(activityId_);
            emit continued(from, continuation);
            splitting_ = false;
        }
        break;
    }
    case ActivityClock::Tick::Running:
        break;
    }
    if (!running_)
        return; // a view stopped the clock on the continuation
    // With checkpoints failing, a write is tried on every tick until one succeeds.
    if (secondsBetween(lastCheckpoint_, now) >= kCheckpointSeconds)
        writeCheckpoint(now);
    elapsed_ = clock_.elapsed(now);
    emit elapsedTicked(elapsed_);
    watchIdle(now, previousTick);
}

void ActivityTimer::forgetIdle() {
    lastTick_.reset();
    idleFrom_.reset();
    pending_.reset();
    lastSplit_.reset();
}

void ActivityTimer::watchIdle(double now, std::optional<double> previousTick) {
    // While a question is pending, no new period is gathered.
    if (idleThreshold_ <= 0 || pending_ || !running_)
        return;
    // The period starts at the earliest sign of absence seen, whether that is a tick gap or the
    // last input.
    const auto earliest = [this](double from) { idleFrom_ = idleFrom_ ? std::min(*idleFrom_, from) : from; };
    // A gap between two ticks: the machine slept or the program was frozen, nobody worked.
    if (previousTick && secondsBetween(*previousTick, now) > idleThreshold_)
        earliest(*previousTick);
    const std::optional<qint64> idle = platform::IdleSource::instance().idleSeconds();
    const double lastInput = idle ? now - static_cast<double>(*idle) / platform::kSecondsPerDay : now;
    if (idle && *idle > idleThreshold_) {
        earliest(lastInput);
        return; // still away
    }
    if (!idleFrom_)
        return;
    // Back: the period runs from the last input before it (never before this run) to the first after.
    IdlePeriod period;
    // The period is clipped to the run: if the user was away since 9:00 and the run began at 9:10,
    // the period starts at 9:10.
    period.from = std::max(*idleFrom_, runBegan_);
    period.to = std::max(lastInput, period.from);
    // When the split came after the period began, the question belongs to the activity that was
    // given 23:59.
    period.activityId = lastSplit_ && lastSplit_->at > period.from ? lastSplit_->activityId : activityId_;
    idleFrom_.reset();
    if (secondsBetween(period.from, period.to) <= 0)
        return;
    pending_ = period;

    const std::optional<ActivityFacts> facts = store_.activityFacts(period.activityId);
    const QString activity = facts ? facts->customerJob + QStringLiteral(", ") + facts->serviceItem
                                   : QStringLiteral("an activity");
    // The minutes are rounded to the nearest: 89 seconds gives (89 + 30) / 60 = 1, and 90 seconds
    // gives 2.
    const qint64 minutes = (secondsBetween(period.from, period.to) + 30) / 60;
    const QString question =
        QStringLiteral("While Chronel was timing %1, you were away from %2 to %3, %4 %5.")
            .arg(activity, timeOfDay(period.from), timeOfDay(period.to), QString::number(minutes),
                 minutes == 1 ? QStringLiteral("minute") : QStringLiteral("minutes")) +
        CR + CR + QStringLiteral("Keep this time in the activity, remove it, or remove it and stop timing?");
    emit idleQuestion(period.activityId, period.from, period.to, question);
}

void ActivityTimer::answerIdle(IdleAnswer answer) {
    if (!pending_)
        return;
    const IdlePeriod period = *pending_;
    pending_.reset();
    const std::optional<SplitMoment> split = lastSplit_;
    lastSplit_.reset();
    // Both pieces of state are cleared before any return, so every answer ends the question and
    // forgets the split.
    if (!running_ || answer == IdleAnswer::Keep)
        return;
    const double now = platform::oleNow();
    // For RemoveAndStop, moving the start by now - from and then stopping leaves the elapsed time
    // as it stood when the period began.
    const double back = answer == IdleAnswer::RemoveAndStop ? now : period.to;
    if (split && split->at > period.from && split->activityId == period.activityId) {
        // Split at 23:59 while away: that activity keeps its time until the period began, and the
        // continuation counts from the return only.
        store_.writeDuration(period.activityId, ActivityClock::roundedToMinute(period.from - split->start));
        clock_.setStartTime(back);
    } else {
        // Moving the start forward drops the period: away from 10:00 to 10:20 with a start of
        // 9:00, the start becomes 9:20.
        clock_.setStartTime(clock_.startTime() + (back - period.from));
    }
    if (answer == IdleAnswer::RemoveAndStop) {
        stop();
        return;
    }
    writeCheckpoint(now);
    elapsed_ = clock_.elapsed(now);
    emit elapsedTicked(elapsed_);
}

std::optional<LeftOpenRun> ActivityTimer::findLeftOpenRun() {
    const std::optional<OpenRun> run = store_.openRun();
    if (!run)
        return std::nullopt;
    LeftOpenRun left;
    left.run = *run;
    left.facts = store_.activityFacts(run->activityId);
    QString message = QStringLiteral("Chronel was closed while it was timing an activity, without stopping "
                                     "the clock.");
    if (!left.facts) {
        left.message = message + CR + CR + QStringLiteral("The activity has since been deleted.");
        return left;
    }
    const ActivityFacts& facts = *left.facts;
    // Day fractions are floored to compare calendar days, so only an activity dated today can be
    // resumed.
    left.resumable = std::floor(facts.userDate) == std::floor(platform::oleToday());
    message +=
        CR + CR + facts.customerJob + QStringLiteral(", ") + facts.serviceItem + QStringLiteral(", ") +
        platform::formatShortDate(facts.userDate) + CR + CR +
        QStringLiteral("Its time was saved up to %1, when the clock last wrote it: the activity holds %2.")
            .arg(timeOfDay(run->lastWrite), clockText(facts.duration));
    if (left.resumable)
        message += CR + CR + QStringLiteral("Do you want to resume timing it?");
    left.message = message;
    return left;
}

void ActivityTimer::settleLeftOpenRun(const LeftOpenRun& left, bool resume) {
    // Without resuming, the stored duration, which runs up to the last checkpoint, is rounded and
    // written like a stop. A deleted activity, or a resumed one, only has its record cleared, and
    // start writes a new record.
    if (left.facts && !resume)
        store_.storeDuration(left.run.activityId, ActivityClock::roundedToMinute(left.facts->duration));
    else
        store_.clearOpenRun();
}
