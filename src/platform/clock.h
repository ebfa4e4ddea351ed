#pragma once

#include <QDateTime>

namespace platform {

// Every reading of the current time goes through the installed clock, so that tests can set the
// date and move time on (the midnight split, a jump of the system date, "Today" presets).
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    static Clock& instance();
    // Installs a clock (not owned); nullptr goes back to the system clock.
    static void install(Clock* clock);
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace platform
