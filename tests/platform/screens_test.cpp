// Where the help window and the message boxes open, on two screens of different sizes: a small one
// of 1024 by 600 and a wide one of 1280 by 800 beside it.

#include "platform/helpwindow.h"
#include "platform/qtservices.h"
#include "platform/screenfit.h"
#include "test_support.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <ostream>

using namespace testing_support;
using platform::HelpWindow;
using platform::HelpWindowService;

namespace {

QScreen* screenNamed(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

// A top-level window of the given client geometry, shown and active.
void showAt(QWidget& window, const QRect& geometry) {
    window.setGeometry(geometry);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST(Screens, AreTheTwoOfTheTest) {
    ASSERT_NE(screenNamed(QStringLiteral("Small")), nullptr);
    ASSERT_NE(screenNamed(QStringLiteral("Wide")), nullptr);
    EXPECT_EQ(screenNamed(QStringLiteral("Small"))->availableGeometry(), QRect(0, 0, 1024, 600));
    EXPECT_EQ(screenNamed(QStringLiteral("Wide"))->availableGeometry(), QRect(1024, 0, 1280, 800));
}

// --- The help window -----------------------------------------------------------------------------

struct HelpCase {
    const char* screen;
    QRect opener;    // the asking window's geometry
    bool fromDialog; // the editor (a modal dialog) asks, not the main window
};

void PrintTo(const HelpCase& c, std::ostream* os) {
    *os << c.screen << (c.fromDialog ? " from a dialog" : " from the main window");
}

class HelpWindowPlacement : public ChronelTest, public ::testing::WithParamInterface<HelpCase> {
protected:
    HelpWindowService service;
};

// Opened from a window near the bottom right of either screen, the help window fits the screen
// that window is on, frame and all, and can still be resized.
TEST_P(HelpWindowPlacement, FitsTheScreenItOpensOn) {
    const HelpCase& c = GetParam();
    QScreen* screen = screenNamed(QString::fromLatin1(c.screen));
    ASSERT_NE(screen, nullptr);
    QWidget main;
    QRect frame;
    QScreen* shownOn = nullptr;
    QSize minimum, maximum;
    auto ask = [&] {
        service.showContext(700);
        HelpWindow* w = service.window();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        frame = w->frameGeometry();
        shownOn = w->screen();
        minimum = w->minimumSize();
        maximum = w->maximumSize();
    };
    if (c.fromDialog) {
        showAt(main, QRect(screen->availableGeometry().topLeft() + QPoint(40, 40), QSize(500, 150)));
        QDialog editor(&main);
        editor.setGeometry(c.opener);
        onNextModal([&](QWidget* modal) {
            ask();
            service.window()->close();
            modal->close();
        });
        editor.exec();
    } else {
        showAt(main, c.opener);
        ask();
    }
    EXPECT_EQ(shownOn, screen);
    EXPECT_TRUE(screen->availableGeometry().contains(frame))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // The help window is as large as the screen allows, up to the size it asks for.
    EXPECT_GE(frame.width(), std::min(1000, screen->availableGeometry().width() - 40));
    EXPECT_GE(frame.height(), std::min(600, screen->availableGeometry().height() - 40));
    EXPECT_LT(minimum.width(), maximum.width());
    EXPECT_LT(minimum.height(), maximum.height());
    EXPECT_LE(minimum.width(), frame.width());
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpWindowPlacement,
                         ::testing::Values(HelpCase{"Small", QRect(600, 380, 400, 200), false},
                                           HelpCase{"Small", QRect(560, 330, 440, 250), true},
                                           HelpCase{"Small", QRect(30, 30, 300, 200), true},
                                           HelpCase{"Wide", QRect(1900, 560, 380, 220), false},
                                           HelpCase{"Wide", QRect(1800, 500, 480, 280), true}));

// Where a window goes within a screen's free area: as large as it asks up to what fits with its
// frame, centred over the window that asks, moved as little as needed to stay inside.
struct FitCase {
    const char* name;
    QRect available;
    QSize wanted;
    QRect over;
    QRect expected; // without the frame
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class FitWithin : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitWithin, KeepsTheFramedWindowInsideTheScreen) {
    const FitCase& c = GetParam();
    const QMargins frame(3, 24, 3, 3);
    const QRect placed = platform::fitWithin(c.available, c.wanted, frame, c.over);
    EXPECT_EQ(placed, c.expected) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                  << placed.height();
    EXPECT_TRUE(c.available.contains(placed.marginsAdded(frame)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitWithin,
    ::testing::Values(
        // 1030 by 620 does not fit 1024 by 600: as large as the screen holds, frame and all.
        FitCase{"SmallScreenFromTheMiddle", QRect(0, 0, 1024, 600), QSize(1030, 620),
                QRect(300, 200, 400, 200), QRect(3, 24, 1018, 573)},
        // It fits 1280 by 800 beside it: its own size, centred over the window that asks.
        FitCase{"WideScreenCentred", QRect(1024, 0, 1280, 800), QSize(1030, 620), QRect(1400, 150, 500, 300),
                QRect(1135, 24, 1030, 620)},
        // Asked from the bottom right corner: moved up and left until the frame is inside.
        FitCase{"WideScreenFromTheCorner", QRect(1024, 0, 1280, 800), QSize(1030, 620),
                QRect(2000, 600, 300, 200), QRect(1271, 177, 1030, 620)},
        // A screen with a taskbar at the top: the free area starts below it.
        FitCase{"BelowATaskbar", QRect(0, 30, 1024, 570), QSize(600, 400), QRect(0, 0, 100, 60),
                QRect(3, 54, 600, 400)},
        // Nothing to centre over: the middle of the screen.
        FitCase{"NoWindowAsks", QRect(0, 0, 1280, 800), QSize(600, 400), QRect(),
                QRect(340, 210, 600, 400)}));

// --- Message boxes -----------------------------------------------------------------------------

// Runs action on the next message box that shows, then presses its default button.
void onNextMessageBox(std::function<void(QMessageBox*)> action) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(box);
                box->defaultButton()->click();
                return;
            }
        }
    });
    timer->start(10);
}

