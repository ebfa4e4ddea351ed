// The main window with its timer files: start-up, opening and closing timer files (damaged, in use,
// newer, older, of another kind, named without an extension), the menus' enabled states, and the
// window with no file open.

#include "currentjob_fixture.h"
#include "ui/workingmsg.h"

#include <QAbstractItemView>

using namespace currentjob_testing;

namespace {

// With no timer file to open, the first start shows the no-file dialog with Create selected. The
// test picks the second option, confirms, and answers the message that follows.
TEST_F(MainWindowTest, AFirstStartOffersToCreateOpenOrUseTheSample) {
    bool sawDialog = false;
    onNextModal([&](QWidget* dialog) {
        sawDialog = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("No Timer File Is Open "));
        auto* create = dialog->findChild<QRadioButton*>(QStringLiteral("Option1(0)"));
        ASSERT_NE(create, nullptr);
        EXPECT_TRUE(create->isChecked());
        EXPECT_EQ(create->text(), QStringLiteral("Create &New Timer File"));
        dialog->findChild<QRadioButton*>(QStringLiteral("Option1(1)"))->click();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
    });
    messages.answerNext(platform::vbOK, res(3639) + QStringLiteral("\r") + res(3640));
    start();
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(App().TimerFileOpen);
    // Choosing the sample opens it and records its path as the start-up file. LastShutDown reads
    // Running while the program is up.
    EXPECT_EQ(window->windowTitle(), QStringLiteral(" Chronel - Sample"));
    EXPECT_EQ(setting(reg::Startup, reg::Database), App().SampleFilePath);
    EXPECT_EQ(setting(reg::Startup, reg::LastShutDown), reg::Running);
}

// Button(1) cancels the first-start dialog, which leaves the program with no file.
TEST_F(MainWindowTest, WithNoFileOnlyTheFileCommandsThatNeedNoneAreOn) {
    onNextModal([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(1)")), Qt::LeftButton);
    });
    start();
    EXPECT_FALSE(App().TimerFileOpen);
    expectEnabled(kAlwaysOn, {"ImportLists", "FileExport", "FileCloseDatabase", "FileMenuBackUp",
                              "FileMenuCondense", "Preferences", "View", "TimeMenu", "ShrinkGrowButton",
                              "Combo1", "Button(0)", "Button(1)", "Button(2)"});
    // With no file the activity list is empty and the title carries no file name.
    EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("Combo1"))->count(), 0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral(" Chronel"));
}

// A copy of the template is a file with no lists, and the question shown while it opens is
// answered No.
TEST_F(MainWindowTest, ANewFileOffersOnlyTheImportAndClosing) {
    const QString path = copyTemplate();
    messages.answerNext(platform::vbNo, res(3628));
    startWith(path);
    EXPECT_TRUE(App().TimerFileOpen);
    expectEnabled(kAlwaysOn + QStringList{"ImportLists", "FileCloseDatabase"},
                  {"FileExport", "FileMenuBackUp", "FileMenuCondense", "Preferences", "View", "TimeMenu",
                   "ShrinkGrowButton", "Combo1", "Button(0)", "Button(1)", "Button(2)"});
    EXPECT_EQ(window->windowTitle(), QStringLiteral(" Chronel - Firm"));
}

