#pragma once

// The rules of the activity clock, apart from any window. Times are date-time values (days since
// 30 December 1899, the fraction the time of day); the clock's decisions are made in whole seconds.

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

class ActivityClock {
public:
    // The longest duration one activity holds: 23:59:00. A run that passes it is split.
    static constexpr qint64 kMaxSeconds = 23 * 3600 + 59 * 60;
    static constexpr double kMaxDuration = static_cast<double>(kMaxSeconds) / 86400.0;

    // A duration rounded to the nearest minute (half a minute rounds up), as the clock stores it.
    static double roundedToMinute(double duration);
    // The hour and minute texts of a duration rounded to the nearest minute ("07", "05").
    static std::pair<QString, QString> clockTexts(double duration);

    // Starts a run of an activity that already holds storedDuration: the run counts from now set
    // back by that duration.
    void start(double now, double storedDuration);
    // What the run has reached at now.
    double elapsed(double now) const { return now - start_; }
    // The moment the run counts from; reselecting the timed entry keeps it.
    double startTime() const { return start_; }
    void setStartTime(double start) { start_ = start; }

    enum class Tick {
        Running,  // nothing to do but show elapsed()
        Split,    // the run passed 23:59:00: the activity gets 23:59 and a continuation takes carry()
        DateJump, // the system date jumped: the run ends at its last tick (elapsed() says so)
    };
    // One tick of the running clock at now.
    Tick tick(double now);
    // After a split: what the continuation starts with; the run then counts on from it.
    double carry() const { return carry_; }

private:
    double start_ = 0;
    double carry_ = 0;
    std::optional<double> lastTick_;
};
