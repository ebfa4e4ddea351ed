// The Time Activity Log driven through its real controls on a copy of the sample file whose
// activities each test lays out itself: ranges, the total, selection, the double click, column
// widths and the nine buttons.

#include "allacts_fixture.h"

namespace {

using namespace allacts_testing;
using testing_support::onNextModal;

// Two activities today, 11 March 2026, and one the day before. Loading with the second id opens on
// Today, so only today's two rows show, totalling 60 + 45 = 105 minutes, written " 1:45", and that
// activity is the one selected.
TEST_F(AllActsTest, FirstOpeningShowsTodayWithItsTotalAndALaterOpeningKeepsThePreset) {
    add(QDate(2026, 3, 11), 60);
    const int second = add(QDate(2026, 3, 11), 45);
    add(QDate(2026, 3, 10), 30);
    load(second);
    EXPECT_EQ(dates()->currentIndex(), 1);
    EXPECT_EQ(dates()->currentText(), "Today");
    EXPECT_EQ(box(1)->text(), "3/11/2026");
    EXPECT_EQ(box(2)->text(), "3/11/2026");
    EXPECT_EQ(log->model().rowCount(), 2);
    EXPECT_EQ(box(3)->text(), " 1:45");
    EXPECT_EQ(log->model().activityId(log->SelectedRows.at(0)), second);

    // Index 6 is Last Week. From Wednesday 11 March it runs from Sunday 1 March to Saturday 7
    // March, which holds none of the activities.
    choose(6); // Last Week
    EXPECT_EQ(box(1)->text(), "3/1/2026");
    // exec blocks until the log closes, so the click on button 7 is queued to run once the dialog
    // is up; it closes the log and lets exec return.
    onNextModal([&](QWidget*) { QTest::mouseClick(button(7), Qt::LeftButton); });
    log->exec();
    EXPECT_FALSE(log->isVisible());
    // A later opening keeps the preset and its dates instead of going back to Today; the total is
    // " 0:00" because nothing lies in 1 to 7 March.
    log->InitForTodays();
    EXPECT_EQ(dates()->currentText(), "Last Week");
    EXPECT_EQ(box(1)->text(), "3/1/2026");
    EXPECT_EQ(box(3)->text(), " 0:00");
}

// Each case sets its own day and chooses one preset. 11 March 2026 is a Wednesday, so weeks run
// Sunday to Saturday; 18 February lies in the first quarter, so the last quarter is October to
// December 2025.
TEST_F(AllActsTest, PresetsFillTheBoxes) {
    const struct {
        QDate today;
        int preset;
        const char* from;
        const char* to;
    } cases[] = {
        {{2026, 3, 11}, 2, "3/8/2026", "3/14/2026"},   // This Week on a Wednesday
        {{2026, 3, 11}, 6, "3/1/2026", "3/7/2026"},    // Last Week
        {{2026, 2, 18}, 4, "1/1/2026", "3/31/2026"},   // This Quarter in February
        {{2026, 2, 18}, 8, "10/1/2025", "12/31/2025"}, // Last Quarter in February
        {{2026, 2, 18}, 3, "2/1/2026", "2/28/2026"},   // This Month
        {{2026, 2, 18}, 7, "1/1/2026", "1/31/2026"},   // Last Month
        {{2026, 2, 18}, 5, "2/17/2026", "2/17/2026"},  // Yesterday
    };
    // Only preset 8 takes in 5 November 2025, so this is its single row and every other preset
    // shows none.
    const int inLastQuarter = add(QDate(2025, 11, 5), 15);
    load();
    for (const auto& c : cases) {
        clock.set(QDateTime(c.today, QTime(9, 0)));
        choose(c.preset);
        EXPECT_EQ(box(1)->text(), c.from) << c.preset;
        EXPECT_EQ(box(2)->text(), c.to) << c.preset;
        const bool shows = c.preset == 8;
        EXPECT_EQ(log->model().rowCount(), shows ? 1 : 0) << c.preset;
        if (shows) {
            EXPECT_EQ(log->model().activityId(0), inLastQuarter);
        }
    }
}

TEST_F(AllActsTest, AllRunsFromTheFirstToTheLastActivity) {
    load();
    // With no activities All has no first or last day, so the boxes keep the dates from the load.
    choose(0);
    // No activities: the boxes keep the dates they had.
    EXPECT_EQ(box(1)->text(), "3/11/2026");
    EXPECT_EQ(box(2)->text(), "3/11/2026");

    add(QDate(2005, 7, 1), 20);
    add(QDate(2006, 5, 5), 20);
    add(QDate(2004, 3, 3), 20);
    {
        // A date with no day (a time alone) does not start the range.
        dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenTable);
        rs.AddNew();
        rs.setValue(QStringLiteral("UserDate"), 0.25);
        rs.setValue(QStringLiteral("CustJob ID"), noneName);
        rs.Update();
        rs.Close();
    }
    // Index 1 and then 0 make All work out its range again after the requery. The three dated
    // activities span 3 March 2004 to 5 May 2006 and total 3 × 20 = 60 minutes, " 1:00"; the
    // time-only record is not a row.
    log->RequeryActivities();
    choose(1);
    choose(0);
    EXPECT_EQ(box(1)->text(), "3/3/2004");
    EXPECT_EQ(box(2)->text(), "5/5/2006");
    EXPECT_EQ(log->model().rowCount(), 3);
    EXPECT_EQ(box(3)->text(), " 1:00");
}

