// The running main window's clock on the session bus: what a status bar or a script sees and
// does, and that the window follows as it follows its own button.

#include "../desktop/bus_client.h"
#include "bus_fixture.h"
#include "resources/strings.h"
#include "store/state.h"
#include "store/timerfile.h"

#include <QDialog>

using namespace testing_support;

namespace {

QString res(int n) {
    return LoadResString(n);
}

// Today: Acme (01:10, created first) and Baker (00:00, listed first); Cole a week ago, a template.
const std::vector<BusFixture::Activity> kDay = {
    {"Acme", "Consulting", 0, hm(1, 10), "Acme note"},
    {"Baker", "Design", 0, 0.0, ""},
    {"Cole", "Survey", 7, hm(0, 45), "last week"},
};

class BusTest : public BusFixture {
protected:
    // Any reply that is not an error gives an empty string, so tests compare with QString() for
    // success.
    QString errorOf(const QDBusMessage& reply) {
        return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QString();
    }
    BusClient client;
};

TEST_F(BusTest, PropertiesFollowStartATickASwitchAndStop) {
    build(kDay);
    start();
    BusListener listener(client.connection());
    QVariantMap all = client.allProperties();
    EXPECT_EQ(all.value(QStringLiteral("FileOpen")).toBool(), true);
    EXPECT_EQ(all.value(QStringLiteral("FilePath")).toString(), path);
    // Baker was created after Acme, so it is listed first and is the current activity.
    EXPECT_EQ(all.value(QStringLiteral("ActivityId")).toInt(), ids[1]);
    EXPECT_EQ(all.value(QStringLiteral("CustomerJob")).toString(), QStringLiteral("Baker"));
    EXPECT_EQ(all.value(QStringLiteral("ServiceItem")).toString(), QStringLiteral("Design"));
    EXPECT_EQ(all.value(QStringLiteral("Running")).toBool(), false);

    ASSERT_EQ(errorOf(client.call(QStringLiteral("Start"))), QString());
    EXPECT_TRUE(window->TimerIsRunning());
    EXPECT_EQ(startButton->text(), res(3536)) << "the window shows the start as its own";
    EXPECT_TRUE(combo->itemText(1).endsWith(res(3665)));
    // The start is the first state notice, carrying whether the clock runs and the current
    // activity's ID.
    ASSERT_TRUE(listener.waitFor(1));
    EXPECT_EQ(listener.states.last(), (QVariantList{true, ids[1]}));

    tick(90);
    EXPECT_EQ(client.property(QStringLiteral("ElapsedSeconds")).toLongLong(), 90);

    // A switch as a click in the list: Baker keeps its 90 s (two minutes), Acme goes on from 01:10.
    ASSERT_EQ(errorOf(client.call(QStringLiteral("SelectActivity"), {ids[0]})), QString());
    EXPECT_DOUBLE_EQ(storedDuration(ids[1]), hm(0, 2));
    EXPECT_EQ(window->ActivityID(), ids[0]);
    EXPECT_TRUE(window->TimerIsRunning());
    all = client.allProperties();
    EXPECT_EQ(all.value(QStringLiteral("ActivityId")).toInt(), ids[0]);
    EXPECT_EQ(all.value(QStringLiteral("CustomerJob")).toString(), QStringLiteral("Acme"));
    EXPECT_EQ(all.value(QStringLiteral("Note")).toString(), QStringLiteral("Acme note"));
    // Acme's stored 01:10 is shown as 4200 seconds, since the clock goes on from it.
    EXPECT_EQ(all.value(QStringLiteral("ElapsedSeconds")).toLongLong(), 70 * 60);
    ASSERT_TRUE(listener.waitFor(2));
    EXPECT_EQ(listener.states.last(), (QVariantList{true, ids[0]}));

    tick(600);
    ASSERT_EQ(errorOf(client.call(QStringLiteral("Toggle"))), QString());
    EXPECT_FALSE(window->TimerIsRunning());
    // Acme's 70 minutes plus the 600 seconds ticked make 01:20, stored when Toggle stops the
    // clock.
    EXPECT_DOUBLE_EQ(storedDuration(ids[0]), hm(1, 20));
    EXPECT_EQ(startButton->text(), res(3537));
    EXPECT_EQ(client.property(QStringLiteral("Running")).toBool(), false);
    ASSERT_TRUE(listener.waitFor(3));
    EXPECT_EQ(listener.states.last(), (QVariantList{false, ids[0]}));
}

TEST_F(BusTest, TheSplitAtTwentyThreeFiftyNineMovesTheTimedActivity) {
    build({{"Acme", "Consulting", 0, hm(23, 58), "long day"}});
    start();
    BusListener listener(client.connection());
    ASSERT_EQ(errorOf(client.call(QStringLiteral("Start"))), QString());
    tick(59);
    // After the first tick the activity stands at 23:58:59, still under 23:59; after the second it
    // would be 23:59:30, so the 30 seconds past 23:59 move to a new activity that keeps the note.
    tick(31); // 23:59:30
    const int continuation = window->ActivityID();
    ASSERT_NE(continuation, ids[0]);
    const QVariantMap all = client.allProperties();
    EXPECT_EQ(all.value(QStringLiteral("ActivityId")).toInt(), continuation);
    EXPECT_EQ(all.value(QStringLiteral("Running")).toBool(), true);
    EXPECT_EQ(all.value(QStringLiteral("Note")).toString(), QStringLiteral("long day"));
    EXPECT_EQ(all.value(QStringLiteral("ElapsedSeconds")).toLongLong(), 30);
    ASSERT_TRUE(listener.waitFor(2));
    EXPECT_EQ(listener.states.last(), (QVariantList{true, continuation}));
}

TEST_F(BusTest, ClosingTheFileStopsTheClockAndEmptiesTheProperties) {
    build(kDay);
    start();
    BusListener listener(client.connection());
    ASSERT_EQ(errorOf(client.call(QStringLiteral("Start"))), QString());
    tick(120);
    // Baker's 120 seconds are running when the file is closed.
    FileCloseDatabase(*window);
    {
        auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, false, true);
        auto rs = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenSnapshot);
        rs.FindFirst(QStringLiteral("ID = ") + QString::number(ids[1]));
        ASSERT_FALSE(rs.NoMatch());
        EXPECT_DOUBLE_EQ(rs.value(QStringLiteral("Duration")).toDouble(), hm(0, 2)) << "stored at the close";
        rs.Close();
        db.Close();
    }
    const QVariantMap all = client.allProperties();
    EXPECT_EQ(all.value(QStringLiteral("FileOpen")).toBool(), false);
    EXPECT_EQ(all.value(QStringLiteral("FilePath")).toString(), QString());
    // With no file, the current activity ID is -1.
    EXPECT_EQ(all.value(QStringLiteral("ActivityId")).toInt(), -1);
    EXPECT_EQ(all.value(QStringLiteral("Running")).toBool(), false);
    ASSERT_TRUE(listener.waitFor(2));
    EXPECT_EQ(listener.states.last(), (QVariantList{false, -1}));
    // Every command that acts on the clock gives the no-file error.
    for (const char* method : {"Start", "Stop", "Toggle"})
        EXPECT_EQ(errorOf(client.call(QString::fromLatin1(method))),
                  QString::fromLatin1(desktop::kErrorNoFile))
            << method;
    EXPECT_EQ(errorOf(client.call(QStringLiteral("SelectActivity"), {ids[0]})),
              QString::fromLatin1(desktop::kErrorNoFile));
}

