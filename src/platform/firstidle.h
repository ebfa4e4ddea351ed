#pragma once

#include <QObject>

#include <functional>

namespace platform {
// Runs work once, as the event loop's next piece of work after it is first about to wait from now
// on (it has nothing left to do): a program's start hands it what its window does not need before
// it is seen, so the window is shown and painted first. Not run if context is destroyed before.
// Needs the thread's event dispatcher; without one the work runs at once.
void whenFirstIdle(QObject* context, std::function<void()> work);

// A wait that is not an idle moment of the program (one for a window to come on screen, while
// the program goes on with its work) is made inside a NotIdle scope: work waiting for the first
// idle moment waits on for the next.
class NotIdle {
public:
    NotIdle();
    ~NotIdle();
    NotIdle(const NotIdle&) = delete;
    NotIdle& operator=(const NotIdle&) = delete;
};
} // namespace platform
