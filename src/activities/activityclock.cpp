#include "activities/activityclock.h"

#include <cmath>

namespace {

constexpr double kSecondsPerDay = 86400.0;

qint64 secondsOf(double dayValue) {
    return std::llround(dayValue * kSecondsPerDay);
}

qint64 roundedMinutes(double duration) {
    return ((secondsOf(duration) + 30) / 60) % 1440;
}

} // namespace

double ActivityClock::roundedToMinute(double duration) {
    return static_cast<double>(roundedMinutes(duration)) / 1440.0;
}

std::pair<QString, QString> ActivityClock::clockTexts(double duration) {
    const qint64 minutes = roundedMinutes(duration);
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return {two(minutes / 60), two(minutes % 60)};
}

void ActivityClock::start(double now, double storedDuration) {
    start_ = now - storedDuration;
    carry_ = 0;
    lastTick_.reset();
}

ActivityClock::Tick ActivityClock::tick(double now) {
    // A jump of the system date is found before anything else, so that the jumped time is neither
    // split off into a new activity nor stored: the run ends at its last tick.
    if (lastTick_) {
        const double lastHours = std::floor(*lastTick_ * 24.0);
        const double nowHours = std::floor(now * 24.0);
        if (std::fabs(nowHours - lastHours) >= 24.0) {
            start_ += now - *lastTick_;
            lastTick_.reset();
            return Tick::DateJump;
        }
    }
    lastTick_ = now;
    // Whole seconds: a difference of two large day values is never exactly 23:59:00, so comparing
    // fractions of days split some runs at 23:59:00 and not others, depending on the start time.
    const qint64 elapsedSeconds = secondsOf(now - start_);
    if (elapsedSeconds <= kMaxSeconds)
        return Tick::Running;
    carry_ = static_cast<double>(elapsedSeconds - kMaxSeconds) / kSecondsPerDay;
    start_ = now - carry_;
    return Tick::Split;
}
