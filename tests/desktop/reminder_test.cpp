// The reminder when nothing is timed: when its rules speak, against a clock the test moves, and the
// notification it sends to a fake notification service on the test's private session bus.

#include "desktop/notifier.h"
#include "desktop/reminder.h"
#include "fake_notifications.h"
#include "resources/strings.h"

#include <QDBusConnection>
#include <QSignalSpy>

#include <gtest/gtest.h>

using desktop::NothingTimedReminder;
using desktop::ReminderSettings;
using testing_support::FakeNotifications;
using testing_support::serveUntil;

namespace {

// One moment fed to the reminder: a day offset, a wall time, the file and clock state, and the
// number of remind signals expected so far, counted from the start of the scenario.
struct Step {
    int day; // days after 10 March 2026
    const char* time;
    bool fileOpen;
    bool running;
    int reminders; // told so far
};

// A named run of steps under fixed settings. The steps are applied in order to one reminder.
struct Scenario {
    const char* name;
    ReminderSettings settings;
    std::vector<Step> steps;
};

// Builds settings that are switched on, given in brace order as true, minutes, start and end. The
// defaults are 30 quiet minutes within 9:00 to 17:00.
ReminderSettings on(int minutes = 30, QTime from = QTime(9, 0), QTime to = QTime(17, 0)) {
    return {true, minutes, from, to};
}

// gtest finds this overload by argument-dependent lookup and prints a failing parameter by its
// name instead of dumping its bytes.
void PrintTo(const Scenario& scenario, std::ostream* os) {
    *os << scenario.name;
}

class ReminderRules : public ::testing::TestWithParam<Scenario> {};

// One reminder lives through all the steps, so its state carries over from one update to the next,
// and the running total is checked after each one.
TEST_P(ReminderRules, SpeaksOnlyWhenTheQuietTimeInWorkingHoursIsReached) {
    const Scenario& scenario = GetParam();
    NothingTimedReminder reminder;
    reminder.setSettings(scenario.settings);
    QStringList said;
    QObject::connect(&reminder, &NothingTimedReminder::remind, [&](const QString& text) { said << text; });
    for (const Step& step : scenario.steps) {
        // Adding days to a fixed start date lets scenarios cross midnight. Times must be two-digit
        // HH:mm, or QTime::fromString gives an invalid time.
        const QDateTime now(QDate(2026, 3, 10).addDays(step.day),
                            QTime::fromString(QString::fromLatin1(step.time), QStringLiteral("HH:mm")));
        reminder.update(now, step.fileOpen, step.running);
        EXPECT_EQ(said.size(), step.reminders) << "day " << step.day << " at " << step.time;
    }
}

// Worked cases: in CountsFromTheLastRun the clock stops at 10:00, so the quiet stretch starts
// there and the reminder comes at 10:30. AgainOnlyAfterTheClockRan runs the clock 09:40–09:50,
// giving a second reminder at 10:20. QuietBeforeTheHours waits until 9:30 even though things were
// quiet from 7:00. In OnlyWithAFileOpen, closing at 10:40 and reopening at 10:50 gives 11:20.
// HoursOverMidnight with 22:00–06:00 and 60 minutes speaks at 23:00, stays silent through the
// night, and speaks again at 23:00 the next evening. With the same start and end, the new day
// counts from 00:00.
INSTANTIATE_TEST_SUITE_P(Cases, ReminderRules,
                         ::testing::Values(Scenario{"OnceAfterTheMinutes",
                                                    on(),
                                                    {{0, "09:00", true, false, 0},
                                                     {0, "09:29", true, false, 0},
                                                     {0, "09:30", true, false, 1},
                                                     {0, "09:45", true, false, 1},
                                                     {0, "16:59", true, false, 1}}},
                                           Scenario{"CountsFromTheLastRun",
                                                    on(),
                                                    {{0, "09:00", true, true, 0},
                                                     {0, "10:00", true, false, 0},
                                                     {0, "10:29", true, false, 0},
                                                     {0, "10:30", true, false, 1}}},
                                           Scenario{"AgainOnlyAfterTheClockRan",
                                                    on(),
                                                    {{0, "09:00", true, false, 0},
                                                     {0, "09:30", true, false, 1},
                                                     {0, "09:40", true, true, 1},
                                                     {0, "09:50", true, false, 1},
                                                     {0, "10:19", true, false, 1},
                                                     {0, "10:20", true, false, 2}}},
                                           Scenario{"QuietBeforeTheHoursCountsFromTheirStart",
                                                    on(),
                                                    {{0, "07:00", true, false, 0},
                                                     {0, "09:00", true, false, 0},
                                                     {0, "09:29", true, false, 0},
                                                     {0, "09:30", true, false, 1}}},
                                           Scenario{"SilentOutsideTheHoursAndOnceMoreTheNextDay",
                                                    on(),
                                                    {{0, "09:00", true, false, 0},
                                                     {0, "09:30", true, false, 1},
                                                     {0, "17:00", true, false, 1},
                                                     {0, "23:59", true, false, 1},
                                                     {1, "08:59", true, false, 1},
                                                     {1, "09:29", true, false, 1},
                                                     {1, "09:30", true, false, 2}}},
                                           Scenario{"OnlyWithAFileOpen",
                                                    on(),
                                                    {{0, "09:00", false, false, 0},
                                                     {0, "10:00", false, false, 0},
                                                     {0, "10:00", true, false, 0},
                                                     {0, "10:29", true, false, 0},
                                                     {0, "10:30", true, false, 1},
                                                     {0, "10:40", false, false, 1},
                                                     {0, "10:50", true, false, 1},
                                                     {0, "11:20", true, false, 2}}},
                                           Scenario{"OffNeverSpeaks",
                                                    ReminderSettings{},
                                                    {{0, "09:00", true, false, 0},
                                                     {0, "12:00", true, false, 0},
                                                     {0, "16:00", true, false, 0}}},
                                           Scenario{"HoursOverMidnight",
                                                    on(60, QTime(22, 0), QTime(6, 0)),
                                                    {{0, "21:00", true, false, 0},
                                                     {0, "22:59", true, false, 0},
                                                     {0, "23:00", true, false, 1},
                                                     {1, "00:30", true, false, 1},
                                                     {1, "05:59", true, false, 1},
                                                     {1, "06:00", true, false, 1},
                                                     {1, "22:59", true, false, 1},
                                                     {1, "23:00", true, false, 2}}},
                                           Scenario{"TheSameTimeTwiceIsTheWholeDay",
                                                    on(30, QTime(0, 0), QTime(0, 0)),
                                                    {{0, "03:00", true, false, 0},
                                                     {0, "03:30", true, false, 1},
                                                     {1, "00:29", true, false, 1},
                                                     {1, "00:30", true, false, 2}}},
                                           Scenario{"AClockSetBackStartsTheStretchAgain",
                                                    on(),
                                                    {{0, "11:00", true, false, 0},
                                                     {0, "10:00", true, false, 0},
                                                     {0, "10:29", true, false, 0},
                                                     {0, "10:30", true, false, 1}}}),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name);
                         });

