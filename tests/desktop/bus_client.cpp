/*
 * Gives tests a second, separately named session-bus connection that reaches the clock's service
 * as another program would, and a listener for that service's signals. Every request goes through
 * send, which makes an asynchronous call and serves the test thread's event loop until the answer
 * arrives, so the ClockBus object registered on the default connection in the same thread can
 * handle the call meanwhile. call, property, allProperties and introspect each build one message
 * for the service's path and read the first reply argument. BusListener appends each signal it
 * hears to its public lists, and waitFor polls their size.
 */
#include "bus_client.h"

#include "desktop/clockbus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>

namespace testing_support {

namespace {
// connectToBus returns the existing connection for a name already in use, so BusClient objects
// alive at the same time share one connection.
const QString kClientName = QStringLiteral("chronel-test-client");
}

BusClient::BusClient()
    : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kClientName)) {}

// Dropping the named connection lets the next BusClient open a fresh one instead of getting this
// one back.
BusClient::~BusClient() {
    QDBusConnection::disconnectFromBus(kClientName);
}

// A blocking call would stall the one thread that must also serve the clock object, so the call is
// made asynchronously and events are processed in 20 ms slices. The 10 s D-Bus timeout lets the
// bus produce an error reply before the 15 s local deadline, and the loop stops at that deadline
// either way.
QDBusMessage BusClient::send(QDBusMessage message) {
    QDBusPendingCall pending = connection_.asyncCall(message, 10000);
    const QDeadlineTimer deadline(15000);
    while (!pending.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pending.reply();
}

// Uses the service name, path and interface from clockbus.h, so the method name alone picks the
// member. An error reply comes back unchanged for the test to inspect.
QDBusMessage BusClient::call(const QString& method, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(desktop::kService),
                                                          QString::fromLatin1(desktop::kPath),
                                                          QString::fromLatin1(desktop::kInterface), method);
    message.setArguments(arguments);
    return send(message);
}

// Properties.Get takes the interface name first, then the property name. Its answer is a variant
// wrapped in a QDBusVariant, so it is unwrapped once. On an error, or a reply without arguments,
// an invalid QVariant is returned, which reads as false, 0 or empty.
QVariant BusClient::property(const QString& name) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(desktop::kService), QString::fromLatin1(desktop::kPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << QString::fromLatin1(desktop::kInterface) << name;
    const QDBusMessage reply = send(message);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

// GetAll answers one a{sv} dictionary, which arrives as a QDBusArgument and needs qdbus_cast to
// become a QVariantMap. An error gives an empty map.
QVariantMap BusClient::allProperties() {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(desktop::kService), QString::fromLatin1(desktop::kPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    message << QString::fromLatin1(desktop::kInterface);
    const QDBusMessage reply = send(message);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

// Tests search the returned XML text for the members they expect.
QString BusClient::introspect() {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(desktop::kService), QString::fromLatin1(desktop::kPath),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply = send(message);
    return reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
}

} // namespace testing_support

namespace testing_support {

// Both subscriptions filter on the service and path. PropertiesChanged is matched on the standard
// interface and then narrowed to the clock's interface in onProperties.
BusListener::BusListener(QDBusConnection connection) {
    connection.connect(QString::fromLatin1(desktop::kService), QString::fromLatin1(desktop::kPath),
                       QString::fromLatin1(desktop::kInterface), QStringLiteral("StateChanged"), this,
                       SLOT(onState(bool, int)));
    connection.connect(QString::fromLatin1(desktop::kService), QString::fromLatin1(desktop::kPath),
                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                       this, SLOT(onProperties(QString, QVariantMap, QStringList)));
}

// Once count is reached, events are served for another 100 ms so that a duplicate emission lands
// in states and makes a test's exact size check fail. The result only tells whether count was
// reached. Example: with two emissions, waitFor(1) returns true and states.size() is 2.
bool BusListener::waitFor(int count) {
    const QDeadlineTimer deadline(5000);
    while (states.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Let a wrongly repeated signal show up too.
    const QDeadlineTimer settle(100);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return states.size() >= count;
}

// Stores each signal as the pair {running, activityId} so that tests can compare it with a
// QVariantList literal.
void BusListener::onState(bool running, int activityId) {
    states.append(QVariantList{running, activityId});
}

// PropertiesChanged names the interface first. Changes of other interfaces on the same path are
// dropped, and the invalidated list is not used.
void BusListener::onProperties(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface == QLatin1String(desktop::kInterface))
        changes.append(changed);
}

} // namespace testing_support
