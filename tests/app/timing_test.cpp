// The clock of the main window and its current-activity list, with the test clock.

#include "timing_fixture.h"

#include "activities/activityclock.h"
#include "letter_fit.h"
#include "platform/twips.h"

#include "platform/oledate.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/state.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

using namespace testing_support;
using namespace timing_fixture;

namespace {

// Each entry of the window's list as the letter-by-letter fitting makes it, in the order of the
// list's queries (the headings as the list shows them).
QStringList referenceTexts(CurrentJob& window, QComboBox* combo) {
    const QFontMetrics metrics(window.font());
    // Widths in twips, the unit the column sums below use.
    const auto width = [&](const QString& text) {
        return platform::pixelsToTwips(metrics.horizontalAdvance(text));
    };
    // Two equal columns out of the box's width less 600 twips and the width of res(3613): a
    // 4000-twip box with a 400-twip res(3613) gives (4000 - 600 - 400) / 2 = 1500 twips each.
    const int column = (platform::pixelsToTwips(combo->width()) - 600 - width(res(3613))) / 2;
    // The headings are taken as the list shows them, not rebuilt.
    QStringList texts{combo->itemText(0)};
    // Today's entries come first, then the templates. Row 3 is the second heading only when today
    // has two entries, as with kDay.
    for (dao::Recordset* rs : {&window.todays, &window.recent}) {
        if (rs == &window.recent)
            texts.append(combo->itemText(3));
        for (rs->MoveFirst(); !rs->eof(); rs->MoveNext()) {
            // The customer:job is fitted to one column; that result with the service item after it
            // is then fitted to both columns.
            const QString first =
                referenceFit(width, res(3614), rs->value(QStringLiteral("Customer/Job")).toString(), column);
            QString text = referenceFit(
                width, res(3614), first + rs->value(QStringLiteral("Service Item")).toString(), 2 * column);
            // Only today's entries get their clock text, from RoundedDuration, after the columns.
            if (rs == &window.todays) {
                const auto [hours, minutes] =
                    ActivityClock::clockTexts(rs->value(QStringLiteral("RoundedDuration")).toDouble());
                text += hours + QLatin1Char(':') + minutes;
            }
            texts.append(text);
        }
    }
    return texts;
}

TEST_F(TimingTest, TheListShowsTodayThenTheTemplates) {
    build(kDay);
    start();
    ASSERT_EQ(combo->count(), 7) << "two of today, and three pairs used in the last 30 days";
    EXPECT_TRUE(combo->itemText(0).contains(res(3618)));
    // Baker's activity was created at 8:02, Acme's at 8:01, so Baker's is the newest and comes
    // first.
    EXPECT_TRUE(combo->itemText(1).startsWith(QStringLiteral("Baker")));
    EXPECT_TRUE(combo->itemText(1).endsWith(QStringLiteral("00:00")));
    EXPECT_TRUE(combo->itemText(2).endsWith(QStringLiteral("01:10")));
    EXPECT_TRUE(combo->itemText(3).contains(res(3620)));
    // On opening, the newest of today's entries is current.
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(window->ActivityID(), ids[1]);
    // Baker's activity has no time yet, so the button reads res(3503), not the res(3537) of an
    // entry with time.
    EXPECT_EQ(startButton->text(), res(3503));
    // the service item column starts at the same place in every entry
    const QFontMetrics metrics(window->font());
    // Pixel width of each entry up to its service item; the two may differ by at most one space.
    const int a = metrics.horizontalAdvance(
        combo->itemText(1).left(combo->itemText(1).indexOf(QStringLiteral("Design"))));
    const int b = metrics.horizontalAdvance(
        combo->itemText(2).left(combo->itemText(2).indexOf(QStringLiteral("Consulting"))));
    EXPECT_GT(a, 0);
    EXPECT_NEAR(a, b, metrics.horizontalAdvance(QLatin1Char(' ')));
}

// The list filled when the file opens is read once; filled again, it shows what another window
// wrote meanwhile, and on another day that day's activities.
TEST_F(TimingTest, TheListFilledAgainShowsWhatWasWrittenAndTheNewDay) {
    build(kDay);
    start();
    ASSERT_EQ(combo->count(), 7);
    ASSERT_TRUE(combo->itemText(2).endsWith(QStringLiteral("01:10")));
    {
        auto rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
        // Written through the window's own database, as another window would write it, without
        // telling the list.
        rs.FindFirst(QStringLiteral("ID = ") + QString::number(ids[0])); // Acme, 01:10
        ASSERT_FALSE(rs.NoMatch());
        rs.Edit();
        // 2.0 / 24 of a day is two hours, which the refilled entry shows as 02:00.
        rs.setValue(QStringLiteral("Duration"), 2.0 / 24);
        rs.Update();
    }
    // Filled again with the current ID, so the selection stays on it.
    window->Repopulate(window->ActivityID());
    ASSERT_EQ(combo->count(), 7);
    EXPECT_TRUE(combo->itemText(2).endsWith(QStringLiteral("02:00"))) << combo->itemText(2).toStdString();

    // Moved on to the next day, no activity is today's; row 1 then holds the res(3619) entry, as
    // in an empty file.
    clock.set(QDateTime(kToday.addDays(1), QTime(9, 0)));
    window->Repopulate(-1);
    EXPECT_EQ(combo->itemText(1), res(3619)) << "nothing of the day before is today's";
}

// The entries' texts are those of the letter-by-letter fitting: the customer:job fitted to the
// first column, then with the service item after it to both, whatever the names (long ones cut,
// wide letters, letters outside ASCII).
TEST_F(TimingTest, TheEntriesAreTheTextsOfTheLetterByLetterFitting) {
    build(kDay);
    // Names that force cutting, wide letters and letters outside ASCII; the third replaces the job
    // Baker:Porch.
    const QStringList customerNames{
        QStringLiteral("Brightwater Landscaping and Garden Design Ltd:Spring Planting of the North Lawn"),
        QStringLiteral("WWWWMMMMWWWWMMMM AVAV To Ty"),
        QString::fromUtf8("M\u00fcller & S\u00f8n:\u00dcberf\u00fchrung der Stra\u00dfenb\u00e4ume")};
    const QStringList itemNames{QStringLiteral("Consulting and Planning of Very Long Projects Indeed"),
                                QStringLiteral("i")};
    {
        // The names are changed in the file before `start`, so the window reads them when it opens
        // it.
        auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
        const auto rename = [&](const QString& table, const QString& field, int id, const QString& name) {
            auto rs = db.OpenRecordset(table, dao::dbOpenDynaset);
            rs.FindFirst(QStringLiteral("ID = ") + QString::number(id));
            ASSERT_FALSE(rs.NoMatch());
            rs.Edit();
            rs.setValue(field, name);
            rs.Update();
        };
        // Only NameStr is changed; UnQualName keeps what `build` wrote.
        for (size_t i = 0; i < customers.size(); ++i)
            rename(QStringLiteral("Names"), QStringLiteral("NameStr"), customers[i],
                   customerNames[static_cast<qsizetype>(i)]);
        for (size_t i = 0; i < items.size(); ++i)
            rename(QStringLiteral("Items"), QStringLiteral("Name"), items[i],
                   itemNames[static_cast<qsizetype>(i)]);
        db.Close();
    }
    start();

    const QFontMetrics metrics(window->font());
    const auto width = [&](const QString& text) {
        return platform::pixelsToTwips(metrics.horizontalAdvance(text));
    };
    const int column = (platform::pixelsToTwips(combo->width()) - 600 - width(res(3613))) / 2;
    // Builds the expected text of one entry the same way `referenceTexts` does for each row.
    const auto entry = [&](int customer, int item) {
        const QString first = referenceFit(width, res(3614), customerNames[customer], column);
        return referenceFit(width, res(3614), first + itemNames[item], 2 * column);
    };
    ASSERT_EQ(combo->count(), 7);
    // Today: Baker's activity, then Acme's, each with its time after the columns.
    EXPECT_EQ(combo->itemText(1), entry(1, 1) + QStringLiteral("00:00"));
    EXPECT_EQ(combo->itemText(2), entry(0, 0) + QStringLiteral("01:10"));
    // The pairs used in the last 30 days, in the list's own order.
    const QStringList templates{combo->itemText(4), combo->itemText(5), combo->itemText(6)};
    for (const QString& expected : {entry(0, 0), entry(1, 1), entry(2, 0)})
        EXPECT_TRUE(templates.contains(expected)) << expected.toStdString();
    // The first customer:job is longer than one column, so its fitted text cannot hold it whole.
    EXPECT_FALSE(entry(0, 0).contains(customerNames[0])) << "the long customer:job is cut";
}

// The entries are fitted when the list shows or drops them down, not when it is filled: the file
// opens with only the current entry measured; dropped down, every entry reads the text, in the
// order, that fitting each as the list is filled gives; filled again after another window's
// change, the entries are made afresh and show it.
TEST_F(TimingTest, TheEntriesAreFittedWhenShownWithTheTextsOfTheFilling) {
    build(kDay);
    start();
    // Entries are FittedEntryItem rows; the headings are plain items.
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    ASSERT_NE(model, nullptr);
    // With madeOnly true, only the entries whose text has already been fitted.
    const auto rowsOf = [&](bool madeOnly) {
        std::vector<int> rows;
        for (int row = 0; row < model->rowCount(); ++row)
            if (const auto* item = dynamic_cast<const FittedEntryItem*>(model->item(row));
                item && (item->textMade() || !madeOnly))
                rows.push_back(row);
        return rows;
    };
    ASSERT_EQ(combo->count(), 7);
    EXPECT_EQ(rowsOf(false), (std::vector<int>{1, 2, 4, 5, 6})) << "the headings are plain rows";
    window->show();
    QApplication::processEvents();
    // Grabbing the window forces a paint, and only the box's shown entry is fitted by it.
    window->grab();
    EXPECT_EQ(rowsOf(true), std::vector<int>{1}) << "only the entry the box shows is fitted";

    const auto expectedTexts = [&] { return referenceTexts(*window, combo); };
    const auto shownTexts = [&] {
        QStringList texts;
        for (int row = 0; row < combo->count(); ++row)
            texts.append(combo->itemText(row));
        return texts;
    };

    // Dropping the list down paints every row, which fits every entry.
    combo->showPopup();
    ASSERT_TRUE(combo->view()->isVisible());
    EXPECT_EQ(rowsOf(true), rowsOf(false)) << "the dropped-down list shows every entry";
    combo->hidePopup();
    // The expected texts are made from the window's recordsets as they stand now.
    const QStringList before = expectedTexts();
    EXPECT_EQ(shownTexts(), before);
    EXPECT_EQ(combo->currentIndex(), 1);

    // Another window renames Acme: the list filled again shows the new name once read.
    {
        // The rename goes through the window's database, so the list shows it only once it is
        // filled again.
        auto names = App().TimerDB.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
        names.FindFirst(QStringLiteral("ID = ") + QString::number(customers[0]));
        ASSERT_FALSE(names.NoMatch());
        names.Edit();
        names.setValue(QStringLiteral("NameStr"), QStringLiteral("Acme Renamed Holdings"));
        names.Update();
    }
    // Refilling replaces the entries: only the current one is fitted again at once.
    window->Repopulate(window->ActivityID());
    EXPECT_EQ(rowsOf(true), std::vector<int>{1});
    const QStringList after = expectedTexts();
    // Guards against a check that would pass even if nothing had changed.
    ASSERT_NE(after, before);
    EXPECT_EQ(shownTexts(), after);
    EXPECT_TRUE(combo->itemText(2).startsWith(QStringLiteral("Acme Renamed")))
        << combo->itemText(2).toStdString();
}

// Shown and left idle, the window fits every entry in the background: the texts of the filling,
// the same current entry, no signal of the list; filled again, it starts over on the new rows.
TEST_F(TimingTest, TheShownWindowFitsTheEntriesWhileIdle) {
    build(kDay);
    start();
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    // The idle fitter is the window's child named EntryFit.
    auto* fitter = window->findChild<IdleRowFitter*>(QStringLiteral("EntryFit"));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(fitter, nullptr);
    const auto unmade = [&] {
        int count = 0;
        for (int row = 0; row < model->rowCount(); ++row)
            if (const auto* item = dynamic_cast<const FittedEntryItem*>(model->item(row));
                item && !item->textMade())
                ++count;
        return count;
    };
    // Five entries, less the current one fitted on opening, leaves four.
    ASSERT_EQ(unmade(), 4) << "only the current entry is made as the file opens";
    // Both spies are made before the window shows, so no signal is missed.
    QSignalSpy changed(combo, &QComboBox::currentIndexChanged);
    QSignalSpy finished(fitter, &IdleRowFitter::finished);
    window->show();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(unmade(), 0);
    EXPECT_EQ(combo->currentIndex(), 1);
    // Fitting in the background must not move the selection or report a change of index.
    EXPECT_EQ(changed.count(), 0);
    QStringList shown;
    for (int row = 0; row < combo->count(); ++row)
        shown.append(combo->itemText(row));
    EXPECT_EQ(shown, referenceTexts(*window, combo));

    // The refilled list starts over with four unfitted entries, and the fitter runs again up to a
    // second `finished`.
    window->Repopulate(window->ActivityID());
    EXPECT_EQ(unmade(), 4) << "the list filled again has its entries made afresh";
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(unmade(), 0);
    EXPECT_EQ(combo->currentIndex(), 1);
}

// Seconds run between start and stop, and the minutes that should be stored.
struct StopCase {
    int seconds;
    int storedMinutes;
};

class StopRounding : public TimingTest, public ::testing::WithParamInterface<StopCase> {};

// Baker's entry starts from zero and is rounded to the nearest minute on stop: 89 s is 1.48 min,
// stored as 1; 90 s is 1.5, stored as 2; 29 s gives 0; 3600 s gives 60. The stored value is
// minutes / 1440 of a day.
TEST_P(StopRounding, StoresTheNearestMinute) {
    build(kDay);
    start();
    QTest::mouseClick(startButton, Qt::LeftButton);
    ASSERT_TRUE(window->TimerIsRunning());
    // While running, the button reads res(3536) and the timed entry ends in res(3665) rather than
    // its time.
    EXPECT_EQ(startButton->text(), res(3536));
    EXPECT_TRUE(combo->itemText(1).endsWith(res(3665)));
    clock.advanceSeconds(GetParam().seconds);
    QTest::mouseClick(startButton, Qt::LeftButton);
    EXPECT_FALSE(window->TimerIsRunning());
    EXPECT_DOUBLE_EQ(storedDuration(ids[1]), GetParam().storedMinutes / 1440.0);
    // After stopping, the caption depends on whether any time was stored; the Start menu item
    // carries the same caption followed by res(3538).
    const QString caption = GetParam().storedMinutes > 0 ? res(3537) : res(3503);
    EXPECT_EQ(startButton->text(), caption);
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("Start"))->text(), caption + res(3538));
}