// From is typed and the focus moved to To, which queries nothing: the preset stays Today with only
// the 11 March row. Leaving the boxes for the grid applies 1 to 11 March as Custom, giving both
// rows, 30 + 30 minutes.
TEST_F(AllActsTest, TypedDatesQueryWhenTheBoxesAreLeftForTheGrid) {
    add(QDate(2026, 3, 11), 30);
    add(QDate(2026, 3, 2), 30);
    load();
    showLog();
    box(1)->setFocus();
    box(1)->selectAll();
    QTest::keyClicks(box(1), "3/1/2026");
    QTest::mouseClick(box(2), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), box(2));
    EXPECT_EQ(dates()->currentIndex(), 1) << "moving between the boxes queries nothing";
    EXPECT_EQ(log->model().rowCount(), 1);

    clickRow(0);
    EXPECT_EQ(dates()->currentText(), "Custom");
    EXPECT_EQ(log->model().rowCount(), 2);
    EXPECT_EQ(box(3)->text(), " 1:00");
}

// 600 + 600 + 365 = 1565 minutes. The total shows all 26 hours and does not wrap at a day.
TEST_F(AllActsTest, ATotalPastOneDayShowsAllItsHours) {
    add(QDate(2026, 3, 11), 10 * 60);
    add(QDate(2026, 3, 11), 10 * 60);
    add(QDate(2026, 3, 11), 6 * 60 + 5);
    load();
    EXPECT_EQ(box(3)->text(), " 26:05");
}

