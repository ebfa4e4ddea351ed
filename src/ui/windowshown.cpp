#include "ui/windowshown.h"

#include "platform/firstidle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

void WaitUntilOnScreen(QWidget* window, int limitMs) {
    if (!window || !window->isVisible())
        return;
    const QWindow* handle = window->windowHandle();
    if (!handle || handle->isExposed())
        return;
    const QDeadlineTimer deadline(limitMs);
    // Wakes the wait below when the window system sends nothing more.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(limitMs);
    // The program waits here for the window system, not for its user.
    const platform::NotIdle busy;
    while (!handle->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