INSTANTIATE_TEST_SUITE_P(Seconds, StopRounding,
                         ::testing::Values(StopCase{89, 1}, StopCase{90, 2}, StopCase{29, 0},
                                           StopCase{3600, 60}));

// Acme's run starts at 01:10: a tick after 600 s shows 01:20, and stopping 600 s later with no
// tick still stores 01:30, since the stop reads the clock itself.
TEST_F(TimingTest, TimingGoesOnFromTheStoredDuration) {
    build(kDay);
    start();
    window->setListIndex(2); // Acme, 01:10
    EXPECT_EQ(startButton->text(), res(3537));
    QTest::mouseClick(startButton, Qt::LeftButton);
    tick(600);
    EXPECT_EQ(clockText(), QStringLiteral("01:20"));
    clock.advanceSeconds(600);
    QTest::mouseClick(startButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(storedDuration(ids[0]), hm(1, 30));
}

// From 23:58, 59 s ticked stays in the same activity; 31 s more reaches 23:59:30, so 23:59 is
// stored and a new activity of the same day carries on, copying the note and customer:job and
// marked not exported. Its 30 s, plus 60 s more, make 90 s, stored as 2 minutes.
TEST_F(TimingTest, PassingTwentyThreeFiftyNineGoesOnInANewActivity) {
    build({{0, 0, kToday, hm(23, 58), QStringLiteral("long day"), 1}});
    start();
    QTest::mouseClick(startButton, Qt::LeftButton);
    tick(59);
    EXPECT_EQ(window->ActivityID(), ids[0]);
    tick(31); // 23:59:30
    EXPECT_DOUBLE_EQ(storedDuration(ids[0]), hm(23, 59));
    EXPECT_NE(window->ActivityID(), ids[0]);
    EXPECT_TRUE(window->TimerIsRunning());
    auto rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenSnapshot);
    // One activity from `build` and the one made to carry on.
    ASSERT_EQ(rs.RecordCount(), 2);
    rs.MoveLast();
    EXPECT_EQ(rs.value(QStringLiteral("ID")).toInt(), window->ActivityID());
    EXPECT_EQ(rs.value(QStringLiteral("Note")).toString(), QStringLiteral("long day"));
    EXPECT_EQ(rs.value(QStringLiteral("CustJob ID")).toInt(), customers[0]);
    EXPECT_EQ(rs.value(QStringLiteral("Exported")).toInt(), 0);
    EXPECT_DOUBLE_EQ(rs.value(QStringLiteral("UserDate")).toDouble(), platform::toOleDate(kToday));
    tick(60);
    QTest::mouseClick(startButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(storedDuration(window->ActivityID()), hm(0, 2)) << "30 s carried over plus a minute";
}

// Two one-second ticks come before the jump. The day-long jump brings up the res(3668) box,
// answered OK; the run stops, and nothing of it is stored or split off, so the file keeps its
// three activities.
TEST_F(TimingTest, AJumpOfTheDateStopsTheClock) {
    build(kDay);
    start();
    QTest::mouseClick(startButton, Qt::LeftButton);
    tick(1);
    tick(1);
    messages.answerNext(platform::vbOK, res(3668));
    tick(24 * 3600);
    EXPECT_FALSE(window->TimerIsRunning());
    EXPECT_DOUBLE_EQ(storedDuration(ids[1]), 0.0) << "the jumped day is not stored";
    auto all = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenTable);
    EXPECT_EQ(all.RecordCount(), 3) << "nor split off into a new activity";
}