// The clock is set to the sample's modification time so the sample's activities fall on today.
// TimeMenu is in neither list, so it is not checked here.
TEST_F(MainWindowTest, AFileWithListsOpensTheFileCommands) {
    const QString path = copySample(QStringLiteral("Firm.old.tdb"));
    clock.set(QFileInfo(samplePath()).lastModified()); // the day the sample's activities end
    startWith(path);
    ASSERT_TRUE(App().TimerFileOpen);
    expectEnabled(kAlwaysOn + QStringList{"ImportLists", "FileExport", "FileCloseDatabase", "FileMenuBackUp",
                                          "FileMenuCondense", "Preferences", "View", "ShrinkGrowButton",
                                          "Combo1"},
                  {});
    EXPECT_EQ(window->windowTitle(), QStringLiteral(" Chronel - Firm"));

    // Closing sets the start-up setting to <None> and turns its own command off.
    trigger(QStringLiteral("FileCloseDatabase"));
    EXPECT_FALSE(App().TimerFileOpen);
    EXPECT_EQ(setting(reg::Startup, reg::Database), QStringLiteral("<None>"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral(" Chronel"));
    EXPECT_FALSE(enabled(QStringLiteral("FileCloseDatabase")));
    // the file is free again
    EXPECT_NO_THROW(dao::DBEngine::Workspaces(0).OpenDatabase(path, true).Close());
}

// What the main window shows when it is first painted, behind the loading message.
class FirstPaint : public QObject {
public:
    // The filter is installed before Load so the very first paint is seen. It records once and
    // never consumes an event.
    explicit FirstPaint(CurrentJob& window) : window_(window) { window.installEventFilter(this); }
    bool painted = false;
    bool loadingShown = false;
    QStringList enabledThen; // the commands that needed a file or a time command and were on

protected:
    // On the first paint only, records whether the loading message is up with the loading text. It
    // also records which of the listed file and time commands are on at that moment.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Paint && !painted) {
            painted = true;
            const WorkingMsg* message = WorkingMsg::current();
            loadingShown = message && message->isVisible() && message->Label1->text() == res(3652);
            for (const char* name : {"Button(0)", "Button(1)", "Button(2)", "ShrinkGrowButton", "Combo1"})
                if (window_.findChild<QWidget*>(QString::fromLatin1(name))->isEnabled())
                    enabledThen << QString::fromLatin1(name);
            for (const char* name : {"ImportLists", "FileExport", "FileCloseDatabase", "FileMenuBackUp",
                                     "FileMenuCondense", "NewAct", "EditAct", "Start"})
                if (window_.findChild<QAction*>(QString::fromLatin1(name))->isEnabled())
                    enabledThen << QString::fromLatin1(name);
            for (const char* name : {"Preferences", "TimeMenu", "View"})
                if (window_.findChild<QMenu*>(QString::fromLatin1(name))->menuAction()->isEnabled())
                    enabledThen << QString::fromLatin1(name);
        }
        return false;
    }

private:
    CurrentJob& window_;
};

// The window is painted once in its loading state: the commands that need a file and the time
// commands are already off when the loading message first shows over it, and are not drawn on and
// then off again.
TEST_F(MainWindowTest, TheLoadingMessageFirstShowsOverAWindowWithItsFileAndTimeCommandsOff) {
    // The setting is written by hand instead of through startWith, so the filter can be installed
    // between construction and Load.
    const QString path = copySample(QStringLiteral("Firm.tdb"));
    clock.set(QFileInfo(samplePath()).lastModified());
    SaveSetting(App().AppName, reg::Startup, reg::Database, path);
    window = new CurrentJob;
    FirstPaint first(*window);
    ASSERT_TRUE(window->Load(QString()));
    ASSERT_TRUE(App().TimerFileOpen);
    ASSERT_TRUE(first.painted);
    EXPECT_TRUE(first.loadingShown);
    // An empty list means no file or time command was drawn enabled in the first frame.
    EXPECT_EQ(first.enabledThen, QStringList());
    expectEnabled({"Button(0)", "Button(1)", "Button(2)", "ImportLists", "FileExport", "Preferences", "View"},
                  {});
}

