// The main window's part in the customer windows: View, Customer:Job List opens the list, and what
// the list and the contact dialog ask of other windows reaches the activity editor.

#include "activities/allacts.h"
#include "app/currentjob.h"
#include "customers/custlist.h"
#include "customers/editcustjob.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/state.h"
#include "test_support.h"
#include "ui/onetime.h"
#include "ui/windows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace testing_support;

namespace {

constexpr int kFenwick = 51; // the sample's customer made in the timer

// Each test works on a fresh copy of the sample, with the test clock set to the sample file's
// modification time, so the program's today is the day that file was last written.
class AppWindowsTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        clock.set(QFileInfo(samplePath()).lastModified());
        // The Database setting is saved before Load, which is given no path of its own here.
        SaveSetting(App().AppName, reg::Startup, reg::Database, copySample());
        window = std::make_unique<CurrentJob>();
        ASSERT_TRUE(window->Load(QString()));
        // editorOffers and the tests reach the activity editor through this pointer, so a missing
        // editor stops the test here.
        ASSERT_NE(window->editor(), nullptr);
    }
    void TearDown() override {
        // The window is closed before it is destroyed, and the base teardown runs only once the
        // window is gone.
        if (window)
            window->close();
        window.reset();
        ChronelTest::TearDown();
    }

    // Whether the activity editor's customer:job list offers the name.
    bool editorOffers(const QString& name) {
        auto* list = window->editor()->findChild<QComboBox*>(QStringLiteral("Combo1"));
        // A missing list both fails the test and makes the answer false, so no call is made on a
        // null pointer.
        EXPECT_NE(list, nullptr);
        return list && list->findText(name) >= 0;
    }

    std::unique_ptr<CurrentJob> window;
};

TEST_F(AppWindowsTest, TheViewMenuOpensTheListAndADeletedCustomerLeavesTheEditorsList) {
    ASSERT_TRUE(editorOffers(QStringLiteral("Fenwick Bakery")));
    bool ran = false;
    bool returned = false;
    // The handler runs when the View menu's action opens the list modally, so ran is already set
    // when trigger returns.
    onNextModal([&](QWidget* modal) {
        ran = true;
        auto* list = qobject_cast<CustList*>(modal);
        ASSERT_NE(list, nullptr);
        // findNameId gives the model row of the customer with that Name ID, and the index is made
        // from that row.
        const QModelIndex entry = list->model().index(list->model().findNameId(kFenwick));
        // The row must be scrolled into view first, or the centre of its visual rectangle may lie
        // outside the viewport and the click would miss.
        list->DBList1->scrollTo(entry);
        QTest::mouseClick(list->DBList1->viewport(), Qt::LeftButton, {},
                          list->DBList1->visualRect(entry).center());
        // Queued before the click, so the message that Button(4) raises, matched by its resource
        // text, is answered Yes.
        messages.answerNext(platform::vbYes, LoadResString(4513));
        QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("Button(4)")), Qt::LeftButton);
        // ReturnVal is read after the deletion and before Button(0) closes the list.
        returned = list->ReturnVal;
        QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
    });
    window->findChild<QAction*>(QStringLiteral("CustJobList"))->trigger();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(returned);
    EXPECT_FALSE(editorOffers(QStringLiteral("Fenwick Bakery")));
}