// The 120 s ticked before the jump back are kept: 01:10 + 2 min stores 01:12.
TEST_F(TimingTest, AJumpBackStopsTheClockToo) {
    build(kDay);
    start();
    window->setListIndex(2);
    QTest::mouseClick(startButton, Qt::LeftButton);
    tick(120);
    messages.answerNext(platform::vbOK, res(3668));
    tick(-25 * 3600);
    EXPECT_FALSE(window->TimerIsRunning());
    EXPECT_DOUBLE_EQ(storedDuration(ids[0]), hm(1, 12));
}

// Three days pass while the clock is stopped; the next run's ticks raise no prompt.
TEST_F(TimingTest, APauseOfDaysBetweenRunsIsNoJump) {
    build(kDay);
    start();
    QTest::mouseClick(startButton, Qt::LeftButton);
    tick(60);
    QTest::mouseClick(startButton, Qt::LeftButton);
    clock.advanceSeconds(3 * 24 * 3600);
    QTest::mouseClick(startButton, Qt::LeftButton);
    tick(1);
    tick(1);
    EXPECT_TRUE(window->TimerIsRunning());
    EXPECT_TRUE(messages.prompts().empty());
}

// Selecting Acme while Baker runs stores Baker's 300 s as 5 minutes and goes on timing Acme from
// 01:10: 120 s later it shows 01:12.
TEST_F(TimingTest, SelectingAnotherEntryStoresTheTimedOneAndTimesTheNew) {
    build(kDay);
    start();
    QTest::mouseClick(startButton, Qt::LeftButton); // Baker, from 00:00
    tick(300);
    window->setListIndex(2); // Acme
    EXPECT_DOUBLE_EQ(storedDuration(ids[1]), hm(0, 5));
    EXPECT_TRUE(window->TimerIsRunning());
    EXPECT_EQ(window->ActivityID(), ids[0]);
    EXPECT_EQ(startButton->text(), res(3536));
    tick(120);
    EXPECT_EQ(clockText(), QStringLiteral("01:12"));
}

