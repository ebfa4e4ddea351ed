// The idle question and the Time Away preference through the main window.

#include "timing_fixture.h"

#include "app/idledialogs.h"
#include "platform/idle.h"

#include <QSpinBox>

using namespace testing_support;
using namespace timing_fixture;

namespace {

// Stands in for the desktop's idle source: it reports whatever seconds holds, 0 meaning input just
// now.
class FakeIdle : public platform::IdleSource {
public:
    std::optional<qint64> idleSeconds() override { return seconds; }
    std::optional<qint64> seconds = 0;
};

class IdleWindow : public TimingTest {
protected:
    void SetUp() override {
        TimingTest::SetUp();
        // Installed after the base setup and removed only after the base teardown, so it stays
        // installed through both.
        platform::IdleSource::install(&idle);
    }
    void TearDown() override {
        TimingTest::TearDown();
        platform::IdleSource::install(nullptr);
    }
    FakeIdle idle;
};

// Acme (01:10) is timed from 09:00; no input from 09:05; back at 09:30.
TEST_F(IdleWindow, TheQuestionNamesTheActivityAndThePeriodAndRemovesTheTime) {
    build(kDay);
    start();
    window->setListIndex(2);
    QTest::mouseClick(startButton, Qt::LeftButton);
    for (int minute = 1; minute <= 30; ++minute) {
        // Minutes 1 to 5 report no idle time; from minute 6 idle grows by 60 s a tick, so at
        // minute 30 it is 1500 s, 25 minutes since input at 09:05.
        idle.seconds = minute > 5 ? (minute - 5) * 60 : 0;
        tick(60);
    }
    QString asked;
    onNextModal([&asked](QWidget* dialog) {
        asked = dialog->findChild<QLabel*>(QStringLiteral("Label1"))->text();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Remove")), Qt::LeftButton);
    });
    idle.seconds = 20;
    tick(20); // 09:30:20, the last input at 09:30
    EXPECT_TRUE(asked.contains(QStringLiteral(
        "While Chronel was timing Acme, Consulting, you were away from 09:05 to 09:30, 25 minutes.")))
        << asked.toStdString();
    EXPECT_TRUE(window->TimerIsRunning());
    // The list's entry for the timed activity ends with resource 3665.
    EXPECT_TRUE(combo->currentText().endsWith(res(3665)));
    clock.set(QDateTime(kToday, QTime(9, 35)));
    QTest::mouseClick(startButton, Qt::LeftButton);
    // 01:10 stored + 35 minutes timed - 25 away = 01:20.
    EXPECT_DOUBLE_EQ(storedDuration(ids[0]), hm(1, 20)) << "35 minutes timed, 25 of them away";
}

TEST_F(IdleWindow, RemoveAndStopStopsAtTheStartOfThePeriod) {
    build(kDay);
    start();
    window->setListIndex(2);
    QTest::mouseClick(startButton, Qt::LeftButton);
    for (int minute = 1; minute <= 30; ++minute) {
        idle.seconds = minute > 5 ? (minute - 5) * 60 : 0;
        tick(60);
    }
    onNextModal([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("RemoveAndStop")), Qt::LeftButton);
    });
    idle.seconds = 0;
    // After RemoveAndStop the timer stops at 09:05: 01:10 + 5 minutes = 01:15.
    tick(20);
    EXPECT_FALSE(window->TimerIsRunning());
    EXPECT_EQ(startButton->text(), res(3537));
    EXPECT_TRUE(combo->itemText(2).endsWith(QStringLiteral("01:15"))) << combo->itemText(2).toStdString();
    EXPECT_DOUBLE_EQ(storedDuration(ids[0]), hm(1, 15));
}

TEST_F(IdleWindow, TheTimeAwayPreferenceSetsTheThresholdOrTurnsItOff) {
    build(kDay);
    start();
    // The threshold is kept in seconds: 15 minutes is 900.
    EXPECT_EQ(window->timer().idleThreshold(), 15 * 60) << "15 minutes unless set";
    onNextModal([](QWidget* dialog) {
        auto* minutes = dialog->findChild<QSpinBox*>(QStringLiteral("Minutes"));
        EXPECT_TRUE(minutes->isEnabled());
        minutes->setValue(30);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
    });
    window->findChild<QAction*>(QStringLiteral("PrefsIdleTime"))->trigger();
    // The spin box's 30 minutes becomes 1800 seconds, and the setting is saved in minutes.
    EXPECT_EQ(window->timer().idleThreshold(), 30 * 60);
    EXPECT_EQ(setting(reg::Startup, QStringLiteral("IdleMinutes")), QStringLiteral("30"));

    // With no idle source installed the dialog reports idle time as unavailable; unchecking Check1
    // disables Minutes, and saving gives a threshold and a setting of 0.
    platform::IdleSource::install(nullptr); // a desktop that cannot tell
    onNextModal([](QWidget* dialog) {
        EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("Status"))
                        ->text()
                        .contains(QStringLiteral("unavailable")));
        dialog->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(false);
        EXPECT_FALSE(dialog->findChild<QSpinBox*>(QStringLiteral("Minutes"))->isEnabled());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
    });
    window->findChild<QAction*>(QStringLiteral("PrefsIdleTime"))->trigger();
    EXPECT_EQ(window->timer().idleThreshold(), 0);
    EXPECT_EQ(setting(reg::Startup, QStringLiteral("IdleMinutes")), QStringLiteral("0"));
}

} // namespace
