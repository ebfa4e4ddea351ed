/*
 * Sets up a test fixture for the activity log. SetUp fixes the clock, opens a copy of the sample
 * file and installs ScriptedWindows as the windows the log talks to. It then deletes every
 * activity and looks up the IDs of the "<None>" entries and one named customer. Tests insert
 * activities with add or addToday, then call load and, to click, showLog, and drive the log
 * through child, box, dates, button, choose and clickRow. ScriptedWindows keeps a pointer back to
 * the loaded log, which TearDown clears before destroying the log and uninstalling the windows.
 */
#pragma once

// The Time Activity Log's test fixture: a copy of the sample file without activities, the log
// loaded as the main window loads it, the other windows scripted, and helpers to add activities and
// drive the log's controls.

#include "activities/allacts.h"
#include "activities/daterange.h"
#include "platform/help.h"
#include "platform/oledate.h"
#include "platform/twips.h"
#include "resources/strings.h"
#include "store/engine/dao.h"
#include "store/state.h"
#include "test_support.h"
#include "ui/onetime.h"
#include "ui/windows.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace allacts_testing {

using testing_support::ChronelTest;
using testing_support::onNextModal;

inline QString res(int number) {
    return LoadResString(number);
}

// The other windows as the log sees them: each request is recorded and answered from a script.
class ScriptedWindows : public Windows {
public:
    ActivityLogView* activityLog() override { return log; }
    void reloadEditorLists() override {}
    // A save in the editor has the log read its rows again, as the real editor does.
    std::optional<int> editActivity(int activityId) override {
        edits.push_back(activityId);
        // Only a set editAnswer counts as a save; with none the log is not reread and nullopt is
        // returned.
        if (editAnswer && log)
            log->requeryActivities();
        return editAnswer;
    }
    bool showContactInfo(int custJobId) override {
        contacts.push_back(custJobId);
        return false;
    }
    bool exportActivities(const std::vector<qint32>& ids) override {
        exports.push_back(ids);
        return false;
    }
    int timedActivityId() const override { return timed; }

    std::vector<int> edits;
    std::optional<int> editAnswer;
    std::vector<int> contacts;
    std::vector<std::vector<qint32>> exports;
    // What timedActivityId reports; -1 unless a test sets it.
    int timed = -1;
    ActivityLogView* log = nullptr;
};

class AllActsTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        // The clock is fixed before the file opens, so every test's "today" is 3/11/2026, the day
        // addToday and the Today preset use.
        clock.set(QDateTime(QDate(2026, 3, 11), QTime(10, 0))); // a Wednesday
        openAsTimerFile(copySample());
        Windows::install(&windows);
        clearActivities();
        // Each lookup matches the stored text exactly; add writes these IDs into the list fields
        // of every activity it makes.
        noneName = idOf(QStringLiteral("Names"), QStringLiteral("NameStr"), res(1068));
        noneItem = idOf(QStringLiteral("Items"), QStringLiteral("Name"), res(1068));
        noneClass = idOf(QStringLiteral("Classes"), QStringLiteral("Name"), res(1068));
        customer =
            idOf(QStringLiteral("Names"), QStringLiteral("NameStr"), QStringLiteral("Abernathy, Clara"));
        ASSERT_GT(customer, 0);
    }

    void TearDown() override {
        // The pointer is cleared first so that ScriptedWindows cannot hand out a destroyed log,
        // and the windows are uninstalled only after the log is gone.
        windows.log = nullptr;
        log.reset();
        Windows::install(nullptr);
        ChronelTest::TearDown();
    }

    // Reads the table front to back and returns the ID of the first row whose field equals text,
    // so with duplicate texts the earliest row wins; -1 when none match.
    int idOf(const QString& table, const QString& field, const QString& text) {
        dao::ForwardReader rows = App().TimerDB.OpenForwardOnly(table);
        const int f = rows.column(field), id = rows.column(QStringLiteral("ID"));
        while (rows.next())
            if (rows.toString(f) == text)
                return static_cast<int>(rows.toInt(id));
        return -1;
    }

    QString nameOf(int id) {
        dao::ForwardReader rows = App().TimerDB.OpenForwardOnly(QStringLiteral("Names"));
        while (rows.next())
            if (rows.toInt(rows.column(QStringLiteral("ID"))) == id)
                return rows.toString(rows.column(QStringLiteral("NameStr")));
        // An ID not in Names gives an empty string.
        return {};
    }

    void clearActivities() {
        dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenTable);
        // Deletes from the front until the table reports no records, so the loop ends only once
        // RecordCount has reached zero.
        while (rs.RecordCount() > 0) {
            rs.MoveFirst();
            rs.Delete();
        }
        rs.Close();
    }

    // An activity; custJob 0 is the "<None>" entry.
    int add(const QDate& date, int minutes, int custJob = 0, bool exported = false, int billable = 0,
            const QString& note = QString()) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenTable);
        rs.AddNew();
        rs.setValue(QStringLiteral("UserDate"), platform::toOleDate(date));
        rs.setValue(QStringLiteral("CreateTime"), platform::toOleDate(QDateTime(date, QTime(8, 0))));
        // Durations are stored as fractions of a day: 90 minutes gives 90 / 1440 = 0.0625.
        rs.setValue(QStringLiteral("Duration"), minutes / 1440.0);
        rs.setValue(QStringLiteral("Name ID"), noneName);
        // A custJob of 0 is stored as the "<None>" name's ID.
        rs.setValue(QStringLiteral("CustJob ID"), custJob ? custJob : noneName);
        rs.setValue(QStringLiteral("Service ID"), noneItem);
        rs.setValue(QStringLiteral("Class ID"), noneClass);
        rs.setValue(QStringLiteral("Billable Status"), billable);
        // True is stored as -1 and false as 0.
        rs.setValue(QStringLiteral("Exported"), exported ? -1 : 0);
        rs.setValue(QStringLiteral("Note"), note);
        rs.Update();
        // Moves to the record just added so that "ID" reads the number the table assigned it.
        rs.setBookmark(rs.LastModified());
        const int id = rs.value(QStringLiteral("ID")).toInt();
        rs.Close();
        return id;
    }

    int count() {
        dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenTable);
        const int n = rs.RecordCount();
        rs.Close();
        return n;
    }

    // Loads the log and positions it as the main window does before showing it.
    void load(int activityId = -1) {
        // Each call makes a fresh log; assigning the unique_ptr destroys any earlier one.
        log = std::make_unique<AllActs>();
        // Set before the log initialises, so an edit answered with a save can make this log read
        // its rows again.
        windows.log = log.get();
        log->ActivityID = activityId;
        log->InitForTodays();
    }
    // Shows it modelessly so that a test can click in it.
    void showLog() {
        log->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(log.get()));
    }

    template <class T = QWidget> T* child(const QString& name) const {
        T* found = log->findChild<T*>(name);
        // A missing child is a non-fatal failure naming the object, and the null pointer is still
        // returned.
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QLineEdit* box(int n) const { return child<QLineEdit>(QStringLiteral("Text%1").arg(n)); }
    QComboBox* dates() const { return child<QComboBox>(QStringLiteral("Combo1")); }
    QPushButton* button(int n) const { return child<QPushButton>(QStringLiteral("Preview(%1)").arg(n)); }
    QTableView* grid() const { return log->grid(); }

    void choose(int preset) {
        dates()->setCurrentIndex(preset);
        // setCurrentIndex does not emit activated, so the signal is sent by hand as a user's
        // choice would send it.
        emit dates()->activated(preset);
    }
    QPoint rowPoint(int row) const {
        // Aims 5 pixels into column 1 and 3 pixels into the row, so the click lands inside that
        // row's cell.
        return QPoint(grid()->columnViewportPosition(1) + 5, grid()->rowViewportPosition(row) + 3);
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, modifiers, rowPoint(row));
    }
    std::vector<int> selectedGridRows() const {
        std::vector<int> rows;
        for (const QModelIndex& index : grid()->selectionModel()->selectedRows())
            rows.push_back(index.row());
        // Sorted so that a comparison does not depend on the order in which rows were selected.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::vector<int> sortedSelectedRows() const {
        std::vector<int> rows = log->SelectedRows;
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // n activities today of 10 minutes each, with IDs in grid order.
    std::vector<int> addToday(int n) {
        std::vector<int> ids;
        for (int i = 0; i < n; ++i)
            ids.push_back(add(QDate(2026, 3, 11), 10));
        return ids;
    }

    ScriptedWindows windows;
    std::unique_ptr<AllActs> log;
    int noneName = -1, noneItem = -1, noneClass = -1, customer = -1;
};

} // namespace allacts_testing