// 100 s in all, stored as 2 minutes (1.67 rounded).
TEST_F(TimingTest, ReselectingTheTimedEntryKeepsItsRun) {
    build(kDay);
    start();
    QTest::mouseClick(startButton, Qt::LeftButton);
    tick(50);
    window->setListIndex(1); // the same entry again: 50 s must not be rounded away
    tick(50);
    QTest::mouseClick(startButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(storedDuration(ids[1]), hm(0, 2));
}

// The customer:job expected is Acme's when the first template shows Acme, otherwise customer 2's.
TEST_F(TimingTest, ATemplateCreatesTodaysActivity) {
    build(kDay);
    start();
    const int source = combo->itemText(4).startsWith(QStringLiteral("Acme")) ? 0 : 2;
    window->setListIndex(4); // the first template
    const int created = window->ActivityID();
    EXPECT_FALSE(std::count(ids.begin(), ids.end(), created));
    // The copy gets today's date, no time, no note and the template's names, and as the newest
    // activity of today it becomes row 1.
    EXPECT_EQ(combo->currentIndex(), 1) << "the new activity is the newest of today";
    auto rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
    rs.FindFirst(QStringLiteral("ID = ") + QString::number(created));
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.value(QStringLiteral("CustJob ID")).toInt(), customers[static_cast<size_t>(source)]);
    EXPECT_EQ(rs.value(QStringLiteral("Name ID")).toInt(), person);
    EXPECT_EQ(rs.value(QStringLiteral("Class ID")).toInt(), office);
    EXPECT_EQ(rs.value(QStringLiteral("Billable Status")).toInt(), -1);
    EXPECT_EQ(rs.value(QStringLiteral("Note")).toString(), QString());
    EXPECT_DOUBLE_EQ(rs.value(QStringLiteral("Duration")).toDouble(), 0.0);
    EXPECT_EQ(rs.value(QStringLiteral("Exported")).toInt(), 0);
    EXPECT_DOUBLE_EQ(rs.value(QStringLiteral("UserDate")).toDouble(), platform::toOleDate(kToday));
}