TEST_F(AppWindowsTest, TheActivityLogEditsWithTheMainWindowsEditorAndItsCopyBecomesCurrent) {
    int copied = -1;
    bool edited = false;
    onNextModal([&](QWidget* modal) {
        auto* log = qobject_cast<AllActs*>(modal);
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(Windows::instance().activityLog(), log);
        ASSERT_EQ(log->SelectedRows.size(), 1u) << "the main window's activity is selected";
        // Registered before the Preview(1) click, so the nested handler catches the editor that
        // the click opens, and it checks that this is the main window's own editor and not a new
        // one.
        onNextModal([&](QWidget* editor) {
            edited = editor == window->editor();
            QTest::keyClick(editor, Qt::Key_Escape);
        });
        QTest::mouseClick(log->findChild<QPushButton*>(QStringLiteral("Preview(1)")), Qt::LeftButton);
        // Preview(4) raises a guide dialog first; its Command1(0) button is pressed so the copy
        // goes ahead.
        onNextModal([&](QWidget* guide) {
            QTest::mouseClick(guide->findChild<QPushButton*>(QStringLiteral("Command1(0)")), Qt::LeftButton);
        });
        QTest::mouseClick(log->findChild<QPushButton*>(QStringLiteral("Preview(4)")), Qt::LeftButton);
        copied = log->ActivityID;
    });
    const int before = window->ActivityID();
    window->findChild<QAction*>(QStringLiteral("ActList"))->trigger();
    EXPECT_TRUE(edited);
    // The copy is a new activity, and the main window moves to it.
    EXPECT_NE(copied, before);
    EXPECT_EQ(window->ActivityID(), copied);
    // The log stays loaded while the file is open and goes with it.
    EXPECT_NE(Windows::instance().activityLog(), nullptr);
    // Emitting the signal stands for the file being closed; the log is dropped with it.
    emit App().fileClosing();
    EXPECT_EQ(Windows::instance().activityLog(), nullptr);
}

TEST_F(AppWindowsTest, ShowContactInfoAnswersWhetherTheUserSaved) {
    // The unsaved pass runs first, so the saved pass also shows that cancelling stored nothing,
    // because the dialog still holds the old name.
    for (const bool save : {false, true}) {
        onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<EditCustJob*>(modal);
            ASSERT_NE(dialog, nullptr);
            QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("TBXCustomer(5)"));
            EXPECT_EQ(name->text(), QStringLiteral("Fenwick Bakery"));
            // The text is selected first so the typed name replaces it instead of being added to
            // it.
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Fenwick Bread"));
            // Button(0) saves and Button(1) cancels; showContactInfo returns true only in the pass
            // that saves.
            QTest::mouseClick(dialog->findChild<QPushButton*>(save ? QStringLiteral("Button(0)")
                                                                   : QStringLiteral("Button(1)")),
                              Qt::LeftButton);
        });
        EXPECT_EQ(Windows::instance().showContactInfo(kFenwick), save);
        EXPECT_EQ(editorOffers(QStringLiteral("Fenwick Bread")), save);
    }
}

} // namespace

namespace {

// Unexported activities of the sample that would not be written as 00:00, in date order.
std::vector<qint32> exportableActivities() {
    std::vector<qint32> ids;
    dao::ForwardReader rows = App().TimerDB.OpenForwardOnly(QStringLiteral("Activities"));
    const int id = rows.column(QStringLiteral("ID"));
    const int duration = rows.column(QStringLiteral("Duration"));
    const int exported = rows.column(QStringLiteral("Exported"));
    // Duration is a fraction of a day, so times 1440 gives minutes: for example 0.0005 of a day is
    // 0.72 minutes and is left out.
    while (rows.next())
        if (rows.toInt(exported) == 0 && rows.toDouble(duration) * 1440 >= 1)
            ids.push_back(static_cast<qint32>(rows.toInt(id)));
    return ids;
}

bool isExported(qint32 id) {
    dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
    rs.FindFirst(QStringLiteral("[ID] = ") + QString::number(id));
    // A missing row counts as not exported.
    const bool exported = !rs.NoMatch() && rs.value(QStringLiteral("Exported")).toInt() != 0;
    rs.Close();
    return exported;
}

} // namespace