// The 600 ms waits keep each next click outside the half-second double-click window. A shift click
// extends from row 2 to row 5, and several chosen rows turn buttons 1 and 4 off. A control click
// adds row 7 alone; a plain click then replaces everything with row 0.
TEST_F(AllActsTest, CtrlShiftAndPlainClicksSelect) {
    addToday(8);
    load();
    showLog();
    clickRow(2);
    EXPECT_EQ(sortedSelectedRows(), (std::vector<int>{2}));
    QTest::qWait(600); // no double click
    clickRow(5, Qt::ShiftModifier);
    EXPECT_EQ(sortedSelectedRows(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(selectedGridRows(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_FALSE(button(1)->isEnabled());
    EXPECT_FALSE(button(4)->isEnabled());
    clickRow(7, Qt::ControlModifier);
    EXPECT_EQ(selectedGridRows(), (std::vector<int>{2, 3, 4, 5, 7}));
    QTest::qWait(600);
    clickRow(0);
    EXPECT_EQ(selectedGridRows(), (std::vector<int>{0}));
    EXPECT_EQ(log->SelectedRows, (std::vector<int>{0}));
    EXPECT_TRUE(button(1)->isEnabled());
    EXPECT_TRUE(windows.edits.empty());
}

// The 50 ms waits give a double click time to act before the check. Two shift clicks on one row
// open nothing; two plain clicks open the editor once, for that row's id.
TEST_F(AllActsTest, TwoPlainClicksWithinHalfASecondEditShiftedOnesDoNot) {
    const std::vector<int> ids = addToday(4);
    load();
    showLog();
    clickRow(1, Qt::ShiftModifier);
    clickRow(1, Qt::ShiftModifier);
    QTest::qWait(50);
    EXPECT_TRUE(windows.edits.empty());
    QTest::qWait(600);
    clickRow(2);
    clickRow(2);
    QTest::qWait(50);
    EXPECT_EQ(windows.edits, (std::vector<int>{ids[2]}));
    // Clicks further apart than half a second are two single clicks.
    windows.edits.clear();
    QTest::qWait(600);
    clickRow(3);
    QTest::qWait(600);
    clickRow(3);
    QTest::qWait(50);
    EXPECT_TRUE(windows.edits.empty());
}

// The width is set in pixels and stored in twips under Column4. A new log reads it back, while
// column 1 keeps 2400 twips and column 3 stays hidden.
TEST_F(AllActsTest, ResizingDurationStoresItsWidthForTheNextQuery) {
    load();
    showLog();
    grid()->horizontalHeader()->resizeSection(4, platform::twipsToPixels(1500));
    EXPECT_EQ(setting(res(1027), QStringLiteral("Column4")), QString::number(1500));
    windows.log = nullptr;
    log.reset();
    load();
    EXPECT_EQ(grid()->columnWidth(4), platform::twipsToPixels(1500));
    EXPECT_EQ(grid()->columnWidth(1), platform::twipsToPixels(2400));
    EXPECT_TRUE(grid()->isColumnHidden(3));
    EXPECT_EQ(grid()->horizontalHeader()->sectionResizeMode(4), QHeaderView::Interactive);
}

TEST_F(AllActsTest, HeaderClickSortsByThatColumn) {
    // The click lands five pixels into the Duration section, so the 5-minute activity comes before
    // the 90-minute one that was added first.
    const int late = add(QDate(2026, 3, 11), 90, customer);
    const int early = add(QDate(2026, 3, 11), 5);
    load();
    grid()->horizontalHeader()->setFocus();
    QTest::mouseClick(grid()->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(grid()->columnViewportPosition(4) + 5, 5));
    EXPECT_EQ(log->model().activityId(0), early);
    EXPECT_EQ(log->model().activityId(1), late);
}

// Rows 0 and 2 chosen with control turn buttons 1, 4 and 5 off. A header click clears the
// selection and turns buttons 1 to 6 on, as a load does.
TEST_F(AllActsTest, AHeaderClickEnablesTheRowButtonsAsALoadDoes) {
    add(QDate(2026, 3, 11), 10, customer);
    addToday(2);
    load();
    showLog();
    clickRow(0);
    clickRow(2, Qt::ControlModifier);
    ASSERT_FALSE(button(1)->isEnabled());
    ASSERT_FALSE(button(4)->isEnabled());
    ASSERT_FALSE(button(5)->isEnabled());
    QTest::mouseClick(grid()->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(grid()->columnViewportPosition(4) + 5, 5));
    EXPECT_TRUE(log->SelectedRows.empty());
    EXPECT_TRUE(selectedGridRows().empty());
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(button(i)->isEnabled()) << "Preview(" << i << ")";
    // With nothing selected, Edit does nothing and Use Activity asks for a selection.
    QTest::mouseClick(button(1), Qt::LeftButton);
    EXPECT_TRUE(windows.edits.empty());
    // The reply is readied before the click that raises the message.
    messages.answerNext(platform::vbOK, res(1029));
    QTest::mouseClick(button(4), Qt::LeftButton);
}

// After a load the indicator stands on Date, ascending. Clicks on column 4, again on 4, then on 1
// move it each time and never flip it to descending.
TEST_F(AllActsTest, TheHeaderShowsWhichColumnSortsTheRows) {
    addToday(2);
    load();
    showLog();
    const QHeaderView* header = grid()->horizontalHeader();
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), static_cast<int>(ActivityLogModel::Date));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    for (int column : {4, 4, 1}) {
        // The rows always come back in ascending order, a second click on a column too.
        QTest::mouseClick(grid()->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(grid()->columnViewportPosition(column) + 5, 5));
        EXPECT_EQ(header->sortIndicatorSection(), column);
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    }
    // A new range keeps the sort and its indicator.
    choose(2);
    EXPECT_EQ(header->sortIndicatorSection(), 1);
}

TEST_F(AllActsTest, TheGridTakesTheFocusWhenTheLogIsActivatedAgain) {
    const std::vector<int> ids = addToday(2);
    load(ids[0]);
    showLog();
    // Another window in front (the editor, a contact dialog) and then closed: the log is active
    // again, with the focus in its grid.
    for (QWidget* before : {static_cast<QWidget*>(button(1)), static_cast<QWidget*>(dates())}) {
        before->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), before);
        {
            QWidget other;
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        }
        log->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(log.get()));
        EXPECT_EQ(QApplication::focusWidget(), grid()) << before->objectName().toStdString();
    }
}