// Row 3 is a heading, not an entry: choosing it lands on row 2, Acme.
TEST_F(TimingTest, TheTemplatesHeadingSelectsTheEntryAbove) {
    build(kDay);
    start();
    window->setListIndex(3);
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(window->ActivityID(), ids[0]);
}

// Down moves the box's row without changing the activity; Return makes the row's activity current.
TEST_F(TimingTest, ArrowKeysMoveWithoutSelectingAndEnterSelects) {
    build(kDay);
    start();
    window->show();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(window->ActivityID(), ids[1]) << "moving does not select";
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(window->ActivityID(), ids[0]);
}

// An empty file gives only the heading and the res(3619) entry: the list and the start button are
// off, the clock shows "---:---", and of the three buttons only Button(0) is on.
TEST_F(TimingTest, NoActivityAndNoTemplateLeavesOnlyNewActivity) {
    build({});
    start();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), res(3619));
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_EQ(clockText(), QStringLiteral("---:---"));
    EXPECT_TRUE(window->findChild<QPushButton*>(QStringLiteral("Button(0)"))->isEnabled());
    EXPECT_FALSE(window->findChild<QPushButton*>(QStringLiteral("Button(1)"))->isEnabled());
    EXPECT_FALSE(startButton->isEnabled());
}

// Each idle tick while minimised switches the caption between the time and res(3648), so four
// ticks give A, B, A, B. The time shown comes after two spaces.
TEST_F(TimingTest, TheMinimisedCaptionBlinksTheTime) {
    build({{0, 0, kToday, hm(1, 30), QString(), 1}});
    start();
    window->setWindowState(Qt::WindowMinimized);
    QStringList captions;
    for (int i = 0; i < 4; ++i) {
        window->IdleTimerTick();
        captions << window->windowTitle();
    }
    // it alternates every second between the time and the bare name
    EXPECT_TRUE(captions.contains(QStringLiteral("Chronel  [01:30]")));
    EXPECT_TRUE(captions.contains(res(3648)));
    EXPECT_NE(captions[0], captions[1]);
    EXPECT_EQ(captions[0], captions[2]);
    EXPECT_EQ(captions[1], captions[3]);
    // running, it always shows the time
    window->setWindowState(Qt::WindowNoState);
    QTest::mouseClick(startButton, Qt::LeftButton);
    window->setWindowState(Qt::WindowMinimized);
    // Running from 01:30, each 60 s tick gives 01:31, 01:32, 01:33, all starting with "01:3".
    for (int i = 0; i < 3; ++i) {
        tick(60);
        EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Chronel  [01:3"))) << i;
    }
}

TEST_F(TimingTest, WithShowTimeOffTheMinimisedCaptionNeverChanges) {
    // Saved before `start`, so the window reads it when it opens the file.
    SaveSetting(App().AppName, reg::Startup, QStringLiteral("ShowTimeOnTaskBar"), QStringLiteral("0"));
    build(kDay);
    start();
    window->setWindowState(Qt::WindowMinimized);
    const QString caption = window->windowTitle();
    QTest::mouseClick(startButton, Qt::LeftButton);
    for (int i = 0; i < 3; ++i) {
        window->IdleTimerTick();
        tick(60);
        EXPECT_EQ(window->windowTitle(), caption);
    }
}

// Closing the file stores the 240 s run as 4 minutes; the file is then read again from `path`,
// since the window's database is closed.
TEST_F(TimingTest, ClosingTheFileStoresTheRunningDuration) {
    build(kDay);
    start();
    QTest::mouseClick(startButton, Qt::LeftButton);
    clock.advanceSeconds(240);
    window->findChild<QAction*>(QStringLiteral("FileCloseDatabase"))->trigger();
    EXPECT_FALSE(window->TimerIsRunning());
    auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    auto rs = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
    rs.FindFirst(QStringLiteral("ID = ") + QString::number(ids[1]));
    EXPECT_DOUBLE_EQ(rs.value(QStringLiteral("Duration")).toDouble(), hm(0, 4));
    db.Close();
}

// A command given to the activity timer itself (as a tray menu or another view would) shows in the
// main window as if its own button had been pressed.
TEST_F(TimingTest, TheWindowFollowsCommandsGivenToTheTimer) {
    // The timer is started and stopped through its own calls, with no button clicked, and the
    // button, list and clock follow.
    build(kDay);
    start();
    window->setListIndex(2); // Acme, 01:10
    ASSERT_TRUE(window->timer().start());
    EXPECT_TRUE(window->TimerIsRunning());
    EXPECT_EQ(startButton->text(), res(3536));
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_TRUE(combo->itemText(2).endsWith(res(3665)));
    tick(300);
    EXPECT_EQ(clockText(), QStringLiteral("01:15"));
    // Stopping stores 01:15 and fills the list again, keeping Acme's row selected.
    ASSERT_TRUE(window->timer().stop());
    EXPECT_FALSE(window->TimerIsRunning());
    EXPECT_EQ(startButton->text(), res(3537));
    EXPECT_TRUE(combo->itemText(2).endsWith(QStringLiteral("01:15"))) << "the list was filled again";
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_DOUBLE_EQ(storedDuration(ids[0]), hm(1, 15));
}

} // namespace

