// The activity editor, driven through its real controls on real timer files: new and existing
// activities, the checks before saving, Prev and Next, the exported question, the activity being
// timed, record locks and the "<None>" entries of the lists.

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

namespace {

using testing_support::ChronelTest;
using testing_support::onNextModal;

QString res(int number) {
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

double hms(int h, int m, int s) {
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
qint32 addRow(const QString& table, const QString& nameField, const QString& name, int type = -1) {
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
qint32 addItem(const QString& name) {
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

// ---------------------------------------------------------------------------------------------
// Loading

TEST_F(EditActTest, LoadingFillsTheFourListsBehindTheLoadingWindow) {
    openAsTimerFile(copySample());
    editor = std::make_unique<EditActModal>(timing);
    // What the loading window shows while each list is filled.
    std::vector<QString> lines;
    std::vector<int> percentages;
    QObject watching;
    for (int i = 0; i < 4; ++i) {
        auto* combo = child<QComboBox>(QStringLiteral("Combo%1").arg(i));
        QObject::connect(combo->model(), &QAbstractItemModel::modelReset, &watching, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<LoadProgress*>(w);
                if (progress && progress->isVisible()) {
                    EXPECT_EQ(progress->windowTitle(), res(14500));
                    lines.push_back(progress->Label1->text());
                    percentages.push_back(progress->Bar.lastPercentage());
                }
            }
        });
    }
    editor->LoadEditActModalCombos();

    EXPECT_EQ(lines, (std::vector<QString>{res(14501), res(14502), res(14503), res(14504)}));
    EXPECT_EQ(percentages, (std::vector<int>{0, 25, 50, 75}));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<LoadProgress*>(w) && w->isVisible()) << "the loading window stays up";
    // 3 employees, 2 vendors, 1 other name; 12 customers and jobs; 8 service items; 5 classes
    const int counts[4] = {6, 12, 8, 5};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(child<QComboBox>(QStringLiteral("Combo%1").arg(i))->count(), counts[i]) << "list " << i;
    EXPECT_FALSE(editor->isVisible());
}

// ---------------------------------------------------------------------------------------------
// A new activity

TEST_F(EditActTest, ANewActivityInAnEmptyFileGetsTheDefaultNameAndTheNoneEntries) {
    openAsTimerFile(copyTemplate());
    const qint32 noneCustomer =
        addRow(QStringLiteral("Names"), QStringLiteral("NameStr"), QStringLiteral("<None>"), 0);
    addRow(QStringLiteral("Names"), QStringLiteral("NameStr"), QStringLiteral("<None>"), 1);
    addRow(QStringLiteral("Names"), QStringLiteral("NameStr"), QStringLiteral("Abbott, Lee"), 1);
    const qint32 maria =
        addRow(QStringLiteral("Names"), QStringLiteral("NameStr"), QStringLiteral("Alvarez, Maria"), 1);
    addRow(QStringLiteral("Names"), QStringLiteral("NameStr"), QStringLiteral("Castillo, Rafael"), 0);
    addItem(QStringLiteral("Carpentry"));
    const qint32 noneItem = addItem(QStringLiteral("<None>"));
    addRow(QStringLiteral("Classes"), QStringLiteral("Name"), QStringLiteral("Commercial"));
    const qint32 noneClass =
        addRow(QStringLiteral("Classes"), QStringLiteral("Name"), QStringLiteral("<None>"));
    Prefs().DefaultName = QStringLiteral("Alvarez, Maria");
    load();

    runEditor(-1, [&] {
        EXPECT_EQ(editor->windowTitle(), res(6019));
        EXPECT_FALSE(button(0)->isEnabled()) << "Prev with no activity before";
        EXPECT_EQ(edit(QStringLiteral("Text1"))->text(), QStringLiteral("3/10/2026"));
        EXPECT_EQ(edit(QStringLiteral("Text1"))->selectedText(), QStringLiteral("3/10/2026"));
        EXPECT_EQ(QApplication::focusWidget(), edit(QStringLiteral("Text1")));
        EXPECT_EQ(edit(QStringLiteral("Text2"))->text(), QStringLiteral("00:00"));
        EXPECT_EQ(edit(QStringLiteral("ComboEdit0"))->text(), QStringLiteral("Alvarez, Maria"));
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(edit(QStringLiteral("ComboEdit%1").arg(i))->text(), QString());
        EXPECT_FALSE(child<QCheckBox>(QStringLiteral("Check1"))->isChecked());
        typeInto(note(), QStringLiteral("Line one"));
        QTest::keyClick(note(), Qt::Key_Return);
        QTest::keyClicks(note(), QStringLiteral("Line two"));
        QTest::mouseClick(button(2), Qt::LeftButton);
        EXPECT_FALSE(editor->isVisible());
    });

    EXPECT_TRUE(editor->ReturnVal);
    ASSERT_EQ(activityCount(), 1);
    const int id = editor->ActivityID;
    EXPECT_EQ(id, activityId());
    EXPECT_EQ(stored(id, QStringLiteral("Name ID")).toInt(), maria);
    EXPECT_EQ(stored(id, QStringLiteral("CustJob ID")).toInt(), noneCustomer);
    EXPECT_EQ(stored(id, QStringLiteral("Service ID")).toInt(), noneItem);
    EXPECT_EQ(stored(id, QStringLiteral("Class ID")).toInt(), noneClass);
    EXPECT_EQ(stored(id, QStringLiteral("UserDate")).toDouble(), platform::toOleDate(QDate(2026, 3, 10)));
    EXPECT_NEAR(stored(id, QStringLiteral("CreateTime")).toDouble(), platform::oleNow(), 1.0 / 86400);
    EXPECT_EQ(stored(id, QStringLiteral("Duration")).toDouble(), 0.0);
    EXPECT_EQ(stored(id, QStringLiteral("Payroll Item ID")).toInt(), 2);
    EXPECT_EQ(stored(id, QStringLiteral("Billable Status")).toInt(), 0);
    EXPECT_EQ(stored(id, QStringLiteral("Exported")).toInt(), 0);
    EXPECT_EQ(stored(id, QStringLiteral("Note")).toString(), QStringLiteral("Line one\r\nLine two"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(edit(QStringLiteral("ComboEdit%1").arg(i))->text(), QString())
            << "closing empties list " << i;
}

TEST_F(EditActTest, TheBillableDefaultIsTheNewActivitysStatus) {
    Prefs().Billable = 1;
    Prefs().DefaultName = QStringLiteral("Alvarez, Maria");
    openSample();
    runEditor(-1, [&] {
        EXPECT_TRUE(child<QCheckBox>(QStringLiteral("Check1"))->isChecked());
        EXPECT_TRUE(button(0)->isEnabled()) << "Prev with activities in the file";
        typeInto(edit(QStringLiteral("ComboEdit1")), QStringLiteral("Cas"));
        typeInto(edit(QStringLiteral("ComboEdit2")), QStringLiteral("Tra"));
        typeInto(edit(QStringLiteral("Text2")), QStringLiteral("1 1/2"));
        QTest::mouseClick(button(2), Qt::LeftButton);
    });
    ASSERT_TRUE(editor->ReturnVal);
    const int id = editor->ActivityID;
    EXPECT_EQ(stored(id, QStringLiteral("Billable Status")).toInt(), -1);
    EXPECT_EQ(stored(id, QStringLiteral("CustJob ID")).toInt(), 48);
    EXPECT_EQ(stored(id, QStringLiteral("Service ID")).toInt(), 17);
    EXPECT_EQ(stored(id, QStringLiteral("Class ID")).toInt(), 1);
    EXPECT_EQ(platform::oleSecondsOfDay(stored(id, QStringLiteral("Duration")).toDouble()), 5400);
}

// ---------------------------------------------------------------------------------------------
// What a save requires

struct SaveRule {
    const char* label;
    bool billable;
    const char* name; // typed into the lists ("" leaves the list empty)
    const char* custJob;
    const char* service;
    int message;   // 0: the activity is saved
    int custJobId; // what is stored when saved
    int serviceId;
};

void PrintTo(const SaveRule& c, std::ostream* os) {
    *os << c.label;
}

class EditActSaveRuleTest : public EditActTest, public ::testing::WithParamInterface<SaveRule> {};

TEST_P(EditActSaveRuleTest, ChecksTheNameAndABillableActivitysCustomerAndItem) {
    const SaveRule& rule = GetParam();
    openSample();
    const int before = activityCount();
    runEditor(-1, [&] {
        const char* typed[3] = {rule.name, rule.custJob, rule.service};
        for (int i = 0; i < 3; ++i)
            if (*typed[i])
                typeInto(edit(QStringLiteral("ComboEdit%1").arg(i)), QString::fromUtf8(typed[i]));
        setBillable(rule.billable);
        const QString shownCustJob = edit(QStringLiteral("ComboEdit1"))->text();
        if (rule.message != 0)
            messages.answerNext(platform::vbOK, res(rule.message));
        QTest::mouseClick(button(2), Qt::LeftButton);
        if (rule.message != 0) {
            EXPECT_TRUE(editor->isVisible()) << "a refused save keeps the editor open";
            EXPECT_EQ(edit(QStringLiteral("ComboEdit1"))->text(), shownCustJob);
            EXPECT_TRUE(button(2)->isEnabled());
        }
    });
    if (rule.message != 0) {
        EXPECT_FALSE(editor->ReturnVal);
        EXPECT_EQ(activityCount(), before);
        return;
    }
    ASSERT_TRUE(editor->ReturnVal);
    EXPECT_EQ(activityCount(), before + 1);
    EXPECT_EQ(stored(editor->ActivityID, QStringLiteral("Name ID")).toInt(), 10);
    EXPECT_EQ(stored(editor->ActivityID, QStringLiteral("CustJob ID")).toInt(), rule.custJobId);
    EXPECT_EQ(stored(editor->ActivityID, QStringLiteral("Service ID")).toInt(), rule.serviceId);
    EXPECT_EQ(stored(editor->ActivityID, QStringLiteral("Billable Status")).toInt(), rule.billable ? -1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, EditActSaveRuleTest,
    ::testing::Values(SaveRule{"NoName", false, "", "Cas", "", 6035, 0, 0},
                      SaveRule{"BillableWithoutCustomerJob", true, "Alv", "", "Tra", 6037, 0, 0},
                      SaveRule{"BillableWithoutServiceItem", true, "Alv", "Cas", "", 6038, 0, 0},
                      SaveRule{"NotBillableMayLeaveBothEmpty", false, "Alv", "", "", 0, 1, 1},
                      SaveRule{"BillableWithBoth", true, "Alv", "Cas", "Tra", 0, 48, 17}),
    [](const ::testing::TestParamInfo<SaveRule>& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// The "<None>" entries

struct NoneCase {
    int list;
    const char* table; // "" when the table holds no "<None>"
};

void PrintTo(const NoneCase& c, std::ostream* os) {
    *os << "list " << c.list;
}

class EditActNoneTest : public EditActTest, public ::testing::WithParamInterface<NoneCase> {};

TEST_P(EditActNoneTest, FindsTheFirstNoneRowOfTheListsTable) {
    openAsTimerFile(copyTemplate());
    // "<None>" rows that are not the first rows of their tables, and none in "Classes"
    addRow(QStringLiteral("Names"), QStringLiteral("NameStr"), QStringLiteral("Alvarez, Maria"), 1);
    const qint32 noneName =
        addRow(QStringLiteral("Names"), QStringLiteral("NameStr"), QStringLiteral("<None>"), 0);
    addRow(QStringLiteral("Names"), QStringLiteral("NameStr"), QStringLiteral("<None>"), 1);
    addItem(QStringLiteral("Carpentry"));
    const qint32 noneItem = addItem(QStringLiteral("<None>"));
    addRow(QStringLiteral("Classes"), QStringLiteral("Name"), QStringLiteral("Commercial"));
    load();

    const NoneCase& c = GetParam();
    const QString table = QString::fromUtf8(c.table);
    const qint32 expected = table == QLatin1String("Names") ? noneName : (table.isEmpty() ? -1 : noneItem);
    if (table.isEmpty())
        messages.answerNext(platform::vbOK, res(6034));
    EXPECT_EQ(editor->FindNoneID(c.list), expected);
}

INSTANTIATE_TEST_SUITE_P(Lists, EditActNoneTest,
                         ::testing::Values(NoneCase{0, "Names"}, NoneCase{1, "Names"}, NoneCase{2, "Items"},
                                           NoneCase{3, ""}));

TEST_F(EditActTest, AMissingNoneEntryIsReportedAndStoredAsMinusOne) {
    openAsTimerFile(copyTemplate());
    addRow(QStringLiteral("Names"), QStringLiteral("NameStr"), QStringLiteral("<None>"), 0);
    addRow(QStringLiteral("Names"), QStringLiteral("NameStr"), QStringLiteral("Alvarez, Maria"), 1);
    addItem(QStringLiteral("<None>"));
    Prefs().DefaultName = QStringLiteral("Alvarez, Maria");
    load();
    runEditor(-1, [&] {
        messages.answerNext(platform::vbOK, res(6034));
        QTest::mouseClick(button(2), Qt::LeftButton);
    });
    ASSERT_TRUE(editor->ReturnVal);
    EXPECT_EQ(stored(editor->ActivityID, QStringLiteral("Class ID")).toInt(), -1);
}

// ---------------------------------------------------------------------------------------------
// An existing activity

TEST_F(EditActTest, AnExistingActivityIsShownAndSavedAsEdited) {
    openSample();
    const int id = addActivity(hms(2, 15, 0), false, platform::toOleDate(QDate(2026, 3, 9)));
    runEditor(id, [&] {
        EXPECT_EQ(editor->windowTitle(), res(6000));
        EXPECT_TRUE(button(0)->isEnabled());
        EXPECT_EQ(edit(QStringLiteral("Text1"))->text(), QStringLiteral("3/9/2026"));
        EXPECT_EQ(edit(QStringLiteral("Text2"))->text(), QStringLiteral("02:15"));
        EXPECT_EQ(edit(QStringLiteral("ComboEdit0"))->text(), QStringLiteral("Alvarez, Maria"));
        EXPECT_EQ(edit(QStringLiteral("ComboEdit1"))->text(),
                  QStringLiteral("Abernathy, Clara:Kitchen Remodel"));
        EXPECT_EQ(child<QComboBox>(QStringLiteral("Combo1"))->currentText(),
                  QStringLiteral("    Kitchen Remodel"));
        EXPECT_EQ(edit(QStringLiteral("ComboEdit2"))->text(), QStringLiteral("Carpentry:Finish Work"));
        EXPECT_EQ(edit(QStringLiteral("ComboEdit3"))->text(), QStringLiteral("Residential"));
        EXPECT_TRUE(child<QCheckBox>(QStringLiteral("Check1"))->isChecked());
        EXPECT_EQ(note()->toPlainText(), QStringLiteral("Trim"));
        // "d" steps the date back a day; the class list is emptied
        QTest::keyClick(edit(QStringLiteral("Text1")), 'd');
        typeInto(edit(QStringLiteral("ComboEdit3")), QStringLiteral("\b"));
        QTest::mouseClick(button(2), Qt::LeftButton);
    });
    ASSERT_TRUE(editor->ReturnVal);
    EXPECT_EQ(editor->ActivityID, id);
    EXPECT_EQ(stored(id, QStringLiteral("UserDate")).toDouble(), platform::toOleDate(QDate(2026, 3, 8)));
    EXPECT_EQ(stored(id, QStringLiteral("Class ID")).toInt(), 1);
    EXPECT_EQ(stored(id, QStringLiteral("CustJob ID")).toInt(), 42);
}

TEST_F(EditActTest, AMissingActivityIsReportedAndTheEditorCloses) {
    openSample();
    messages.answerNext(platform::vbOK, res(6013));
    expectClosesAtOnce(99999);
    EXPECT_FALSE(editor->ReturnVal);
}

TEST_F(EditActTest, AnActivityEditedElsewhereIsNotOpened) {
    openSample();
    const int id = activityId();
    const QString noteBefore = stored(id, QStringLiteral("Note")).toString();
    dao::Recordset other = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
    other.FindFirst(QStringLiteral("ID = ") + QString::number(id));
    other.Edit();
    messages.answerNext(platform::vbOK, res(6014));
    expectClosesAtOnce(id);
    EXPECT_FALSE(editor->ReturnVal);
    other.CancelUpdate();
    other.Close();
    EXPECT_EQ(stored(id, QStringLiteral("Note")).toString(), noteBefore);

    // once the other edit is over, the activity opens
    runEditor(id, [&] { EXPECT_TRUE(editor->isVisible()); });
}

// ---------------------------------------------------------------------------------------------
// The exported question

struct ExportedCase {
    const char* label;
    int answer;
    int exportedAfter; // "Exported" once the editor closed
    bool saved;
};

void PrintTo(const ExportedCase& c, std::ostream* os) {
    *os << c.label;
}

class EditActExportedTest : public EditActTest, public ::testing::WithParamInterface<ExportedCase> {};

TEST_P(EditActExportedTest, AsksBeforeAnExportedActivityIsChanged) {
    const ExportedCase& c = GetParam();
    openSample();
    const int id = activityId(QStringLiteral("Exported = -1"));
    const QString noteBefore = stored(id, QStringLiteral("Note")).toString();
    messages.answerNext(c.answer, res(6015) + QLatin1Char('\r') + res(6016) + QLatin1Char('\r') + res(6017));
    if (c.answer == platform::vbCancel) {
        expectClosesAtOnce(id);
    } else {
        runEditor(id, [&] {
            typeInto(note(), QStringLiteral(" (checked)"));
            QTest::mouseClick(button(2), Qt::LeftButton);
        });
    }
    const auto& prompt = messages.prompts().front();
    EXPECT_EQ(prompt.buttons, 3);
    EXPECT_EQ(prompt.title, res(6018));
    EXPECT_EQ(editor->ReturnVal, c.saved);
    EXPECT_EQ(stored(id, QStringLiteral("Exported")).toInt(), c.exportedAfter);
    EXPECT_EQ(stored(id, QStringLiteral("Note")).toString() != noteBefore, c.saved);
}

INSTANTIATE_TEST_SUITE_P(Answers, EditActExportedTest,
                         ::testing::Values(ExportedCase{"Yes", platform::vbYes, 0, true},
                                           ExportedCase{"No", platform::vbNo, -1, true},
                                           ExportedCase{"Cancel", platform::vbCancel, -1, false}),
                         [](const ::testing::TestParamInfo<ExportedCase>& info) {
                             return std::string(info.param.label);
                         });

// ---------------------------------------------------------------------------------------------
// Prev and Next

TEST_F(EditActTest, NextPastTheLastActivitySavesItAndOpensANewOne) {
    openSample();
    const int last = activityId();
    const int count = activityCount();
    runEditor(last, [&] {
        typeInto(note(), QStringLiteral("Walked the site."));
        QTest::mouseClick(button(3), Qt::LeftButton);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->windowTitle(), res(6019));
        EXPECT_EQ(editor->ActivityID, -1);
        EXPECT_TRUE(button(0)->isEnabled());
        EXPECT_EQ(edit(QStringLiteral("Text2"))->text(), QStringLiteral("00:00"));
        EXPECT_EQ(note()->toPlainText(), QString());
        EXPECT_EQ(QApplication::focusWidget(), edit(QStringLiteral("Text1")));
    });
    EXPECT_TRUE(editor->ReturnVal) << "Next saved the activity, whatever comes after";
    EXPECT_EQ(stored(last, QStringLiteral("Note")).toString(), QStringLiteral("Walked the site."));
    EXPECT_EQ(activityCount(), count) << "the new activity was cancelled";
}

TEST_F(EditActTest, PrevStepsBackUntilTheFirstActivity) {
    openSample();
    dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenSnapshot);
    rs.MoveFirst();
    const int first = rs.value(QStringLiteral("ID")).toInt();
    rs.MoveNext();
    const int second = rs.value(QStringLiteral("ID")).toInt();
    rs.Close();
    messages.answerNext(platform::vbNo, res(6015)); // both are exported
    messages.answerNext(platform::vbNo, res(6015));
    runEditor(second, [&] {
        EXPECT_TRUE(button(0)->isEnabled());
        QTest::mouseClick(button(0), Qt::LeftButton);
        EXPECT_EQ(editor->ActivityID, first);
        EXPECT_EQ(editor->windowTitle(), res(6000));
        EXPECT_FALSE(button(0)->isEnabled()) << "nothing before the first activity";
        EXPECT_TRUE(button(3)->isEnabled());
    });
    EXPECT_TRUE(editor->ReturnVal);
}

// A log that is shown and answers with scripted rows.
class ScriptedLog : public ActivityLogView, public Windows {
public:
    bool isVisible() const override { return true; }
    std::optional<int> stepRow(int step) override {
        steps.push_back(step);
        if (steps.size() == 1)
            return next;
        return std::nullopt; // past the log's last row
    }
    void showActivity(int id) override { followed.push_back(id); }
    void requeryActivities() override { ++requeries; }
    ActivityLogView* activityLog() override { return this; }
    void reloadEditorLists() override {}

    int next = -1;
    std::vector<int> steps, followed;
    int requeries = 0;
};

TEST_F(EditActTest, WhileTheLogIsShownNextFollowsTheLogsRows) {
    openSample();
    const int shown = activityId();
    ScriptedLog log;
    log.next = activityId(QStringLiteral("Exported = 0"));
    Windows::install(&log);
    runEditor(shown, [&] {
        QTest::mouseClick(button(3), Qt::LeftButton);
        EXPECT_EQ(editor->ActivityID, log.next);
        EXPECT_EQ(editor->windowTitle(), res(6000));
        QTest::mouseClick(button(3), Qt::LeftButton);
        EXPECT_EQ(editor->ActivityID, -1);
        EXPECT_EQ(editor->windowTitle(), res(6019));
    });
    Windows::install(nullptr);
    EXPECT_EQ(log.steps, (std::vector<int>{1, 1}));
    EXPECT_EQ(log.followed, (std::vector<int>{log.next, -1}));
    EXPECT_EQ(log.requeries, 2);
}

// ---------------------------------------------------------------------------------------------
// The activity being timed

TEST_F(EditActTest, TheTimedActivityLocksAllButTheNoteAndKeepsItsDuration) {
    openSample();
    const int id = addActivity(hms(0, 40, 10), false, platform::oleToday());
    const double storedDuration = stored(id, QStringLiteral("Duration")).toDouble();
    timing.id = id;
    timing.running = true;
    timing.elapsed = hms(1, 2, 10);
    runEditor(id, [&] {
        for (const char* name : {"Text1", "Text2", "Check1", "Combo0", "Combo1", "Combo2", "Combo3",
                                 "ComboEdit0", "ComboEdit1", "ComboEdit2", "ComboEdit3"})
            EXPECT_FALSE(child(QString::fromLatin1(name))->isEnabled()) << name;
        EXPECT_TRUE(edit(QStringLiteral("Text1"))->isReadOnly());
        EXPECT_TRUE(edit(QStringLiteral("Text2"))->isReadOnly());
        EXPECT_TRUE(note()->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), note());
        EXPECT_TRUE(editor->Timer1.isActive());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return edit(QStringLiteral("Text2"))->text() == QLatin1String("01:02"); }, 2000));
        timing.elapsed = hms(1, 5, 40);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return edit(QStringLiteral("Text2"))->text() == QLatin1String("01:06"); }, 2000));
        note()->moveCursor(QTextCursor::End);
        QTest::keyClicks(note(), QStringLiteral(" and doors"));
        QTest::mouseClick(button(2), Qt::LeftButton);
    });
    ASSERT_TRUE(editor->ReturnVal);
    EXPECT_FALSE(editor->Timer1.isActive());
    EXPECT_EQ(stored(id, QStringLiteral("Duration")).toDouble(), storedDuration);
    EXPECT_EQ(stored(id, QStringLiteral("Note")).toString(), QStringLiteral("Trim and doors"));

    // the same activity with the clock stopped is free again
    timing.running = false;
    runEditor(id, [&] {
        EXPECT_TRUE(edit(QStringLiteral("Text2"))->isEnabled());
        EXPECT_FALSE(edit(QStringLiteral("Text2"))->isReadOnly());
        EXPECT_EQ(edit(QStringLiteral("Text2"))->text(), QStringLiteral("00:40"));
        EXPECT_FALSE(editor->Timer1.isActive());
    });
}

