// The activity editor, driven through its real controls on real timer files: new and existing
// activities, the checks before saving, Prev and Next, the exported question, record locks and the
// "<None>" entries of the lists.

#include "editact_fixture.h"

namespace {

using namespace editact_testing;

// ---------------------------------------------------------------------------------------------
// Loading

TEST_F(EditActTest, LoadingFillsTheFourListsBehindTheLoadingWindow) {
    openAsTimerFile(copySample());
    // The editor is built before any list is filled. Its four boxes get their rows only from
    // LoadEditActModalCombos at 336, so the watchers below must be connected before that call.
    editor = std::make_unique<EditActModal>(timing);
    // What the loading window shows while each list is filled.
    std::vector<QString> lines;
    // Each watcher appends one label and one percentage per list it sees filled. The vectors
    // compared at 338 and 339 therefore also fix the order the lists are filled in.
    std::vector<int> percentages;
    // This context object ends each connection when the test returns, so the slots, which hold the
    // local vectors by reference, cannot run after those vectors are gone.
    QObject watching;
    for (int i = 0; i < 4; ++i) {
        auto* combo = child<QComboBox>(QStringLiteral("Combo%1").arg(i));
        // A list's model is reset as that list is filled, so this slot samples the loading window
        // once per list. A reset seen while no LoadProgress is visible records nothing and would
        // shorten both vectors.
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
    // The call returns only after all four lists are filled, with the loading window shown and
    // hidden inside it.
    editor->LoadEditActModalCombos();

    EXPECT_EQ(lines, (std::vector<QString>{res(14501), res(14502), res(14503), res(14504)}));
    // Each list sees the bar a quarter further on than the list before, starting from 0. So the
    // bar reads 0 while the first list fills and 75 while the last one fills, never 100.
    EXPECT_EQ(percentages, (std::vector<int>{0, 25, 50, 75}));
    // Every top-level LoadProgress is checked, not just the one that was watched, so any loading
    // window left visible fails here.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<LoadProgress*>(w) && w->isVisible()) << "the loading window stays up";
    // 3 employees, 2 vendors, 1 other name; 12 customers and jobs; 8 service items; 5 classes
    const int counts[4] = {6, 12, 8, 5};
    // The counts come from the sample file, for example 3 + 2 + 1 = 6 entries for the name list,
    // so this also checks that no list gains a blank or "<None>" row of its own.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(child<QComboBox>(QStringLiteral("Combo%1").arg(i))->count(), counts[i]) << "list " << i;
    // Loading runs while the editor stays hidden; showing it is left to the caller.
    EXPECT_FALSE(editor->isVisible());
}

// The loading window's bar shows, from its first painting on, the frame and track that each later
// step draws beneath the bar: the frame is drawn for the window as it is shown, not for the hidden
// window it was made in.
TEST_F(EditActTest, TheLoadingBarShowsFromItsFirstPaintingTheFrameItsStepsDraw) {
    // The window is built and shown directly, without an editor or a file, so only its own
    // painting is under test.
    LoadProgress progress;
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    QCoreApplication::processEvents();
    // copy() detaches the image. Otherwise the later Cls into the same surface could change
    // `painted` along with it, and the comparison at 363 would pass trivially.
    const QImage painted = progress.Picture1->image().copy();
    // The grab is converted to the surface's format so the two images compare pixel by pixel
    // rather than failing on format alone.
    EXPECT_EQ(progress.Picture1->grab().toImage().convertToFormat(painted.format()), painted)
        << "what the window shows is its surface";
    // These three calls repeat what a loading step does first: set four steps, count none, redraw.
    // The redrawn surface must match the first painting exactly.
    progress.Bar.Range(4);
    progress.Bar.Count(0);
    progress.Picture1->Cls();
    EXPECT_EQ(progress.Picture1->image(), painted);
    // The frame and track are there: the frame's edge differs from the track inside it.
    const int y = painted.height() / 2;
    // Comparing the left edge with the centre of the middle row tells a drawn frame from a surface
    // painted in one flat colour.
    EXPECT_NE(painted.pixel(0, y), painted.pixel(painted.width() / 2, y));
}

// The duration's large font is made as the editor is first shown, not while the file opens; it is
// there from the first showing on, for a new activity as for an existing one, and its box shows
// the duration whole.
TEST_F(EditActTest, TheDurationIsInItsLargeFontFromTheFirstShowing) {
    openSample();
    // A 1:30 duration gives the box a non-empty text, so the width check at 383 has something to
    // measure.
    const int existing = addActivity(hms(1, 30, 0), false, platform::toOleDate(QDate(2026, 3, 9)));
    // Taken before any showing, this is the dialog font every other field should keep.
    const QFont plain = edit(QStringLiteral("Text1"))->font();
    // The sequence is a new activity, then an existing one, then a new one again. The last checks
    // that a later showing keeps the large font too.
    for (const int activityId : {-1, existing, -1}) {
        runEditor(activityId, [&] {
            QLineEdit* duration = edit(QStringLiteral("Text2"));
            EXPECT_EQ(duration->font().pointSize(), 16);
            EXPECT_TRUE(duration->font().bold());
            EXPECT_EQ(duration->font().family(), plain.family());
            const QFontMetrics metrics(duration->font());
            // The text's advance must fit inside the box, so no part of the duration is clipped.
            EXPECT_LE(metrics.horizontalAdvance(duration->text()), duration->width());
            EXPECT_LE(metrics.height(), duration->height());
            // The other fields keep the dialog's own font.
            EXPECT_EQ(edit(QStringLiteral("Text1"))->font(), plain);
        });
    }
}

// ---------------------------------------------------------------------------------------------
// A new activity

TEST_F(EditActTest, ANewActivityInAnEmptyFileGetsTheDefaultNameAndTheNoneEntries) {
    openAsTimerFile(copyTemplate());
    // Both Names types get a "<None>" row. The customer list's stored none is the type-0 one,
    // while the name list takes the default name instead.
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
    // The default name is matched against the name list, so "Alvarez, Maria" is chosen without
    // anything being typed.
    Prefs().DefaultName = QStringLiteral("Alvarez, Maria");
    load();

    runEditor(-1, [&] {
        EXPECT_EQ(editor->windowTitle(), res(6019));
        EXPECT_FALSE(button(0)->isEnabled()) << "Prev with no activity before";
        // The date is shown in month/day/year form; it is the same day that is stored as UserDate
        // at 437.
        EXPECT_EQ(edit(QStringLiteral("Text1"))->text(), QStringLiteral("3/10/2026"));
        // The whole date is selected while the field has focus, so the first key typed replaces
        // it.
        EXPECT_EQ(edit(QStringLiteral("Text1"))->selectedText(), QStringLiteral("3/10/2026"));
        EXPECT_EQ(QApplication::focusWidget(), edit(QStringLiteral("Text1")));
        EXPECT_EQ(edit(QStringLiteral("Text2"))->text(), QStringLiteral("00:00"));
        EXPECT_EQ(edit(QStringLiteral("ComboEdit0"))->text(), QStringLiteral("Alvarez, Maria"));
        // The other three lists start empty. On saving, each is stored as its table's "<None>" row
        // (434 to 436).
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(edit(QStringLiteral("ComboEdit%1").arg(i))->text(), QString());
        EXPECT_FALSE(child<QCheckBox>(QStringLiteral("Check1"))->isChecked());
        typeInto(note(), QStringLiteral("Line one"));
        // Return inside the note starts a new line and does not save. That line break is stored as
        // "\r\n" at 443.
        QTest::keyClick(note(), Qt::Key_Return);
        QTest::keyClicks(note(), QStringLiteral("Line two"));
        // Button 2 saves and closes the editor.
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
    // OLE dates count in days, so 1/86400 allows one second between creation and the check.
    EXPECT_NEAR(stored(id, QStringLiteral("CreateTime")).toDouble(), platform::oleNow(), 1.0 / 86400);
    EXPECT_EQ(stored(id, QStringLiteral("Duration")).toDouble(), 0.0);
    EXPECT_EQ(stored(id, QStringLiteral("Payroll Item ID")).toInt(), 2);
    EXPECT_EQ(stored(id, QStringLiteral("Billable Status")).toInt(), 0);
    EXPECT_EQ(stored(id, QStringLiteral("Exported")).toInt(), 0);
    EXPECT_EQ(stored(id, QStringLiteral("Note")).toString(), QStringLiteral("Line one\r\nLine two"));
    // Closing clears the four overlays, so the next showing cannot carry old names over.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(edit(QStringLiteral("ComboEdit%1").arg(i))->text(), QString())
            << "closing empties list " << i;
}

TEST_F(EditActTest, TheBillableDefaultIsTheNewActivitysStatus) {
    // The preference is set before the file opens; the new activity's checkbox follows it at 454.
    Prefs().Billable = 1;
    Prefs().DefaultName = QStringLiteral("Alvarez, Maria");
    openSample();
    runEditor(-1, [&] {
        EXPECT_TRUE(child<QCheckBox>(QStringLiteral("Check1"))->isChecked());
        EXPECT_TRUE(button(0)->isEnabled()) << "Prev with activities in the file";
        // A partial "Cas" is completed to a full entry, so the stored id (48) comes from the list,
        // not from the typed text.
        typeInto(edit(QStringLiteral("ComboEdit1")), QStringLiteral("Cas"));
        typeInto(edit(QStringLiteral("ComboEdit2")), QStringLiteral("Tra"));
        // Durations are accepted in fractional form: "1 1/2" hours is 1.5 × 3600 = 5400 seconds,
        // checked at 467.
        typeInto(edit(QStringLiteral("Text2")), QStringLiteral("1 1/2"));
        QTest::mouseClick(button(2), Qt::LeftButton);
    });
    ASSERT_TRUE(editor->ReturnVal);
    const int id = editor->ActivityID;
    // A checked box is stored as -1 and an unchecked one as 0.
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
    // This field sets Check1 just before the save is tried.
    bool billable;
    const char* name; // typed into the lists ("" leaves the list empty)
    const char* custJob;
    const char* service;
    int message;   // 0: the activity is saved
    int custJobId; // what is stored when saved
    int serviceId;
};

// gtest prints the parameter through this, so a failure names the case by its label.
void PrintTo(const SaveRule& c, std::ostream* os) {
    *os << c.label;
}

class EditActSaveRuleTest : public EditActTest, public ::testing::WithParamInterface<SaveRule> {};

TEST_P(EditActSaveRuleTest, ChecksTheNameAndABillableActivitysCustomerAndItem) {
    const SaveRule& rule = GetParam();
    openSample();
    const int before = activityCount();
    runEditor(-1, [&] {
        // Only the first three lists are typed into. The class list is left as it opens in every
        // case.
        const char* typed[3] = {rule.name, rule.custJob, rule.service};
        for (int i = 0; i < 3; ++i)
            if (*typed[i])
                typeInto(edit(QStringLiteral("ComboEdit%1").arg(i)), QString::fromUtf8(typed[i]));
        setBillable(rule.billable);
        // This is captured before the save so a refused save can be shown to leave the customer
        // text as it was.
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
        // A refused save adds no activity, and ReturnVal stays false once the editor is closed.
        EXPECT_EQ(activityCount(), before);
        return;
    }
    ASSERT_TRUE(editor->ReturnVal);
    EXPECT_EQ(activityCount(), before + 1);
    // Every case that saves types "Alv", which resolves to the same name, id 10.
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
    // The table is listed only to pick the expected id at 560.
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
    // Lists 0 and 1 both expect noneName, the first "<None>" in Names, even though a type-1
    // "<None>" follows it. Any other table name expects noneItem, and an empty one expects -1.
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
    // Classes is given no "<None>" row, so saving with an empty class list reaches the
    // missing-entry case.
    addRow(QStringLiteral("Names"), QStringLiteral("NameStr"), QStringLiteral("<None>"), 0);
    addRow(QStringLiteral("Names"), QStringLiteral("NameStr"), QStringLiteral("Alvarez, Maria"), 1);
    addItem(QStringLiteral("<None>"));
    Prefs().DefaultName = QStringLiteral("Alvarez, Maria");
    load();
    runEditor(-1, [&] {
        // The message is queued inside the showing because it arises from the save click, not from
        // opening the editor.
        messages.answerNext(platform::vbOK, res(6034));
        QTest::mouseClick(button(2), Qt::LeftButton);
    });
    ASSERT_TRUE(editor->ReturnVal);
    // After the report, the save still goes through and stores -1 as the class id.
    EXPECT_EQ(stored(editor->ActivityID, QStringLiteral("Class ID")).toInt(), -1);
}

// ---------------------------------------------------------------------------------------------
// An existing activity

TEST_F(EditActTest, AnExistingActivityIsShownAndSavedAsEdited) {
    openSample();
    // A 2:15 duration on 3/9/2026 is shown as "02:15" and "3/9/2026" at 594 and 595.
    const int id = addActivity(hms(2, 15, 0), false, platform::toOleDate(QDate(2026, 3, 9)));
    runEditor(id, [&] {
        EXPECT_EQ(editor->windowTitle(), res(6000));
        EXPECT_TRUE(button(0)->isEnabled());
        EXPECT_EQ(edit(QStringLiteral("Text1"))->text(), QStringLiteral("3/9/2026"));
        EXPECT_EQ(edit(QStringLiteral("Text2"))->text(), QStringLiteral("02:15"));
        EXPECT_EQ(edit(QStringLiteral("ComboEdit0"))->text(), QStringLiteral("Alvarez, Maria"));
        EXPECT_EQ(edit(QStringLiteral("ComboEdit1"))->text(),
                  QStringLiteral("Abernathy, Clara:Kitchen Remodel"));
        // The box shows a job indented four spaces under its customer, while the overlay at 597
        // shows the full "Customer:Job" name.
        EXPECT_EQ(child<QComboBox>(QStringLiteral("Combo1"))->currentText(),
                  QStringLiteral("    Kitchen Remodel"));
        EXPECT_EQ(edit(QStringLiteral("ComboEdit2"))->text(), QStringLiteral("Carpentry:Finish Work"));
        EXPECT_EQ(edit(QStringLiteral("ComboEdit3"))->text(), QStringLiteral("Residential"));
        EXPECT_TRUE(child<QCheckBox>(QStringLiteral("Check1"))->isChecked());
        EXPECT_EQ(note()->toPlainText(), QStringLiteral("Trim"));
        // "d" steps the date back a day; the class list is emptied
        QTest::keyClick(edit(QStringLiteral("Text1")), 'd');
        // A backspace empties the class overlay, and that emptied list is stored as 1.
        typeInto(edit(QStringLiteral("ComboEdit3")), QStringLiteral("\b"));
        QTest::mouseClick(button(2), Qt::LeftButton);
    });
    ASSERT_TRUE(editor->ReturnVal);
    EXPECT_EQ(editor->ActivityID, id);
    EXPECT_EQ(stored(id, QStringLiteral("UserDate")).toDouble(), platform::toOleDate(QDate(2026, 3, 8)));
    EXPECT_EQ(stored(id, QStringLiteral("Class ID")).toInt(), 1);
    // The customer is left untouched, so its stored id stays 42.
    EXPECT_EQ(stored(id, QStringLiteral("CustJob ID")).toInt(), 42);
}

TEST_F(EditActTest, AMissingActivityIsReportedAndTheEditorCloses) {
    openSample();
    messages.answerNext(platform::vbOK, res(6013));
    // No activity has this id, so the editor reports 6013 and closes without a showing.
    expectClosesAtOnce(99999);
    EXPECT_FALSE(editor->ReturnVal);
}

TEST_F(EditActTest, AnActivityEditedElsewhereIsNotOpened) {
    openSample();
    const int id = activityId();
    const QString noteBefore = stored(id, QStringLiteral("Note")).toString();
    // A second dynaset left in Edit holds the activity's row while the editor tries to open it.
    dao::Recordset other = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
    other.FindFirst(QStringLiteral("ID = ") + QString::number(id));
    other.Edit();
    messages.answerNext(platform::vbOK, res(6014));
    expectClosesAtOnce(id);
    EXPECT_FALSE(editor->ReturnVal);
    // Cancelling the other edit releases the row without changing it; 636 shows the note is
    // unchanged.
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
    // The expected prompt is three resource strings joined by '\r'.
    messages.answerNext(c.answer, res(6015) + QLatin1Char('\r') + res(6016) + QLatin1Char('\r') + res(6017));
    // Cancel closes the editor before it is shown, so nothing can be typed.
    if (c.answer == platform::vbCancel) {
        expectClosesAtOnce(id);
    } else {
        runEditor(id, [&] {
            typeInto(note(), QStringLiteral(" (checked)"));
            QTest::mouseClick(button(2), Qt::LeftButton);
        });
    }
    // The first recorded prompt is the exported question itself; its buttons and title are checked
    // here.
    const auto& prompt = messages.prompts().front();
    EXPECT_EQ(prompt.buttons, 3);
    EXPECT_EQ(prompt.title, res(6018));
    EXPECT_EQ(editor->ReturnVal, c.saved);
    EXPECT_EQ(stored(id, QStringLiteral("Exported")).toInt(), c.exportedAfter);
    // The note changes exactly when the activity is saved.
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
        // Button 3 is Next. Past the last activity it saves the current one and clears the editor
        // for a new one.
        QTest::mouseClick(button(3), Qt::LeftButton);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->windowTitle(), res(6019));
        EXPECT_EQ(editor->ActivityID, -1);
        // Prev stays enabled on the new activity because activities exist before it.
        EXPECT_TRUE(button(0)->isEnabled());
        EXPECT_EQ(edit(QStringLiteral("Text2"))->text(), QStringLiteral("00:00"));
        EXPECT_EQ(note()->toPlainText(), QString());
        EXPECT_EQ(QApplication::focusWidget(), edit(QStringLiteral("Text1")));
    });
    EXPECT_TRUE(editor->ReturnVal) << "Next saved the activity, whatever comes after";
    EXPECT_EQ(stored(last, QStringLiteral("Note")).toString(), QStringLiteral("Walked the site."));
    // Closing after Next cancels the new activity, so only the edit to the old one remains.
    EXPECT_EQ(activityCount(), count) << "the new activity was cancelled";
}

TEST_F(EditActTest, PrevStepsBackUntilTheFirstActivity) {
    openSample();
    // The first two rows in the recordset's order give the activity to start on and the one Prev
    // should reach.
    dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenSnapshot);
    rs.MoveFirst();
    const int first = rs.value(QStringLiteral("ID")).toInt();
    rs.MoveNext();
    const int second = rs.value(QStringLiteral("ID")).toInt();
    rs.Close();
    // Both activities are exported, so the question comes up once on opening the second and once
    // on stepping back. Answering No keeps them exported and lets each open.
    messages.answerNext(platform::vbNo, res(6015)); // both are exported
    messages.answerNext(platform::vbNo, res(6015));
    runEditor(second, [&] {
        EXPECT_TRUE(button(0)->isEnabled());
        // Button 0 is Prev.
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
    // Each call records its step. Only the first call returns a row; every later call returns
    // nullopt, which the editor treats as moving past the log's last row.
    std::optional<int> stepRow(int step) override {
        steps.push_back(step);
        if (steps.size() == 1)
            return next;
        return std::nullopt; // past the log's last row
    }
    void showActivity(int id) override { followed.push_back(id); }
    void requeryActivities() override { ++requeries; }
    // Returning itself lets the editor reach this log through the Windows interface.
    ActivityLogView* activityLog() override { return this; }
    // This does nothing, so no list is refilled during the test.
    void reloadEditorLists() override {}

    // Set to the activity id the log's next row stands for; -1 until the test sets it.
    int next = -1;
    std::vector<int> steps, followed;
    int requeries = 0;
};

TEST_F(EditActTest, WhileTheLogIsShownNextFollowsTheLogsRows) {
    openSample();
    const int shown = activityId();
    ScriptedLog log;
    // An unexported activity is chosen, so stepping to it asks no exported question.
    log.next = activityId(QStringLiteral("Exported = 0"));
    // The log is installed before the editor opens so that Next consults its rows.
    Windows::install(&log);
    runEditor(shown, [&] {
        QTest::mouseClick(button(3), Qt::LeftButton);
        EXPECT_EQ(editor->ActivityID, log.next);
        EXPECT_EQ(editor->windowTitle(), res(6000));
        QTest::mouseClick(button(3), Qt::LeftButton);
        // When the log has no next row, Next opens a new activity instead.
        EXPECT_EQ(editor->ActivityID, -1);
        EXPECT_EQ(editor->windowTitle(), res(6019));
    });
    // Uninstalling before `log` goes out of scope keeps the installed pointer from referring to a
    // destroyed local.
    Windows::install(nullptr);
    // Each Next steps the log forward by one row, and each follows the editor's new activity, -1
    // for the new one. Each also requeries the log once, which gives the count of 2.
    EXPECT_EQ(log.steps, (std::vector<int>{1, 1}));
    EXPECT_EQ(log.followed, (std::vector<int>{log.next, -1}));
    EXPECT_EQ(log.requeries, 2);
}

} // namespace