namespace {

class EditorFromMainWindow : public TimingTest {};

TEST_F(EditorFromMainWindow, NewActivityIsSavedAndBecomesCurrent) {
    build(kDay);
    start();
    ASSERT_NE(window->editor(), nullptr) << "the editor is loaded with the file";
    // The handler is set before the click that opens the modal dialog, since the click returns
    // only once the dialog closes.
    onNextModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("New Activity"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("ComboEdit0"));
        name->setFocus();
        // Typing "jo" completes to the one person whose name starts so.
        QTest::keyClicks(name, QStringLiteral("jo"));
        EXPECT_EQ(name->text(), QStringLiteral("Jones, Pat"));
        dialog->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(false);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
    });
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
    EXPECT_FALSE(std::count(ids.begin(), ids.end(), window->ActivityID())) << "the new activity is current";
    EXPECT_EQ(combo->currentIndex(), 1);
    // The seven rows plus the new activity and its new template make nine.
    EXPECT_EQ(combo->count(), 9)
        << "a third activity today, and its pair of <None> entries as a fourth template";
}

// The run counts 120 s before the edit, 60 s during it and 60 s after: 240 s, stored as 4 minutes.
TEST_F(EditorFromMainWindow, EditingTheTimedActivityLeavesOnlyTheNoteOpen) {
    build(kDay);
    start();
    QTest::mouseClick(startButton, Qt::LeftButton);
    tick(120);
    onNextModal([this](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit Activity"));
        EXPECT_FALSE(dialog->findChild<QLineEdit*>(QStringLiteral("Text1"))->isEnabled());
        EXPECT_FALSE(dialog->findChild<QLineEdit*>(QStringLiteral("ComboEdit1"))->isEnabled());
        auto* note = dialog->findChild<QWidget*>(QStringLiteral("TBXAddress(1)"));
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isEnabled());
        QTest::keyClicks(note, QStringLiteral("while timing"));
        clock.advanceSeconds(60);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
    });
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Button(1)")), Qt::LeftButton);
    EXPECT_TRUE(window->TimerIsRunning()) << "editing does not stop the clock";
    EXPECT_EQ(window->ActivityID(), ids[1]);
    auto rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
    rs.FindFirst(QStringLiteral("ID = ") + QString::number(ids[1]));
    EXPECT_TRUE(rs.value(QStringLiteral("Note")).toString().contains(QStringLiteral("while timing")));
    clock.advanceSeconds(60);
    QTest::mouseClick(startButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(storedDuration(ids[1]), hm(0, 4)) << "the run went on through the edit";
}

} // namespace

