// The main window itself: the version message, shrink and grow, shutting down, a second copy, the
// default name dialog, the About box, the Preferences dialogs and dialogs of fixed contents.

#include "currentjob_fixture.h"

using namespace currentjob_testing;

namespace {

TEST_F(MainWindowTest, CtrlOneShowsTheVersions) {
    onNextModal([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(1)")), Qt::LeftButton);
    });
    start();
    window->show();
    // Ctrl+1 is delivered as a shortcut, and Qt shortcuts reach a window only while it is the
    // active one; without this call the key press could be lost.
    QApplication::setActiveWindow(window);
    // The reply has to be queued before the key press, because the message box is shown and
    // answered inside the keyClick call.
    messages.answerNext(platform::vbOK, res(3604) + res(3601));
    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
    ASSERT_EQ(messages.prompts().size(), 1u);
    // Only the beginning of the message is checked, the part before any file is open; whatever
    // follows is left free.
    EXPECT_TRUE(messages.prompts()[0].text.startsWith(res(505) + QStringLiteral(" 1\r") + res(3602) +
                                                      QStringLiteral(" 0")));

    const QString path = copySample();
    fileDialogs.answerNext(path);
    trigger(QStringLiteral("FileOpenDatabase"));
    // This assert makes sure a file is open before the second Ctrl+1. Otherwise the second press
    // would show the same message as the first.
    ASSERT_TRUE(App().TimerFileOpen);
    messages.answerNext(platform::vbOK, res(3604) + QStringLiteral(" 33"));
    // The second press queues a different reply text, ending in " 33", and nothing is checked
    // after it.
    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
}

TEST_F(MainWindowTest, ShrinkingSpreadsTheButtonsAndGrowingRestores) {
    startWith(copySample());
    // The full size is saved here so the later grow step can be compared with it exactly.
    const QSize grown = window->size();
    auto* label = window->findChild<QLabel*>(QStringLiteral("Label"));
    auto* edit = window->findChild<QPushButton*>(QStringLiteral("Button(1)"));
    auto* startButton = window->findChild<QPushButton*>(QStringLiteral("Button(2)"));
    auto* shrinkGrow = window->findChild<QToolButton*>(QStringLiteral("ShrinkGrowButton"));
    QTest::mouseClick(shrinkGrow, Qt::LeftButton);
    ASSERT_TRUE(window->isShrunk());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Chronel"));
    EXPECT_EQ(edit->text(), res(3647));
    EXPECT_FALSE(window->findChild<QComboBox*>(QStringLiteral("Combo1"))->isVisible());
    const int buttons = edit->width() + startButton->width() + shrinkGrow->width();
    const int clock = label->width() * 2 + window->findChild<QLabel*>(QStringLiteral("LabelColon"))->width();
    // The width check below assumes the three buttons, not the clock, set the shrunk window's
    // width; this assert fails loudly if that no longer holds.
    ASSERT_GT(buttons, clock) << "these buttons are wider than the clock";
    // The window should be the buttons' width plus 250 / 15, which is 16 in integer division,
    // within 2 pixels for rounding.
    EXPECT_NEAR(window->width(), buttons + 250 / 15, 2);
    // The edit button's left margin is used as the gap, and the same gap must separate each pair
    // of buttons.
    const int gap = edit->x();
    EXPECT_NEAR(startButton->x() - (edit->x() + edit->width()), gap, 2);
    EXPECT_NEAR(shrinkGrow->x() - (startButton->x() + startButton->width()), gap, 2);
    // In the shrunk layout the buttons sit directly under the clock label, with no space between.
    EXPECT_EQ(edit->y(), label->y() + label->height());

    QTest::mouseClick(shrinkGrow, Qt::LeftButton);
    EXPECT_FALSE(window->isShrunk());
    EXPECT_EQ(window->size(), grown);
    // The grown title has a leading space and the file's name; the shrunk title at the top of this
    // test has neither.
    EXPECT_EQ(window->windowTitle(), QStringLiteral(" Chronel - Practice"));
    EXPECT_EQ(edit->text(), res(3649));
}

TEST_F(MainWindowTest, ShutDownWritesNormalAndFreesTheFile) {
    const QString path = copySample();
    startWith(path);
    window->close();
    // setting() returns "<missing>" for keys that are absent, so these checks tell an empty value
    // apart from one never written.
    EXPECT_EQ(setting(reg::Startup, reg::LastShutDown), reg::Normal);
    EXPECT_FALSE(App().TimerFileOpen);
    EXPECT_NE(setting(QStringLiteral("CurrentJob Expanded"), QStringLiteral("Width")),
              QStringLiteral("<missing>"));
    // Reopening the file with true as the second argument, then closing it, must not throw. The
    // test takes this as the window having let go of the file.
    EXPECT_NO_THROW(dao::DBEngine::Workspaces(0).OpenDatabase(path, true).Close());
}

TEST_F(MainWindowTest, ShowTimeWhenMinimizedIsRememberedPerUser) {
    // The value is written before start so the window reads 0 at load and the menu item opens
    // unchecked.
    SaveSetting(App().AppName, reg::Startup, QStringLiteral("ShowTimeOnTaskBar"), QStringLiteral("0"));
    startWith(copySample());
    auto* item = window->findChild<QAction*>(QStringLiteral("PrefsShowTimeInTaskBar"));
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(setting(reg::Startup, QStringLiteral("ShowTimeOnTaskBar")), QStringLiteral("1"));
}

TEST_F(MainWindowTest, ASecondCopyShowsOneMessageAndWritesNothing) {
    platform::SingleInstance first;
    // Holding the single-instance lock first makes the window's Load see another copy already
    // running.
    ASSERT_TRUE(first.tryLock(App().AppName));
    messages.answerNext(platform::vbOK, res(3605));
    window = new CurrentJob;
    // Load refuses, after the one queued message is answered.
    EXPECT_FALSE(window->Load(copySample()));
    EXPECT_EQ(setting(reg::Startup, reg::LastShutDown), QStringLiteral("<missing>"));
    EXPECT_EQ(setting(reg::Startup, reg::Database), QStringLiteral("<missing>"));
    EXPECT_FALSE(App().TimerFileOpen);
    // The window is deleted by hand and the pointer set to null, so nothing later sees a dangling
    // pointer.
    delete window;
    window = nullptr;
}

// The default name dialog over the sample's names.
class DefaultNameTest : public MainWindowTest {
protected:
    // Capturing choose by reference depends on trigger running the modal dialog to its end before
    // chooseAndSave returns. Button(0) is the one that saves.
    void chooseAndSave(const std::function<void(QWidget*)>& choose) {
        onNextModal([&](QWidget* dialog) {
            choose(dialog);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
        });
        trigger(QStringLiteral("DefName"));
    }
    static void pick(QWidget* dialog, const QString& name) {
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("Combo1"));
        const int row = combo->findText(name);
        // An ASSERT inside a helper leaves only pick, not the test, so the test goes on after a
        // missing name.
        ASSERT_GE(row, 0) << name.toStdString();
        combo->setCurrentIndex(row);
    }
};

