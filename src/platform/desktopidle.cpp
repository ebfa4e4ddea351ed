/*
 * Measures how long the desktop session has had no input. The constructor tries to open an X
 * display and its screen-saver extension, and keeps the connection only when every step succeeds;
 * idleMilliseconds then asks X on each call. Without that connection it falls back to D-Bus: it
 * probes the listed idle monitors once and remembers which one answered. idleSeconds truncates the
 * milliseconds to whole seconds.
 */
#include "platform/desktopidle.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <array>

namespace platform {

namespace {

struct DBusMonitor {
    const char* service;
    const char* path;
    const char* interface;
    const char* method;
};

// Both answer milliseconds since the last input of the session.
constexpr std::array<DBusMonitor, 2> kMonitors{{
    {"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
     "GetIdletime"},
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
     "GetSessionIdleTime"},
}};

// Returns nothing in four cases: there is no session bus, the call fails or gets no answer within
// 500 ms, the reply has no arguments, or the first argument is not a number.
std::optional<qint64> askMonitor(const DBusMonitor& monitor) {
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(monitor.service), QString::fromLatin1(monitor.path),
        QString::fromLatin1(monitor.interface), QString::fromLatin1(monitor.method));
    const QDBusMessage reply = session.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 ms = reply.arguments().constFirst().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ms;
}

} // namespace

// The program's own connection to the X server, used for nothing but the screen saver's info.
struct DesktopIdleSource::X11 {
    Display* display = nullptr;
    XScreenSaverInfo* info = nullptr;
    ~X11() {
        if (info)
            XFree(info);
        if (display)
            XCloseDisplay(display);
    }
};

DesktopIdleSource::DesktopIdleSource(const QByteArray& display) {
    const QByteArray name = display.isEmpty() ? qgetenv("DISPLAY") : display;
    if (name.isEmpty())
        return;
    // Held in a unique_ptr so that each early return below frees the display through ~X11; x11_
    // stays null unless every step succeeds.
    auto x11 = std::make_unique<X11>();
    x11->display = XOpenDisplay(name.constData());
    if (!x11->display)
        return;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(x11->display, &eventBase, &errorBase))
        return;
    x11->info = XScreenSaverAllocInfo();
    if (x11->info)
        x11_ = std::move(x11);
}

DesktopIdleSource::~DesktopIdleSource() = default;

std::optional<qint64> DesktopIdleSource::idleMilliseconds() {
    if (x11_) {
        // A failed query gives nothing; it does not fall back to D-Bus.
        if (XScreenSaverQueryInfo(x11_->display, DefaultRootWindow(x11_->display), x11_->info))
            return static_cast<qint64>(x11_->info->idle);
        return std::nullopt;
    }
    // Without X, the first monitor that answers is asked from then on.
    if (!dbusTried_) {
        // Set before probing, so a session where no monitor answers is not probed again:
        // dbusService_ stays -1 and every later call returns nothing.
        dbusTried_ = true;
        for (int i = 0; i < static_cast<int>(kMonitors.size()); ++i)
            if (askMonitor(kMonitors[static_cast<size_t>(i)])) {
                dbusService_ = i;
                break;
            }
    }
    if (dbusService_ < 0)
        return std::nullopt;
    // The probe's own answer is not used, and the chosen monitor is asked again, so the first call
    // makes two D-Bus calls to it.
    return askMonitor(kMonitors[static_cast<size_t>(dbusService_)]);
}

std::optional<qint64> DesktopIdleSource::idleSeconds() {
    const std::optional<qint64> ms = idleMilliseconds();
    if (!ms)
        return std::nullopt;
    // Integer division truncates: 1999 ms gives 1 second.
    return *ms / 1000;
}

} // namespace platform
