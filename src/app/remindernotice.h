#pragma once

// The reminder when nothing is timed, wired to the main window: the rules (NothingTimedReminder)
// follow the window's clock and open file, and what they say goes to the desktop's notifications;
// without a notification service, to the tray icon's message, or else to a message box over the
// main window. Choosing the notification brings the main window up.

#include "desktop/notifier.h"
#include "desktop/reminder.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class CurrentJob;
class TrayIcon;

class ReminderNotice : public QObject {
    Q_OBJECT
public:
    ReminderNotice(CurrentJob& window, const QDBusConnection& bus, QObject* parent = nullptr);

    desktop::NothingTimedReminder& rules() { return rules_; }
    desktop::DesktopNotifier& notifier() { return notifier_; }
    // The tray icon to fall back on when the desktop has no notification service (may be null).
    void setTray(TrayIcon* tray);
    // Reads the per-user settings again (after the Preferences dialog).
    void reloadSettings();
    // Looks at the clock now; runs every few seconds and on every change of the clock.
    void check();

    static constexpr int kCheckIntervalMs = 15000;

private:
    void fallBack(const QString& message);

    CurrentJob& window_;
    desktop::NothingTimedReminder rules_;
    desktop::DesktopNotifier notifier_;
    TrayIcon* tray_ = nullptr;
    QString said_; // the last reminder, for the fallback
    QTimer timer_;
};
