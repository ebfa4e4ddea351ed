// The clock's interface on a private session bus, called from a second connection as another
// program would, over a clock whose rules the test sets.

#include "bus_client.h"
#include "desktop/clockbus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using desktop::ClockSnapshot;
using desktop::Refusal;
using testing_support::BusClient;

namespace {

// A clock with the button's rules: a file and a current activity are needed to start.
class FakeClock : public desktop::ClockControl {
public:
    // Values that the bus reads through snapshot(). Tests write them directly to change what the
    // properties report, without going through the bus.
    ClockSnapshot state;
    // IDs that selectActivity accepts. 7 is the fixture's starting activity and 9 is the one tests
    // switch to. 8 is left out so that selecting it is refused.
    std::vector<int> today{7, 9};
    // Counts showWindow calls.
    int shown = 0;

    ClockSnapshot snapshot() const override { return state; }
    // The checks run in this order, so with no file and no activity the answer is NoFile rather
    // than NoActivity; the refusal table depends on that order. A negative activityId means no
    // activity is selected.
    Refusal start() override {
        if (!state.fileOpen)
            return Refusal::NoFile;
        if (state.activityId < 0)
            return Refusal::NoActivity;
        if (state.running)
            return Refusal::Running;
        state.running = true;
        return Refusal::None;
    }
    // As with start, a missing file is reported before the running state is looked at.
    Refusal stop() override {
        if (!state.fileOpen)
            return Refusal::NoFile;
        if (!state.running)
            return Refusal::NotRunning;
        state.running = false;
        return Refusal::None;
    }
    // Selecting is allowed while the clock runs. customerJob is set to "Job <id>", so a switch
    // changes a second property that the signal test can look for.
    Refusal selectActivity(int id) override {
        if (!state.fileOpen)
            return Refusal::NoFile;
        if (std::find(today.begin(), today.end(), id) == today.end())
            return Refusal::NoSuchActivity;
        state.activityId = id;
        state.customerJob = QStringLiteral("Job %1").arg(id);
        return Refusal::None;
    }
    void showWindow() override { ++shown; }
    // Records the path instead of opening anything and ignores fileOpen. Only busy makes it
    // refuse.
    Refusal openFile(const QString& path) override {
        if (busy)
            return Refusal::Busy;
        opened.push_back(path);
        return Refusal::None;
    }
    // Set by a test to make the next openFile answer Busy.
    bool busy = false;
    QStringList opened;
};

// Members are built in the order clock, bus, client. SetUp registers the bus on the default
// session connection, and the client's separately named connection then calls it across the bus.
class ClockBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a session bus, every call would only run into its timeout, so the test stops at
        // once with a hint.
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "no session bus: run under dbus-run-session";
        clock.state.fileOpen = true;
        clock.state.filePath = QStringLiteral("/home/pat/Firm.tdb");
        clock.state.activityId = 7;
        clock.state.customerJob = QStringLiteral("Abercrombie:Kitchen");
        clock.state.serviceItem = QStringLiteral("Design");
        clock.state.note = QStringLiteral("plans");
        clock.state.elapsedSeconds = 4500;
        QString error;
        // registerOn claims the service name and fills error when it fails.
        ASSERT_TRUE(bus.registerOn(QDBusConnection::sessionBus(), &error)) << error.toStdString();
    }

    // Gives the D-Bus error name of an error reply and an empty string otherwise, so comparing
    // with QString() checks that a call succeeded.
    QString errorOf(const QDBusMessage& reply) {
        return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QString();
    }

    FakeClock clock;
    desktop::ClockBus bus{clock};
    BusClient client;
};

// The type codes checked are D-Bus "b" for a boolean and "x" for a signed 64-bit integer. The
// notifyChanged check makes sure public slots of ClockBus itself are not exported.
TEST_F(ClockBusTest, IntrospectionDescribesTheInterface) {
    const QString xml = client.introspect();
    ASSERT_TRUE(xml.contains(QStringLiteral("<interface name=\"org.chronel.Chronel\">")))
        << xml.toStdString();
    for (const char* member :
         {"<method name=\"Start\"", "<method name=\"Stop\"", "<method name=\"Toggle\"",
          "<method name=\"SelectActivity\"", "<method name=\"ShowWindow\"", "<method name=\"OpenFile\"",
          "<signal name=\"StateChanged\"", "<property name=\"Running\" type=\"b\"",
          "<property name=\"ElapsedSeconds\" type=\"x\"", "<property name=\"CustomerJob\""})
        EXPECT_TRUE(xml.contains(QLatin1String(member))) << member;
    // Nothing of the program's own is exported beside the interface.
    EXPECT_FALSE(xml.contains(QStringLiteral("notifyChanged")));
}

