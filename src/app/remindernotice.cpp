/*
 * Connects the reminder rules to the main window and sends what they say to the desktop's
 * notifier. The rules are updated on a 15-second timer, on window state changes, and at once on
 * each start or stop of the clock. If the notifier reports it is unavailable, the last message
 * goes to the tray or to a message box instead.
 */
#include "app/remindernotice.h"

#include "app/currentjob.h"
#include "app/prefsdialogs.h"
#include "app/trayicon.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "resources/strings.h"
#include "store/state.h"

#include <QApplication>

ReminderNotice::ReminderNotice(CurrentJob& window, const QDBusConnection& bus, QObject* parent)
    : QObject(parent), window_(window), notifier_(bus) {
    rules_.setSettings(reminderSettings());
    connect(&rules_, &desktop::NothingTimedReminder::remind, this, [this](const QString& message) {
        said_ = message;
        notifier_.notify(LoadResString(3648), message);
    });
    connect(&notifier_, &desktop::DesktopNotifier::unavailable, this, [this] { fallBack(said_); });
    connect(&notifier_, &desktop::DesktopNotifier::activated, this, [this] { window_.showWindow(); });
    connect(&window_, &CurrentJob::desktopStateChanged, this, &ReminderNotice::check);
    // Heard at once, so that a run shorter than the time between two looks still counts.
    connect(&window_.timer(), &ActivityTimer::stateChanged, this, [this](bool running) {
        rules_.update(platform::Clock::instance().now(), App().TimerFileOpen, running);
    });
    connect(&window_, &CurrentJob::reminderSettingsChanged, this, &ReminderNotice::reloadSettings);
    timer_.setInterval(kCheckIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &ReminderNotice::check);
    timer_.start();
    // Checks once right away, so the rules see the current state without waiting for the first
    // tick.
    check();
}

void ReminderNotice::setTray(TrayIcon* tray) {
    // Signals from a previously set icon are cut, so a click there no longer reaches this object.
    if (tray_)
        disconnect(&tray_->icon(), nullptr, this, nullptr);
    tray_ = tray;
    if (tray_)
        connect(&tray_->icon(), &QSystemTrayIcon::messageClicked, this, [this] { window_.showWindow(); });
}

void ReminderNotice::reloadSettings() {
    rules_.setSettings(reminderSettings());
    check();
}

void ReminderNotice::check() {
    // A dialog of the program is open: the user is at it, and a message box could not come up.
    if (QApplication::activeModalWidget())
        return;
    rules_.update(platform::Clock::instance().now(), App().TimerFileOpen, window_.TimerIsRunning());
}

void ReminderNotice::fallBack(const QString& message) {
    // The tray message is used only when an icon is set, visible and able to show messages.
    // Otherwise the window is brought up first, so the message box appears over it.
    if (tray_ && tray_->icon().isVisible() && QSystemTrayIcon::supportsMessages()) {
        tray_->icon().showMessage(LoadResString(3648), message, QSystemTrayIcon::Information);
        return;
    }
    window_.showWindow();
    ShowMsg(message, 64);
}
