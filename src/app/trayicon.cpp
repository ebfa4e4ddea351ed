/*
 * Keeps a tray icon in step with the main window's clock and offers a context menu built from the
 * window's current tray state. The tooltip and the choice of plain or marked icon are refreshed on
 * each state change and elapsed tick. The menu is rebuilt each time it is about to show, and its
 * entries trigger the window's own actions, found by object name.
 */
#include "app/trayicon.h"

#include "app/currentjob.h"
#include "app/identity.h"
#include "desktop/traymenu.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>

namespace {

// The program's icon with a red dot in its lower right corner: the clock runs.
QIcon withRunningMark(const QIcon& base) {
    QIcon icon;
    // Draws a separate pixmap for each common tray size, so the dot is scaled per size. At 16 px
    // the dot is 7.2 px wide with a 1 px white ring. At 64 px it is 28.8 px wide with a 4 px ring.
    // Both are inset half a pixel from the corner.
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap = base.pixmap(size, size);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal dot = size * 0.45;
        painter.setPen(QPen(Qt::white, std::max(1.0, size / 16.0)));
        painter.setBrush(QColor(0xd0, 0x20, 0x20));
        painter.drawEllipse(QRectF(size - dot - 0.5, size - dot - 0.5, dot, dot));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

TrayIcon::TrayIcon(CurrentJob& window, QObject* parent)
    : QObject(parent), window_(window), stopped_(ApplicationIcon()) {
    icon_.setIcon(stopped_);
    icon_.setContextMenu(&menu_);
    connect(&menu_, &QMenu::aboutToShow, this, &TrayIcon::rebuildMenu);
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            toggleWindow();
    });
    connect(&window_, &CurrentJob::desktopStateChanged, this, &TrayIcon::refresh);
    connect(&window_.timer(), &ActivityTimer::elapsedTicked, this, &TrayIcon::refresh);
    refresh();
    rebuildMenu();
    icon_.show();
}

void TrayIcon::refresh() {
    const desktop::ClockSnapshot clock = window_.snapshot();
    icon_.setToolTip(desktop::trayToolTip(clock));
    // The icon is swapped only when the running state differs from what is shown, or no icon is
    // set, so the per-tick refresh changes just the tooltip.
    if (clock.running != shownRunning_ || icon_.icon().isNull()) {
        shownRunning_ = clock.running;
        icon_.setIcon(clock.running ? runningIcon() : stopped_);
    }
}

const QIcon& TrayIcon::runningIcon() {
    // The marked icon is painted on first use and then reused.
    if (running_.isNull())
        running_ = withRunningMark(stopped_);
    return running_;
}

void TrayIcon::toggleWindow() {
    // A visible but minimized window counts as hidden, so a click brings it up instead of hiding
    // it.
    if (window_.isVisible() && !window_.isMinimized())
        window_.hide();
    else
        window_.showWindow();
}

void TrayIcon::rebuildMenu() {
    // Actions added by addAction belong to the menu, so clear deletes the previous entries and
    // their connections before the new ones are added.
    menu_.clear();
    // Window actions are looked up when an entry is triggered, not when the menu is built. If the
    // action is missing, the entry does nothing.
    const auto windowAction = [this](const char* name) {
        return window_.findChild<QAction*>(QLatin1String(name));
    };
    for (const desktop::TrayEntry& entry : desktop::trayMenu(window_.trayState())) {
        if (entry.kind == desktop::TrayEntry::Separator) {
            menu_.addSeparator();
            continue;
        }
        QAction* action = menu_.addAction(entry.text);
        action->setEnabled(entry.enabled);
        if (entry.kind == desktop::TrayEntry::Activity) {
            action->setCheckable(true);
            action->setChecked(entry.checked);
        }
        switch (entry.kind) {
        case desktop::TrayEntry::StartStop:
            action->setObjectName(QStringLiteral("TrayStart"));
            connect(action, &QAction::triggered, this, [windowAction] {
                if (QAction* start = windowAction("Start"))
                    start->trigger();
            });
            break;
        case desktop::TrayEntry::Activity: {
            const int id = entry.activityId;
            connect(action, &QAction::triggered, this, [this, id] { window_.selectActivity(id); });
            break;
        }
        case desktop::TrayEntry::NewActivity:
            action->setObjectName(QStringLiteral("TrayNewAct"));
            connect(action, &QAction::triggered, this, [this, windowAction] {
                window_.showWindow();
                if (QAction* newAct = windowAction("NewAct"))
                    newAct->trigger();
            });
            break;
        case desktop::TrayEntry::ShowHide:
            action->setObjectName(QStringLiteral("TrayShowHide"));
            connect(action, &QAction::triggered, this, &TrayIcon::toggleWindow);
            break;
        case desktop::TrayEntry::Exit:
            action->setObjectName(QStringLiteral("TrayExit"));
            connect(action, &QAction::triggered, this, [windowAction] {
                if (QAction* exit = windowAction("Exit"))
                    exit->trigger();
            });
            break;
        case desktop::TrayEntry::Separator:
            break;
        }
    }
}