// The settings start out off, so the updates at 9:00 and 12:00 pass silently. Once they are
// switched on, quiet time counts from 12:00 rather than 9:00, so the reminder waits until 12:30.
// Its text carries the minutes set, 30 here.
TEST(ReminderSettingsChange, TurningTheReminderOnNeverSpeaksAtOnce) {
    NothingTimedReminder reminder;
    QSignalSpy said(&reminder, &NothingTimedReminder::remind);
    const QDate day(2026, 3, 10);
    reminder.update(QDateTime(day, QTime(9, 0)), true, false);
    reminder.update(QDateTime(day, QTime(12, 0)), true, false);
    reminder.setSettings(on(30));
    reminder.update(QDateTime(day, QTime(12, 0)), true, false);
    reminder.update(QDateTime(day, QTime(12, 29)), true, false);
    EXPECT_EQ(said.size(), 0);
    reminder.update(QDateTime(day, QTime(12, 30)), true, false);
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said.at(0).at(0).toString(), QStringLiteral("Nothing has been timed for the last 30 minutes."));
}

class NotifierTest : public ::testing::Test {
protected:
    // Notification tests need the private session bus, because the notifier talks to the service
    // only over it.
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "no session bus: run under dbus-run-session";
    }
};

// The fake claims the notifications name before the notifier is created. waitFor and serveUntil
// serve events so that the asynchronous Notify call and its answer can pass. The action list
// alternates key and label, which is why its size must be even. lastId must equal the id the fake
// answered, which is never 0.
TEST_F(NotifierTest, AsksTheNotificationServiceAndHearsItsAction) {
    FakeNotifications service;
    ASSERT_TRUE(service.registered());
    desktop::DesktopNotifier notifier(QDBusConnection::sessionBus());
    QSignalSpy shown(&notifier, &desktop::DesktopNotifier::shown);
    QSignalSpy activated(&notifier, &desktop::DesktopNotifier::activated);
    QSignalSpy unavailable(&notifier, &desktop::DesktopNotifier::unavailable);

    notifier.notify(QStringLiteral("Chronel"),
                    QStringLiteral("Nothing has been timed for the last 30 minutes."));
    ASSERT_TRUE(service.waitFor(1));
    ASSERT_TRUE(serveUntil([&] { return shown.size() == 1; }));
    const testing_support::Notification& first = service.received.at(0);
    EXPECT_EQ(first.appName, LoadResString(3648));
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.summary, QStringLiteral("Chronel"));
    EXPECT_EQ(first.body, QStringLiteral("Nothing has been timed for the last 30 minutes."));
    EXPECT_TRUE(first.actions.contains(QString::fromLatin1(desktop::kShowAction)));
    EXPECT_EQ(first.actions.size() % 2, 0) << "actions come as key and label";
    EXPECT_EQ(first.hints.value(QStringLiteral("desktop-entry")).toString(),
              QStringLiteral("org.chronel.Chronel"));
    const uint id = notifier.lastId();
    EXPECT_EQ(shown.at(0).at(0).toUInt(), id);
    EXPECT_NE(id, 0u);

    // Another program's notification, or a key of no action of ours, changes nothing.
    service.invoke(id + 1, QString::fromLatin1(desktop::kShowAction));
    service.invoke(id, QStringLiteral("snooze"));
    service.invoke(id, QString::fromLatin1(desktop::kShowAction));
    ASSERT_TRUE(serveUntil([&] { return activated.size() >= 1; }));
    serveUntil([] { return false; }, 200);
    EXPECT_EQ(activated.size(), 1);

    // A later reminder takes the place of the one shown.
    notifier.notify(QStringLiteral("Chronel"), QStringLiteral("again"));
    // The second notify passes the shown id as replacesId, so the fake answers with the same id
    // and the new reminder takes the place of the old one.
    ASSERT_TRUE(service.waitFor(2));
    EXPECT_EQ(service.received.at(1).replacesId, id);
    EXPECT_EQ(unavailable.size(), 0);
}

// No FakeNotifications exists here, so no program owns the notifications name and the call fails.
// The notifier must report this through unavailable and never emit shown.
TEST_F(NotifierTest, WithoutANotificationServiceSaysSo) {
    desktop::DesktopNotifier notifier(QDBusConnection::sessionBus());
    QSignalSpy unavailable(&notifier, &desktop::DesktopNotifier::unavailable);
    QSignalSpy shown(&notifier, &desktop::DesktopNotifier::shown);
    notifier.notify(QStringLiteral("Chronel"), QStringLiteral("text"));
    ASSERT_TRUE(serveUntil([&] { return unavailable.size() == 1; }));
    EXPECT_EQ(shown.size(), 0);
}

} // namespace