// The second half changes the fake after registration and reads again, so the properties must come
// from snapshot() on each request.
TEST_F(ClockBusTest, PropertiesShowTheClock) {
    const QVariantMap all = client.allProperties();
    EXPECT_EQ(all.value(QStringLiteral("FileOpen")).toBool(), true);
    EXPECT_EQ(all.value(QStringLiteral("FilePath")).toString(), QStringLiteral("/home/pat/Firm.tdb"));
    EXPECT_EQ(all.value(QStringLiteral("ActivityId")).toInt(), 7);
    EXPECT_EQ(all.value(QStringLiteral("CustomerJob")).toString(), QStringLiteral("Abercrombie:Kitchen"));
    EXPECT_EQ(all.value(QStringLiteral("ServiceItem")).toString(), QStringLiteral("Design"));
    EXPECT_EQ(all.value(QStringLiteral("Note")).toString(), QStringLiteral("plans"));
    EXPECT_EQ(all.value(QStringLiteral("Running")).toBool(), false);
    EXPECT_EQ(all.value(QStringLiteral("ElapsedSeconds")).toLongLong(), 4500);

    clock.state.running = true;
    clock.state.elapsedSeconds = 4501;
    EXPECT_EQ(client.property(QStringLiteral("Running")).toBool(), true);
    EXPECT_EQ(client.property(QStringLiteral("ElapsedSeconds")).toLongLong(), 4501);
}

// Two Toggles in a row show that Toggle chooses Stop or Start from the state at the time of the
// call: running, then stopped, then running again.
TEST_F(ClockBusTest, MethodsDriveTheClockAndToggleFollowsIt) {
    EXPECT_EQ(errorOf(client.call(QStringLiteral("Start"))), QString());
    EXPECT_TRUE(clock.state.running);
    EXPECT_EQ(errorOf(client.call(QStringLiteral("Toggle"))), QString());
    EXPECT_FALSE(clock.state.running);
    EXPECT_EQ(errorOf(client.call(QStringLiteral("Toggle"))), QString());
    EXPECT_TRUE(clock.state.running);
    EXPECT_EQ(errorOf(client.call(QStringLiteral("Stop"))), QString());
    EXPECT_FALSE(clock.state.running);
    EXPECT_EQ(errorOf(client.call(QStringLiteral("SelectActivity"), {9})), QString());
    EXPECT_EQ(clock.state.activityId, 9);
    EXPECT_EQ(errorOf(client.call(QStringLiteral("ShowWindow"))), QString());
    EXPECT_EQ(clock.shown, 1);
    EXPECT_EQ(errorOf(client.call(QStringLiteral("OpenFile"), {QStringLiteral("/home/pat/Other.tdb")})),
              QString());
    EXPECT_EQ(clock.opened, QStringList{QStringLiteral("/home/pat/Other.tdb")});
    clock.busy = true;
    EXPECT_EQ(errorOf(client.call(QStringLiteral("OpenFile"), {QStringLiteral("/x.tdb")})),
              QString::fromLatin1(desktop::kErrorBusy));
}

// One refusal per row: the clock state before the call, the method with its argument, and the
// expected error name and message. argument is sent only for SelectActivity, the one method of the
// table that takes one.
struct RefusalCase {
    const char* name;
    bool fileOpen;
    int activityId;
    bool running;
    const char* method;
    int argument; // for SelectActivity
    const char* error;
    const char* message;
};

class ClockBusRefusals : public ClockBusTest, public ::testing::WithParamInterface<RefusalCase> {};

// After the call, running and activityId are compared with the row's own values, so any change
// made by a refused call shows up.
TEST_P(ClockBusRefusals, AnswerWithTheirError) {
    const RefusalCase& c = GetParam();
    clock.state.fileOpen = c.fileOpen;
    clock.state.activityId = c.activityId;
    clock.state.running = c.running;
    const QString method = QString::fromLatin1(c.method);
    const QDBusMessage reply =
        method == QLatin1String("SelectActivity") ? client.call(method, {c.argument}) : client.call(method);
    ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), QString::fromLatin1(c.error));
    EXPECT_EQ(reply.errorMessage(), QString::fromLatin1(c.message));
    // A refused call changes nothing.
    EXPECT_EQ(clock.state.running, c.running);
    EXPECT_EQ(clock.state.activityId, c.activityId);
}