TEST_F(DefaultNameTest, AVendorIsNotBillableAndAnEmployeeIs) {
    startWith(copySample());
    chooseAndSave([](QWidget* dialog) {
        auto* billable = dialog->findChild<QCheckBox*>(QStringLiteral("Check1"));
        EXPECT_FALSE(billable->isChecked()) << "the stored default is not billable";
        // The billable box follows the picked name: it is checked for the people and cleared for
        // the vendor.
        pick(dialog, QStringLiteral("Alvarez, Maria"));
        EXPECT_TRUE(billable->isChecked());
        pick(dialog, QStringLiteral("Delgado Plumbing"));
        EXPECT_FALSE(billable->isChecked());
        pick(dialog, QStringLiteral("Chen, David"));
        EXPECT_TRUE(billable->isChecked());
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("ComboEdit1"))->text(),
                  QStringLiteral("Chen, David"));
    });
    const QString startup = QStringLiteral("Prefs - Startup");
    EXPECT_EQ(Prefs().DefaultName, QStringLiteral("Chen, David"));
    EXPECT_EQ(Prefs().Billable, 1);
    EXPECT_EQ(CPrefs::GetStrSetting(startup, QStringLiteral("DefaultName"), QString()),
              QStringLiteral("Chen, David"));
    // The flag is stored as text with a leading space, " 1". The day count at the end of this file
    // is stored the same way.
    EXPECT_EQ(CPrefs::GetStrSetting(startup, QStringLiteral("Billable"), QString()), QStringLiteral(" 1"));

    // the dialog opens on the stored name; emptying it stores no default name
    chooseAndSave([](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("ComboEdit1"));
        EXPECT_EQ(edit->text(), QStringLiteral("Chen, David"));
        EXPECT_TRUE(dialog->findChild<QCheckBox*>(QStringLiteral("Check1"))->isChecked());
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->text(), QString());
    });
    EXPECT_EQ(Prefs().DefaultName, QString());
    EXPECT_EQ(CPrefs::GetStrSetting(startup, QStringLiteral("DefaultName"), QStringLiteral("<none>")),
              QStringLiteral("<none>"));
}