class MessageBoxPlacement : public ChronelTest {
protected:
    platform::QtMessageService service;
};

// A dialog that shows a message as soon as it opens, before the window system has made it the
// active window: the box stands over the dialog, not over the main window behind it.
TEST_F(MessageBoxPlacement, TheBoxIsCentredOverTheDialogThatShowsIt) {
    QWidget main;
    showAt(main, QRect(40, 40, 360, 160));
    QDialog dialog(&main);
    dialog.setGeometry(QRect(560, 300, 420, 240));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QRect boxFrame;
    onNextMessageBox([&](QMessageBox* box) { boxFrame = box->frameGeometry(); });
    service.show(QStringLiteral("Please select an activity"), 0, QStringLiteral(" Chronel"));
    const QPoint offset = boxFrame.center() - dialog.geometry().center();
    EXPECT_LE(std::abs(offset.x()), 4) << boxFrame.x() << "," << boxFrame.y();
    EXPECT_LE(std::abs(offset.y()), 4) << boxFrame.x() << "," << boxFrame.y();
    EXPECT_TRUE(screenNamed(QStringLiteral("Small"))->availableGeometry().contains(boxFrame));
}

// Two messages in a row from a dialog on the wide screen: the second, shown while no window is
// active yet, stands over the dialog too.
TEST_F(MessageBoxPlacement, TheNextMessageStandsOverTheDialogToo) {
    QWidget main;
    showAt(main, QRect(40, 40, 360, 160));
    QDialog dialog(&main);
    dialog.setGeometry(QRect(1500, 400, 420, 240));
    std::vector<QRect> frames;
    onNextModal([&](QWidget*) {
        onNextMessageBox([&](QMessageBox* box) {
            frames.push_back(box->frameGeometry());
            onNextMessageBox([&](QMessageBox* next) { frames.push_back(next->frameGeometry()); });
        });
        service.show(QStringLiteral("First"), 0, QStringLiteral(" Chronel"));
        service.show(QStringLiteral("Second"), 0, QStringLiteral(" Chronel"));
        dialog.close();
    });
    dialog.exec();
    ASSERT_EQ(frames.size(), 2u);
    for (const QRect& frame : frames) {
        const QPoint offset = frame.center() - dialog.geometry().center();
        EXPECT_LE(std::abs(offset.x()), 4) << frame.x() << "," << frame.y();
        EXPECT_LE(std::abs(offset.y()), 4) << frame.x() << "," << frame.y();
    }
}

// A short message is wide enough for its title, beside the title bar's icon and buttons.
TEST_F(MessageBoxPlacement, AShortMessageKeepsItsTitleWhole) {
    QWidget main;
    showAt(main, QRect(40, 40, 360, 160));
    for (const QString& prompt : {QStringLiteral("OK?"), QStringLiteral("Please select an activity")}) {
        int width = 0;
        onNextMessageBox([&](QMessageBox* box) { width = box->width(); });
        service.show(prompt, 0, QStringLiteral(" Chronel"));
        QFont titleFont = QApplication::font();
        titleFont.setBold(true);
        const int titleBar = main.style()->pixelMetric(QStyle::PM_TitleBarHeight);
        EXPECT_GE(width, QFontMetrics(titleFont).horizontalAdvance(QStringLiteral(" Chronel")) + 4 * titleBar)
            << prompt.toStdString();
    }
}

} // namespace
