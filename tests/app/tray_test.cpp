// The tray icon's menu over the running main window: its commands are the window's own.

#include "app/trayicon.h"
#include "bus_fixture.h"
#include "resources/strings.h"
#include "store/timerfile.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>

using namespace testing_support;

namespace {

// Expected menu texts are built from the same resource strings the program loads, so the
// assertions follow the resource table rather than fixed wording.
QString res(int n) {
    return LoadResString(n);
}

// Acme starts at hm(1, 10) and carries a note, Baker starts at zero; the expected menu lists Baker
// above Acme, not in the order given here.
const std::vector<BusFixture::Activity> kDay = {
    {"Acme", "Consulting", 0, hm(1, 10), "Acme note"},
    {"Baker", "Design", 0, 0.0, ""},
};

class TrayTest : public BusFixture {
protected:
    // Rebuilds the menu before searching so the lookup sees the window's current state; on no
    // match it records a non-fatal failure and returns nullptr.
    QAction* action(const QString& text) {
        tray->rebuildMenu();
        for (QAction* a : tray->menu().actions())
            if (a->text() == text)
                return a;
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }
    // Separators become "---" so the whole menu, order included, can be compared as one list.
    QStringList texts() {
        tray->rebuildMenu();
        QStringList all;
        for (QAction* a : tray->menu().actions())
            all << (a->isSeparator() ? QStringLiteral("---") : a->text());
        return all;
    }
    // Made in each test only after start(), from the fixture's window.
    std::unique_ptr<TrayIcon> tray;
};

TEST_F(TrayTest, TheMenuStartsSwitchesAndStopsAsTheWindowDoes) {
    build(kDay);
    start();
    tray = std::make_unique<TrayIcon>(*window);
    // Expected layout: the start entry, the activities with their times after a tab, res(3521),
    // the show/hide entry and res(3519), with separators between the groups.
    EXPECT_EQ(
        texts(),
        (QStringList{res(3503) + res(3538), QStringLiteral("---"), QStringLiteral("Baker (Design)\t00:00"),
                     QStringLiteral("Acme (Consulting)\t01:10"), QStringLiteral("---"), res(3521),
                     QStringLiteral("---"), QStringLiteral("&Hide Chronel"), res(3519)}));
    EXPECT_EQ(tray->icon().toolTip(), res(3648) + QStringLiteral("\nNot timing"));
    // Kept as the stopped look, for comparing with the running icon and with the icon after the
    // stop.
    const QImage stopped = tray->icon().icon().pixmap(32, 32).toImage();
    EXPECT_FALSE(stopped.isNull());

    // The start button's text changes to res(3536), which the stop entry later joins with the same
    // res(3538) suffix.
    action(res(3503) + res(3538))->trigger();
    ASSERT_TRUE(window->TimerIsRunning());
    EXPECT_EQ(startButton->text(), res(3536));
    // After 60 seconds of timing, the tooltip shows 00:01 for Baker, the running activity.
    tick(60);
    EXPECT_EQ(tray->icon().toolTip(), res(3648) + QStringLiteral("\nTiming Baker (Design) 00:01"));
    // Running, the icon carries the red mark in its corner.
    const QImage running = tray->icon().icon().pixmap(32, 32).toImage();
    EXPECT_NE(running, stopped);
    EXPECT_EQ(running.pixelColor(24, 24), QColor(0xd0, 0x20, 0x20));
    // Index 2 is Baker's entry, after the start entry and a separator; while it runs, its time is
    // shown as res(3665) instead of a clock value.
    EXPECT_EQ(texts().at(2), QStringLiteral("Baker (Design)\t") + res(3665));

    // Picking another activity while running switches the window to Acme (ids[0]) without
    // stopping, and Baker's timed minute is stored.
    action(QStringLiteral("Acme (Consulting)\t01:10"))->trigger();
    EXPECT_EQ(window->ActivityID(), ids[0]);
    EXPECT_TRUE(window->TimerIsRunning());
    EXPECT_DOUBLE_EQ(storedDuration(ids[1]), hm(0, 1));

    action(res(3536) + res(3538))->trigger();
    EXPECT_FALSE(window->TimerIsRunning());
    QCoreApplication::processEvents(); // the window tells of the stop once it has followed it
    EXPECT_EQ(tray->icon().toolTip(), res(3648) + QStringLiteral("\nNot timing"));
    EXPECT_EQ(tray->icon().icon().pixmap(32, 32).toImage(), stopped);
}

TEST_F(TrayTest, ShowHideFollowsTheWindowAndNoFileLeavesOnlyTheWindowAndExit) {
    build(kDay);
    start();
    tray = std::make_unique<TrayIcon>(*window);
    // Once triggered, the same entry is relabelled, so the next lookup asks for "&Show Chronel".
    action(QStringLiteral("&Hide Chronel"))->trigger();
    EXPECT_FALSE(window->isVisible());
    action(QStringLiteral("&Show Chronel"))->trigger();
    EXPECT_TRUE(window->isVisible());

    // The tooltip changes only after the window announces the closed file, hence processEvents
    // before the check.
    FileCloseDatabase(*window);
    QCoreApplication::processEvents();
    EXPECT_EQ(tray->icon().toolTip(), res(3648) + QStringLiteral("\nNo timer file is open"));
    tray->rebuildMenu();
    // With no file open, only the hide entry and res(3519) stay enabled; every other entry that is
    // not a separator must be disabled.
    for (QAction* a : tray->menu().actions())
        if (!a->isSeparator()) {
            EXPECT_EQ(a->isEnabled(), a->text() == QStringLiteral("&Hide Chronel") || a->text() == res(3519))
                << a->text().toStdString();
        }
}

} // namespace