TEST_F(DefaultNameTest, TypingPicksTheNameFromTheList) {
    startWith(copySample());
    chooseAndSave([](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("ComboEdit1"));
        edit->setFocus();
        // Typing only the lower-case "pin" must complete to the full name from the list.
        QTest::keyClicks(edit, QStringLiteral("pin"));
        EXPECT_EQ(edit->text(), QStringLiteral("Pinecrest Electric"));
    });
    EXPECT_EQ(Prefs().DefaultName, QStringLiteral("Pinecrest Electric"));
}

TEST_F(MainWindowTest, TheAboutBoxNamesTheCompanyOfTheOpenFile) {
    // start() shows the first-start dialog; Button(1) closes it so start can return before any
    // file is opened.
    onNextModal([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(1)")), Qt::LeftButton);
    });
    start();
    // Collects the text of every label in the About box, then closes it with Button(0).
    const auto aboutSays = [this] {
        QStringList texts;
        onNextModal([&texts](QWidget* about) {
            EXPECT_EQ(about->windowTitle(), QStringLiteral("About Chronel"));
            for (auto* label : about->findChildren<QLabel*>())
                texts << label->text();
            QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
        });
        trigger(QStringLiteral("HelpMenuAbout"));
        return texts;
    };
    // With no file open, the company line is built from resource 507.
    EXPECT_TRUE(aboutSays().contains(res(508) + res(507)));
    fileDialogs.answerNext(copySample());
    trigger(QStringLiteral("FileOpenDatabase"));
    const QStringList texts = aboutSays();
    // After the sample is opened, the company line takes the file's own company name.
    EXPECT_TRUE(texts.contains(res(508) + QStringLiteral("Brightwater Renovations")));
    EXPECT_EQ(texts.filter(res(505)).size(), 1); // the version itself: desktop_test
}

struct DaysCase {
    const char* text;
    // A value of -1 marks text the parser must reject.
    int days; // -1: refused
};

class RememberActsTest : public ChronelTest, public ::testing::WithParamInterface<DaysCase> {};

TEST_P(RememberActsTest, AcceptsZeroTo32000) {
    const auto& c = GetParam();
    // Starting from 99 means a parser that accepts but never writes a value is caught.
    int days = 99;
    EXPECT_EQ(RememberActs::ParseRecentDays(QString::fromUtf8(c.text), &days), c.days >= 0);
    if (c.days >= 0) {
        EXPECT_EQ(days, c.days);
    }
}

// The cases show that spaces are trimmed and halves round to even (2.5 gives 2, 3.5 gives 4).
// Negative numbers, values above 32000, words and empty text are refused.
INSTANTIATE_TEST_SUITE_P(Days, RememberActsTest,
                         ::testing::Values(DaysCase{"0", 0}, DaysCase{"32000", 32000}, DaysCase{" 14 ", 14},
                                           DaysCase{"2.5", 2}, DaysCase{"3.5", 4}, DaysCase{"-1", -1},
                                           DaysCase{"32001", -1}, DaysCase{"ten", -1}, DaysCase{"", -1}));

