#pragma once

// The desktop's idle time: the X11 screen-saver extension where the program runs on an X display,
// else the session's D-Bus idle monitor (GNOME's Mutter, or the freedesktop screen saver) when
// the session has one. All the Xlib and D-Bus code of the program is in desktopidle.cpp.

#include "platform/idle.h"

#include <QByteArray>

#include <memory>

namespace platform {

class DesktopIdleSource : public IdleSource {
public:
    // display: the X display to ask (empty: $DISPLAY).
    explicit DesktopIdleSource(const QByteArray& display = QByteArray());
    ~DesktopIdleSource() override;
    DesktopIdleSource(const DesktopIdleSource&) = delete;
    DesktopIdleSource& operator=(const DesktopIdleSource&) = delete;

    std::optional<qint64> idleSeconds() override;
    // Milliseconds since the last input, as precise as the source gives it.
    std::optional<qint64> idleMilliseconds();

private:
    struct X11;
    std::unique_ptr<X11> x11_;
    bool dbusTried_ = false;
    int dbusService_ = -1; // which D-Bus monitor answered; -1 none
};

} // namespace platform
