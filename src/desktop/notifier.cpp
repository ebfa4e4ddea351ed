/*
 * Sends notifications to the notification service with an asynchronous Notify call and listens for
 * ActionInvoked on its path. lastId_ links clicks to the current notification, and it also goes
 * out as the replaces ID, so each new notification takes the place of the last one shown.
 */
#include "desktop/notifier.h"

#include "desktop/clockbus.h"
#include "resources/strings.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace desktop {

DesktopNotifier::DesktopNotifier(const QDBusConnection& connection, QObject* parent)
    : QObject(parent), connection_(connection) {
    // With an empty service, ActionInvoked is taken from any sender; onActionInvoked filters it by
    // ID.
    if (connection_.isConnected())
        connection_.connect(QString(), QString::fromLatin1(kNotificationsPath),
                            QString::fromLatin1(kNotificationsInterface), QStringLiteral("ActionInvoked"),
                            this, SLOT(onActionInvoked(uint, QString)));
}

void DesktopNotifier::notify(const QString& summary, const QString& body) {
    if (!connection_.isConnected()) {
        emit unavailable(QStringLiteral("no session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kNotificationsService), QString::fromLatin1(kNotificationsPath),
        QString::fromLatin1(kNotificationsInterface), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kService));
    // Notify's arguments in order: app name, replaces ID (0 before any notification), icon,
    // summary, body, actions as key/label pairs, hints, and -1 for the server's default timeout.
    call << LoadResString(3648) << lastId_ << QString::fromLatin1(kService) << summary << body
         << QStringList{QStringLiteral("default"), QStringLiteral("Show Chronel"),
                        QString::fromLatin1(kShowAction), QStringLiteral("Show Chronel")}
         << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call, 10000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        // deleteLater rather than delete, because the watcher is still emitting finished.
        answered->deleteLater();
        const QDBusPendingReply<uint> reply = *answered;
        if (reply.isError()) {
            emit unavailable(reply.error().message());
            return;
        }
        lastId_ = reply.value();
        emit shown(lastId_);
    });
}

void DesktopNotifier::onActionInvoked(uint id, const QString& actionKey) {
    // lastId_ is 0 until a notification is shown, so actions that arrive then are ignored, as are
    // those for any notification but the last one.
    if (id == 0 || id != lastId_)
        return;
    if (actionKey == QLatin1String("default") || actionKey == QLatin1String(kShowAction))
        emit activated();
}

} // namespace desktop
