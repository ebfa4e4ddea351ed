#pragma once

#include <QObject>

#include <functional>

namespace platform {
// Runs work once, as the event loop's next piece of work after it is first about to wait from now
// on (it has nothing left to do): a program's start hands it what its window does not need before
// it is seen, so the window is shown and painted first. Not run if context is destroyed before.
// Needs the thread's event dispatcher; without one the work runs at once.
void whenFirstIdle(QObject* context, std::function<void()> work);
} // namespace platform
