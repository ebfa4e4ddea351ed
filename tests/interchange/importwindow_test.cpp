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

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace testing_support;

namespace {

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

void click(QWidget* dialog, const QString& name) {
    auto* button = dialog->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Runs action on the named modal window, passing over the others that open first (the import's
// progress window is modal while it reads).
void onModal(const QString& name, std::function<void(QWidget*)> action) {
    onNextModal([name, action](QWidget* w) {
        if (w->objectName() == name)
            action(w);
        else
            onModal(name, action);
    });
}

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
    fileDialogs.answerNext(list({row(tlx::EMP, "Ann", 1), row(tlx::CUST, "A", 10), row(tlx::CUST, "B", 11)}));
    messages.answerNext(platform::vbOK, LoadResString(7578));
    ImportLists(host);
    ASSERT_EQ(host.done, 1);
    EXPECT_EQ(CPrefs::GetStrSetting("Prefs - Startup", "ImportFile", ""), Prefs().ImportFile);

    // A used by an activity, missing from the next file: replaced by B in the window.
    {
        dao::Recordset names = App().TimerDB.OpenRecordset("Names", dao::dbOpenSnapshot);
        int ann = 0, a = 0;
        for (; !names.eof(); names.MoveNext()) {
            if (names.value("NameStr") == "Ann")
                ann = names.value("ID").toInt();
            if (names.value("NameStr") == "A")
                a = names.value("ID").toInt();
        }
        dao::Recordset acts = App().TimerDB.OpenRecordset("Activities", dao::dbOpenDynaset);
        acts.AddNew();
        acts.setValue("Name ID", ann);
        acts.setValue("CustJob ID", a);
        acts.Update();
    }
    QString title, explanation;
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
    names.FindFirst("[ID] = " + acts.value("CustJob ID").toString());
    EXPECT_EQ(names.value("NameStr").toString(), "B");
}

TEST_F(ImportWindowTest, CancelInTheReplaceWindowCancelsTheImport) {
    COneTime::SetStatus(QStringLiteral("ImportGuide"), 1);
    fileDialogs.answerNext(list({row(tlx::EMP, "Ann", 1), row(tlx::EMP, "Bob", 2)}));
    messages.answerNext(platform::vbOK, LoadResString(7578));
    ImportLists(host);
    {
        dao::Recordset acts = App().TimerDB.OpenRecordset("Activities", dao::dbOpenDynaset);
        dao::Recordset names = App().TimerDB.OpenRecordset("Names", dao::dbOpenSnapshot);
        names.FindFirst("[NameStr] = 'Bob'");
        acts.AddNew();
        acts.setValue("Name ID", names.value("ID"));
        acts.Update();
    }
    const QStringList before = dumpTables(App().TimerDB);
    onModal("Merge", [](QWidget* merge) { click(merge, "Button(3)"); });
    fileDialogs.answerNext(list({row(tlx::EMP, "Ann", 1)}));
    messages.answerNext(platform::vbOK, LoadResString(7583));
    ImportLists(host);
    EXPECT_EQ(host.done, 1);
    EXPECT_EQ(dumpTables(App().TimerDB), before);
}

TEST_F(ImportWindowTest, ThePreviewComesBeforeTheCommitAndItsBoxTurnsItOff) {
    interchange::setImportPreviewWanted(true);
    COneTime::SetStatus(QStringLiteral("ImportGuide"), 1);
    // What the tree shows: a row per list with its counts, a row per entry under it.
    QStringList lists, employees;
    onModal("ImportPreview", [&](QWidget* window) {
        auto* tree = window->findChild<QTreeView*>("Tree1");
        ASSERT_NE(tree, nullptr);
        QAbstractItemModel* model = tree->model();
        for (int l = 0; l < model->rowCount(); ++l)
            lists << model->index(l, 0).data().toString() + ": " + model->index(l, 1).data().toString();
        const QModelIndex emp = model->index(interchange::ImportPreview::Employees, 0);
        EXPECT_TRUE(tree->isExpanded(emp));
        for (int r = 0; r < model->rowCount(emp); ++r)
            employees << model->index(r, 0, emp).data().toString() + " " +
                             model->index(r, 1, emp).data().toString();
        click(window, "Button(0)");
    });
    fileDialogs.answerNext(list({row(tlx::EMP, "Ann", 1), row(tlx::EMP, "Bob", 2)}));
    messages.answerNext(platform::vbOK, LoadResString(7578));
    ImportLists(host);
    EXPECT_EQ(host.done, 1);
    EXPECT_EQ(lists, QStringList({"Customer:Jobs: no change", "Vendors: no change", "Other Names: no change",
                                  "Employees: 2 added", "Service Items: no change", "Classes: no change"}));
    EXPECT_EQ(employees, QStringList({"Added Ann", "Added Bob"}));

    // Cancel at the preview: nothing of the import is kept.
    const QStringList before = dumpTables(App().TimerDB);
    onModal("ImportPreview", [](QWidget* window) { click(window, "Button(1)"); });
    fileDialogs.answerNext(list({row(tlx::EMP, "Ann", 1), row(tlx::EMP, "Carl", 3)}));
    messages.answerNext(platform::vbOK, LoadResString(7583));
    ImportLists(host);
    EXPECT_EQ(host.done, 1);
    EXPECT_EQ(dumpTables(App().TimerDB), before);

    // The box turns the preview off for the imports after this one; this one still commits.
    onModal("ImportPreview", [](QWidget* window) {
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

} // namespace
