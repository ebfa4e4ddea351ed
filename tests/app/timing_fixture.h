/*
 * Builds a small timer file for each clock test and opens the main window on it, with the test
 * clock held at 9:00 on a fixed day. SetUp copies the template to `path`; `build` then writes the
 * names, customers:jobs, items, class and the given activities into that copy and closes it, and
 * only afterwards may `start` open it through the saved start-up setting. The IDs `build` collects
 * let tests find their rows again through `storedDuration`. `tick` moves the clock and runs one
 * timer step by hand, so no test waits on a real timer.
 */
#pragma once

// The main window over a small timer file, with the test clock: the fixture of the clock's tests.

#include "app/currentjob.h"
#include "platform/oledate.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/state.h"
#include "test_support.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace timing_fixture {

using namespace testing_support;

// Tests compare against the program's own resource strings, so they follow whatever text each
// number holds.
inline QString res(int n) {
    return LoadResString(n);
}

// The fixed day every activity date is set relative to; SetUp puts the test clock at 9:00 on it.
inline const QDate kToday(2026, 3, 10);

// Returns a time as a fraction of a day, the unit the Duration field holds: hm(1, 10) is 4200 /
// 86400, about 0.0486.
inline double hm(int hours, int minutes, int seconds = 0) {
    return (hours * 3600 + minutes * 60 + seconds) / 86400.0;
}

// A small timer file: one person, three customers:jobs, two items, a class; today two activities,
// and one from last week that serves as a template.
class TimingTest : public ChronelTest {
public:
    // One activity for `build`: customer and item are indexes into `customers` and `items`, not
    // IDs; createdMinute sets CreateTime to that minute past 8:00, so a larger value makes a newer
    // activity.
    struct Activity {
        int customer;
        int item;
        QDate date;
        double duration;
        QString note;
        int createdMinute;
    };

protected:
    // The clock is set before the template is copied.
    void SetUp() override {
        ChronelTest::SetUp();
        clock.set(QDateTime(kToday, QTime(9, 0)));
        path = copyTemplate();
    }

    // The window is null when a test never called `start`; otherwise it is closed before it is
    // deleted.
    void TearDown() override {
        if (window) {
            window->close();
            delete window;
        }
        ChronelTest::TearDown();
    }

    // Appends one record with the given fields and returns its ID. After Update the recordset is
    // moved to LastModified so that the ID read is the new record's own.
    int add(dao::Recordset& rs, const std::vector<std::pair<const char*, QVariant>>& values) {
        rs.AddNew();
        for (const auto& [field, value] : values)
            rs.setValue(QString::fromLatin1(field), value);
        rs.Update();
        rs.setBookmark(rs.LastModified());
        return rs.value(QStringLiteral("ID")).toInt();
    }

