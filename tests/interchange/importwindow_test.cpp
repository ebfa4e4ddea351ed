// File, Import through its windows, driven by mouse clicks on the offscreen platform.

#include "import_support.h"
#include "interchange/checkwindows.h"
#include "interchange/importwindow.h"
#include "interchange/mergewindow.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"
#include "test_support.h"
#include "ui/onetime.h"
#include "ui/typeaheadbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace testing_support;

namespace {

// Host stands in for the main window during an import. running is what timerIsRunning reports, so
// setting it makes ImportLists refuse. done counts importDone calls, which lets a test tell a
// finished import from a refused or cancelled one.
class Host : public ImportHost {
public:
    QWidget window;
    bool running = false;
    int done = 0;
    QWidget* hostWidget() override { return &window; }
    bool timerIsRunning() const override { return running; }
    void EnableForm(bool) override {}
    void importDone() override { ++done; }
    void activateWindow() override {}
};

// A fatal ASSERT here ends only this helper, not the calling test. The streamed name tells which
// button was missing.
void click(QWidget* dialog, const QString& name) {
    auto* button = dialog->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Runs action on the named modal window, passing over the others that open first (the import's
// progress window is modal while it reads).
void onModal(const QString& name, std::function<void(QWidget*)> action) {
    // onNextModal handles a single window. For every window whose object name differs, the handler
    // arms itself again and leaves that window alone, so the action reaches the first window with
    // the wanted name.
    onNextModal([name, action](QWidget* w) {
        if (w->objectName() == name)
            action(w);
        else
            onModal(name, action);
    });
}

// Each test starts from a fresh copy of the template opened as the timer file. list() gives every
// written file its own path (l1.tlx, l2.tlx, and so on), so two imports in one test never share a
// file.
class ImportWindowTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        openAsTimerFile(copyTemplate());
        // (the preview before the commit has tests of its own below)
        interchange::setImportPreviewWanted(false);
    }
    QString list(const std::vector<ListRow>& rows) {
        const QString p = tempPath(QStringLiteral("l%1.tlx").arg(++n_));
        writeFile(p, listFile(rows));
        return p;
    }
    Host host;

private:
    int n_ = 0;
};

// The first call is refused because the timer runs, which shows as one queued message. The second
// is stopped by the guide's Command1(1) before any file is asked for; no file dialog answer is
// queued for it. The third reaches the file dialog, which answers with an empty path. importDone
// is never called.
TEST_F(ImportWindowTest, RefusedWhileTimingAndStoppedByTheGuideOrTheFileDialog) {
    host.running = true;
    messages.answerNext(platform::vbOK, LoadResString(3642));
    ImportLists(host);
    host.running = false;
    onNextModal([](QWidget* guide) { click(guide, "Command1(1)"); });
    ImportLists(host);
    onNextModal([](QWidget* guide) { click(guide, "Command1(0)"); });
    fileDialogs.answerNext(QString());
    ImportLists(host);
    EXPECT_EQ(fileDialogs.requests().back().title, LoadResString(3643));
    // Passes when either the suggested file name or the initial directory is non-empty, since
    // their concatenation is then non-empty.
    EXPECT_EQ(fileDialogs.requests().back().fileName + fileDialogs.requests().back().initialDir != QString(),
              true);
    EXPECT_EQ(host.done, 0);
}

TEST_F(ImportWindowTest, ImportAsksThroughTheReplaceWindow) {
    // The guide's check box turns it off for good.
    onNextModal([](QWidget* guide) {
        QTest::mouseClick(guide->findChild<QCheckBox*>("Check1"), Qt::LeftButton);
        click(guide, "Command1(0)");
    });
    // The first import fills the lists with employee Ann and customers A and B (record numbers 10
    // and 11), then ends with the queued message.
    fileDialogs.answerNext(list({row(tlx::EMP, "Ann", 1), row(tlx::CUST, "A", 10), row(tlx::CUST, "B", 11)}));
    messages.answerNext(platform::vbOK, LoadResString(7578));
    ImportLists(host);
    ASSERT_EQ(host.done, 1);
    // The import file path kept in the preferences must also be stored in the settings under
    // "Prefs - Startup".
    EXPECT_EQ(CPrefs::GetStrSetting("Prefs - Startup", "ImportFile", ""), Prefs().ImportFile);

    // A used by an activity, missing from the next file: replaced by B in the window.
    {
        // Scans the names for the IDs of Ann and A; an ID stays 0 if its name is absent.
        dao::Recordset names = App().TimerDB.OpenRecordset("Names", dao::dbOpenSnapshot);
        int ann = 0, a = 0;
        for (; !names.eof(); names.MoveNext()) {
            if (names.value("NameStr") == "Ann")
                ann = names.value("ID").toInt();
            if (names.value("NameStr") == "A")
                a = names.value("ID").toInt();
        }
        // An activity using Ann and A marks A as in use. The next file leaves A out, so the import
        // must ask about A through the Merge window rather than drop it.
        dao::Recordset acts = App().TimerDB.OpenRecordset("Activities", dao::dbOpenDynaset);
        acts.AddNew();
        acts.setValue("Name ID", ann);
        acts.setValue("CustJob ID", a);
        acts.Update();
    }
    QString title, explanation;
    // Armed before the second import starts. The combo must already offer B, the only customer
    // left. Button(4) is what moves the activity to B, as the last check shows.
    onModal("Merge", [&](QWidget* merge) {
        title = merge->windowTitle();
        explanation = static_cast<Merge*>(merge)->Label1->toPlainText();
        EXPECT_EQ(static_cast<Merge*>(merge)->Combo1->combo()->currentText(), "B");
        click(merge, "Button(4)");
    });
    fileDialogs.answerNext(list({row(tlx::EMP, "Ann", 1), row(tlx::CUST, "B", 11)}));
    messages.answerNext(platform::vbOK, LoadResString(7578));
    ImportLists(host); // no guide now
    EXPECT_EQ(title, "Replace Customer:Job");
    EXPECT_TRUE(explanation.startsWith("Customer:Job 'A' is not present")) << explanation.toStdString();
    EXPECT_EQ(host.done, 2);
    dao::Recordset acts = App().TimerDB.OpenRecordset("Activities", dao::dbOpenSnapshot);
    dao::Recordset names = App().TimerDB.OpenRecordset("Names", dao::dbOpenSnapshot);
    // acts is on its first row; its customer ID builds the criteria that look up the name.
    names.FindFirst("[ID] = " + acts.value("CustJob ID").toString());
    EXPECT_EQ(names.value("NameStr").toString(), "B");
}

TEST_F(ImportWindowTest, CancelInTheReplaceWindowCancelsTheImport) {
    // Setting the one-time status makes the import skip the guide, so no guide window needs an
    // answer here.
    COneTime::SetStatus(QStringLiteral("ImportGuide"), 1);
    fileDialogs.answerNext(list({row(tlx::EMP, "Ann", 1), row(tlx::EMP, "Bob", 2)}));
    messages.answerNext(platform::vbOK, LoadResString(7578));
    ImportLists(host);
    {
        // Bob gets an activity, so leaving him out of the next file leads to a question in the
        // Merge window.
        dao::Recordset acts = App().TimerDB.OpenRecordset("Activities", dao::dbOpenDynaset);
        dao::Recordset names = App().TimerDB.OpenRecordset("Names", dao::dbOpenSnapshot);
        names.FindFirst("[NameStr] = 'Bob'");
        acts.AddNew();
        acts.setValue("Name ID", names.value("ID"));
        acts.Update();
    }
    const QStringList before = dumpTables(App().TimerDB);
    // Button(3) is the cancel: importDone is not called again and every table dump matches the one
    // taken before.
    onModal("Merge", [](QWidget* merge) { click(merge, "Button(3)"); });
    fileDialogs.answerNext(list({row(tlx::EMP, "Ann", 1)}));
    messages.answerNext(platform::vbOK, LoadResString(7583));
    ImportLists(host);
    EXPECT_EQ(host.done, 1);
    EXPECT_EQ(dumpTables(App().TimerDB), before);
}

TEST_F(ImportWindowTest, ThePreviewComesBeforeTheCommitAndItsBoxTurnsItOff) {
    // SetUp turned the preview off; this test turns it back on.
    interchange::setImportPreviewWanted(true);
    COneTime::SetStatus(QStringLiteral("ImportGuide"), 1);
    // What the tree shows: a row per list with its counts, a row per entry under it.
    QStringList lists, employees;
    onModal("ImportPreview", [&](QWidget* window) {
        auto* tree = window->findChild<QTreeView*>("Tree1");
        ASSERT_NE(tree, nullptr);
        QAbstractItemModel* model = tree->model();
        // Each top-level row has the list name in column 0 and its summary of changes in column 1.
        for (int l = 0; l < model->rowCount(); ++l)
            lists << model->index(l, 0).data().toString() + ": " + model->index(l, 1).data().toString();
        // The enum value ImportPreview::Employees is used directly as the row number of the
        // employees' list.
        const QModelIndex emp = model->index(interchange::ImportPreview::Employees, 0);
        EXPECT_TRUE(tree->isExpanded(emp));
        for (int r = 0; r < model->rowCount(emp); ++r)
            employees << model->index(r, 0, emp).data().toString() + " " +
                             model->index(r, 1, emp).data().toString();
        // Button(0) commits the import.
        click(window, "Button(0)");
    });
    fileDialogs.answerNext(list({row(tlx::EMP, "Ann", 1), row(tlx::EMP, "Bob", 2)}));
    messages.answerNext(platform::vbOK, LoadResString(7578));
    ImportLists(host);
    EXPECT_EQ(host.done, 1);
    // Every list gets a row, in this order, even one with no change.
    EXPECT_EQ(lists, QStringList({"Customer:Jobs: no change", "Vendors: no change", "Other Names: no change",
                                  "Employees: 2 added", "Service Items: no change", "Classes: no change"}));
    EXPECT_EQ(employees, QStringList({"Added Ann", "Added Bob"}));

    // Cancel at the preview: nothing of the import is kept.
    const QStringList before = dumpTables(App().TimerDB);
    // Button(1) cancels at the preview, after the file has been read.
    onModal("ImportPreview", [](QWidget* window) { click(window, "Button(1)"); });
    fileDialogs.answerNext(list({row(tlx::EMP, "Ann", 1), row(tlx::EMP, "Carl", 3)}));
    messages.answerNext(platform::vbOK, LoadResString(7583));
    ImportLists(host);
    EXPECT_EQ(host.done, 1);
    EXPECT_EQ(dumpTables(App().TimerDB), before);

    // The box turns the preview off for the imports after this one; this one still commits.
    onModal("ImportPreview", [](QWidget* window) {
        // Clicks at (6,6) inside the check box rather than at its centre, which is QTest's default
        // position.
        QTest::mouseClick(window->findChild<QCheckBox*>("Check1"), Qt::LeftButton, {}, QPoint(6, 6));
        click(window, "Button(0)");
    });
    fileDialogs.answerNext(list({row(tlx::EMP, "Ann", 1), row(tlx::EMP, "Carl", 3)}));
    messages.answerNext(platform::vbOK, LoadResString(7578));
    ImportLists(host);
    EXPECT_EQ(host.done, 2);
    EXPECT_FALSE(interchange::importPreviewWanted());
    fileDialogs.answerNext(list({row(tlx::EMP, "Ann", 1)}));
    messages.answerNext(platform::vbOK, LoadResString(7578));
    ImportLists(host); // no preview: a window would wait for an answer here
    EXPECT_EQ(host.done, 3);
}

// The reconciliation windows: the typing box of the list lies over the list box's own text area, at
// its width, once the window's layout has sized the list box, so that only one text shows and
// what the user types is what the box shows.
enum class Reconciliation { Replace, ReplacementName };

// Runs against the sample file so that the candidate lists hold real entries. Each parameter
// builds one of the two reconciliation windows.
class ReconciliationWindowTest : public ChronelTest, public ::testing::WithParamInterface<Reconciliation> {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        openAsTimerFile(copySample());
    }
};

