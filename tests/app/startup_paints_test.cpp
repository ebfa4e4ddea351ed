// What the windows paint while a timer file opens at start-up, paint by paint: which window, which of
// its controls, and what they show then. Each state the user is meant to see (the loading message,
// each list's line and each step of the "Loading Lists" bar, the loading of the activities, the
// window ready) is painted once, in order, and nothing is painted that only shows a state the next
// paint covers.

#include "activities/editact.h"
#include "currentjob_fixture.h"
#include "ui/workingmsg.h"

#include <QActionEvent>
#include <QMenuBar>

using namespace currentjob_testing;

namespace {

// One paint of a window: the window, the controls painted with it and what it showed.
struct Paint {
    QString window;
    QStringList controls;
    QString shows;
};

std::ostream& operator<<(std::ostream& out, const Paint& paint) {
    return out << paint.window.toStdString() << " [" << paint.controls.join(QLatin1Char(' ')).toStdString()
               << "] " << paint.shows.toStdString();
}

bool operator==(const Paint& a, const Paint& b) {
    return a.window == b.window && a.controls == b.controls && a.shows == b.shows;
}

QString shownCaption(QString text) {
    return text.remove(QLatin1Char('&'));
}

// Records every paint of the main window, the working message and the list-loading window.
class PaintWatch : public QObject {
public:
    PaintWatch() { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    std::vector<Paint> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* window = widget->window();
        const QString name = window->objectName();
        if (name != QLatin1String("CurrentJob") && name != QLatin1String("WorkingMsg") &&
            name != QLatin1String("LoadProgress"))
            return false;
        if (widget == window) {
            paints.push_back({name, {}, state(window)});
            return false;
        }
        // A control of the window painted is painted with the window's last paint.
        if (!paints.empty() && paints.back().window == name) {
            const QString control = widget->objectName().isEmpty()
                                        ? QString::fromLatin1(widget->metaObject()->className())
                                        : widget->objectName();
            if (!paints.back().controls.contains(control))
                paints.back().controls << control;
        }
        return false;
    }

private:
    static QString state(QWidget* window) {
        if (auto* message = qobject_cast<WorkingMsg*>(window))
            return message->Label1->text();
        if (auto* progress = qobject_cast<LoadProgress*>(window))
            return progress->Label1->text() + QStringLiteral(" %1%").arg(progress->Bar.lastPercentage());
        // The main window: the menus and the controls that are on.
        QStringList on;
        for (QAction* menu : static_cast<CurrentJob*>(window)->menuBar()->actions())
            if (menu->isEnabled())
                on << shownCaption(menu->text());
        for (const char* name : {"Button(0)", "Button(1)", "Button(2)", "ShrinkGrowButton", "Combo1"})
            if (window->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled())
                on << QString::fromLatin1(name);
        return on.join(QLatin1Char(' '));
    }
};

TEST_F(MainWindowTest, OpeningAFileAtStartUpPaintsEachStateOnceInOrder) {
    const QString path = copySample(QStringLiteral("Firm.tdb"));
    clock.set(QFileInfo(samplePath()).lastModified());
    SaveSetting(App().AppName, reg::Startup, reg::Database, path);
    window = new CurrentJob;
    PaintWatch watch;
    ASSERT_TRUE(window->Load(QString()));
    ASSERT_TRUE(App().TimerFileOpen);

    const QStringList wholeWindow = {"CurrentJobClient", "Button(0)", "Button(1)",  "Button(2)",
                                     "ShrinkGrowButton", "Label",     "LabelColon", "LabelMin",
                                     "Label1",           "Combo1",    "QMenuBar"};
    // Enabling paints what changes: the buttons, the list and the menus, not the clock.
    const QStringList enabledControls = {"CurrentJobClient", "Button(0)", "Button(1)", "Button(2)",
                                         "ShrinkGrowButton", "Combo1",    "QMenuBar"};
    const QStringList message = {"Image1", "Label1"};
    const QString loading = res(14501) + QStringLiteral(" 0%");
    const std::vector<Paint> expected = {
        {"CurrentJob", wholeWindow, ""},
        {"WorkingMsg", message, res(3652)},
        {"LoadProgress", {"Label1", "Picture1"}, loading},
        {"LoadProgress", {"Picture1"}, res(14501) + " 25%"},
        {"LoadProgress", {"Label1"}, res(14502) + " 25%"},
        {"LoadProgress", {"Picture1"}, res(14502) + " 50%"},
        {"LoadProgress", {"Label1"}, res(14503) + " 50%"},
        {"LoadProgress", {"Picture1"}, res(14503) + " 75%"},
        {"LoadProgress", {"Label1"}, res(14504) + " 75%"},
        {"LoadProgress", {"Picture1"}, res(14504) + " 100%"},
        {"WorkingMsg", message, res(3638)},
        {"CurrentJob", enabledControls,
         "File Time View Help Button(0) Button(1) Button(2) ShrinkGrowButton Combo1"},
    };
    ASSERT_GE(watch.paints.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(watch.paints[i], expected[i]) << "paint " << i;
    // What follows is the window made active: at most the control that takes the keyboard.
    for (size_t i = expected.size(); i < watch.paints.size(); ++i) {
        EXPECT_EQ(watch.paints[i].window, QStringLiteral("CurrentJob")) << watch.paints[i];
        EXPECT_LE(watch.paints[i].controls.size(), 2) << watch.paints[i];
    }
}

// Records each change of a menu in the menu bar that reaches the bar while it is shown: each one
// lays the bar out again.
class MenuChanges : public QObject {
public:
    explicit MenuChanges(QMenuBar* bar) : bar_(bar) { bar->installEventFilter(this); }
    QStringList changes;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ActionChanged && bar_->isVisible()) {
            QAction* action = static_cast<QActionEvent*>(event)->action();
            changes << shownCaption(action->text()) +
                           (action->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
        }
        return false;
    }

private:
    QMenuBar* bar_;
};

// The menus are turned off before the window first shows and on once the file is loaded: the
// shown menu bar hears once that its menus changed (the menus switched together tell it once), when
// they are turned on.
TEST_F(MainWindowTest, TheShownMenuBarOnlyHearsOfTheMenusTurnedOnOnceTheFileIsLoaded) {
    const QString path = copySample(QStringLiteral("Firm.tdb"));
    clock.set(QFileInfo(samplePath()).lastModified());
    SaveSetting(App().AppName, reg::Startup, reg::Database, path);
    window = new CurrentJob;
    MenuChanges menus(window->menuBar());
    ASSERT_TRUE(window->Load(QString()));
    ASSERT_TRUE(App().TimerFileOpen);
    ASSERT_EQ(menus.changes.size(), 1) << menus.changes.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(menus.changes.front().endsWith(QStringLiteral(" on")));
    QStringList on;
    for (QAction* menu : window->menuBar()->actions())
        if (menu->isEnabled())
            on << shownCaption(menu->text());
    EXPECT_EQ(on, (QStringList{"File", "Time", "View", "Help"}));
}

} // namespace
