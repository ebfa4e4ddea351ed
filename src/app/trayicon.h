#pragma once

// The clock in the desktop's tray: an icon that shows whether the clock runs, a tooltip with the
// timed activity and its time, and a menu (desktop::trayMenu) whose commands are the main
// window's own. Clicking the icon shows or hides the main window.

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

class CurrentJob;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(CurrentJob& window, QObject* parent = nullptr);

    QSystemTrayIcon& icon() { return icon_; }
    QMenu& menu() { return menu_; }
    // Shows the clock's state now: the icon and the tooltip.
    void refresh();
    // Builds the menu afresh (it is also built each time it opens).
    void rebuildMenu();

private:
    void toggleWindow();
    // The icon with the running mark, drawn when the clock is first seen running.
    const QIcon& runningIcon();

    CurrentJob& window_;
    QSystemTrayIcon icon_;
    QMenu menu_;
    QIcon stopped_;
    QIcon running_;
    bool shownRunning_ = false;
};