struct EnterCase {
    int box;          // 1 From, 2 To
    const char* text; // typed into the box
    int rows;         // rows shown afterwards
    int message;      // the message shown, 0 for none
};

class AllActsEnterTest : public AllActsTest, public ::testing::WithParamInterface<EnterCase> {};

// Enter in a date box applies the range instead of editing the selected activity.
TEST_P(AllActsEnterTest, EnterInADateBoxAppliesTheRange) {
    // Rows fall on 11, 2 and 20 March. From 3/1/2026 gives 1 to 11 March and To 3/31/26 gives 11
    // to 31 March, two rows each. 3/1/1960 lies outside the accepted years and 3/45 is no date, so
    // each draws a message and Today stays. No case opens the editor.
    const EnterCase& c = GetParam();
    const std::vector<int> ids = addToday(1);
    add(QDate(2026, 3, 2), 30);
    add(QDate(2026, 3, 20), 30);
    load(ids[0]);
    showLog();
    QLineEdit* typed = box(c.box);
    typed->setFocus(Qt::OtherFocusReason);
    typed->selectAll();
    QTest::keyClicks(typed, QString::fromLatin1(c.text));
    if (c.message)
        messages.answerNext(platform::vbOK, res(c.message));
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_TRUE(windows.edits.empty());
    EXPECT_EQ(log->model().rowCount(), c.rows);
    EXPECT_EQ(dates()->currentText(), c.message ? "Today" : "Custom");
    EXPECT_EQ(QApplication::focusWidget(), typed);
}

INSTANTIATE_TEST_SUITE_P(Cases, AllActsEnterTest,
                         ::testing::Values(EnterCase{1, "3/1/2026", 2, 0}, EnterCase{2, "3/31/26", 2, 0},
                                           EnterCase{1, "3/1/1960", 1, 1069}, EnterCase{2, "3/45", 1, 1064}));

