// chronel-cli status, start, stop and toggle, run as a program against the main window running in
// this test (its clock on the test's private session bus), and with no Chronel running.

#include "bus_fixture.h"
#include "store/state.h"
#include "store/timerfile.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace testing_support;

namespace {

// Two activities for the test day. Acme already holds 1 hour 10 minutes, so its clock opens at
// 01:10. Baker holds nothing, and a start with no ID times Baker, as the assertions below expect.
const std::vector<BusFixture::Activity> kDay = {
    {"Acme", "Consulting", 0, hm(1, 10), "Acme note"},
    {"Baker", "Design", 0, 0.0, ""},
};

class CliClockTest : public BusFixture {
protected:
    // Runs chronel-cli with the given arguments while this test's window serves its clock on the
    // bus. Returns the exit status, standard output and standard error.
    Outcome cli(const QStringList& arguments) { return runServing(QStringLiteral("chronel-cli"), arguments); }
};

TEST_F(CliClockTest, StatusStartStopAndToggleDriveTheRunningClock) {
    build(kDay);
    start();
    // Before any start the clock is stopped, so status exits with 0 and reports "not timing".
    Outcome o = cli({QStringLiteral("status")});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("not timing"));

    o = cli({QStringLiteral("start")});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("timing Baker (Design) 00:00"));
    EXPECT_TRUE(window->TimerIsRunning());

    // 90 seconds show as 00:02 and are stored as two minutes on stop, so a half minute rounds up
    // to the next whole minute.
    tick(90);
    o = cli({QStringLiteral("status")});
    EXPECT_EQ(o.out, QStringLiteral("timing Baker (Design) 00:02"));
    // The JSON form gives the open file's path, the exact 90 seconds beside the rounded text, and
    // the activity by ID and names.
    o = cli({QStringLiteral("status"), QStringLiteral("--format"), QStringLiteral("json")});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(o.out.toUtf8()).object();
    EXPECT_EQ(json.value(QStringLiteral("running")).toBool(), true);
    EXPECT_EQ(json.value(QStringLiteral("file")).toString(), path);
    EXPECT_EQ(json.value(QStringLiteral("elapsedSeconds")).toInteger(), 90);
    EXPECT_EQ(json.value(QStringLiteral("elapsed")).toString(), QStringLiteral("00:02"));
    const QJsonObject activity = json.value(QStringLiteral("activity")).toObject();
    EXPECT_EQ(activity.value(QStringLiteral("id")).toInt(), ids[1]);
    EXPECT_EQ(activity.value(QStringLiteral("customerJob")).toString(), QStringLiteral("Baker"));
    EXPECT_EQ(activity.value(QStringLiteral("serviceItem")).toString(), QStringLiteral("Design"));

    // A refused command exits with 1 and writes only the command name and the reason to standard
    // error. Usage errors further down exit with 2 instead.
    o = cli({QStringLiteral("start")});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, QStringLiteral("start: The clock is already running."));

    o = cli({QStringLiteral("stop")});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("not timing"));
    EXPECT_FALSE(window->TimerIsRunning());
    // Stopping stores the run in the activity: Baker's 0 plus 90 seconds, rounded, is two minutes.
    EXPECT_DOUBLE_EQ(storedDuration(ids[1]), hm(0, 2));
    o = cli({QStringLiteral("stop")});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, QStringLiteral("stop: The clock is not running."));

    // toggle starts a stopped clock and stops a running one, each time with exit 0.
    o = cli({QStringLiteral("toggle")});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_TRUE(window->TimerIsRunning());
    o = cli({QStringLiteral("toggle")});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_FALSE(window->TimerIsRunning());
}

TEST_F(CliClockTest, StartWithAnIdSelectsTodaysActivityFirst) {
    build(kDay);
    start();
    // The given ID selects the activity before timing, and Acme's clock opens at its stored 01:10.
    Outcome o = cli({QStringLiteral("start"), QString::number(ids[0])});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("timing Acme (Consulting) 01:10"));
    EXPECT_EQ(window->ActivityID(), ids[0]);
    EXPECT_TRUE(window->TimerIsRunning());

    // While running, another ID switches as a click would: the clock goes on for it.
    tick(60);
    // Switching while running stores the 60 seconds in Acme, so 01:10 becomes 01:11. Baker then
    // starts from its own 00:00.
    o = cli({QStringLiteral("start"), QString::number(ids[1])});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("timing Baker (Design) 00:00"));
    EXPECT_DOUBLE_EQ(storedDuration(ids[0]), hm(1, 11));

    o = cli({QStringLiteral("start"), QStringLiteral("999")});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, QStringLiteral("start: No activity of today has the ID 999."));
    EXPECT_EQ(window->ActivityID(), ids[1]) << "a refused start changes nothing";
    // An argument that is not a number is a usage error (exit 2). A number that matches no
    // activity is refused (exit 1).
    o = cli({QStringLiteral("start"), QStringLiteral("Acme")});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, QStringLiteral("start: 'Acme' is not an activity ID"));
}

TEST_F(CliClockTest, WithNoFileStatusSaysSoAndStartIsRefused) {
    build(kDay);
    start();
    // Closing the file leaves the window and its bus service up, so the CLI still reaches it and
    // learns that no file is open.
    FileCloseDatabase(*window);
    Outcome o = cli({QStringLiteral("status")});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(o.out, QStringLiteral("not timing (no timer file is open)"));
    o = cli({QStringLiteral("status"), QStringLiteral("--format"), QStringLiteral("json")});
    // The whole compact JSON text is compared, so key order, spacing and the null values are all
    // part of the check.
    EXPECT_EQ(o.out, QStringLiteral("{\"activity\":null,\"file\":null,\"running\":false}"));
    o = cli({QStringLiteral("start")});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, QStringLiteral("start: No timer file is open."));
}

// Each parameter is one command name. No build or start happens here, so no window serves the
// clock.
class CliWithNoChronel : public CliClockTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CliWithNoChronel, SaysSoAndFails) {
    const QString command = QString::fromLatin1(GetParam());
    const Outcome o = cli({command});
    EXPECT_EQ(o.status, 1);
    // Every command fails the same way, prefixed with its own name, and writes nothing to standard
    // output.
    EXPECT_EQ(o.err, command + QStringLiteral(": Chronel is not running"));
    EXPECT_EQ(o.out, QString());
}

INSTANTIATE_TEST_SUITE_P(Commands, CliWithNoChronel, ::testing::Values("status", "start", "stop", "toggle"));

// No Chronel runs here, yet the answer is the usage error, so the format is checked before the
// running program is sought.
TEST_F(CliClockTest, AWrongFormatIsAUsageError) {
    const Outcome o = cli({QStringLiteral("status"), QStringLiteral("--format"), QStringLiteral("xml")});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, QStringLiteral("status: 'xml' is not a format: text or json"));
}

} // namespace