namespace {

// Today's list puts the newest activity first; here every activity of the file was created later
// in the day than the clock's now (a clock set back, a file made later today), so an activity made
// now is not entry 1 and must be found by its ID.
class CreatedLaterThanNow : public TimingTest {
protected:
    // Sets each activity's CreateTime to 18:00, 18:01, ... in recordset order, all later than the
    // clock's 9:00, so an activity created at 9:00 is older than each of them.
    void createEverythingAtSixPm() {
        auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
        auto rs = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
        int minute = 0;
        for (rs.MoveFirst(); !rs.eof(); rs.MoveNext()) {
            rs.Edit();
            rs.setValue(QStringLiteral("CreateTime"),
                        platform::toOleDate(QDateTime(kToday, QTime(18, minute++))));
            rs.Update();
        }
        db.Close();
    }
    // The largest ID, taken as the activity made last; -1 when there is none.
    int newestId() {
        auto rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenSnapshot);
        int newest = -1;
        for (rs.MoveFirst(); !rs.eof(); rs.MoveNext())
            newest = std::max(newest, rs.value(QStringLiteral("ID")).toInt());
        return newest;
    }
    // The list's selected entry is the current activity's, as the user sees it.
    void expectShownAndCurrent(int id) {
        // The shown entry's text must start with the activity's customer:job name.
        EXPECT_EQ(window->ActivityID(), id);
        auto rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenSnapshot);
        rs.FindFirst(QStringLiteral("ID = ") + QString::number(id));
        ASSERT_FALSE(rs.NoMatch());
        auto names = App().TimerDB.OpenRecordset(QStringLiteral("Names"), dao::dbOpenSnapshot);
        names.FindFirst(QStringLiteral("ID = ") + rs.value(QStringLiteral("CustJob ID")).toString());
        ASSERT_FALSE(names.NoMatch());
        const QString name = names.value(QStringLiteral("NameStr")).toString();
        EXPECT_TRUE(combo->currentText().startsWith(name)) << combo->currentText().toStdString();
    }
};