TEST_F(BusTest, TheButtonsRulesRefuseWhatItWouldNotDo) {
    build({{"Cole", "Survey", 7, hm(0, 45), "last week"}});
    start();
    // No activity of today: the list offers the template only, and the button does nothing.
    EXPECT_EQ(errorOf(client.call(QStringLiteral("Start"))), QString::fromLatin1(desktop::kErrorNoActivity));
    EXPECT_EQ(errorOf(client.call(QStringLiteral("Toggle"))), QString::fromLatin1(desktop::kErrorNoActivity));
    // Stop gives the not-running error, not the no-activity error.
    EXPECT_EQ(errorOf(client.call(QStringLiteral("Stop"))), QString::fromLatin1(desktop::kErrorNotRunning));
    EXPECT_EQ(errorOf(client.call(QStringLiteral("SelectActivity"), {ids[0]})),
              QString::fromLatin1(desktop::kErrorNoSuchActivity))
        << "last week's activity is not in today's list";
    EXPECT_FALSE(window->TimerIsRunning());
    EXPECT_EQ(window->ActivityID(), -1);
}

TEST_F(BusTest, ADialogHoldsTheClockUntilItCloses) {
    build(kDay);
    start();
    QString refused;
    onNextModal([&](QWidget* dialog) {
        // The call is made while the customer list is open as a modal dialog, and it is refused as
        // busy.
        refused = errorOf(client.call(QStringLiteral("Start")));
        dialog->close();
    });
    window->custJobListCommand();
    EXPECT_EQ(refused, QString::fromLatin1(desktop::kErrorBusy));
    EXPECT_FALSE(window->TimerIsRunning());
    // Once the dialog has closed, the same call starts the clock.
    EXPECT_EQ(errorOf(client.call(QStringLiteral("Start"))), QString());
}

TEST_F(BusTest, ShowWindowBringsBackAMinimisedWindow) {
    build(kDay);
    start();
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());
    ASSERT_EQ(errorOf(client.call(QStringLiteral("ShowWindow"))), QString());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    window->hide();
    // ShowWindow also shows a window that was hidden, not only one that was minimised.
    ASSERT_EQ(errorOf(client.call(QStringLiteral("ShowWindow"))), QString());
    EXPECT_TRUE(window->isVisible());
}

} // namespace