// ---------------------------------------------------------------------------------------------
// The duration kept or changed

struct DurationCase {
    const char* label;
    const char* typed; // nullptr: the duration box is left alone
    int seconds;       // stored afterwards
};

void PrintTo(const DurationCase& c, std::ostream* os) {
    *os << c.label;
}

class EditActDurationTest : public EditActTest, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(EditActDurationTest, StoresWhatTheBoxShowsOrKeepsTheStoredSeconds) {
    const DurationCase& c = GetParam();
    openSample();
    const int id = addActivity(hms(1, 29, 45), false, platform::oleToday());
    runEditor(id, [&] {
        EXPECT_EQ(edit(QStringLiteral("Text2"))->text(), QStringLiteral("01:30"));
        if (c.typed)
            typeInto(edit(QStringLiteral("Text2")), QString::fromUtf8(c.typed));
        typeInto(note(), QStringLiteral("Cabinets"));
        QTest::mouseClick(button(2), Qt::LeftButton);
    });
    ASSERT_TRUE(editor->ReturnVal);
    EXPECT_EQ(platform::oleSecondsOfDay(stored(id, QStringLiteral("Duration")).toDouble()), c.seconds);
    EXPECT_EQ(stored(id, QStringLiteral("Note")).toString(), QStringLiteral("Cabinets"));
}