TEST_F(MainWindowTest, RememberActsStoresTheDaysOrSaysWhatIsWrong) {
    startWith(copySample());
    onNextModal([this](QWidget* dialog) {
        auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("Text1"));
        EXPECT_EQ(text->text(), QStringLiteral("30"));
        EXPECT_EQ(text->maxLength(), 6);
        text->selectAll();
        // selectAll before typing makes the keys replace the shown "30" rather than add to it.
        QTest::keyClicks(text, QStringLiteral("32001"));
        messages.answerNext(platform::vbOK, res(10001));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
        // A refused number shows the queued message and leaves the dialog open so the user can
        // correct it.
        EXPECT_TRUE(dialog->isVisible());
        text->selectAll();
        QTest::keyClicks(text, QStringLiteral("7"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
    });
    trigger(QStringLiteral("NumRecent"));
    EXPECT_EQ(Prefs().RecentDays, 7);
    EXPECT_EQ(
        CPrefs::GetStrSetting(QStringLiteral("Prefs - Startup"), QStringLiteral("RecentDays"), QString()),
        QStringLiteral(" 7"));
    // Saving also updates the recent-activity query's day parameter, not only the preference.
    EXPECT_EQ(window->recentQuery.Parameter(QStringLiteral("PNumDays")).toInt(), 7);
}

TEST_F(MainWindowTest, TurningOnAllOneTimeMessages) {
    startWith(copySample());
    const QString section = QStringLiteral("Prefs - One Time Messages");
    // Every guide is set to "N" first, so the restore command has something to change.
    for (const char* guide : {"ImportGuide", "ExportGuide", "UseActGuide"})
        CPrefs::SaveStrSetting(section, QString::fromLatin1(guide), QStringLiteral("N"));
    trigger(QStringLiteral("PrefsRestoreOneTimes"));
    for (const char* guide : {"ImportGuide", "ExportGuide", "UseActGuide"})
        EXPECT_EQ(CPrefs::GetStrSetting(section, QString::fromLatin1(guide), QStringLiteral("?")),
                  QStringLiteral("Y"))
            << guide;
}
// ---------------------------------------------------------------------------------------------
// Dialogs of fixed contents

struct FixedDialogCase {
    const char* name;
    // An empty string means the dialog appears from start() itself, with no file and no menu
    // command.
    const char* command; // the menu item that opens it; none: the first start's dialog
    // The object name of the button that closes the dialog.
    const char* closeButton;
};

class FixedDialogs : public MainWindowTest, public ::testing::WithParamInterface<FixedDialogCase> {};

TEST_P(FixedDialogs, CannotBeResizedOrMaximisedAndShowEverything) {
    const FixedDialogCase& c = GetParam();
    bool seen = false;
    onNextModal([&](QWidget* dialog) {
        seen = true;
        EXPECT_EQ(dialog->objectName(), QString::fromLatin1(c.name));
        // Equal minimum and maximum sizes are what keep the dialog from being resized.
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "a fixed size";
        EXPECT_EQ(dialog->size(), dialog->minimumSize());
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
        for (QWidget* child : dialog->findChildren<QWidget*>()) {
            // Only the dialog's own visible children are checked; nested widgets are placed by
            // their parents.
            if (child->isWindow() || child->isHidden() || child->parentWidget() != dialog)
                continue;
            // Each child must lie fully inside the dialog and be at least as wide as its minimum
            // size hint, so no text is cut off.
            EXPECT_TRUE(dialog->rect().contains(child->geometry())) << child->objectName().toStdString();
            EXPECT_GE(child->width(), child->minimumSizeHint().width()) << child->objectName().toStdString();
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(c.closeButton)),
                          Qt::LeftButton);
    });
    // An empty command means start() alone must bring up the dialog.
    if (*c.command) {
        startWith(copySample());
        trigger(QString::fromLatin1(c.command));
    } else {
        start();
    }
    // Without this flag the test would pass silently if no dialog ever appeared.
    EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FixedDialogs,
                         ::testing::Values(FixedDialogCase{"OpenDBOptions", "", "Button(1)"},
                                           FixedDialogCase{"DefaultName", "DefName", "Button(1)"},
                                           FixedDialogCase{"RememberActs", "NumRecent", "Button(1)"},
                                           FixedDialogCase{"AboutBox", "HelpMenuAbout", "Button(0)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, RememberActsOpensWithItsNumberSelected) {
    startWith(copySample());
    onNextModal([](QWidget* dialog) {
        // The focus is the active window's: the dialog may be shown a moment before it is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("Text1"));
        // The dialog opens with its number selected and the focus in the box.
        EXPECT_EQ(text->selectedText(), QStringLiteral("30"));
        EXPECT_TRUE(text->hasFocus());
        QTest::keyClicks(text, QStringLiteral("45")); // typing replaces the number
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
    });
    trigger(QStringLiteral("NumRecent"));
    // Only the typed number is stored, showing that the selected "30" was replaced.
    EXPECT_EQ(Prefs().RecentDays, 45);
}

} // namespace