TEST_F(AllActsTest, DeleteAsksOnceAndDeletesOnlyOnYes) {
    std::vector<int> ids = addToday(5);
    load();
    showLog();
    clickRow(1);
    clickRow(3, Qt::ShiftModifier);
    ASSERT_EQ(log->SelectedRows.size(), 3u);
    // No deletes nothing and leaves ReturnVal 0; the prompt joins two resource strings with a
    // carriage return.
    messages.answerNext(platform::vbNo, res(1044));
    QTest::mouseClick(button(2), Qt::LeftButton);
    EXPECT_EQ(count(), 5);
    EXPECT_EQ(log->ReturnVal, 0);
    EXPECT_EQ(messages.prompts().back().text, res(1044) + "\r" + res(1045));
    EXPECT_EQ(messages.prompts().back().buttons, 308);

    QTest::qWait(600);
    clickRow(1);
    clickRow(3, Qt::ShiftModifier);
    messages.answerNext(platform::vbYes, res(1044));
    QTest::mouseClick(button(2), Qt::LeftButton);
    // Yes deletes rows 1 to 3, leaving ids[0] and ids[4], 0:20 between them, with ReturnVal 3.
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(log->ReturnVal, 3);
    EXPECT_EQ(log->model().rowCount(), 2);
    EXPECT_EQ(log->model().activityId(0), ids[0]);
    EXPECT_EQ(log->model().activityId(1), ids[4]);
    EXPECT_EQ(box(3)->text(), " 0:20");
}

// All three rows are chosen, but the activity held in windows.timed survives the Yes, and a second
// message follows. Only that activity remains.
TEST_F(AllActsTest, DeleteSparesTheTimedActivity) {
    std::vector<int> ids = addToday(3);
    windows.timed = ids[1];
    load();
    showLog();
    QTest::mouseClick(button(6), Qt::LeftButton);
    messages.answerNext(platform::vbYes, res(1044));
    messages.answerNext(platform::vbOK, res(1043));
    QTest::mouseClick(button(2), Qt::LeftButton);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(log->model().activityId(0), ids[1]);
    EXPECT_EQ(log->ReturnVal, 3);
}

TEST_F(AllActsTest, UseActivityCopiesTheActivityAsTodaysNewOne) {
    // 3 February lies outside Today, so All is chosen and SeekToRow selects it by ActivityID.
    const int old = add(QDate(2026, 2, 3), 95, customer, true, -1, QStringLiteral("billed to March"));
    load(old);
    choose(0);
    log->ActivityID = old;
    log->SeekToRow();
    ASSERT_EQ(log->SelectedRows.size(), 1u);
    // The explanation comes first; ticking its box turns it off for next time.
    bool guided = false;
    // The outer handler runs inside exec and clicks button 4. That click opens the guide, so the
    // inner handler is registered first: it ticks Check1 and presses Command1(0).
    onNextModal([&](QWidget*) {
        onNextModal([&](QWidget* guide) {
            guided = true;
            EXPECT_EQ(guide->objectName(), QStringLiteral("UseActGuide"));
            EXPECT_EQ(guide->windowTitle(), QStringLiteral("Use Activity"));
            QTest::mouseClick(guide->findChild<QCheckBox*>(QStringLiteral("Check1")), Qt::LeftButton);
            QTest::mouseClick(guide->findChild<QPushButton*>(QStringLiteral("Command1(0)")), Qt::LeftButton);
        });
        QTest::mouseClick(button(4), Qt::LeftButton);
    });
    log->exec();
    EXPECT_FALSE(log->isVisible());
    EXPECT_TRUE(guided);
    EXPECT_EQ(log->ReturnVal, 4);
    EXPECT_FALSE(COneTime::IsEnabled(QStringLiteral("UseActGuide")));
    ASSERT_NE(log->ActivityID, old);

    // The new record is checked in the table by primary key: today's date, zero duration, not
    // exported, empty note, the old customer and the none entries.
    dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenTable);
    rs.setIndex(QStringLiteral("PrimaryKey"));
    rs.Seek(QStringLiteral("="), log->ActivityID);
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.value(QStringLiteral("UserDate")).toDouble(), platform::toOleDate(QDate(2026, 3, 11)));
    EXPECT_EQ(rs.value(QStringLiteral("Duration")).toDouble(), 0.0);
    EXPECT_EQ(rs.value(QStringLiteral("Exported")).toInt(), 0);
    EXPECT_TRUE(rs.value(QStringLiteral("Note")).toString().isEmpty());
    EXPECT_EQ(rs.value(QStringLiteral("CustJob ID")).toInt(), customer);
    EXPECT_EQ(rs.value(QStringLiteral("Name ID")).toInt(), noneName);
    EXPECT_EQ(rs.value(QStringLiteral("Service ID")).toInt(), noneItem);
    EXPECT_EQ(rs.value(QStringLiteral("Class ID")).toInt(), noneClass);
    EXPECT_EQ(rs.value(QStringLiteral("Billable Status")).toInt(), -1);
    rs.Close();
    EXPECT_EQ(count(), 2);
}