INSTANTIATE_TEST_SUITE_P(Cases, EditActDurationTest,
                         ::testing::Values(DurationCase{"OnlyTheNoteChanged", nullptr, 5385},
                                           DurationCase{"SameMinutesRetyped", "01:30", 5385},
                                           DurationCase{"OneMinuteMore", "01:31", 5460},
                                           DurationCase{"PlusKey", "+", 5460},
                                           DurationCase{"Minutes", "95", 5700}),
                         [](const ::testing::TestParamInfo<DurationCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(EditActTest, AnInvalidDurationIsRefusedOnSaveWithTheHelpMessage) {
    openSample();
    const int id = addActivity(hms(0, 30, 0), false, platform::oleToday());
    runEditor(id, [&] {
        edit(QStringLiteral("Text2"))->setText(QStringLiteral("1440"));
        messages.answerNext(platform::vbOK, res(12505));
        messages.answerNext(platform::vbOK, res(6040));
        QTest::keyClick(edit(QStringLiteral("Text1")), Qt::Key_Return); // OK is the default button
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), edit(QStringLiteral("Text2")));
        EXPECT_EQ(edit(QStringLiteral("Text2"))->selectedText(), QStringLiteral("1440"));
    });
    EXPECT_FALSE(editor->ReturnVal);
    EXPECT_EQ(platform::oleSecondsOfDay(stored(id, QStringLiteral("Duration")).toDouble()), 1800);
}

