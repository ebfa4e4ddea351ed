// The crash-safe clock through the main window: the checkpoint in the timer file, the open-run
// record closed by every orderly end, and the recovery of a run left open.

#include "timing_fixture.h"

using namespace testing_support;
using namespace timing_fixture;

namespace {

// Adds readers that see the timer file as it stands on disk, whether or not the window has it
// open. Also adds a crash that drops everything without the window's orderly end.
class CrashSafeClock : public TimingTest {
protected:
    // The open-run record of the file, read as the next start would read it.
    std::optional<OpenRun> recordedRun() {
        // With the file open, the live connection is read. Otherwise the file is opened only for
        // this read, then closed with App state reset, so the test's no-file state is kept.
        if (App().TimerFileOpen)
            return TimerFileTiming().openRun();
        openAsTimerFile(path);
        const std::optional<OpenRun> run = TimerFileTiming().openRun();
        App().TimerDB.Close();
        App().reset();
        return run;
    }
    // Opens the file only for the read, then closes it and resets App, so afterwards no file
    // counts as open.
    double durationInFile(int id) {
        openAsTimerFile(path);
        const double stored = storedDuration(id);
        App().TimerDB.Close();
        App().reset();
        return stored;
    }
    // The program ends without a word: nothing is stopped, stored or closed in order.
    void crash() {
        // The three paths are saved first because App().reset() clears them, and the next start()
        // needs them to find the template and the sample.
        const QString appPath = App().AppPath;
        const QString templatePath = App().TemplateFilePath;
        const QString samplePath = App().SampleFilePath;
        // The window is deleted without close(), so the stop and store that close would run never
        // happen. Only what the last checkpoint wrote stays in the file.
        delete window;
        window = nullptr;
        App().TimerDB.Close();
        dao::DBEngine::Workspaces(0).Close();
        App().reset();
        App().AppPath = appPath;
        App().TemplateFilePath = templatePath;
        App().SampleFilePath = samplePath;
    }
};

TEST_F(CrashSafeClock, TheTimedDurationReachesTheFileEveryMinute) {
    build(kDay);
    start();
    window->setListIndex(2); // Acme, 01:10
    QTest::mouseClick(startButton, Qt::LeftButton);
    const std::optional<OpenRun> run = recordedRun();
    ASSERT_TRUE(run) << "the start records the open run";
    EXPECT_EQ(run->activityId, ids[0]);
    EXPECT_DOUBLE_EQ(run->began, platform::toOleDate(QDateTime(kToday, QTime(9, 0))));
    // 59 one-second ticks stay under the minute, so nothing is stored yet. The 60th reaches it and
    // writes 01:10 plus one minute, stamped 09:01.
    for (int i = 0; i < 59; ++i)
        tick(1);
    EXPECT_DOUBLE_EQ(storedDuration(ids[0]), hm(1, 10));
    tick(1);
    EXPECT_NEAR(storedDuration(ids[0]), hm(1, 11), 1e-9);
    EXPECT_DOUBLE_EQ(recordedRun()->lastWrite, platform::toOleDate(QDateTime(kToday, QTime(9, 1))));
    EXPECT_EQ(clockText(), QStringLiteral("01:11"));
}

// The four ordinary ways a run ends. Three of them close the record; SelectAnother keeps a record,
// now for the newly selected activity.
enum class End { Stop, CloseFile, ShutDown, SelectAnother };

class OrderlyEnd : public CrashSafeClock, public ::testing::WithParamInterface<End> {};

TEST_P(OrderlyEnd, ClosesTheOpenRunRecord) {
    build(kDay);
    start();
    QTest::mouseClick(startButton, Qt::LeftButton); // Baker, from 00:00
    tick(90);
    ASSERT_TRUE(recordedRun());
    switch (GetParam()) {
    case End::Stop:
        QTest::mouseClick(startButton, Qt::LeftButton);
        break;
    case End::CloseFile:
        window->findChild<QAction*>(QStringLiteral("FileCloseDatabase"))->trigger();
        break;
    case End::ShutDown:
        window->close();
        break;
    case End::SelectAnother:
        window->setListIndex(2); // the run goes on for Acme: its record replaces Baker's
        break;
    }
    const std::optional<OpenRun> run = recordedRun();
    if (GetParam() == End::SelectAnother) {
        ASSERT_TRUE(run);
        EXPECT_EQ(run->activityId, ids[0]);
    } else {
        EXPECT_FALSE(run);
        // CloseFile and ShutDown leave no file open, so the duration is read by reopening the
        // file. In every case 90 seconds are stored as two minutes.
        EXPECT_DOUBLE_EQ(App().TimerFileOpen ? storedDuration(ids[1]) : durationInFile(ids[1]), hm(0, 2));
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, OrderlyEnd,
                         ::testing::Values(End::Stop, End::CloseFile, End::ShutDown, End::SelectAnother));

// Acme (01:10) timed from 09:00; checkpoints at 09:01:30 (01:11:30), then the program is gone at
// 09:02:30. Started again at 09:05, the user is told and asked.
//
//   09:00 start    09:01:30 checkpoint    09:02:30 crash    09:05 start again
class LeftOpen : public CrashSafeClock, public ::testing::WithParamInterface<bool> {};

TEST_P(LeftOpen, TheNextStartTellsAndOffersToResume) {
    const bool resume = GetParam();
    build(kDay);
    start();
    window->setListIndex(2);
    QTest::mouseClick(startButton, Qt::LeftButton);
    // Ticks land at 45, 90 and 135 seconds, and only the one at 90 crosses a minute, so the
    // checkpoint holds 01:11:30. The last 15 seconds pass with no tick, so nothing more is written
    // before the crash at 09:02:30.
    tick(45);
    tick(45);
    tick(45);
    clock.advanceSeconds(15);
    crash();
    EXPECT_NEAR(durationInFile(ids[0]), hm(1, 11, 30), 1e-9) << "the last checkpoint is in the file";

    // The answer is queued before start() because the question comes during loading.
    clock.set(QDateTime(kToday, QTime(9, 5)));
    messages.answerNext(resume ? platform::vbYes : platform::vbNo, QStringLiteral("Do you want to resume"));
    start();
    ASSERT_EQ(messages.prompts().size(), 1u);
    const QString& text = messages.prompts()[0].text;
    // The prompt gives the checkpoint time to the minute (09:01) and the stored 01:11:30 shown as
    // 01:12.
    EXPECT_TRUE(text.contains(QStringLiteral("Acme, Consulting, 3/10/2026"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("up to 09:01"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("holds 01:12"))) << text.toStdString();
    EXPECT_EQ(window->TimerIsRunning(), resume);
    if (resume) {
        EXPECT_EQ(window->ActivityID(), ids[0]);
        EXPECT_EQ(startButton->text(), res(3536));
        EXPECT_TRUE(combo->currentText().endsWith(res(3665)));
        ASSERT_TRUE(recordedRun());
        tick(45);
        QTest::mouseClick(startButton, Qt::LeftButton);
        EXPECT_DOUBLE_EQ(storedDuration(ids[0]), hm(1, 12)) << "01:11:30 and 45 s more, to the minute";
    } else {
        // Declining clears the record and keeps the checkpoint. A fresh 45-second run then takes
        // 01:12 to 01:12:45, which is stored as 01:13.
        EXPECT_FALSE(recordedRun());
        EXPECT_DOUBLE_EQ(storedDuration(ids[0]), hm(1, 12)) << "kept as a stop would have stored it";
        window->setListIndex(2);
        QTest::mouseClick(startButton, Qt::LeftButton);
        tick(45);
        QTest::mouseClick(startButton, Qt::LeftButton);
        EXPECT_DOUBLE_EQ(storedDuration(ids[0]), hm(1, 13));
    }
    // A close and a fresh start show that the answered record is gone: the prompt count stays at
    // one.
    window->close();
    delete window;
    window = nullptr;
    start();
    EXPECT_EQ(messages.prompts().size(), 1u) << "the record is gone: no second message";
}

INSTANTIATE_TEST_SUITE_P(Answers, LeftOpen, ::testing::Bool());

// A run left open on an earlier day is reported in a box answered with OK, and its record is
// dropped. The clock does not start.
TEST_F(CrashSafeClock, ARunLeftOpenYesterdayIsToldOfButNotResumed) {
    build(kDay);
    start();
    QTest::mouseClick(startButton, Qt::LeftButton);
    tick(61);
    crash();
    clock.set(QDateTime(kToday.addDays(1), QTime(8, 0)));
    messages.answerNext(platform::vbOK, QStringLiteral("up to 09:01"));
    start();
    ASSERT_EQ(messages.prompts().size(), 1u);
    EXPECT_FALSE(messages.prompts()[0].text.contains(QStringLiteral("resume")));
    EXPECT_FALSE(window->TimerIsRunning());
    EXPECT_FALSE(recordedRun());
    // The 61 seconds crossed one minute, so the checkpoint stored one minute for Baker.
    EXPECT_DOUBLE_EQ(storedDuration(ids[1]), hm(0, 1));
}

} // namespace