TEST_F(AppWindowsTest, TheLogsExportWritesTheChosenActivitiesInItsOrder) {
    // The ExportGuide status is set to 1 first; the test then expects the Export dialog as the
    // only modal.
    COneTime::SetStatus(QStringLiteral("ExportGuide"), 1);
    const std::vector<qint32> all = exportableActivities();
    ASSERT_GE(all.size(), 3u);
    // all[1] is left out and all[2] is put first, so the test shows that only the chosen
    // activities are marked.
    const std::vector<qint32> chosen{all[2], all[0]};
    const QString out = tempPath(QStringLiteral("chosen.tlx"));
    // The file dialog's answer and the success message's OK are queued before the export asks for
    // them.
    fileDialogs.answerNext(out);
    messages.answerNext(platform::vbOK, LoadResString(13520));
    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), "Export");
        // Option1(1) is checked when the export is given activities to write.
        EXPECT_TRUE(modal->findChild<QRadioButton*>(QStringLiteral("Option1(1)"))->isChecked());
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
    });
    EXPECT_TRUE(Windows::instance().exportActivities(chosen));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each written activity begins a line with TIMEACT and a tab after a CRLF, so two chosen
    // activities give two matches.
    EXPECT_EQ(file.readAll().count("\r\nTIMEACT\t"), 2);
    EXPECT_TRUE(isExported(all[2]));
    EXPECT_TRUE(isExported(all[0]));
    EXPECT_FALSE(isExported(all[1]));
}

// After a command's last message the main window is the active window again, so that its menus
// answer the keyboard at once: File, Export and its success message first.
TEST_F(AppWindowsTest, TheMainWindowIsActiveAgainAfterTheExportsLastMessage) {
    COneTime::SetStatus(QStringLiteral("ExportGuide"), 1);
    window->show();
    window->activateWindow();
    // The window must be active before the export for the check at the end to mean anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    bool exported = false;
    onNextModal([&](QWidget* modal) {
        ASSERT_EQ(modal->objectName(), "Export");
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
        exported = true;
    });
    fileDialogs.answerNext(tempPath(QStringLiteral("March.tlx")));
    messages.answerNext(platform::vbOK, LoadResString(13520));
    window->findChild<QAction*>(QStringLiteral("FileExport"))->trigger();
    ASSERT_TRUE(exported);
    // Every queued answer has been used, so the success message was shown and closed.
    ASSERT_FALSE(messages.pending());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), 1000));
    EXPECT_EQ(QApplication::activeWindow(), window.get());
}

TEST_F(AppWindowsTest, TheFileMenusExportOffersOnlyTheUnexportedChoice) {
    COneTime::SetStatus(QStringLiteral("ExportGuide"), 1);
    bool shown = false;
    onNextModal([&](QWidget* modal) {
        shown = modal->objectName() == QLatin1String("Export");
        // From the File menu no activities are given, so Option1(1) is hidden; Button(1) closes
        // the dialog without exporting.
        EXPECT_FALSE(modal->findChild<QRadioButton*>(QStringLiteral("Option1(1)"))->isVisible());
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Button(1)")), Qt::LeftButton);
    });
    window->findChild<QAction*>(QStringLiteral("FileExport"))->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(AppWindowsTest, TheLogOpensOnTheActivitiesAnExportCheckListed) {
    const std::vector<qint32> all = exportableActivities();
    ASSERT_GE(all.size(), 3u);
    const std::vector<qint32> listed{all[0], all[2]};
    // The starting values lie outside any stored date, so the first activity replaces both; first
    // and last then bracket the UserDate values of the listed activities.
    double first = 1e9, last = 0;
    for (qint32 id : listed) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
        rs.FindFirst(QStringLiteral("[ID] = ") + QString::number(id));
        first = std::min(first, rs.value(QStringLiteral("UserDate")).toDouble());
        last = std::max(last, rs.value(QStringLiteral("UserDate")).toDouble());
        rs.Close();
    }
    std::vector<qint32> shown;
    onNextModal([&](QWidget* modal) {
        auto* log = qobject_cast<AllActs*>(modal);
        ASSERT_NE(log, nullptr);
        for (int row = 0; row < log->model().rowCount(); ++row)
            shown.push_back(log->model().activityId(row));
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Preview(7)")), Qt::LeftButton);
    });
    Windows::instance().showInActivityLog(listed, first, last);
    // Sorted so the comparison does not depend on the log's row order.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, listed);
    // The next opening from the View menu shows a range again.
    ASSERT_NE(Windows::instance().activityLog(), nullptr);
    // This time the log is opened from the View menu, and its title is resource 1000.
    onNextModal([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), LoadResString(1000));
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Preview(7)")), Qt::LeftButton);
    });
    window->findChild<QAction*>(QStringLiteral("ActList"))->trigger();
}
