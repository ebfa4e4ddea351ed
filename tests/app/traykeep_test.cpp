// The desktop's preferences over the running main window: closing it into the tray, and the
// reminder when nothing is timed, told to a fake notification service on the private session bus
// or, without one, in a message box over the window.

#include "../desktop/fake_notifications.h"
#include "app/remindernotice.h"
#include "app/trayicon.h"
#include "bus_fixture.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/state.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

using namespace testing_support;

namespace {

// Same helper as in the tray menu tests: expected texts come from the loaded resource strings.
QString res(int n) {
    return LoadResString(n);
}

const std::vector<BusFixture::Activity> kDay = {
    {"Acme", "Consulting", 0, 0.0, ""},
};

// name becomes the suffix of the test's name; hides is the expected result of closing the window
// for the given setting and tray availability.
struct CloseCase {
    const char* name;
    bool keepInTray;
    bool trayAvailable;
    bool hides;
};

class KeepInTray : public BusFixture, public ::testing::WithParamInterface<CloseCase> {
protected:
    // The activity's duration as the closed file holds it.
    double durationOnDisk(int id) {
        // Opens the file apart from the program's own handle, after the program has closed it; -1
        // for a missing row makes the duration check fail instead of reading a value that is not
        // there.
        auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
        auto rs = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
        rs.FindFirst(QStringLiteral("ID = ") + QString::number(id));
        const double duration = rs.NoMatch() ? -1 : rs.value(QStringLiteral("Duration")).toDouble();
        rs.Close();
        db.Close();
        return duration;
    }
};

TEST_P(KeepInTray, ClosingHidesOnlyWithTheSettingAndATrayAndExitAlwaysEnds) {
    const CloseCase& c = GetParam();
    build(kDay);
    start();
    // Captured by reference, so the window's query reads this variable each time it asks.
    bool trayThere = c.trayAvailable;
    window->setTrayAvailable([&trayThere] { return trayThere; });
    auto* keep = window->findChild<QAction*>(QStringLiteral("PrefsKeepInTray"));
    ASSERT_NE(keep, nullptr);
    EXPECT_FALSE(keep->isChecked()); // off until the user turns it on
    if (c.keepInTray) {
        keep->trigger();
        EXPECT_TRUE(keep->isChecked());
        // Triggering the action also stores "1" under KeepInTray in the Startup settings.
        EXPECT_EQ(setting(reg::Startup, QStringLiteral("KeepInTray")), QStringLiteral("1"));
    }
    auto tray = std::make_unique<TrayIcon>(*window);
    QTest::mouseClick(startButton, Qt::LeftButton);
    ASSERT_TRUE(window->TimerIsRunning());
    tick(60);

    // Of the three cases, only the setting on with a tray available hides; the other two end the
    // program here.
    window->close();
    if (!c.hides) {
        // The program's end: the clock stopped and its minute stored, the file closed.
        EXPECT_FALSE(window->TimerIsRunning());
        EXPECT_FALSE(App().TimerFileOpen);
        // Normal marks a clean end; while hidden and still timing, LastShutDown stays Running.
        EXPECT_EQ(setting(reg::Startup, reg::LastShutDown), reg::Normal);
        EXPECT_DOUBLE_EQ(durationOnDisk(ids[0]), hm(0, 1));
        return;
    }
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->TimerIsRunning());
    EXPECT_TRUE(App().TimerFileOpen);
    EXPECT_EQ(setting(reg::Startup, reg::LastShutDown), reg::Running);
    // The minute timed while hidden counts too, so Exit below stores two minutes in all.
    tick(60);
    EXPECT_TRUE(window->TimerIsRunning());

    // The tray's Exit ends the program as the window's Exit does, the window hidden or not.
    tray->rebuildMenu();
    // Exit is found by its text, res(3519); if several entries match, the last one wins.
    QAction* exit = nullptr;
    for (QAction* a : tray->menu().actions())
        if (a->text() == res(3519))
            exit = a;
    ASSERT_NE(exit, nullptr);
    exit->trigger();
    EXPECT_FALSE(window->TimerIsRunning());
    EXPECT_FALSE(App().TimerFileOpen);
    EXPECT_EQ(setting(reg::Startup, reg::LastShutDown), reg::Normal);
    EXPECT_DOUBLE_EQ(durationOnDisk(ids[0]), hm(0, 2));
}

// The name generator makes the test names SettingOff, SettingOnWithATray and
// SettingOnWithoutATray.
INSTANTIATE_TEST_SUITE_P(Cases, KeepInTray,
                         ::testing::Values(CloseCase{"SettingOff", false, true, false},
                                           CloseCase{"SettingOnWithATray", true, true, true},
                                           CloseCase{"SettingOnWithoutATray", true, false, false}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) {
                             return std::string(info.param.name);
                         });

