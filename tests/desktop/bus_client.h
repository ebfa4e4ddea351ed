#pragma once

// A second connection to the session bus, as another program would have, whose calls wait for
// their answers while the test's own event loop serves the object being called.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace testing_support {

class BusClient {
public:
    BusClient();
    ~BusClient();
    QDBusConnection& connection() { return connection_; }

    // Calls method of the Chronel interface; the answer, or an error message.
    QDBusMessage call(const QString& method, const QVariantList& arguments = {});
    // Reads a property through org.freedesktop.DBus.Properties.
    QVariant property(const QString& name);
    QVariantMap allProperties();
    QString introspect();

private:
    QDBusMessage send(QDBusMessage message);
    QDBusConnection connection_;
};

} // namespace testing_support

#include <QList>
#include <QObject>
#include <QVariantMap>

namespace testing_support {

// Listens on a connection to the interface's StateChanged and the standard PropertiesChanged, as
// a status bar would.
class BusListener : public QObject {
    Q_OBJECT
public:
    explicit BusListener(QDBusConnection connection);
    // Serves events until count StateChanged signals arrived (false after a few seconds).
    bool waitFor(int count);

    QList<QVariantList> states;
    QList<QVariantMap> changes;

public slots:
    void onState(bool running, int activityId);
    void onProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
};

} // namespace testing_support