// Select All chooses all 40 rows and renames the button; Deselect All goes back to the single row
// chosen before, row 3.
TEST_F(AllActsTest, SelectAllAndBack) {
    addToday(40);
    load();
    showLog();
    clickRow(3);
    QTest::mouseClick(button(6), Qt::LeftButton);
    EXPECT_EQ(selectedGridRows().size(), 40u);
    EXPECT_EQ(log->SelectedRows.size(), 40u);
    EXPECT_EQ(button(6)->text(), "Deselect &All");
    EXPECT_FALSE(button(1)->isEnabled());
    QTest::mouseClick(button(6), Qt::LeftButton);
    EXPECT_EQ(selectedGridRows(), (std::vector<int>{3}));
    EXPECT_EQ(button(6)->text(), "Select &All");
    EXPECT_TRUE(button(1)->isEnabled());
}

TEST_F(AllActsTest, ExportHandsOverTheChosenActivitiesInGridOrder) {
    const std::vector<int> ids = addToday(4);
    load();
    showLog();
    // Row 3 is chosen first, but the export gets ids[1] then ids[3], the grid's order.
    clickRow(3);
    clickRow(1, Qt::ControlModifier);
    QTest::mouseClick(button(3), Qt::LeftButton);
    ASSERT_EQ(windows.exports.size(), 1u);
    EXPECT_EQ(windows.exports[0], (std::vector<qint32>{ids[1], ids[3]}));

    // Nothing chosen: the export takes all unexported activities instead.
    QTest::mouseClick(button(7), Qt::LeftButton);
    QTest::mouseClick(button(3), Qt::LeftButton);
    ASSERT_EQ(windows.exports.size(), 2u);
    EXPECT_TRUE(windows.exports[1].empty());

    // Once windows.timed names an activity, Export raises a message and hands over no list.
    windows.timed = ids[0];
    messages.answerNext(platform::vbOK, res(1046));
    QTest::mouseClick(button(3), Qt::LeftButton);
    EXPECT_EQ(windows.exports.size(), 2u);
}

TEST_F(AllActsTest, EditRefusesAnOutOfRangeDateAndOpensNoEditor) {
    const std::vector<int> ids = addToday(2);
    load(ids[1]);
    showLog();
    // Edit checks the date boxes first: 1960 raises a message, opens no editor and leaves the
    // focus in From.
    box(1)->setText(QStringLiteral("1/1/1960"));
    messages.answerNext(platform::vbOK, res(1069));
    QTest::mouseClick(button(1), Qt::LeftButton);
    EXPECT_TRUE(windows.edits.empty());
    EXPECT_EQ(QApplication::focusWidget(), box(1));

    box(1)->setText(QStringLiteral("3/11/2026"));
    // editAnswer is the id the editor hands back; the edit sets ReturnVal to 2.
    windows.editAnswer = ids[1];
    QTest::mouseClick(button(1), Qt::LeftButton);
    EXPECT_EQ(windows.edits, (std::vector<int>{ids[1]}));
    EXPECT_EQ(log->ReturnVal, 2);
}

