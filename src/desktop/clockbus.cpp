/*
 * Runs the session-bus object, which passes D-Bus method calls to ClockControl and turns its
 * refusals into D-Bus error replies; it also holds the client side used by a second start.
 * ClockBus keeps told_, the last snapshot it announced. notifyChanged compares the current
 * snapshot with told_ and emits StateChanged and PropertiesChanged only when the state differs.
 * PropertiesChanged goes out on the bus only after registerOn has succeeded. unregister undoes the
 * registration, and the destructor calls it too. Each command answers any refusal and then calls
 * notifyChanged, so a change the call made is announced at once.
 */
#include "desktop/clockbus.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QVariantMap>

namespace desktop {

// Refusal::None has no error name and gives an empty string; refuse returns before using it.
QString errorName(Refusal refusal) {
    switch (refusal) {
    case Refusal::NoFile:
        return QString::fromLatin1(kErrorNoFile);
    case Refusal::NoActivity:
        return QString::fromLatin1(kErrorNoActivity);
    case Refusal::Running:
        return QString::fromLatin1(kErrorRunning);
    case Refusal::NotRunning:
        return QString::fromLatin1(kErrorNotRunning);
    case Refusal::NoSuchActivity:
        return QString::fromLatin1(kErrorNoSuchActivity);
    case Refusal::Busy:
        return QString::fromLatin1(kErrorBusy);
    case Refusal::None:
        break;
    }
    return {};
}

QString errorMessage(Refusal refusal, int activityId) {
    switch (refusal) {
    case Refusal::NoFile:
        return QStringLiteral("No timer file is open.");
    case Refusal::NoActivity:
        return QStringLiteral("None of today's activities is selected.");
    case Refusal::Running:
        return QStringLiteral("The clock is already running.");
    case Refusal::NotRunning:
        return QStringLiteral("The clock is not running.");
    case Refusal::NoSuchActivity:
        return QStringLiteral("No activity of today has the ID %1.").arg(activityId);
    case Refusal::Busy:
        return QStringLiteral("Chronel is busy in another window; finish there first.");
    case Refusal::None:
        break;
    }
    return {};
}

// connection_ starts as a named connection that was never connected, and registerOn replaces it.
// told_ starts from the current snapshot, so the first notifyChanged reports only real changes.
ClockBus::ClockBus(ClockControl& control, QObject* parent)
    : QObject(parent), control_(control), told_(control.snapshot()),
      connection_(QStringLiteral("chronel-unconnected")) {}

ClockBus::~ClockBus() {
    unregister();
}

bool ClockBus::registerOn(const QDBusConnection& connection, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!connection.isConnected())
        return fail(QStringLiteral("no session bus"));
    // Kept so that unregister and notifyChanged later use the same connection.
    connection_ = connection;
    if (!connection_.registerObject(QString::fromLatin1(kPath), this,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                        QDBusConnection::ExportAllProperties))
        return fail(QStringLiteral("the object path is taken"));
    // If the name is taken, the object is unregistered again, so a failed registerOn leaves
    // nothing on the bus.
    if (!connection_.registerService(QString::fromLatin1(kService))) {
        connection_.unregisterObject(QString::fromLatin1(kPath));
        return fail(connection_.lastError().message().isEmpty() ? QStringLiteral("the name is taken")
                                                                : connection_.lastError().message());
    }
    registered_ = true;
    // Refreshed so that the state at registration counts as already told.
    told_ = control_.snapshot();
    return true;
}

void ClockBus::unregister() {
    if (!registered_)
        return;
    // Cleared first, so a second call, such as the destructor's after an explicit unregister, does
    // nothing.
    registered_ = false;
    connection_.unregisterService(QString::fromLatin1(kService));
    connection_.unregisterObject(QString::fromLatin1(kPath));
}

void ClockBus::notifyChanged() {
    const ClockSnapshot now = control_.snapshot();
    // sameState leaves out elapsedSeconds, so the growing time of a running clock sends nothing on
    // its own.
    if (now.sameState(told_))
        return;
    QVariantMap changed;
    // Adds a property to changed only when its field differs from the last one told. The pointer
    // to member lets one lambda serve fields of different types.
    const auto tell = [&](const char* property, auto ClockSnapshot::*field) {
        if (now.*field != told_.*field)
            changed.insert(QLatin1String(property), now.*field);
    };
    tell("FileOpen", &ClockSnapshot::fileOpen);
    tell("FilePath", &ClockSnapshot::filePath);
    tell("ActivityId", &ClockSnapshot::activityId);
    tell("CustomerJob", &ClockSnapshot::customerJob);
    tell("ServiceItem", &ClockSnapshot::serviceItem);
    tell("Note", &ClockSnapshot::note);
    tell("Running", &ClockSnapshot::running);
    // ElapsedSeconds goes out with every change, because its value moves without counting as one.
    changed.insert(QStringLiteral("ElapsedSeconds"), now.elapsedSeconds);
    told_ = now;
    emit StateChanged(now.running, now.activityId);
    if (registered_) {
        // The standard properties signal: the interface name, the changed values, and an empty
        // list of invalidated properties.
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        signal << QString::fromLatin1(kInterface) << changed << QStringList();
        connection_.send(signal);
    }
}

void ClockBus::refuse(Refusal refusal, int activityId) {
    // A call made by the program itself, not over the bus, has no message to answer, so its
    // refusal is dropped.
    if (refusal == Refusal::None || !calledFromDBus())
        return;
    sendErrorReply(errorName(refusal), errorMessage(refusal, activityId));
}

void ClockBus::Start() {
    refuse(control_.start());
    notifyChanged();
}

void ClockBus::Stop() {
    refuse(control_.stop());
    notifyChanged();
}

void ClockBus::Toggle() {
    // The current snapshot decides which command runs; its refusal is answered as Start's or
    // Stop's would be.
    refuse(control_.snapshot().running ? control_.stop() : control_.start());
    notifyChanged();
}

void ClockBus::SelectActivity(int activityId) {
    refuse(control_.selectActivity(activityId), activityId);
    notifyChanged();
}

void ClockBus::ShowWindow() {
    control_.showWindow();
}

void ClockBus::OpenFile(const QString& path) {
    refuse(control_.openFile(path));
}

bool activateRunningCopy(const QString& path, QString* refusal) {
    // A connection of its own, under a private name, so that it can be closed as soon as the calls
    // are done.
    const QString name = QStringLiteral("chronel-second-start");
    // Registered before the bus's thread starts, so that the registry of types outlives it.
    qRegisterMetaType<QDBusMessage>();
    qRegisterMetaType<QDBusError>();
    bool answered = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        const auto call = [&bus](const QString& method, const QVariantList& arguments) {
            QDBusMessage message =
                QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                               QString::fromLatin1(kInterface), method);
            message.setArguments(arguments);
            // Waits up to 10 seconds for each reply.
            return bus.call(message, QDBus::Block, 10000);
        };
        if (bus.isConnected()) {
            if (!path.isEmpty()) {
                const QDBusMessage opened = call(QStringLiteral("OpenFile"), {path});
                // Only errors of this program's interface, the refusals, are passed on. A bus
                // error such as a time-out or a missing owner is not reported as a refusal.
                if (opened.type() == QDBusMessage::ErrorMessage &&
                    opened.errorName().startsWith(QLatin1String(kInterface)) && refusal)
                    *refusal = opened.errorMessage();
            }
            // Only a normal reply to ShowWindow counts as answered; a refused OpenFile does not
            // change that.
            answered = call(QStringLiteral("ShowWindow"), {}).type() == QDBusMessage::ReplyMessage;
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return answered;
}

} // namespace desktop