class ReminderWindow : public BusFixture {
protected:
    // Turns the reminder on through Preferences: after minutes, from 09:00 to 17:00.
    void turnOn(int minutes) {
        // The handler must be registered before the Preferences action is triggered, because it
        // drives the dialog that the trigger opens.
        onNextModal([minutes](QWidget* dialog) {
            auto* check = dialog->findChild<QCheckBox*>(QStringLiteral("Check1"));
            // The minutes box stays disabled until the check box is ticked.
            EXPECT_FALSE(check->isChecked());
            auto* spin = dialog->findChild<QSpinBox*>(QStringLiteral("Minutes"));
            EXPECT_FALSE(spin->isEnabled());
            QTest::mouseClick(check, Qt::LeftButton);
            EXPECT_TRUE(spin->isEnabled());
            spin->setValue(minutes);
            dialog->findChild<QTimeEdit*>(QStringLiteral("From"))->setTime(QTime(9, 0));
            dialog->findChild<QTimeEdit*>(QStringLiteral("To"))->setTime(QTime(17, 0));
            // Clicking Button(0) keeps the entered values, as the settings checks after the
            // trigger confirm.
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
        });
        window->findChild<QAction*>(QStringLiteral("PrefsReminder"))->trigger();
        EXPECT_EQ(setting(QStringLiteral("Reminder"), QStringLiteral("Enabled")), QStringLiteral("1"));
        EXPECT_EQ(setting(QStringLiteral("Reminder"), QStringLiteral("Minutes")), QString::number(minutes));
    }
    // Moves the fake clock and asks the notice to check at once, so each reminder falls at an
    // exact minute instead of waiting on a timer.
    void after(int minutes) {
        clock.advanceSeconds(minutes * 60);
        notice->check();
    }
    std::unique_ptr<ReminderNotice> notice;
};

TEST_F(ReminderWindow, TheDesktopIsToldOnceAndItsActionShowsTheWindow) {
    // The fake service registered on the session bus is what the notice uses; the message-box test
    // below has no such service.
    FakeNotifications service;
    ASSERT_TRUE(service.registered());
    build(kDay);
    start();
    notice = std::make_unique<ReminderNotice>(*window, QDBusConnection::sessionBus());
    // An hour passes without any reminder, because the setting is off.
    after(60);
    EXPECT_TRUE(service.received.isEmpty()); // off by default
    turnOn(20);                              // 10:00

    // A predicate that is never true makes serveUntil pump the bus only until its limit of 200,
    // giving a stray notification time to arrive.
    after(19);
    serveUntil([] { return false; }, 200);
    EXPECT_TRUE(service.received.isEmpty());
    // At the 20th idle minute the desktop is told once.
    after(1);
    ASSERT_TRUE(service.waitFor(1));
    EXPECT_EQ(service.received.at(0).body, QStringLiteral("Nothing has been timed for the last 20 minutes."));
    // Thirty more idle minutes bring no second notification: one reminder per idle stretch.
    after(30);
    serveUntil([] { return false; }, 200);
    EXPECT_EQ(service.received.size(), 1);

    // With the window hidden, invoking the notification's show action through the service must
    // bring the window back.
    window->hide();
    ASSERT_TRUE(serveUntil([&] { return notice->notifier().lastId() != 0; }));
    service.invoke(notice->notifier().lastId(), QString::fromLatin1(desktop::kShowAction));
    ASSERT_TRUE(serveUntil([&] { return window->isVisible(); }));

    // A run of the clock starts a new stretch: told again 20 minutes after it stopped.
    QTest::mouseClick(startButton, Qt::LeftButton);
    // Five minutes of timing, then a stop; the new idle stretch counts from the stop, so no
    // reminder at 19 minutes, and the second one comes at 20.
    tick(300);
    QTest::mouseClick(startButton, Qt::LeftButton);
    QCoreApplication::processEvents(); // the window tells of the stop
    after(19);
    serveUntil([] { return false; }, 200);
    EXPECT_EQ(service.received.size(), 1);
    after(1);
    ASSERT_TRUE(service.waitFor(2));
}

TEST_F(ReminderWindow, WithoutANotificationServiceAMessageBoxSaysItOverTheWindow) {
    build(kDay);
    start();
    // No fake service exists here, so the reminder falls back to a message box.
    notice = std::make_unique<ReminderNotice>(*window, QDBusConnection::sessionBus());
    turnOn(15);
    window->hide();
    // Queues answer 1 for the prompt with this exact text; the window is shown again so the box
    // appears over it.
    messages.answerNext(1, QStringLiteral("Nothing has been timed for the last 15 minutes."));
    after(15);
    ASSERT_TRUE(serveUntil([&] { return !messages.prompts().empty(); }));
    EXPECT_TRUE(window->isVisible());
}

} // namespace