// The list box's text area in screen coordinates.
QRect textAreaOf(const QComboBox* combo) {
    // Fills a style option the way the combo's own painting would. subControlRect then gives the
    // edit field where the style draws the text, in combo coordinates; the result is mapped to the
    // screen so it can be compared with the typing box.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    return QRect(combo->mapToGlobal(field.topLeft()), field.size());
}

TEST_P(ReconciliationWindowTest, TheTypingBoxLiesOverTheListBoxsTextArea) {
    dao::Recordset names =
        App().TimerDB.OpenRecordset(QStringLiteral("Cust:Jobs Name & ID No None"), dao::dbOpenSnapshot);
    // At least two candidates are needed so the list has choices.
    ASSERT_GT(names.RecordCount(), 1);
    std::unique_ptr<QDialog> window;
    TypeAheadBox* box = nullptr;
    // Merge takes its candidates through fields, while ReplacementName loads them through
    // LoadRecords. In both branches the box pointer is taken before ownership moves to window;
    // moving the unique_ptr does not move the dialog, so the pointer stays valid.
    if (GetParam() == Reconciliation::Replace) {
        auto merge = std::make_unique<Merge>();
        merge->WhichList = QStringLiteral("Customer:Jobs");
        merge->ItemName = QStringLiteral("Gone");
        merge->RSMrgNames = names;
        box = merge->Combo1;
        window = std::move(merge);
    } else {
        auto replacement = std::make_unique<ReplacementName>();
        replacement->ReplaceType = 100;
        replacement->ReplaceName = QStringLiteral("Gone");
        ASSERT_TRUE(replacement->LoadRecords(names));
        box = replacement->Combo1;
        window = std::move(replacement);
    }
    bool checked = false;
    // Runs inside exec()'s modal loop once the dialog is shown.
    onNextModal([&](QWidget* shown) {
        checked = true;
        // Waits until the window is exposed, so the layout has already sized the combo before any
        // geometry is compared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        const QComboBox* combo = box->combo();
        QLineEdit* edit = box->edit();
        const QRect area = textAreaOf(combo);
        // Guards against a degenerate text area, which could otherwise match a collapsed typing
        // box.
        EXPECT_GT(area.width(), combo->width() / 2);
        EXPECT_EQ(QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()), area);
        EXPECT_TRUE(edit->isVisible());
        // A click on the text area lands in the typing box.
        EXPECT_EQ(shown->childAt(shown->mapFromGlobal(area.center())), edit);

        // Typed letters show whole, the first included.
        edit->setFocus(Qt::OtherFocusReason);
        // Selects all first so the typed letters replace the current text. They are typed in lower
        // case; the expected capital F shows the shown text comes from a matching entry in the
        // sample list.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("fen"));
        EXPECT_TRUE(edit->text().startsWith(QStringLiteral("Fen"))) << edit->text().toStdString();

        // A wider window widens the list box, and the typing box follows it.
        shown->setFixedWidth(shown->width() + 120);
        // Lets the resize and layout events run before the geometry is checked again.
        QApplication::processEvents();
        EXPECT_EQ(QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()), textAreaOf(combo));
        // Closing the dialog ends exec().
        shown->close();
    });
    window->exec();
    // Fails if the handler never ran, for instance if no modal window appeared.
    EXPECT_TRUE(checked);
    names.Close();
}

// The name generator gives each instance a readable suffix instead of a number.
INSTANTIATE_TEST_SUITE_P(Windows, ReconciliationWindowTest,
                         ::testing::Values(Reconciliation::Replace, Reconciliation::ReplacementName),
                         [](const auto& info) {
                             return std::string(info.param == Reconciliation::Replace ? "Replace"
                                                                                      : "ReplacementName");
                         });

} // namespace
