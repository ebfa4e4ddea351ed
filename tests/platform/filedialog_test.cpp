// The real file dialog, driven on the offscreen platform: its filters, its start name, and what a
// typed name gives back.

#include "platform/qtservices.h"
#include "test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace testing_support;

namespace {

// One row of the filter table: a filter in the request's "label|patterns|label|patterns" form, and
// the Qt name filters it must turn into.
struct FilterCase {
    const char* filter;
    QStringList expected;
};

class NameFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(NameFilters, ShowEachPatternOnce) {
    EXPECT_EQ(platform::nameFiltersOf(QString::fromUtf8(GetParam().filter)), GetParam().expected);
}

// The rows show the edge cases: an empty filter gives no name filters, a label with no patterns
// gives "Odd ()", and a label whose parentheses differ from the patterns is not trusted, so
// "(*.bdb)" is still added after "(*.bak)".
INSTANTIATE_TEST_SUITE_P(
    Cases, NameFilters,
    ::testing::Values(FilterCase{"Timer Files (*.tdb)|*.tdb|All Files (*.*)|*.*",
                                 {"Timer Files (*.tdb)", "All Files (*.*)"}},
                      FilterCase{"Timer Files|*.tdb", {"Timer Files (*.tdb)"}},
                      FilterCase{"Lists (*.tlx *.iif)|*.tlx;*.iif", {"Lists (*.tlx *.iif)"}},
                      FilterCase{"Lists|*.tlx;*.iif", {"Lists (*.tlx *.iif)"}},
                      // a label naming another pattern than the filter's still shows the filter's
                      FilterCase{"Backups (*.bak)|*.bdb", {"Backups (*.bak) (*.bdb)"}}, FilterCase{"", {}},
                      FilterCase{"Odd|", {"Odd ()"}}));

// Each test gets a fresh temporary folder with three empty files, so that typed names can point at
// a file with the default extension, another extension, or none at all.
class ChooserDialogTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // Opening a QFile write-only creates the empty file, and it is closed when f goes out of
        // scope on each pass.
        for (const char* name : {"Firm.tdb", "Firm.bdb", "Notes"}) {
            QFile f(folder.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        request.title = QStringLiteral("Open Timer File");
        request.filter = QStringLiteral("Timer Files (*.tdb)|*.tdb|All Files (*.*)|*.*");
        request.defaultExt = QStringLiteral("tdb");
        request.initialDir = folder.path();
        // The start name is a wildcard, so the name box starts out as a pattern rather than a
        // file.
        request.fileName = QStringLiteral("*.tdb");
    }

    // Shows the real dialog and runs act on it; any message box the dialog opens of its own is
    // closed and recorded.
    QString choose(const std::function<void(QFileDialog*)>& act) {
        // The timer polls the active modal widget every 20 ms while the dialog runs. Any message
        // box the dialog opens itself, such as a confirmation, is recorded and rejected so that it
        // cannot block the test. Because the timer is local, it stops when choose returns.
        QTimer boxes;
        QObject::connect(&boxes, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                toolkitBoxes << box->text();
                box->reject();
            }
        });
        boxes.start(20);
        // onNextModal hands over the next modal widget, which must be the file dialog. If act
        // leaves the dialog open, as a typed wildcard does, it is rejected here so that choose can
        // return.
        onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            act(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        // The callback above must be set up before this call, because the dialog runs modally
        // inside it.
        return platform::QtFileDialogService().choose(request);
    }

    // The edit is found by its object name. selectAll makes the typed text replace the start name
    // instead of adding to it.
    static void typeAndEnter(QFileDialog* dialog, const QString& name) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    QTemporaryDir folder;
    platform::FileDialogRequest request;
    QStringList toolkitBoxes;
};

TEST_F(ChooserDialogTest, StartsWithTheFiltersAndTheStartName) {
    // Open and save mode must both start with the same title, filters, first filter, start name
    // and folder.
    for (bool save : {false, true}) {
        request.save = save;
        choose([&](QFileDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), request.title);
            EXPECT_EQ(dialog->nameFilters(), (QStringList{"Timer Files (*.tdb)", "All Files (*.*)"}));
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            EXPECT_EQ(types->itemText(0), QStringLiteral("Timer Files (*.tdb)"));
            EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
                      QStringLiteral("*.tdb"))
                << "save " << save;
            // Canonical paths are compared so that two spellings of the same folder, such as one
            // through a symbolic link, still count as equal.
            EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
        });
    }
    // A plain start name, unlike a wildcard, is shown as it is.
    request.save = false;
    request.fileName = QStringLiteral("Firm.tdb");
    choose([](QFileDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
                  QStringLiteral("Firm.tdb"));
    });
    EXPECT_TRUE(toolkitBoxes.isEmpty());
}

// One typed-name row: the text typed, whether the dialog saves, and the file name the result must
// point to inside the folder.
struct TypedCase {
    const char* typed;
    bool save;
    const char* chosen; // "" = the dialog stays open
};

class ChooserDialogTyped : public ChooserDialogTest, public ::testing::WithParamInterface<TypedCase> {};

// What is typed comes back for the caller to judge; the dialog itself shows no message, not even
// whether to replace a file that exists (the caller asks that). A wildcard narrows the list and
// keeps the dialog open.
TEST_P(ChooserDialogTyped, GivesBackWhatWasTyped) {
    const TypedCase& c = GetParam();
    request.save = c.save;
    bool stayedOpen = false;
    const QString chosen = choose([&](QFileDialog* dialog) {
        typeAndEnter(dialog, QString::fromUtf8(c.typed));
        // This is read right after Return, before choose's callback rejects a dialog that is still
        // open.
        stayedOpen = dialog->isVisible();
    });
    EXPECT_TRUE(toolkitBoxes.isEmpty()) << toolkitBoxes.join(QLatin1Char('\n')).toStdString();
    // A non-empty expected name means the dialog must have returned that path; otherwise it must
    // have stayed open and given back an empty string.
    if (*c.chosen) {
        EXPECT_EQ(chosen, folder.filePath(QString::fromUtf8(c.chosen)));
    } else {
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(chosen, QString());
    }
}

// Opening returns a typed name as it is, even for a missing file or one without the extension
// ("Notes"). Saving adds the default extension when none is typed, so "Backup" becomes
// "Backup.tdb" and "Firm" becomes "Firm.tdb". No prompt appears even though "Firm.tdb" exists.
// "*.bdb" only filters the list in both modes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooserDialogTyped,
    ::testing::Values(TypedCase{"Missing", false, "Missing"}, TypedCase{"Notes", false, "Notes"},
                      TypedCase{"Gone.tdb", false, "Gone.tdb"}, TypedCase{"Firm.tdb", false, "Firm.tdb"},
                      TypedCase{"Backup", true, "Backup.tdb"}, TypedCase{"Firm.tdb", true, "Firm.tdb"},
                      TypedCase{"Firm", true, "Firm.tdb"}, TypedCase{"*.bdb", false, ""},
                      TypedCase{"*.bdb", true, ""}));

} // namespace