// The Toggle rows start with the clock stopped, so Toggle tries to start it and gets Start's
// errors. SelectAnActivityNotOfToday asks for 8, which is not among today's {7, 9}. The name
// lambda turns each row's name into the test name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Calls, ClockBusRefusals,
    ::testing::Values(RefusalCase{"StartWithoutFile", false, -1, false, "Start", 0, desktop::kErrorNoFile,
                                  "No timer file is open."},
                      RefusalCase{"ToggleWithoutFile", false, -1, false, "Toggle", 0, desktop::kErrorNoFile,
                                  "No timer file is open."},
                      RefusalCase{"StopWithoutFile", false, -1, false, "Stop", 0, desktop::kErrorNoFile,
                                  "No timer file is open."},
                      RefusalCase{"SelectWithoutFile", false, -1, false, "SelectActivity", 7,
                                  desktop::kErrorNoFile, "No timer file is open."},
                      RefusalCase{"StartOnAHeading", true, -1, false, "Start", 0, desktop::kErrorNoActivity,
                                  "None of today's activities is selected."},
                      RefusalCase{"ToggleOnAHeading", true, -1, false, "Toggle", 0, desktop::kErrorNoActivity,
                                  "None of today's activities is selected."},
                      RefusalCase{"StartWhileRunning", true, 7, true, "Start", 0, desktop::kErrorRunning,
                                  "The clock is already running."},
                      RefusalCase{"StopWhileStopped", true, 7, false, "Stop", 0, desktop::kErrorNotRunning,
                                  "The clock is not running."},
                      RefusalCase{"SelectAnActivityNotOfToday", true, 7, true, "SelectActivity", 8,
                                  desktop::kErrorNoSuchActivity, "No activity of today has the ID 8."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Both observers are created before anything changes. notifyChanged is called twice with nothing
// new in between, and waitFor's settling time would show a second emission as a size of 2.
// ActivityId stayed 7, so its absence from the map shows that only changed properties are sent.
TEST_F(ClockBusTest, AChangeGoesOutOnceAsStateChangedAndPropertiesChanged) {
    QSignalSpy local(&bus, &desktop::ClockBus::StateChanged);
    testing_support::BusListener listener(client.connection());

    clock.state.running = true;
    clock.state.elapsedSeconds = 4502;
    bus.notifyChanged();
    bus.notifyChanged(); // nothing new: nothing goes out
    ASSERT_TRUE(listener.waitFor(1));
    ASSERT_EQ(local.count(), 1);
    EXPECT_EQ(local.at(0).at(0).toBool(), true);
    EXPECT_EQ(local.at(0).at(1).toInt(), 7);
    ASSERT_EQ(listener.states.size(), 1);
    EXPECT_EQ(listener.states.at(0), (QVariantList{true, 7}));
    ASSERT_EQ(listener.changes.size(), 1);
    const QVariantMap& changed = listener.changes.at(0);
    EXPECT_EQ(changed.value(QStringLiteral("Running")).toBool(), true);
    EXPECT_EQ(changed.value(QStringLiteral("ElapsedSeconds")).toLongLong(), 4502);
    EXPECT_FALSE(changed.contains(QStringLiteral("ActivityId")));

    // A refused call sends nothing; a switch of activity does.
    client.call(QStringLiteral("Start"));
    // The Start above is refused with Running, because running is already true. Only the switch to
    // 9 may add a signal, and it arrives through the bus call alone, without notifyChanged being
    // called.
    client.call(QStringLiteral("SelectActivity"), {9});
    ASSERT_TRUE(listener.waitFor(2));
    EXPECT_EQ(listener.states.size(), 2);
    EXPECT_EQ(listener.states.at(1), (QVariantList{true, 9}));
    EXPECT_EQ(listener.changes.at(1).value(QStringLiteral("CustomerJob")).toString(),
              QStringLiteral("Job 9"));
}

// The fixture's bus already owns the service name on the default connection, so a second ClockBus
// on another named connection must fail and fill in error. The extra connection is dropped at the
// end.
TEST_F(ClockBusTest, ASecondCopyCannotTakeTheName) {
    FakeClock other;
    desktop::ClockBus second(other);
    const QString name = QStringLiteral("chronel-second-copy");
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    QString error;
    EXPECT_FALSE(second.registerOn(connection, &error));
    EXPECT_FALSE(error.isEmpty());
    QDBusConnection::disconnectFromBus(name);
}

} // namespace
