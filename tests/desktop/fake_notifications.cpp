/*
 * Stands in for a desktop's notification daemon on its own named session-bus connection, so the
 * notifier under test reaches it over the bus like a real daemon. The constructor exports the
 * object's public slots at the notifications path and claims the service name. Notify records each
 * request and answers an id. invoke emits ActionInvoked from the same connection, as if the user
 * had chosen an action. serveUntil is the shared wait: it serves the thread's events in 20 ms
 * slices until a condition holds or the timeout passes.
 */
#include "fake_notifications.h"

#include "desktop/notifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDeadlineTimer>

namespace testing_support {

namespace {
const QString kConnectionName = QStringLiteral("chronel-test-notifications");
}

bool serveUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // done is asked once more, so the result is true even if the condition became true just as the
    // deadline ran out.
    return done();
}

FakeNotifications::FakeNotifications()
    : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName)) {
    // The object is exported before the name is claimed, so Notify can be reached as soon as the
    // name is visible. If export fails, && skips registerService.
    registered_ = connection_.registerObject(QString::fromLatin1(desktop::kNotificationsPath), this,
                                             QDBusConnection::ExportAllSlots) &&
                  connection_.registerService(QString::fromLatin1(desktop::kNotificationsService));
}

// Undoes the constructor in reverse order, so the name disappears before the object does.
FakeNotifications::~FakeNotifications() {
    connection_.unregisterService(QString::fromLatin1(desktop::kNotificationsService));
    connection_.unregisterObject(QString::fromLatin1(desktop::kNotificationsPath));
    QDBusConnection::disconnectFromBus(kConnectionName);
}

bool FakeNotifications::waitFor(int count) {
    return serveUntil([&] { return received.size() >= count; });
}

void FakeNotifications::invoke(uint id, const QString& actionKey) {
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(desktop::kNotificationsPath),
                                                     QString::fromLatin1(desktop::kNotificationsInterface),
                                                     QStringLiteral("ActionInvoked"));
    signal << id << actionKey;
    connection_.send(signal);
}

// A nonzero replacesId is answered unchanged; otherwise a fresh id counts up from nextId_.
// Example: the first notification gets 41, and a later one that replaces it gets 41 again.
uint FakeNotifications::Notify(const QString& appName, uint replacesId, const QString& icon,
                               const QString& summary, const QString& body, const QStringList& actions,
                               const QVariantMap& hints, int timeout) {
    received.append({appName, replacesId, icon, summary, body, actions, hints, timeout});
    return replacesId != 0 ? replacesId : nextId_++;
}

QStringList FakeNotifications::GetCapabilities() {
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

} // namespace testing_support
