/*
 * Hands out the installed clock while one is set, otherwise the static system clock.
 */
#include "platform/clock.h"

namespace platform {

namespace {
SystemClock systemClock;
Clock* installed = nullptr;
} // namespace

Clock& Clock::instance() {
    return installed ? *installed : systemClock;
}

void Clock::install(Clock* clock) {
    installed = clock;
}

} // namespace platform
