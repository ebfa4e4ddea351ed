// The check before an export, through the export dialog: nothing shown when nothing looks wrong
// (the other export tests), the list when something does, and its three ways out.

#include "export_data.h"
#include "interchange/exportwindows.h"
#include "resources/strings.h"
#include "store/state.h"
#include "test_support.h"
#include "ui/onetime.h"
#include "ui/windows.h"

#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace testing_support;

namespace {

// Answers the export command with no parent window, no running timer, activities present and
// activity 1 as the current one; refreshed counts afterExport calls, so a test can tell whether an
// export reached its end.
class Host : public ExportCommandHost {
public:
    QWidget* exportParent() override { return nullptr; }
    bool exportTimerRunning() const override { return false; }
    bool hasActivities() override { return true; }
    int currentActivity() const override { return 1; }
    void afterExport(int) override { ++refreshed; }
    int refreshed = 0;
};

// Records what the log was asked to show.
class LogWindows : public Windows {
public:
    ActivityLogView* activityLog() override { return nullptr; }
    void reloadEditorLists() override {}
    void showInActivityLog(const std::vector<qint32>& ids, double first, double last) override {
        shown = ids;
        firstDate = first;
        lastDate = last;
    }
    std::vector<qint32> shown;
    double firstDate = 0;
    double lastDate = 0;
};

// Finds a button by its object name among the window's children and clicks it; the ASSERT returns
// only from this function, so the calling test goes on after recording the failure.
void click(QWidget* window, const char* name) {
    auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

class CheckBeforeExportTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        const QString path = copyTemplate();
        export_data::fill(path);
        openAsTimerFile(path);
        COneTime::SetStatus(QStringLiteral("ExportGuide"), 1);
        // A split of a forgotten clock on 7 March 1998, billable without a customer:job.
        App()
            .TimerDB
            .prepare(QStringLiteral("INSERT INTO \"Activities\" (\"ID\", \"UserDate\", \"CustJob ID\", "
                                    "\"Name ID\", \"Service ID\", "
                                    "\"Class ID\", \"Duration\", \"Billable Status\", \"Note\", "
                                    "\"Exported\") VALUES (6, 35861, 1, 8, "
                                    "2, 1, 1439.0 / 1440, -1, 'late', 0)"))
            .exec();
        // The recording windows replace the installed ones for the whole test; TearDown installs
        // nullptr before the fixture, and this member with it, goes away.
        Windows::install(&windows);
    }
    void TearDown() override {
        Windows::install(nullptr);
        ChronelTest::TearDown();
    }
    // Counts the activities whose Exported is non-zero; -1 means the count query gave no row.
    int marked() {
        dao::ForwardReader r =
            App()
                .TimerDB
                .prepare(QStringLiteral("SELECT count(*) FROM \"Activities\" WHERE \"Exported\" <> 0"))
                .query();
        return r.next() ? static_cast<int>(r.toInt(0)) : -1;
    }
    // OK in the export dialog, then action on the check's window.
    void exportWith(const std::function<void(QWidget*)>& action) {
        // The check's handler is registered inside the dialog's handler and before its OK click,
        // since that click is what brings up the check window while the dialog is still up.
        onNextModal([action](QWidget* dialog) {
            onNextModal([action](QWidget* check) {
                // On a wrong window the ASSERT leaves only this lambda, so action never runs on
                // it.
                ASSERT_EQ(check->objectName(), "ExportCheck");
                action(check);
            });
            click(dialog, "Button(0)");
        });
        FileExportCommand(host);
    }
    Host host;
    LogWindows windows;
};

TEST_F(CheckBeforeExportTest, ListsWhatLooksWrongAndExportsAnyway) {
    const QString file = tempPath(QStringLiteral("march.tlx"));
    // The save dialog is answered with the file, and the one message expected is the export's
    // success message, answered OK.
    fileDialogs.answerNext(file);
    messages.answerNext(platform::vbOK, LoadResString(13520));
    QString reasons;
    int rows = 0;
    exportWith([&](QWidget* check) {
        auto* grid = check->findChild<QTableWidget*>(QStringLiteral("Grid1"));
        ASSERT_NE(grid, nullptr);
        rows = grid->rowCount();
        reasons = grid->item(0, 6)->text();
        // 35861 days is 7 March 1998, shown month first, and 1439/1440 of a day is 23:59; row 0 is
        // activity 6, the only one the check lists.
        EXPECT_EQ(grid->item(0, 0)->text(), "3/7/1998");
        EXPECT_EQ(grid->item(0, 4)->text(), "23:59");
        click(check, "Button(0)");
    });
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(reasons,
              "10 hours or more; Exactly 23:59 (a clock left running overnight?); Billable without a "
              "customer:job or service item");
    EXPECT_EQ(QFile(file).size() > 0, true);
    // Five of the six activities are marked: activity 6 goes out despite its reasons, while the
    // fill's activity 5 has a duration of 0.
    EXPECT_EQ(marked(), 5);
    EXPECT_EQ(host.refreshed, 1);
}

TEST_F(CheckBeforeExportTest, GoBackShowsExactlyThoseActivitiesInTheLogAndWritesNothing) {
    exportWith([](QWidget* check) { click(check, "Button(1)"); });
    EXPECT_TRUE(windows.shown.empty()) << "the log comes once the export dialog has gone";
    // Lets the queued request to show the log run, now that the dialogs are closed.
    QCoreApplication::processEvents();
    EXPECT_EQ(windows.shown, std::vector<qint32>{6});
    // First and last date are the same because the one listed activity is dated 35861.
    EXPECT_EQ(windows.firstDate, 35861);
    EXPECT_EQ(windows.lastDate, 35861);
    EXPECT_EQ(marked(), 0);
    // No save dialog was asked for, so no file was chosen or written.
    EXPECT_TRUE(fileDialogs.requests().empty());
    EXPECT_EQ(host.refreshed, 0);
}

TEST_F(CheckBeforeExportTest, CancelLeavesTheExportDialogOpen) {
    bool backInDialog = false;
    exportWith([&](QWidget* check) {
        click(check, "Button(2)");
        // Registered while the check is still open, so it catches the export dialog when that is
        // shown again, and closes it with Button(1) so the command can return.
        onNextModal([&](QWidget* dialog) {
            backInDialog = dialog->objectName() == QLatin1String("Export");
            click(dialog, "Button(1)");
        });
    });
    EXPECT_TRUE(backInDialog);
    EXPECT_EQ(marked(), 0);
    EXPECT_TRUE(fileDialogs.requests().empty());
    // Even once queued events have run, Cancel has asked the log for nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(windows.shown.empty());
}

} // namespace