// The current-activity list builds its drop-down list when it first drops down, in the style's own
// look, and asks for the same size before and after.
TEST_F(MainWindowTest, TheCurrentActivityListBuildsItsDropDownListWhenItFirstDropsDown) {
    // The sample's day makes its activities fill the list, and more than one entry is needed for a
    // real drop-down.
    clock.set(QFileInfo(samplePath()).lastModified());
    startWith(copySample(QStringLiteral("Firm.tdb")));
    ASSERT_TRUE(App().TimerFileOpen);
    window->show();
    auto* combo = window->findChild<QComboBox*>(QStringLiteral("Combo1"));
    ASSERT_GT(combo->count(), 1);
    // No item view may exist as a child before the first drop-down.
    EXPECT_EQ(combo->findChild<QAbstractItemView*>(), nullptr);
    const QSize hint = combo->sizeHint();
    const QSize minimum = combo->minimumSizeHint();
    const QRect placed = combo->geometry();

    combo->showPopup();
    ASSERT_TRUE(combo->view()->isVisible());
    EXPECT_EQ(combo->view()->model()->rowCount(), combo->count());
    // The combo uses the application's style rather than one of its own.
    EXPECT_EQ(combo->style(), QApplication::style());
    EXPECT_EQ(combo->sizeAdjustPolicy(), QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Size hints and placed geometry must match their values before the popup, so building the
    // list does not move the layout.
    EXPECT_EQ(combo->sizeHint(), hint);
    EXPECT_EQ(combo->minimumSizeHint(), minimum);
    combo->hidePopup();
    EXPECT_EQ(combo->geometry(), placed);
}

TEST_F(MainWindowTest, AMissingFileOnTheCommandLineIsReportedAndKept) {
    const QString missing = tempPath(QStringLiteral("Gone.tdb"));
    messages.answerNext(platform::vbOK, res(3622) + QStringLiteral("\r\r") + missing +
                                            QStringLiteral("\r\r") + res(3625) + QStringLiteral("\r") +
                                            res(3626));
    start(missing);
    EXPECT_FALSE(App().TimerFileOpen);
    EXPECT_EQ(setting(reg::Startup, reg::Database), missing);
    EXPECT_FALSE(enabled(QStringLiteral("FileCloseDatabase")));
}

// A timer file that is there but damaged goes to the repair flow, not to "absent or read-only";
// the damaged original stays beside the repaired file, and the message says where. Bytes that hold
// nothing of a database are no timer file at all: "absent or read-only", and no repair.
TEST_F(MainWindowTest, ADamagedFileAtStartUpIsRepairedAndKeptBeside) {
    // Each case damages a fresh copy of the sample and loads it through the start-up setting.
    struct Case {
        const char* name;
        qint64 offset;
        qint64 length; // bytes overwritten with noise; -1: up to the end
        int outcome;   // 8009 repaired, 8011 refused, 3625 not taken for a timer file
    };
    const Case cases[] = {{"header zeroed", 0, 100, 8009},
                          {"pages after the header are noise", 100, -1, 8011},
                          {"random bytes", 0, -1, 3625}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = copySample(QStringLiteral("Firm.tdb"));
        // A kept original left by the previous case is removed, so the check at the end sees only
        // this case's file.
        QFile::remove(tempPath(QStringLiteral("Firm (damaged).tdb")));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            QByteArray noise(int(c.length < 0 ? f.size() - c.offset : c.length), '\0');
            // The header case writes zeros; the other two cases write a pattern computed from each
            // byte's index.
            if (c.outcome != 8009)
                for (int i = 0; i < noise.size(); ++i)
                    noise[i] = char((qint64(i) * 7919 + 13) % 251);
            f.seek(c.offset);
            f.write(noise);
        }
        // The damaged bytes are kept to show later that the file, or its kept copy, is unchanged.
        const QByteArray before = fileBytes(path);
        SaveSetting(App().AppName, reg::Startup, reg::Database, path);
        window = new CurrentJob;
        // For bytes that hold no database, Load returns normally after the not-a-timer-file
        // message, and no file is open.
        if (c.outcome == 3625) {
            messages.answerNext(platform::vbOK, res(3622) + QStringLiteral("\r\r") + path +
                                                    QStringLiteral("\r\r") + res(3625));
            EXPECT_NO_THROW(window->Load(QString()));
            EXPECT_FALSE(App().TimerFileOpen);
        } else {
            // Both repair flows end the program: Load throws ProgramEnded after the repair message
            // and the outcome message.
            messages.answerNext(platform::vbOK, res(8002));
            messages.answerNext(platform::vbOK, res(c.outcome));
            EXPECT_THROW(window->Load(QString()), platform::ProgramEnded);
        }
        // The window was not closed, so App's file state is cleared by hand before the next case.
        delete window;
        window = nullptr;
        App().TimerDB.Close();
        App().TimerFileOpen = false;
        const QString kept = tempPath(QStringLiteral("Firm (damaged).tdb"));
        // When repaired, the last message names the kept copy, the copy holds exactly the damaged
        // bytes, and the repaired file opens.
        if (c.outcome == 8009) {
            ASSERT_FALSE(messages.prompts().empty());
            EXPECT_TRUE(messages.prompts().back().text.contains(kept))
                << "the message names the kept original";
            EXPECT_EQ(fileBytes(kept), before);
            EXPECT_NO_THROW(dao::DBEngine::Workspaces(0).OpenDatabase(path, true).Close());
        } else {
            EXPECT_FALSE(QFile::exists(kept));
            EXPECT_EQ(fileBytes(path), before) << "a file that cannot be repaired is left as it was";
        }
        messages.clear();
    }
}