// The template's copy, created at 9:00, sorts after today's others, yet it must be the selected
// entry, show 00:00 and take the run's 2 minutes alone.
TEST_F(CreatedLaterThanNow, ATemplatesCopyIsSelectedAndTimed) {
    build(kDay);
    createEverythingAtSixPm();
    start();
    ASSERT_TRUE(combo->itemText(3).contains(res(3620)));
    window->setListIndex(4); // the first template
    const int created = newestId();
    EXPECT_FALSE(std::count(ids.begin(), ids.end(), created));
    expectShownAndCurrent(created);
    EXPECT_TRUE(combo->currentText().endsWith(QStringLiteral("00:00")));
    QTest::mouseClick(startButton, Qt::LeftButton);
    clock.advanceSeconds(120);
    QTest::mouseClick(startButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(storedDuration(created), hm(0, 2));
    EXPECT_DOUBLE_EQ(storedDuration(ids[0]), hm(1, 10)) << "today's other activities keep their time";
    EXPECT_DOUBLE_EQ(storedDuration(ids[1]), 0.0);
}

// The long day gets CreateTime 18:00 and the other 18:01, so the long day is listed second. The
// continuation made at 23:59:30 must become current and take the 90 s, stored as 2 minutes.
TEST_F(CreatedLaterThanNow, TheContinuationAfterTwentyThreeFiftyNineIsTimed) {
    build(
        {{0, 0, kToday, hm(23, 58), QStringLiteral("long day"), 1}, {1, 1, kToday, hm(0, 10), QString(), 2}});
    createEverythingAtSixPm();
    start();
    window->setListIndex(2); // the long day: created first, listed second
    ASSERT_EQ(window->ActivityID(), ids[0]);
    QTest::mouseClick(startButton, Qt::LeftButton);
    tick(59);
    tick(31); // 23:59:30
    const int continuation = newestId();
    EXPECT_FALSE(std::count(ids.begin(), ids.end(), continuation));
    EXPECT_TRUE(window->TimerIsRunning());
    EXPECT_EQ(window->ActivityID(), continuation);
    EXPECT_TRUE(combo->currentText().endsWith(res(3665))) << "the continuation's entry shows the timing";
    tick(60);
    QTest::mouseClick(startButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(storedDuration(ids[0]), hm(23, 59));
    EXPECT_DOUBLE_EQ(storedDuration(continuation), hm(0, 2)) << "30 s carried over plus a minute";
    EXPECT_DOUBLE_EQ(storedDuration(ids[1]), hm(0, 10)) << "the unrelated activity gains nothing";
}

// The editor's new activity is made at 9:00 too, and must still be the one selected.
TEST_F(CreatedLaterThanNow, ANewActivityFromTheEditorIsSelected) {
    build(kDay);
    createEverythingAtSixPm();
    start();
    onNextModal([](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("ComboEdit0"));
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("jo"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
    });
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
    const int created = newestId();
    EXPECT_FALSE(std::count(ids.begin(), ids.end(), created));
    expectShownAndCurrent(created);
}

// The number of one-second ticks before stopping.
class ColonAfterStop : public TimingTest, public ::testing::WithParamInterface<int> {};

// The colon blinks while the clock runs; whichever phase the blink is in when it stops, the stopped
// clock shows its colon.
TEST_P(ColonAfterStop, IsShown) {
    build(kDay);
    start();
    auto* colon = window->findChild<QLabel*>(QStringLiteral("LabelColon"));
    QTest::mouseClick(startButton, Qt::LeftButton);
    for (int i = 0; i < GetParam(); ++i)
        tick(1);
    // The colon is hidden after an odd number of ticks and shown after an even number.
    EXPECT_EQ(colon->isHidden(), GetParam() % 2 == 1) << "running, it blinks";
    QTest::mouseClick(startButton, Qt::LeftButton);
    EXPECT_FALSE(colon->isHidden());
    // Selecting another entry after the stop keeps the colon shown and shows that entry's 01:10.
    window->setListIndex(2);
    EXPECT_FALSE(colon->isHidden());
    EXPECT_EQ(clockText(), QStringLiteral("01:10"));
}

INSTANTIATE_TEST_SUITE_P(Ticks, ColonAfterStop, ::testing::Values(0, 1, 2, 3));

} // namespace
