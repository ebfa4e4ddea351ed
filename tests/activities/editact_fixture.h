#pragma once

// The activity editor's test fixture: the editor loaded on a real timer file with the main window's
// clock scripted, helpers to drive its controls, and readers of the file apart from the editor.

#include "activities/editact.h"
#include "platform/messages.h"
#include "platform/oledate.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/shared.h"
#include "store/state.h"
#include "test_support.h"
#include "ui/windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace editact_testing {

using testing_support::ChronelTest;
using testing_support::onNextModal;

inline QString res(int number) {
    return LoadResString(number);
}

// The main window's clock as the editor sees it.
class FakeTiming : public TimingSource {
public:
    int timedActivityId() const override { return id; }
    bool timerIsRunning() const override { return running; }
    double elapsedTime() const override { return elapsed; }

    int id = -1;
    bool running = false;
    double elapsed = 0.0;
};

inline double hms(int h, int m, int s) {
    return (h * 3600 + m * 60 + s) / platform::kSecondsPerDay;
}

class EditActTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 15, 20)));
    }

    void TearDown() override {
        editor.reset();
        ChronelTest::TearDown();
    }

    // Loads the editor for the open timer file and fills its lists, as opening a file does.
    void load() {
        editor = std::make_unique<EditActModal>(timing);
        editor->LoadEditActModalCombos();
    }

    void openSample() {
        openAsTimerFile(copySample());
        load();
    }

    template <class T = QWidget> T* child(const QString& name) const {
        T* found = editor->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QLineEdit* edit(const QString& name) const { return child<QLineEdit>(name); }
    QPushButton* button(int number) const {
        return child<QPushButton>(QStringLiteral("Button%1").arg(number));
    }
    QPlainTextEdit* note() const { return child<QPlainTextEdit>(QStringLiteral("TBXAddress(1)")); }

    // Shows the editor modally for the activity and runs steps inside it; an editor the steps
    // leave open is cancelled afterwards.
    void runEditor(int activityId, const std::function<void()>& steps) {
        editor->ActivityID = activityId;
        bool ran = false;
        onNextModal([&](QWidget* dialog) {
            ran = true;
            EXPECT_EQ(dialog, editor.get());
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            steps();
            if (editor->isVisible())
                QTest::mouseClick(button(1), Qt::LeftButton);
        });
        editor->exec();
        EXPECT_TRUE(ran);
    }

    // Shows the editor for an activity it must close by itself while it is being shown.
    void expectClosesAtOnce(int activityId) {
        editor->ActivityID = activityId;
        bool forced = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            forced = true;
            editor->hide();
        });
        guard.start(3000);
        editor->exec();
        EXPECT_FALSE(forced) << "the editor stayed open";
        EXPECT_FALSE(editor->isVisible());
    }

    // Types into a box that gets the focus first; the box's text is replaced.
    void typeInto(QWidget* box, const QString& text) {
        box->setFocus(Qt::OtherFocusReason);
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->selectAll();
        if (auto* lines = qobject_cast<QPlainTextEdit*>(box))
            lines->selectAll();
        QTest::keyClicks(box, text);
    }

    // Makes the billable box show checked.
    void setBillable(bool billable) {
        auto* check = child<QCheckBox>(QStringLiteral("Check1"));
        if (check->isChecked() != billable)
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        EXPECT_EQ(check->isChecked(), billable);
    }

    // Reading the timer file apart from the editor's own recordsets.
    QVariant stored(int id, const QString& field) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenSnapshot);
        rs.FindFirst(QStringLiteral("ID = ") + QString::number(id));
        const QVariant value = rs.NoMatch() ? QVariant() : rs.value(field);
        EXPECT_FALSE(rs.NoMatch()) << "activity " << id;
        rs.Close();
        return value;
    }
    int activityCount() {
        dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenSnapshot);
        const int count = rs.RecordCount();
        rs.Close();
        return count;
    }
    // The ID of the first activity matching the criterion, or of the last activity.
    int activityId(const QString& criterion = QString()) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
        int id = -1;
        if (criterion.isEmpty()) {
            rs.MoveLast();
            id = rs.value(QStringLiteral("ID")).toInt();
        } else {
            rs.FindFirst(criterion);
            EXPECT_FALSE(rs.NoMatch()) << criterion.toStdString();
            if (!rs.NoMatch())
                id = rs.value(QStringLiteral("ID")).toInt();
        }
        rs.Close();
        return id;
    }
    // Adds an activity of Maria Alvarez for the Kitchen Remodel and has the editor requery, as the
    // main window does after it created one; answers its ID.
    int addActivity(double duration, bool exported, double userDate) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
        rs.AddNew();
        rs.setValue(QStringLiteral("Name ID"), 10);
        rs.setValue(QStringLiteral("CustJob ID"), 42);
        rs.setValue(QStringLiteral("Service ID"), 11);
        rs.setValue(QStringLiteral("Class ID"), 14);
        rs.setValue(QStringLiteral("UserDate"), userDate);
        rs.setValue(QStringLiteral("CreateTime"), userDate);
        rs.setValue(QStringLiteral("Duration"), duration);
        rs.setValue(QStringLiteral("Billable Status"), -1);
        rs.setValue(QStringLiteral("Note"), QStringLiteral("Trim"));
        rs.setValue(QStringLiteral("Exported"), exported ? -1 : 0);
        rs.Update();
        rs.setBookmark(rs.LastModified());
        const int id = rs.value(QStringLiteral("ID")).toInt();
        rs.Close();
        editor->RequeryActivities();
        return id;
    }

    FakeTiming timing;
    std::unique_ptr<EditActModal> editor;
};

// A row added to a list table of the open file; answers its ID.
inline qint32 addRow(const QString& table, const QString& nameField, const QString& name, int type = -1) {
    dao::Recordset rs = App().TimerDB.OpenRecordset(table, dao::dbOpenDynaset);
    rs.AddNew();
    rs.setValue(nameField, name);
    rs.setValue(QStringLiteral("UnQualName"), IndentName(name));
    if (type >= 0)
        rs.setValue(QStringLiteral("Type"), type);
    rs.Update();
    rs.setBookmark(rs.LastModified());
    const qint32 id = rs.value(QStringLiteral("ID")).toInt();
    rs.Close();
    return id;
}

// A top-level service item with its info row.
inline qint32 addItem(const QString& name) {
    const qint32 id = addRow(QStringLiteral("Items"), QStringLiteral("Name"), name);
    dao::Recordset info =
        App().TimerDB.OpenRecordset(QStringLiteral("Service Item Info"), dao::dbOpenDynaset);
    info.AddNew();
    info.setValue(QStringLiteral("Item ID"), id);
    info.setValue(QStringLiteral("Parent"), -1);
    info.Update();
    info.Close();
    return id;
}

} // namespace editact_testing