// ---------------------------------------------------------------------------------------------
// Leaving the date and duration boxes

struct LeaveCase {
    const char* label;
    const char* box;
    const char* typed;
    std::vector<int> messages; // shown when the focus moves on to OK
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.label;
}

class EditActLeaveTest : public EditActTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(EditActLeaveTest, CancelNeverChecksTheBox) {
    const LeaveCase& c = GetParam();
    openSample();
    const int id = activityId();
    const double date = stored(id, QStringLiteral("UserDate")).toDouble();
    runEditor(id, [&] {
        typeInto(edit(QString::fromLatin1(c.box)), QString::fromUtf8(c.typed));
        QTest::mouseClick(button(1), Qt::LeftButton);
        EXPECT_FALSE(editor->isVisible());
    });
    EXPECT_TRUE(messages.prompts().empty());
    EXPECT_FALSE(editor->ReturnVal);
    EXPECT_EQ(stored(id, QStringLiteral("UserDate")).toDouble(), date);
}

TEST_P(EditActLeaveTest, ClickingOkFromABadBoxChecksItAndSavesNothing) {
    const LeaveCase& c = GetParam();
    openSample();
    const int id = activityId();
    const double date = stored(id, QStringLiteral("UserDate")).toDouble();
    runEditor(id, [&] {
        QLineEdit* box = edit(QString::fromLatin1(c.box));
        typeInto(box, QString::fromUtf8(c.typed));
        for (int message : c.messages)
            messages.answerNext(platform::vbOK, res(message));
        QTest::mouseClick(button(2), Qt::LeftButton);
        EXPECT_TRUE(editor->isVisible()) << "the click that left the box is not a save";
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(box->selectedText(), box->text());
    });
    EXPECT_FALSE(editor->ReturnVal);
    EXPECT_EQ(stored(id, QStringLiteral("UserDate")).toDouble(), date);
}