// Button 5 is on for the customer's row and asks for that customer; the row without one turns it
// off.
TEST_F(AllActsTest, ContactInfoAsksForTheRowsCustomerAndIsOffForNone) {
    add(QDate(2026, 3, 11), 10, customer);
    add(QDate(2026, 3, 11), 10);
    load();
    showLog();
    clickRow(0);
    EXPECT_TRUE(button(5)->isEnabled());
    QTest::mouseClick(button(5), Qt::LeftButton);
    EXPECT_EQ(windows.contacts, (std::vector<int>{customer}));
    QTest::qWait(600);
    clickRow(1);
    EXPECT_FALSE(button(5)->isEnabled());
}

// previewClicked is called directly. 4 asks for a selection; 0 opens the editor for id -1, and the
// activity it returns is read in, selected as row 0, with ReturnVal 1.
TEST_F(AllActsTest, EmptyRangeAsksForASelection) {
    load();
    EXPECT_FALSE(button(1)->isEnabled());
    EXPECT_TRUE(button(0)->isEnabled());
    messages.answerNext(platform::vbOK, res(1029));
    log->previewClicked(4);
    windows.editAnswer = add(QDate(2026, 3, 11), 10);
    log->previewClicked(0);
    EXPECT_EQ(windows.edits, (std::vector<int>{-1}));
    EXPECT_EQ(log->ReturnVal, 1);
    EXPECT_EQ(log->model().rowCount(), 1);
    EXPECT_EQ(log->SelectedRows, (std::vector<int>{0}));
}

TEST_F(AllActsTest, ModelPassesTheItemModelTester) {
    addToday(3);
    add(QDate(2026, 3, 11), 10, customer);
    load();
    // The tester is fatal, so any breach of the item-model rules during the sorts and range
    // changes stops the test.
    QAbstractItemModelTester tester(&log->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int column = 0; column < ActivityLogModel::ColumnCount; ++column)
        log->model().sortByColumn(column);
    choose(0);
    choose(5);
    EXPECT_EQ(log->model().rowCount(), 0);
}

// showOnly keeps the two given ids and sets the boxes and Custom. The total is 1439 + 600 = 2039
// minutes, " 33:59"; the 3 March activity lies within the dates but stays hidden until a range is
// chosen.
TEST_F(AllActsTest, ShowsOnlyTheActivitiesAnExportCheckListedUntilARangeIsChosen) {
    clearActivities();
    const int first = add(QDate(2026, 3, 2), 1439);
    add(QDate(2026, 3, 3), 30);
    const int second = add(QDate(2026, 3, 4), 600);
    add(QDate(2026, 3, 11), 20);
    load();
    log->showOnly({first, second}, platform::toOleDate(QDate(2026, 3, 2)),
                  platform::toOleDate(QDate(2026, 3, 4)));
    ASSERT_EQ(log->model().rowCount(), 2);
    EXPECT_EQ(log->model().activityId(0), first);
    EXPECT_EQ(log->model().activityId(1), second);
    EXPECT_EQ(box(1)->text(), "3/2/2026");
    EXPECT_EQ(box(2)->text(), "3/4/2026");
    EXPECT_EQ(dates()->currentIndex(), activitylog::Custom);
    EXPECT_EQ(log->windowTitle(), "Time Activity Log - 2 activities to check before export");
    EXPECT_EQ(child<QLineEdit>("Text3")->text(), " 33:59");
    // An edit elsewhere reads the rows again and keeps to them.
    log->RequeryActivities();
    log->LoadActivities();
    EXPECT_EQ(log->model().rowCount(), 2);
    // A range chosen shows every activity of it again.
    choose(activitylog::Custom);
    EXPECT_EQ(log->model().rowCount(), 3);
    EXPECT_EQ(log->windowTitle(), LoadResString(1000));
}

} // namespace
