/*
 * Helpers for the bus tests: a runner for the build's other programs that keeps this process's
 * event loop turning while they run, and a fixture that fills a copy of the template file, loads
 * the main window on it and registers its clock on the session bus. Tests call build before start,
 * because start loads the window on the file build has written and closed. tick moves the test
 * clock first and then runs the window's timer handler by hand, so each tick stands for exactly
 * the seconds given. TearDown drops the bus object before the window exits and is destroyed.
 */
#include "bus_fixture.h"

#include "platform/oledate.h"
#include "platform/settings.h"
#include "store/state.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>

namespace testing_support {

namespace {

// Adds one row and returns its ID; the bookmark is moved to the last modified row so that value
// reads the ID of the new record.
int add(dao::Recordset& rs, const std::vector<std::pair<const char*, QVariant>>& values) {
    rs.AddNew();
    for (const auto& [field, value] : values)
        rs.setValue(QString::fromLatin1(field), value);
    rs.Update();
    rs.setBookmark(rs.LastModified());
    return rs.value(QStringLiteral("ID")).toInt();
}

} // namespace

Outcome runServing(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment, int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    // The program is looked for in the build's binary directory.
    process.start(binDir() + QLatin1Char('/') + program, arguments);
    // A failed start is recorded, but the loop below still runs; a process that is not running
    // ends it at once.
    EXPECT_TRUE(process.waitForStarted(10000));
    const QDeadlineTimer deadline(timeoutMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        // Events are handled in 20 ms slices between 10 ms waits, so bus calls from the child get
        // answered while it runs.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForFinished(10);
    }
    Outcome outcome;
    // After a timeout the child is killed and status stays -1; a crash also leaves it at -1, and
    // only a normal exit stores the exit code.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        outcome.status = process.exitCode();
    }
    outcome.out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    outcome.err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return outcome;
}

void BusFixture::SetUp() {
    ChronelTest::SetUp();
    // Every test here needs a session bus.
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus: run under dbus-run-session";
    // The clock is fixed at 09:00 on a set day, so today's date and each activity's daysAgo come
    // out the same on every run.
    clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    path = copyTemplate();
}

void BusFixture::TearDown() {
    // The bus object was built on the window, so it is dropped before the window exits.
    bus.reset();
    if (window)
        window->exitProgram();
    window.reset();
    ChronelTest::TearDown();
}

void BusFixture::build(const std::vector<Activity>& acts) {
    auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    // Four "<None>" names, of types 0 to 3, are added before the person and the customers.
    for (int type = 0; type < 4; ++type)
        add(names, {{"NameStr", QStringLiteral("<None>")},
                    {"UnQualName", QStringLiteral("<None>")},
                    {"Type", type}});
    const int person = add(names, {{"NameStr", QStringLiteral("Jones, Pat")},
                                   {"UnQualName", QStringLiteral("Jones, Pat")},
                                   {"Type", 1}});
    auto custInfo = db.OpenRecordset(QStringLiteral("Customer Info"), dao::dbOpenDynaset);
    auto items = db.OpenRecordset(QStringLiteral("Items"), dao::dbOpenDynaset);
    auto itemInfo = db.OpenRecordset(QStringLiteral("Service Item Info"), dao::dbOpenDynaset);
    add(items, {{"Name", QStringLiteral("<None>")}, {"UnQualName", QStringLiteral("<None>")}, {"Type", 0}});
    auto classes = db.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenDynaset);
    add(classes, {{"Name", QStringLiteral("<None>")}, {"UnQualName", QStringLiteral("<None>")}});
    auto activities = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
    const QDate today = clock.now().date();
    // minute goes up by one for each activity, so creation times run 08:01, 08:02 and on in the
    // order of acts.
    int minute = 0;
    for (const Activity& a : acts) {
        const QString job = QString::fromUtf8(a.customerJob);
        const int customer = add(names, {{"NameStr", job}, {"UnQualName", job}, {"Type", 0}});
        add(custInfo, {{"Name ID", customer}, {"Parent", -1}, {"Indent Level", 0}});
        const QString itemName = QString::fromUtf8(a.item);
        const int item = add(items, {{"Name", itemName}, {"UnQualName", itemName}, {"Type", 0}});
        add(itemInfo, {{"Item ID", item}, {"Parent", -1}, {"Indent Level", 0}});
        const QDate date = today.addDays(-a.daysAgo);
        // ids keeps the activities' IDs in the order of acts, so ids[i] belongs to acts[i].
        ids.push_back(
            add(activities, {{"Name ID", person},
                             {"CustJob ID", customer},
                             {"Service ID", item},
                             {"Class ID", 1},
                             {"Payroll Item ID", 2},
                             {"UserDate", platform::toOleDate(date)},
                             {"CreateTime", platform::toOleDate(QDateTime(date, QTime(8, ++minute)))},
                             {"Duration", a.duration},
                             {"Billable Status", -1},
                             {"Note", QString::fromUtf8(a.note)},
                             {"Exported", 0}}));
    }
    // The file is closed so the window can open it in start.
    db.Close();
}

void BusFixture::start() {
    SaveSetting(App().AppName, reg::Startup, reg::Database, path);
    window = std::make_unique<CurrentJob>();
    ASSERT_TRUE(window->Load(QString()));
    ASSERT_TRUE(App().TimerFileOpen);
    combo = window->findChild<QComboBox*>(QStringLiteral("Combo1"));
    startButton = window->findChild<QPushButton*>(QStringLiteral("Button(2)"));
    bus = std::make_unique<desktop::ClockBus>(*window);
    QString error;
    // A registration failure stops the test, with the bus's error in the message.
    ASSERT_TRUE(bus->registerOn(QDBusConnection::sessionBus(), &error)) << error.toStdString();
    // Each change of the window's desktop state reaches the bus as a change notice, which the
    // listeners count.
    QObject::connect(window.get(), &CurrentJob::desktopStateChanged, bus.get(),
                     &desktop::ClockBus::notifyChanged);
}

void BusFixture::tick(int seconds) {
    // The clock moves first, so the handler sees the new time; tick(90) leaves 90 seconds on the
    // running activity.
    clock.advanceSeconds(seconds);
    window->Timer1Tick();
}

double BusFixture::storedDuration(int id) {
    auto rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
    rs.FindFirst(QStringLiteral("ID = ") + QString::number(id));
    // -1 when no row has that ID; otherwise the duration as a fraction of a day.
    return rs.NoMatch() ? -1 : rs.value(QStringLiteral("Duration")).toDouble();
}

} // namespace testing_support