    // Must run before `start`: it opens the copied file on its own and closes it again before the
    // window opens it.
    void build(const std::vector<Activity>& acts) {
        auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
        auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
        // One `<None>` name for each of the types 0 to 3, ahead of the real names.
        for (int type = 0; type < 4; ++type)
            add(names, {{"NameStr", QStringLiteral("<None>")},
                        {"UnQualName", QStringLiteral("<None>")},
                        {"Type", type}});
        person = add(names, {{"NameStr", QStringLiteral("Jones, Pat")},
                             {"UnQualName", QStringLiteral("Jones, Pat")},
                             {"Type", 1}});
        auto custInfo = db.OpenRecordset(QStringLiteral("Customer Info"), dao::dbOpenDynaset);
        // The order matters: Baker must be added before Baker:Porch, whose Parent is customers[1].
        // The job's UnQualName is indented by four spaces and its Indent Level is 1.
        for (const char* c : {"Acme", "Baker", "Baker:Porch"}) {
            const QString full = QString::fromLatin1(c);
            const bool job = full.contains(QLatin1Char(':'));
            customers.push_back(add(
                names,
                {{"NameStr", full}, {"UnQualName", job ? QStringLiteral("    Porch") : full}, {"Type", 0}}));
            add(custInfo, {{"Name ID", customers.back()},
                           {"Parent", job ? customers[1] : -1},
                           {"Indent Level", job ? 1 : 0}});
        }
        auto itemTable = db.OpenRecordset(QStringLiteral("Items"), dao::dbOpenDynaset);
        add(itemTable,
            {{"Name", QStringLiteral("<None>")}, {"UnQualName", QStringLiteral("<None>")}, {"Type", 0}});
        auto itemInfo = db.OpenRecordset(QStringLiteral("Service Item Info"), dao::dbOpenDynaset);
        for (const char* i : {"Consulting", "Design"}) {
            items.push_back(
                add(itemTable,
                    {{"Name", QString::fromLatin1(i)}, {"UnQualName", QString::fromLatin1(i)}, {"Type", 0}}));
            add(itemInfo, {{"Item ID", items.back()}, {"Parent", -1}, {"Indent Level", 0}});
        }
        auto classes = db.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenDynaset);
        add(classes, {{"Name", QStringLiteral("<None>")}, {"UnQualName", QStringLiteral("<None>")}});
        office = add(classes, {{"Name", QStringLiteral("Office")}, {"UnQualName", QStringLiteral("Office")}});
        // a.customer 2 is Baker:Porch; each new ID is appended to `ids` in the order of `acts`.
        auto rs = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
        for (const auto& a : acts)
            ids.push_back(
                add(rs, {{"Name ID", person},
                         {"CustJob ID", customers[static_cast<size_t>(a.customer)]},
                         {"Service ID", items[static_cast<size_t>(a.item)]},
                         {"Class ID", office},
                         {"Payroll Item ID", 2},
                         {"UserDate", platform::toOleDate(a.date)},
                         {"CreateTime", platform::toOleDate(QDateTime(a.date, QTime(8, a.createdMinute)))},
                         {"Duration", a.duration},
                         {"Billable Status", -1},
                         {"Note", a.note},
                         {"Exported", 0}}));
        db.Close();
    }

    // Saves the file as the start-up database so that Load with an empty name opens it, then keeps
    // the list and the start button, found by object name.
    void start() {
        SaveSetting(App().AppName, reg::Startup, reg::Database, path);
        window = new CurrentJob;
        ASSERT_TRUE(window->Load(QString()));
        ASSERT_TRUE(App().TimerFileOpen);
        combo = window->findChild<QComboBox*>(QStringLiteral("Combo1"));
        startButton = window->findChild<QPushButton*>(QStringLiteral("Button(2)"));
    }

    // Reads the row through the window's own open database; a missing ID fails the test and gives
    // -1.
    double storedDuration(int id) {
        auto rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
        rs.FindFirst(QStringLiteral("ID = ") + QString::number(id));
        EXPECT_FALSE(rs.NoMatch());
        return rs.NoMatch() ? -1 : rs.value(QStringLiteral("Duration")).toDouble();
    }

    // A negative count moves the clock back.
    void tick(int seconds) {
        clock.advanceSeconds(seconds);
        window->Timer1Tick();
    }

    // The hours and minutes labels joined, for example "01:10"; the blinking colon label is not
    // read.
    QString clockText() {
        return window->findChild<QLabel*>(QStringLiteral("Label"))->text() + QLatin1Char(':') +
               window->findChild<QLabel*>(QStringLiteral("LabelMin"))->text();
    }

    QString path;
    int person = 0;
    int office = 0;
    std::vector<int> customers, items, ids;
    CurrentJob* window = nullptr;
    QComboBox* combo = nullptr;
    QPushButton* startButton = nullptr;
};

// Today: index 1 is the newest activity (Baker, 00:00), index 2 Acme with 01:10.
inline const std::vector<TimingTest::Activity> kDay = {
    {0, 0, kToday, hm(1, 10), QStringLiteral("Acme note"), 1},
    {1, 1, kToday, 0.0, QString(), 2},
    {2, 0, kToday.addDays(-6), hm(0, 45), QStringLiteral("last week"), 3},
};

} // namespace timing_fixture
