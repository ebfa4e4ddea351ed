#pragma once

// Several menus of a menu bar switched on or off at once, with the bar laid out once for all of
// them. A visible bar lays itself out anew (measuring every title again) for each action that
// changes; a window that turns its menus off while it works and on again pays that per title.

#include <QObject>
#include <QPointer>

class QAction;
class QMenuBar;

// While it lives, the bar's notices of changed actions are held back; when it goes, the bar hears
// of one of them, which lays it out for all. A bar the platform shows itself (a native menu bar)
// hears of every change as it comes, as it keeps each menu of its own in step.
class MenuBarChanges : public QObject {
    Q_OBJECT
public:
    explicit MenuBarChanges(QMenuBar* bar);
    ~MenuBarChanges() override;
    MenuBarChanges(const MenuBarChanges&) = delete;
    MenuBarChanges& operator=(const MenuBarChanges&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QMenuBar> bar_;
    QPointer<QAction> changed_; // the last action held back
};