INSTANTIATE_TEST_SUITE_P(Boxes, EditActLeaveTest,
                         ::testing::Values(LeaveCase{"NoDate", "Text1", "13/45/2026", {1064}},
                                           LeaveCase{"DateBefore1970", "Text1", "1/1/1950", {1069}},
                                           LeaveCase{"NoDuration", "Text2", "99:99", {6040}},
                                           LeaveCase{"DurationTooLong", "Text2", "1440", {12505, 6040}}),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(EditActTest, EnterInTheDateBoxChecksOnlyThatItHoldsADate) {
    openSample();
    const int id = activityId();
    runEditor(id, [&] {
        typeInto(edit(QStringLiteral("Text1")), QStringLiteral("1/1/1950"));
        QTest::keyClick(edit(QStringLiteral("Text1")), Qt::Key_Return);
    });
    ASSERT_TRUE(editor->ReturnVal);
    EXPECT_EQ(stored(id, QStringLiteral("UserDate")).toDouble(), platform::toOleDate(QDate(1950, 1, 1)));
}

TEST_F(EditActTest, TheNoteHoldsAtMostWhatTheFieldTakes) {
    openSample();
    const int id = addActivity(0.0, false, platform::oleToday());
    runEditor(id, [&] {
        note()->clear();
        note()->setFocus();
        QTest::keyClicks(note(), QString(997, QLatin1Char('x')));
        QTest::keyClick(note(), Qt::Key_Return); // a line end takes two characters in the file
        QTest::keyClicks(note(), QStringLiteral("yz"));
        EXPECT_EQ(note()->toPlainText(), QString(997, QLatin1Char('x')) + QStringLiteral("\ny"));
        QTest::mouseClick(button(2), Qt::LeftButton);
    });
    ASSERT_TRUE(editor->ReturnVal);
    EXPECT_EQ(stored(id, QStringLiteral("Note")).toString().size(), 1000);
}

} // namespace