// A template given on the command line is not opened. The saved sample stays the start-up file and
// is the one opened.
TEST_F(MainWindowTest, TheTemplateOnTheCommandLineChangesNothing) {
    const QString sample = copySample();
    SaveSetting(App().AppName, reg::Startup, reg::Database, sample);
    start(App().TemplateFilePath);
    EXPECT_EQ(setting(reg::Startup, reg::Database), sample);
    EXPECT_EQ(App().TimerFilePath, sample);
    EXPECT_TRUE(App().TimerFileOpen);
}

// A forked child opens the file and holds it while the window tries to start with it.
TEST_F(MainWindowTest, AFileHeldByAnotherProgramIsAlreadyInUse) {
    const QString path = copySample();
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child opens the database, signals the parent with one byte, then blocks until the parent
    // writes back, and leaves with _exit.
    if (child == 0) {
        auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
        char c = 'o';
        (void)!write(fromChild[1], &c, 1);
        (void)!read(toChild[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    // The parent waits for the child's byte, so the file is held before start begins.
    ASSERT_EQ(read(fromChild[0], &c, 1), 1);
    messages.answerNext(platform::vbOK, res(3623) + QStringLiteral("\r") + res(3624));
    startWith(path);
    EXPECT_FALSE(App().TimerFileOpen);
    (void)!write(toChild[1], &c, 1);
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        close(fd);
}

// Rewrites Version Number in the first row of the Version table.
void setVersion(const QString& path, int version) {
    auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    auto rs = db.OpenRecordset(QStringLiteral("Version"), dao::dbOpenDynaset);
    rs.Edit();
    rs.setValue(QStringLiteral("Version Number"), version);
    rs.Update();
    db.Close();
}

TEST_F(MainWindowTest, AFileOfANewerVersionIsRefused) {
    const QString path = copySample();
    // 34 is above 33, the version the update test below ends at, so opening is refused.
    setVersion(path, 34);
    messages.answerNext(platform::vbOK, res(3662) + QStringLiteral("\r") + res(3663));
    startWith(path);
    EXPECT_FALSE(App().TimerFileOpen);
    EXPECT_NO_THROW(dao::DBEngine::Workspaces(0).OpenDatabase(path, true).Close())
        << "the file is not kept open";
}

// An older file is updated to version 33 when opened, with its activities carried over. The first
// message names the backup.
TEST_F(MainWindowTest, AnOlderFileIsUpdatedAtOpeningWithTheOldOneKeptAsBackup) {
    const QString path = copySample();
    setVersion(path, 30);
    auto countActivities = [](const QString& file) {
        auto db = dao::DBEngine::Workspaces(0).OpenDatabase(file, true);
        const int n = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenTable).RecordCount();
        db.Close();
        return n;
    };
    const int activities = countActivities(path);
    // left(size - 3) drops the trailing "tdb", so Firm.tdb gives Firm.bdb in the same folder.
    const QString backup = path.left(path.size() - 3) + QStringLiteral("bdb");
    messages.answerNext(platform::vbOK, backup);
    messages.answerNext(platform::vbOK, res(3659));
    startWith(path);
    EXPECT_EQ(messages.prompts()[0].buttons, 49);
    ASSERT_TRUE(App().TimerFileOpen);
    auto version = GetRecordSet(QStringLiteral("Version"), dao::dbOpenTable);
    EXPECT_EQ(version.value(QStringLiteral("Version Number")).toInt(), 33);
    version.Close();
    EXPECT_EQ(GetRecordSet(QStringLiteral("Activities"), dao::dbOpenTable).RecordCount(), activities);
    // Once the window is closed and deleted, the backup is opened and holds as many activities as
    // the original did.
    window->close();
    delete window;
    window = nullptr;
    EXPECT_EQ(countActivities(backup), activities) << "the old file is kept as the backup";
}

// Open refuses the template with a message and shows the dialog again. A backup file then brings a
// warning, and answering Yes opens it.
TEST_F(MainWindowTest, OpenRefusesTheTemplateAndWarnsOfOtherKindsOfFile) {
    onNextModal([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(1)")), Qt::LeftButton);
    });
    start();
    const QString backup = copySample(QStringLiteral("Firm.bdb"));
    fileDialogs.answerNext(App().TemplateFilePath);
    messages.answerNext(platform::vbOK, res(3580));
    fileDialogs.answerNext(backup);
    messages.answerNext(platform::vbYes, res(8015) + QStringLiteral("\r") + res(8016));
    trigger(QStringLiteral("FileOpenDatabase"));
    EXPECT_TRUE(App().TimerFileOpen) << "answering Yes goes on with the file";
    EXPECT_EQ(App().TimerFilePath, backup);
    EXPECT_EQ(messages.prompts()[1].buttons, 308);
    ASSERT_EQ(fileDialogs.requests().size(), 2u);
    EXPECT_EQ(fileDialogs.requests()[0].title, res(3645));
    // The filter is passed as description|pattern pairs joined by bars.
    EXPECT_EQ(fileDialogs.requests()[0].filter,
              QStringLiteral("Timer Files (*.tdb)|*.tdb|All Files (*.*)|*.*"));
}

// Paths are checked against the tdb extension. firstLine is the resource of the warning's first
// line.
struct WrongKindCase {
    const char* file;
    int firstLine; // 0: accepted without a question
};

class WrongFileType : public ChronelTest, public ::testing::WithParamInterface<WrongKindCase> {};

TEST_P(WrongFileType, WarnsForFilesOfAnotherKind) {
    const auto& c = GetParam();
    // Answering No to the warning makes IsWrongFileType report the file as wrong. Where no warning
    // is expected, none is queued and the result is false.
    if (c.firstLine) {
        messages.answerNext(platform::vbNo, res(c.firstLine));
        EXPECT_TRUE(IsWrongFileType(QString::fromUtf8(c.file), QStringLiteral("tdb")));
    } else {
        EXPECT_FALSE(IsWrongFileType(QString::fromUtf8(c.file), QStringLiteral("tdb")));
    }
}

// The match ignores case (Firm.TDB), only the last extension counts (Firm.old.tdb), and a dot in a
// folder name is ignored. .txt brings no warning, while the listed kinds are warned about in
// either case.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WrongFileType,
    ::testing::Values(WrongKindCase{"/d/Firm.tlx", 8013}, WrongKindCase{"/d/Firm.bdb", 8015},
                      WrongKindCase{"/d/Firm.vtw", 8020}, WrongKindCase{"/d/Firm.VTB", 8023},
                      WrongKindCase{"/d/Firm.TDB", 0}, WrongKindCase{"/d/Firm.old.tdb", 0},
                      WrongKindCase{"/d/My.Folder/Firm.tdb", 0}, WrongKindCase{"/d/Firm.txt", 0}));

class ChooseFileTest : public ChronelTest {};

// ChooseFile returns an empty string after a message when the chosen name has no extension or is
// too long. A name of 211 characters is refused and one of 210 is accepted.
TEST_F(ChooseFileTest, RefusesNamesWithoutAnExtensionOrTooLong) {
    fileDialogs.answerNext(tempPath(QStringLiteral("Notes")));
    messages.answerNext(platform::vbOK, QStringLiteral("Notes\r") + res(3622));
    EXPECT_EQ(ChooseFile(QString(), QStringLiteral("t"), QStringLiteral("Timer Files (*.tdb)|*.tdb"),
                         QStringLiteral("tdb"), false),
              QString());
    const QString longName = QString(207, QLatin1Char('a')) + QStringLiteral(".tdb");
    ASSERT_EQ(longName.size(), 211);
    fileDialogs.answerNext(tempPath(longName));
    messages.answerNext(platform::vbOK, res(8001));
    EXPECT_EQ(
        ChooseFile(QString(), QStringLiteral("t"), QStringLiteral("x|*.tdb"), QStringLiteral("tdb"), false),
        QString());
    // The too-long refusal is shown as an exclamation box.
    EXPECT_EQ(messages.prompts().back().buttons, platform::vbExclamation);
    const QString fits = tempPath(QString(206, QLatin1Char('a')) + QStringLiteral(".tdb"));
    fileDialogs.answerNext(fits);
    // Given a current path, the dialog opens in that folder with the name filled in. chopped(7)
    // removes "Old.tdb" and leaves the folder with its trailing slash.
    EXPECT_EQ(ChooseFile(tempPath(QStringLiteral("Old.tdb")), QStringLiteral("t"), QStringLiteral("x|*.tdb"),
                         QStringLiteral("tdb"), true),
              fits);
    EXPECT_EQ(fileDialogs.requests().back().fileName, QStringLiteral("Old.tdb"));
    EXPECT_EQ(fileDialogs.requests().back().initialDir, tempPath(QStringLiteral("Old.tdb")).chopped(7));
}
// ---------------------------------------------------------------------------------------------
// With no file open

enum class NoFileWay {
    CancelledFirstStart,
    Closed,
    ClosedWhileTiming,
    FailedOpenOfAFolder,
    FailedOpenOfNewerFile
};

struct NoFileCase {
    const char* name;
    NoFileWay way;
};

// Brings the program to the no-file state in each of several ways. The checks after the switch
// must hold for all of them.
class NoFileState : public MainWindowTest, public ::testing::WithParamInterface<NoFileCase> {
protected:
    // Button(1) cancels the first-start dialog, so the program starts with no file.
    void cancelFirstStart() {
        onNextModal([](QWidget* dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(1)")), Qt::LeftButton);
        });
        start();
    }
    // The sample on the day it was made, with an activity that has time selected: "Resume".
    void startWithTimedActivity() {
        clock.set(QFileInfo(samplePath()).lastModified());
        startWith(copySample());
        ASSERT_TRUE(App().TimerFileOpen);
        window->setListIndex(2);
        ASSERT_EQ(window->findChild<QPushButton*>(QStringLiteral("Button(2)"))->text(), res(3537));
    }
};

// However the program came to have no file, it looks the same: no time on the clock (its colon
// shown), a plain Start on the disabled button, and neither the Time nor the View menu.
TEST_P(NoFileState, LooksTheSameHoweverItCame) {
    const NoFileCase& c = GetParam();
    switch (c.way) {
    case NoFileWay::CancelledFirstStart:
        cancelFirstStart();
        break;
    case NoFileWay::Closed:
        startWithTimedActivity();
        trigger(QStringLiteral("FileCloseDatabase"));
        break;
    case NoFileWay::ClosedWhileTiming:
        startWithTimedActivity();
        trigger(QStringLiteral("Start"));
        ASSERT_TRUE(window->TimerIsRunning());
        // One second passes and a direct tick runs before the file is closed mid-run. The later
        // check that the colon shows therefore proves that closing restored it.
        clock.advanceSeconds(1);
        window->Timer1Tick(); // the blink hides the colon
        trigger(QStringLiteral("FileCloseDatabase"));
        break;
    case NoFileWay::FailedOpenOfAFolder: {
        cancelFirstStart();
        // A folder that carries a timer file's name cannot be opened at all (a file that is no
        // database goes to the repair flow instead).
        const QString junk = tempPath(QStringLiteral("Notes.tdb"));
        // mkpath makes a folder carrying the timer file's name, and the queued message is the one
        // for a file that cannot be opened.
        ASSERT_TRUE(QDir().mkpath(junk));
        // After the failed open the dialog is shown again, and the empty answer ends the command.
        fileDialogs.answerNext(junk);
        messages.answerNext(platform::vbOK, res(3625));
        fileDialogs.answerNext(QString()); // then Cancel
        trigger(QStringLiteral("FileOpenDatabase"));
        break;
    }
    case NoFileWay::FailedOpenOfNewerFile: {
        startWithTimedActivity();
        const QString newer = copySample(QStringLiteral("Newer.tdb"));
        // Opening a newer file while another is open leaves no file open at all, not even the
        // earlier one.
        setVersion(newer, 34);
        fileDialogs.answerNext(newer);
        messages.answerNext(platform::vbOK, res(3662));
        fileDialogs.answerNext(QString());
        trigger(QStringLiteral("FileOpenDatabase"));
        break;
    }
    }
    // In every case only the always-on commands are on, the clock reads "---:---" with the colon
    // visible, and button and menu show the plain Start text.
    ASSERT_FALSE(App().TimerFileOpen);
    expectEnabled(kAlwaysOn, {"TimeMenu", "NewAct", "EditAct", "Start", "View", "Combo1", "Button(0)",
                              "Button(1)", "Button(2)", "ShrinkGrowButton"});
    const auto label = [this](const char* name) { return window->findChild<QLabel*>(QLatin1String(name)); };
    EXPECT_EQ(label("Label")->text() + label("LabelColon")->text() + label("LabelMin")->text(),
              QStringLiteral("---:---"));
    EXPECT_FALSE(label("LabelColon")->isHidden());
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("Button(2)"))->text(), res(3503));
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("Start"))->text(), res(3503) + res(3538));
}

