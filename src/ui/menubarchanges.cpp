/*
 * Holds back the ActionChanged events of a menu bar that is not native while the object lives,
 * keeping only the last action, and sends that one event to the bar when the object is destroyed.
 */
#include "ui/menubarchanges.h"

#include <QActionEvent>
#include <QCoreApplication>
#include <QMenuBar>

MenuBarChanges::MenuBarChanges(QMenuBar* bar) : bar_(bar && !bar->isNativeMenuBar() ? bar : nullptr) {
    if (bar_)
        bar_->installEventFilter(this);
}

MenuBarChanges::~MenuBarChanges() {
    if (!bar_)
        return;
    bar_->removeEventFilter(this);
    // A QPointer, so an action deleted meanwhile sends nothing.
    if (changed_) {
        QActionEvent changed(QEvent::ActionChanged, changed_);
        QCoreApplication::sendEvent(bar_, &changed);
    }
}

bool MenuBarChanges::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bar_ && event->type() == QEvent::ActionChanged) {
        changed_ = static_cast<QActionEvent*>(event)->action();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
