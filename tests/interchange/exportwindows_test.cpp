// The export windows on the offscreen platform: the File menu's path, the log's path, the date
// box, the file name, and the questions asked once.

#include "export_data.h"
#include "full_disk_vfs.h"
#include "interchange/exportwindows.h"
#include "platform/programend.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"
#include "test_support.h"
#include "ui/onetime.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cerrno>

using namespace testing_support;

namespace {

// Prompts and titles are compared with the resource strings by number, so these tests follow
// whatever text the resources hold.
QString res(int n) {
    return LoadResString(n);
}

// An unreadable or absent file yields the marker "<missing>" instead of an empty array, so a
// comparison with expected bytes fails visibly and timeActRows counts zero.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Looks the widget up by object name among all descendants; when none matches it records a
// non-fatal failure naming the object and returns null.
template <typename T> T* child(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Near the left edge: a check or option button stretched by its layout takes clicks only on its
// indicator and text.
void click(QWidget* window, const char* name) {
    QAbstractButton* button = child<QAbstractButton>(window, name);
    // Push buttons are clicked at their centre; for a check or option button 20 pixels high the
    // point is (6, 10), on the indicator.
    const bool pushButton = qobject_cast<QPushButton*>(button) != nullptr;
    QTest::mouseClick(button, Qt::LeftButton, {},
                      pushButton ? button->rect().center() : QPoint(6, button->height() / 2));
}

// The host FileExportCommand is driven through: running and activities choose whether the command
// refuses, and afterExport stores the activity it is told to repopulate with, so -1 means no
// refresh and 7, the value currentActivity returns, means a finished export.
class MenuHost : public ExportCommandHost {
public:
    QWidget* exportParent() override { return nullptr; }
    bool exportTimerRunning() const override { return running; }
    bool hasActivities() override { return activities; }
    int currentActivity() const override { return 7; }
    void afterExport(int activityId) override { repopulatedWith = activityId; }
    bool running = false;
    bool activities = true;
    int repopulatedWith = -1;
};

class ExportWindowsTest : public ChronelTest {
protected:
    // Each test starts from a copy of the template filled with the export data and opened as the
    // timer file; the ExportGuide status is set to 1 so the command goes straight to the export
    // dialog, while TheGuideComesFirst sets it to 0 to get the guide instead.
    void SetUp() override {
        ChronelTest::SetUp();
        const QString path = copyTemplate();
        export_data::fill(path);
        openAsTimerFile(path);
        COneTime::SetStatus(QStringLiteral("ExportGuide"), 1);
    }

    // Every activity row in the written file begins a CRLF line with the tag TIMEACT and a tab, so
    // this counts exported activities.
    int timeActRows(const QString& path) { return static_cast<int>(readAll(path).count("\r\nTIMEACT\t")); }

    // Counts the prompts shown so far whose text holds the given resource string, to check that a
    // question or warning came up exactly once.
    int promptsContaining(int text) {
        int n = 0;
        for (const Prompt& p : messages.prompts())
            n += p.text.contains(res(text)) ? 1 : 0;
        return n;
    }
};

// ---------------------------------------------------------------------------------------------
// The File menu

TEST_F(ExportWindowsTest, MenuPathShowsOnlyTheFirstChoiceAtTheLatestActivitysDate) {
    MenuHost host;
    bool shown = false;
    // The callback runs on the next modal window; clicking Button(1) cancels, so the command must
    // end without calling afterExport.
    onNextModal([&](QWidget* dialog) {
        shown = true;
        EXPECT_EQ(dialog->objectName(), "Export");
        EXPECT_EQ(dialog->windowTitle(), res(6500));
        EXPECT_FALSE(child<QRadioButton>(dialog, "Option1(1)")->isVisible());
        EXPECT_TRUE(child<QRadioButton>(dialog, "Option1(0)")->isChecked());
        EXPECT_EQ(child<QLineEdit>(dialog, "Text1")->text(), "3/8/1998");
        click(dialog, "Button(1)");
    });
    FileExportCommand(host);
    EXPECT_TRUE(shown);
    EXPECT_EQ(host.repopulatedWith, -1) << "Cancel: nothing to refresh";
}

TEST_F(ExportWindowsTest, MenuPathRefusesBeforeAnythingOpens) {
    const struct {
        const char* name;
        bool running;
        bool activities;
        int message;
    } cases[] = {{"timer running", true, true, 1046}, {"no activities", false, false, 3540}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHost host;
        host.running = c.running;
        host.activities = c.activities;
        messages.answerNext(platform::vbOK, res(c.message));
        FileExportCommand(host);
        EXPECT_EQ(host.repopulatedWith, -1);
    }
}

TEST_F(ExportWindowsTest, TheGuideComesFirstAndItsBoxSwitchesItOff) {
    COneTime::SetStatus(QStringLiteral("ExportGuide"), 0);
    MenuHost host;
    // The guide appears first; ticking Check1 and then pressing Command1(1) switches the guide off
    // and also ends the command, leaving no modal window.
    onNextModal([&](QWidget* guide) {
        EXPECT_EQ(guide->objectName(), "ExportGuide");
        click(guide, "Check1");
        click(guide, "Command1(1)");
    });
    FileExportCommand(host);
    EXPECT_FALSE(COneTime::IsEnabled(QStringLiteral("ExportGuide")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "Cancel ends the command";
}

TEST_F(ExportWindowsTest, NothingUnexportedShowsNoDialog) {
    // Runs the query named by resource 13513 once for each of activities 1 to 4, with PID set to
    // the activity; afterwards the command answers with message 6516 and opens no dialog.
    dao::QueryDef mark = GetQueryDef(res(13513));
    for (int id : {1, 2, 3, 4}) {
        mark.setParameter(QStringLiteral("PID"), id);
        ExecuteQuery(mark);
    }
    MenuHost host;
    messages.answerNext(platform::vbOK, res(6516));
    FileExportCommand(host);
    EXPECT_EQ(host.repopulatedWith, -1);
}

// The whole menu path: OK, a file name, the export, the main window refreshed.
TEST_F(ExportWindowsTest, MenuPathExportsRemembersTheFileAndRefreshes) {
    MenuHost host;
    // Answers are consumed in order: the save dialog returns a path without extension, message
    // 13520 is answered OK, and the export dialog is confirmed; the written file gains ".tlx",
    // holds four activity rows and is stored both in Prefs and in the setting.
    fileDialogs.answerNext(tempPath(QStringLiteral("march")));
    messages.answerNext(platform::vbOK, res(13520));
    onNextModal([&](QWidget* dialog) { click(dialog, "Button(0)"); });
    FileExportCommand(host);
    EXPECT_EQ(host.repopulatedWith, 7);
    const QString written = tempPath(QStringLiteral("march.tlx"));
    EXPECT_EQ(timeActRows(written), 4);
    EXPECT_EQ(Prefs().ExportFile, written);
    EXPECT_EQ(CPrefs::GetStrSetting(res(3541), res(3633), QString()), written);
    ASSERT_FALSE(fileDialogs.requests().empty());
    EXPECT_EQ(fileDialogs.requests()[0].title, res(6504));
    EXPECT_TRUE(fileDialogs.requests()[0].save);
}

TEST_F(ExportWindowsTest, TheExtensionRuleLooksAtTheFileNameOnly) {
    QDir(tempPath(QString())).mkpath(QStringLiteral("dir.d"));
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {{"march", "march.tlx"}, {"report.txt", "report.txt"}, {"dir.d/plain", "dir.d/plain.tlx"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        fileDialogs.answerNext(tempPath(QString::fromLatin1(c.typed)));
        messages.answerNext(platform::vbOK, res(13520));
        bool written = false;
        // The export body writes no activities, yet the file must still be created and written
        // must become true.
        EXPECT_TRUE(interchange::ChooseFileAndExport(
            [](interchange::ExportWriter& writer) { return writer.Run({}, nullptr); }, &written));
        EXPECT_TRUE(written);
        EXPECT_TRUE(QFile::exists(tempPath(QString::fromLatin1(c.written))));
    }
}

TEST_F(ExportWindowsTest, AnExistingFileIsReplacedOnlyOnYes) {
    const QString first = tempPath(QStringLiteral("old.tlx"));
    const QString second = tempPath(QStringLiteral("new.tlx"));
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    // No to the replace question for the existing file opens the save dialog again; the old file
    // keeps its bytes and the second path is written.
    fileDialogs.answerNext(first);
    messages.answerNext(platform::vbNo, res(6508));
    fileDialogs.answerNext(second);
    messages.answerNext(platform::vbOK, res(13520));
    bool written = false;
    EXPECT_TRUE(interchange::ChooseFileAndExport(
        [](interchange::ExportWriter& writer) { return writer.Run({}, nullptr); }, &written));
    EXPECT_EQ(readAll(first), QByteArray("keep me"));
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_EQ(messages.prompts()[0].text, first + "\r\r" + res(6508) + "\r" + res(3547));
}

TEST_F(ExportWindowsTest, AFileThatCannotBeCreatedOffersAnotherTry) {
    fileDialogs.answerNext(tempPath(QStringLiteral("missing/x.tlx")));
    messages.answerNext(platform::vbYes, res(6510));
    // The folder does not exist, so the file cannot be created; Yes to the question reopens the
    // save dialog, whose empty answer ends the command with false and written reset to false.
    fileDialogs.answerNext(QString()); // then the user gives up
    bool written = true;
    EXPECT_FALSE(interchange::ChooseFileAndExport([](interchange::ExportWriter&) { return true; }, &written));
    EXPECT_FALSE(written);
    EXPECT_TRUE(messages.prompts()[0].text.startsWith(res(6509)));
    EXPECT_EQ(messages.prompts()[0].title, res(6511));
}

// The export file's name is remembered in the timer file once the file is open, before the export
// runs. When the disk is full there (SQLITE_FULL, or an I/O error for want of room), that is the
// export's failure, told as at a full disk while marking: its two messages, no export, no file, and
// the timer file as it was. Another I/O error is a damaged file, for its handler.
TEST_F(ExportWindowsTest, AFullDiskAsTheFileNameIsRememberedIsTheExportsFailure) {
    // For each way of refusing a write, the timer file is reopened while a FullDiskVfs for the
    // journal suffix is alive, and the bytes on disk are kept to compare afterwards.
    for (const auto& c : testing_support::WriteRefusals) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const QString timer = App().TimerFilePath;
        App().TimerDB.Close();
        const QByteArray before = fileBytes(timer);
        {
            FullDiskVfs journalFull(".tdb-journal", c.cause);
            openAsTimerFile(timer);
        }
        const QString out = tempPath(QStringLiteral("full/out.tlx"));
        QDir().mkpath(tempPath(QStringLiteral("full")));
        fileDialogs.answerNext(out);
        bool ran = false;
        bool written = true;
        const auto run = [&](interchange::ExportWriter& writer) {
            ran = true;
            return writer.Run({}, nullptr);
        };
        // A damaged-file cause ends the program by throwing ProgramEnded with no prompt; otherwise
        // the two messages are answered, the call returns true and written stays false.
        if (c.damaged) {
            EXPECT_THROW(interchange::ChooseFileAndExport(run, &written), platform::ProgramEnded);
            EXPECT_TRUE(messages.prompts().empty());
        } else {
            messages.answerNext(platform::vbOK,
                                res(7563) + QStringLiteral("3026 - Not enough space on disk."));
            messages.answerNext(platform::vbOK, res(13523));
            EXPECT_TRUE(interchange::ChooseFileAndExport(run, &written));
            EXPECT_FALSE(written);
            EXPECT_EQ(messages.prompts().size(), 2u);
        }
        // Remembering the file name fails before the export body, so it never runs; the folder
        // must hold no file, hidden ones included, and the timer file its old bytes with no
        // journal left.
        EXPECT_FALSE(ran);
        EXPECT_EQ(QDir(tempPath(QStringLiteral("full"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList());
        App().TimerDB.Close();
        EXPECT_TRUE(fileBytes(timer) == before);
        EXPECT_FALSE(QFile::exists(timer + QStringLiteral("-journal")));
        openAsTimerFile(timer);
    }
}

// ---------------------------------------------------------------------------------------------
// The date box

TEST_F(ExportWindowsTest, TheDateBoxTakesKeysAndIsCheckedOnOk) {
    Export dialog;
    // Built directly rather than through the command: the second option is hidden and the first
    // chosen, as the menu path shows it.
    dialog.Option1[1]->setVisible(false);
    dialog.setOption(0);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    dialog.Text1->setFocus();
    // The T key fills the box with today's date from the test clock.
    QTest::keyClick(dialog.Text1, Qt::Key_T);
    EXPECT_EQ(dialog.Text1->text(), "3/10/2026") << "today, from the test clock";

    const struct {
        const char* typed;
        int message;
    } cases[] = {{"1/1/2070", 1069}, {"13/45/2000", 1064}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialog.Text1->setText(QString::fromLatin1(c.typed));
        messages.answerNext(platform::vbOK, res(c.message));
        click(&dialog, "Button(0)");
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays";
        EXPECT_TRUE(dialog.Text1->hasFocus());
    }
}

// ---------------------------------------------------------------------------------------------
// The log's path

TEST_F(ExportWindowsTest, NoToTheExportedQuestionKeepsTheDialogAndOkDoesNotAskAgain) {
    dao::QueryDef mark = GetQueryDef(res(13513));
    mark.setParameter(QStringLiteral("PID"), 1);
    ExecuteQuery(mark);

    Export dialog;
    dialog.chosen = interchange::ReadActivitiesById({1, 3});
    dialog.setOption(0);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Activity 1 is marked, so choosing the second option asks question 6521; No leaves the option
    // checked but the dialog open and ReturnVal false.
    messages.answerNext(platform::vbNo, res(6521));
    ASSERT_TRUE(dialog.Option1[1]->isVisible()) << dialog.Option1[1]->geometry().width();
    click(&dialog, "Option1(1)");
    EXPECT_TRUE(dialog.Option1[1]->isChecked());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.ReturnVal);

    const QString out = tempPath(QStringLiteral("again.tlx"));
    fileDialogs.answerNext(out);
    messages.answerNext(platform::vbOK, res(13520));
    // OK does not ask 6521 again: the prompt count stays at one and both chosen activities are
    // written.
    click(&dialog, "Button(0)");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.ReturnVal);
    EXPECT_EQ(promptsContaining(6521), 1);
    EXPECT_EQ(timeActRows(out), 2);
}

TEST_F(ExportWindowsTest, ThreeChosenOneOfZeroDurationExportTwoAndWarnOnce) {
    const QString out = tempPath(QStringLiteral("chosen.tlx"));
    messages.answerNext(platform::vbOK, res(6523));
    fileDialogs.answerNext(out);
    messages.answerNext(platform::vbOK, res(13520));
    onNextModal([&](QWidget* dialog) {
        EXPECT_TRUE(child<QRadioButton>(dialog, "Option1(1)")->isChecked());
        EXPECT_FALSE(child<QLineEdit>(dialog, "Text1")->isEnabled());
        click(dialog, "Button(0)");
    });
    // Activities 3, 5 and 1 are chosen; the warning 6523 comes once, two rows are written, and
    // they follow the order given rather than date order.
    EXPECT_TRUE(ExportFromLog(nullptr, false, {3, 5, 1}));
    EXPECT_EQ(promptsContaining(6523), 1);
    const QByteArray file = readAll(out);
    EXPECT_EQ(timeActRows(out), 2);
    EXPECT_LT(file.indexOf("3/7/98"), file.indexOf("3/5/98")) << "in the log's order";
}

TEST_F(ExportWindowsTest, FromTheLogWithNothingChosenOnlyTheFirstChoice) {
    onNextModal([&](QWidget* dialog) {
        EXPECT_FALSE(child<QRadioButton>(dialog, "Option1(1)")->isVisible());
        EXPECT_TRUE(child<QRadioButton>(dialog, "Option1(0)")->isChecked());
        click(dialog, "Button(1)");
    });
    // With nothing chosen only the first option shows and Cancel returns false; with true as the
    // second argument the call gives message 1046, the menu path's timer-running message, and
    // returns false.
    EXPECT_FALSE(ExportFromLog(nullptr, false, {}));
    messages.answerNext(platform::vbOK, res(1046));
    EXPECT_FALSE(ExportFromLog(nullptr, true, {1}));
}

} // namespace
