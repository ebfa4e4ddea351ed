#pragma once

// A desktop notification through the freedesktop.org notification service on the session bus
// (org.freedesktop.Notifications), with one action that brings Chronel's window up. Where the bus
// has no such service, unavailable() tells the program to say it its own way.

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace desktop {

inline constexpr char kNotificationsService[] = "org.freedesktop.Notifications";
inline constexpr char kNotificationsPath[] = "/org/freedesktop/Notifications";
inline constexpr char kNotificationsInterface[] = "org.freedesktop.Notifications";
// The key of the notification's action; "default" is the click on the notification itself.
inline constexpr char kShowAction[] = "show";

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(const QDBusConnection& connection, QObject* parent = nullptr);

    // Sends the notification (the call does not wait for the answer): shown() or unavailable()
    // follows once the service answered. A newer notification replaces the last one shown.
    void notify(const QString& summary, const QString& body);
    // The ID the service gave the last notification, 0 before one is shown.
    uint lastId() const { return lastId_; }

signals:
    void shown(uint id);
    // No notification service answered (the reason from the bus).
    void unavailable(const QString& reason);
    // The user chose the notification's action, or clicked it.
    void activated();

private slots:
    void onActionInvoked(uint id, const QString& actionKey);

private:
    QDBusConnection connection_;
    uint lastId_ = 0;
};

} // namespace desktop
