#pragma once

// A notification service (org.freedesktop.Notifications) on its own connection to the test's
// private session bus, as a desktop's notification daemon would be: it records what it is asked
// to show and can play the user choosing an action.

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace testing_support {

struct Notification {
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    FakeNotifications();
    ~FakeNotifications() override;
    // False when the name could not be claimed.
    bool registered() const { return registered_; }
    // Serves events until count notifications arrived (false after a few seconds).
    bool waitFor(int count);
    // The user chose the action of notification id.
    void invoke(uint id, const QString& actionKey);

    QList<Notification> received;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    QStringList GetCapabilities();

private:
    QDBusConnection connection_;
    bool registered_ = false;
    uint nextId_ = 41;
};

// Serves events until done() is true or a few seconds passed.
bool serveUntil(const std::function<bool()>& done, int timeoutMs = 5000);

} // namespace testing_support
