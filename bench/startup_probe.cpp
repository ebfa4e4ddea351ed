// Loaded into a program started by mainwindow_bench (LD_PRELOAD): ends the process, without
// running anything further, the first time its event loop is about to wait with one main window
// shown and painted and no other window shown (a loading message, a question or a dialog still
// up keeps it running). The program itself is not changed: this is the moment its user sees the
// window ready.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QWidget>

#include <unistd.h>

namespace {

class Probe : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow())
                painted_ = widget;
        }
        return false;
    }

    void idle() const {
        const QWidgetList windows = QApplication::topLevelWidgets();
        QWidget* shown = nullptr;
        for (QWidget* w : windows) {
            if (!w->isVisible())
                continue;
            if (shown || !qobject_cast<QMainWindow*>(w))
                return;
            shown = w;
        }
        if (shown && shown == painted_)
            _exit(0);
    }

private:
    QWidget* painted_ = nullptr;
};

void startProbe() {
    auto* probe = new Probe(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, probe,
                     [probe] { probe->idle(); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