INSTANTIATE_TEST_SUITE_P(Ways, NoFileState,
                         ::testing::Values(NoFileCase{"CancelledFirstStart", NoFileWay::CancelledFirstStart},
                                           NoFileCase{"Closed", NoFileWay::Closed},
                                           NoFileCase{"ClosedWhileTiming", NoFileWay::ClosedWhileTiming},
                                           NoFileCase{"FailedOpenOfAFolder", NoFileWay::FailedOpenOfAFolder},
                                           NoFileCase{"FailedOpenOfNewerFile",
                                                      NoFileWay::FailedOpenOfNewerFile}),
                         [](const auto& info) { return std::string(info.param.name); });
// A name typed without an extension in the real Open dialog comes back to the program, which says
// why it cannot be opened; the toolkit does not answer with a message of its own.
TEST_F(MainWindowTest, ANameWithoutExtensionTypedInTheOpenDialogIsRefusedByTheProgram) {
    // The real file dialog replaces the fixture's answering service for this test and is put back
    // near the end.
    platform::QtFileDialogService realDialogs;
    platform::FileDialogService::install(&realDialogs);
    onNextModal([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(1)")), Qt::LeftButton);
    });
    start();
    // Both the setting and TimerFilePath point at Old.tdb, so the dialog proposes that name.
    SaveSetting(App().AppName, reg::Startup, reg::Database, tempPath(QStringLiteral("Old.tdb")));
    App().TimerFilePath = tempPath(QStringLiteral("Old.tdb"));
    QStringList toolkitBoxes; // a box the dialog would show of its own is closed and noted
    QTimer boxes;
    // Every 20 ms, a modal message box that is up is recorded and rejected, so the test cannot
    // hang on it.
    QObject::connect(&boxes, &QTimer::timeout, [&toolkitBoxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            toolkitBoxes << box->text();
            box->reject();
        }
    });
    boxes.start(20);
    onNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_EQ(edit->text(), QStringLiteral("Old.tdb"));
        edit->setFocus();
        edit->selectAll();
        // Select-all and then typing replaces Old.tdb with Notes, and Return submits the name.
        QTest::keyClicks(edit, QStringLiteral("Notes"));
        QTest::keyClick(edit, Qt::Key_Return);
        // A dialog still up means the name was not handed back. Rejecting it lets the command
        // finish.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog did not give the name back";
            dialog->reject();
        }
    });
    // This is the program's own message for a name without an extension.
    messages.answerNext(platform::vbOK,
                        QStringLiteral("Notes\r") + res(3622) + QStringLiteral("\r\r") + res(3625));
    trigger(QStringLiteral("FileOpenDatabase"));
    // Any box the timer caught counts as one the toolkit showed of its own.
    EXPECT_TRUE(toolkitBoxes.isEmpty()) << toolkitBoxes.join(QLatin1Char('\n')).toStdString();
    platform::FileDialogService::install(&fileDialogs);
    EXPECT_FALSE(App().TimerFileOpen);
}

} // namespace
