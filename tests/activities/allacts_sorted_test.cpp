// The Time Activity Log sorted by another column than the date: a range larger than the grid shows
// its first screen first, then the rest; the order, the first screen and the total against the
// stored query on a file with equal names, names the lists lack, empty and missing names,
// non-ASCII names, equal durations and creation times, and creation times left empty.

#include "allacts_fixture.h"

#include <QScrollBar>

#include <limits>

namespace {

using namespace allacts_testing;

constexpr int kActivities = 160; // several screens
const QDate kFirstDay(2026, 3, 9);
const QDate kLastDay(2026, 3, 11);

class AllActsSortedTest : public AllActsTest {
protected:
    void SetUp() override {
        AllActsTest::SetUp();
        fill();
    }
    void TearDown() override {
        ActivityLogModel::setLookupLimit(512);
        ActivityLogModel::setScanAtLeast(2000);
        AllActsTest::TearDown();
    }

    // Inserts a list entry by SQL (a NULL name when name is null) and gives its ID.
    int entry(const char* sql, const QString& name) {
        dao::Statement insert = App().TimerDB.prepare(QString::fromLatin1(sql));
        if (name.isNull())
            insert.bindNull(1);
        else
            insert.bindText(1, name);
        insert.exec();
        return static_cast<int>(insert.lastInsertId());
    }

    void fill() {
        const char* name = R"(INSERT INTO "Names" ("NameStr", "UnQualName", "Type") VALUES (?1, ?1, 0))";
        const char* item = R"(INSERT INTO "Items" ("Name", "UnQualName") VALUES (?1, ?1))";
        const char* klass = R"(INSERT INTO "Classes" ("Name", "UnQualName") VALUES (?1, ?1))";
        // Equal names under two IDs, names equal but for case (ASCII folds, others do not), a
        // job under a customer beside a longer customer name, empty and missing names.
        for (const QString& text :
             {QStringLiteral("Ärger GmbH"), QStringLiteral("ärger GmbH"), QStringLiteral("arger GmbH"),
              QStringLiteral("Zoë Ltd"), QStringLiteral("zoe ltd"), QStringLiteral("東京 Trading"),
              QStringLiteral("Dupe"), QStringLiteral("Dupe"), QStringLiteral("Smith:Job 1"),
              QStringLiteral("Smith Bros"), QStringLiteral("")})
            custJobs.push_back(entry(name, text));
        custJobs.push_back(entry(name, QString()));
        custJobs.push_back(customer);
        custJobs.push_back(987654); // none such
        for (const QString& text : {QStringLiteral("Élan"), QStringLiteral("elan"), QStringLiteral("Dupe"),
                                    QStringLiteral("Dupe"), QStringLiteral("")})
            items.push_back(entry(item, text));
        items.push_back(entry(item, QString()));
        items.push_back(noneItem);
        items.push_back(876543);
        for (const QString& text : {QStringLiteral("Ωmega"), QStringLiteral("omega"), QStringLiteral("Dupe"),
                                    QStringLiteral("Dupe"), QStringLiteral("Ab:C")})
            classes.push_back(entry(klass, text));
        classes.push_back(noneClass);
        classes.push_back(765432);

        dao::Statement insert = App().TimerDB.prepare(QStringLiteral(
            R"(INSERT INTO "Activities" ("Name ID", "CustJob ID", "Service ID", "Class ID", "UserDate",)"
            R"( "CreateTime", "Duration", "Billable Status", "Exported", "Note") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ''))"));
        for (int i = 0; i < kActivities; ++i) {
            const auto pick = [i](const std::vector<int>& from, int step) {
                return from[static_cast<size_t>((i * step) % static_cast<int>(from.size()))];
            };
            insert.bindInt(1, noneName);
            if (i % 23 == 5)
                insert.bindNull(2); // no customer:job at all
            else
                insert.bindInt(2, pick(custJobs, 5));
            insert.bindInt(3, pick(items, 3));
            insert.bindInt(4, pick(classes, 2));
            const double day = platform::toOleDate(kFirstDay.addDays(i % 3));
            insert.bindDouble(5, day);
            if (i % 7 == 0)
                insert.bindNull(6); // made before creation times were kept
            else
                insert.bindDouble(6, day + (i % 4) * 0.1);                           // equal times on a day
            insert.bindDouble(7, ((i * 17) % 9 * 60 + (i % 2 ? 29 : 30)) / 86400.0); // half minutes
            insert.bindInt(8, i % 4 == 3 ? 5 : -(i % 2)); // 5: a status without a text
            insert.bindInt(9, i % 3 == 0 ? -1 : 0);
            insert.exec();
        }
    }

    struct Expected {
        int id;
        double date, duration;
        QString texts[ActivityLogModel::ColumnCount];
    };
    // The stored query's rows, stably sorted by a column as a header click sorts them.
    std::vector<Expected> expected(int column) {
        std::vector<Expected> rows;
        dao::QueryDef query = App().TimerDB.QueryDefs(res(1015));
        query.setParameter(QStringLiteral("PStartDate"), platform::toOleDate(kFirstDay));
        query.setParameter(QStringLiteral("PEndDate"), platform::toOleDate(kLastDay));
        dao::ForwardReader read = query.OpenForwardOnly();
        while (read.next()) {
            Expected e{static_cast<int>(read.toInt(read.column(QStringLiteral("ActivityID")))),
                       read.toDouble(read.column(QStringLiteral("UserDate"))),
                       read.toDouble(read.column(QStringLiteral("RoundedDuration"))),
                       {}};
            for (int c : {1, 2, 5, 6, 7})
                e.texts[c] = read.toString(read.column(ActivityLogModel::fieldName(c)));
            rows.push_back(e);
        }
        std::stable_sort(rows.begin(), rows.end(), [column](const Expected& a, const Expected& b) {
            if (column == ActivityLogModel::Duration)
                return a.duration < b.duration;
            return dao::compareListText(a.texts[column], b.texts[column]) < 0;
        });
        return rows;
    }
    QString grandTotal() {
        dao::QueryDef grand = App().TimerDB.QueryDefs(res(1016));
        grand.setParameter(QStringLiteral("PStartDate"), platform::toOleDate(kFirstDay));
        grand.setParameter(QStringLiteral("PEndDate"), platform::toOleDate(kLastDay));
        dao::ForwardReader sum = grand.OpenForwardOnly();
        sum.next();
        return activitylog::totalTimeText(sum.toDouble(0));
    }

    void sortBy(int column) {
        QTest::mouseClick(grid()->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(grid()->columnViewportPosition(column) + 5, 5));
    }
    void chooseRange() {
        box(1)->setText(kFirstDay.toString(QStringLiteral("M/d/yyyy")));
        box(2)->setText(kLastDay.toString(QStringLiteral("M/d/yyyy")));
        choose(activitylog::Custom);
    }
    void expectRows(const std::vector<Expected>& order) {
        ActivityLogModel& model = log->model();
        ASSERT_EQ(model.rowCount(), static_cast<int>(order.size()));
        for (int row = 0; row < model.rowCount(); ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            EXPECT_EQ(model.activityId(row), order[static_cast<size_t>(row)].id);
            for (int c : {1, 2, 5, 6, 7})
                EXPECT_EQ(model.index(row, c).data().toString(), order[static_cast<size_t>(row)].texts[c]);
        }
    }

    std::vector<int> custJobs, items, classes;
};

// The activities of the rows the grid paints first.
struct FirstPaint : QObject {
    ActivityLogModel* model = nullptr;
    std::vector<int> ids;
    bool comingIn = false; // rows were still to come then
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && ids.empty() && model->rowCount() > 0) {
            comingIn = model->loading();
            for (int row = 0; row < model->rowCount(); ++row)
                ids.push_back(model->activityId(row));
        }
        return false;
    }
};

struct SortCase {
    int column;
    size_t lookupLimit; // 0: every list read whole (a sort's list only as far as the screen needs)
    qint64 scanAtLeast; // 0: the table read whole; max: through the date's index
};

class AllActsSortCaseTest : public AllActsSortedTest, public testing::WithParamInterface<SortCase> {};

TEST_P(AllActsSortCaseTest, FirstScreenIsTheTopOfTheWholeOrder) {
    const SortCase c = GetParam();
    ActivityLogModel::setLookupLimit(c.lookupLimit);
    ActivityLogModel::setScanAtLeast(c.scanAtLeast);
    const std::vector<Expected> order = expected(c.column);
    ASSERT_EQ(order.size(), static_cast<size_t>(kActivities));
    load();
    showLog();
    sortBy(c.column);

    FirstPaint painted;
    painted.model = &log->model();
    grid()->viewport()->installEventFilter(&painted);
    chooseRange();
    const bool comingIn = log->model().loading();
    EXPECT_EQ(box(3)->text(), grandTotal()); // the total is whole before the rest come in
    QTRY_VERIFY(!log->model().loading());
    grid()->viewport()->removeEventFilter(&painted);

    EXPECT_TRUE(comingIn);
    EXPECT_TRUE(painted.comingIn);
    ASSERT_GT(painted.ids.size(), 5u);
    ASSERT_LT(painted.ids.size(), order.size());
    for (size_t row = 0; row < painted.ids.size(); ++row)
        EXPECT_EQ(painted.ids[row], order[row].id) << "first screen, row " << row;
    expectRows(order);
    EXPECT_EQ(box(3)->text(), grandTotal());

    // A hidden log reads the range whole at once, in the same order.
    log->hide();
    log->RequeryActivities();
    chooseRange();
    EXPECT_FALSE(log->model().loading());
    expectRows(order);
}

std::vector<SortCase> sortCases() {
    std::vector<SortCase> cases;
    for (int column : {1, 2, 4, 5, 6, 7})
        for (size_t lookupLimit : {size_t{512}, size_t{0}})
            for (qint64 scan : {qint64{0}, std::numeric_limits<qint64>::max()})
                cases.push_back({column, lookupLimit, scan});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Columns, AllActsSortCaseTest, testing::ValuesIn(sortCases()),
                         [](const testing::TestParamInfo<SortCase>& info) {
                             return "Column" + std::to_string(info.param.column) +
                                    (info.param.lookupLimit ? "LookedUp" : "ReadWhole") +
                                    (info.param.scanAtLeast ? "ByIndex" : "Scanned");
                         });

// The row chosen on the first screen, the scroll position and the total stay as they are when the
// rest of the rows come in after them.
TEST_F(AllActsSortedTest, SelectionScrollAndTotalStayWhileTheRestComeIn) {
    ActivityLogModel::setLookupLimit(0);
    ActivityLogModel::setScanAtLeast(0);
    load();
    showLog();
    sortBy(ActivityLogModel::CustomerJob);
    chooseRange();
    ASSERT_TRUE(log->model().loading());
    const int shown = log->model().rowCount();
    grid()->setCurrentIndex(log->model().index(2, 0));
    grid()->verticalScrollBar()->setValue(grid()->verticalScrollBar()->maximum());
    const int scrolled = grid()->verticalScrollBar()->value();
    const int chosen = log->model().activityId(2);
    ASSERT_TRUE(log->model().loading());
    QTRY_VERIFY(!log->model().loading());
    EXPECT_GT(log->model().rowCount(), shown);
    EXPECT_EQ(grid()->currentIndex().row(), 2);
    EXPECT_EQ(log->model().activityId(2), chosen);
    EXPECT_EQ(log->SelectedRows, std::vector<int>{2});
    EXPECT_EQ(selectedGridRows(), std::vector<int>{2});
    EXPECT_EQ(grid()->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(box(3)->text(), grandTotal());
    expectRows(expected(ActivityLogModel::CustomerJob));
}

// A header click while rows are still to come sorts every row of the range; so does Select All
// select every one, and a new range replaces the rows still to come.
TEST_F(AllActsSortedTest, ASortSelectAllOrRangeWhileRowsComeInTakesEveryRow) {
    ActivityLogModel::setLookupLimit(0);
    ActivityLogModel::setScanAtLeast(0);
    load();
    showLog();
    sortBy(ActivityLogModel::CustomerJob);
    chooseRange();
    ASSERT_TRUE(log->model().loading());
    sortBy(ActivityLogModel::Service);
    EXPECT_FALSE(log->model().loading());
    expectRows(expected(ActivityLogModel::Service));
    EXPECT_EQ(box(3)->text(), grandTotal());

    log->RequeryActivities();
    chooseRange();
    ASSERT_TRUE(log->model().loading());
    button(6)->click(); // Select All
    EXPECT_EQ(log->SelectedRows.size(), static_cast<size_t>(kActivities));
    expectRows(expected(ActivityLogModel::Service));

    log->RequeryActivities();
    chooseRange();
    ASSERT_TRUE(log->model().loading());
    choose(activitylog::Today); // 3/11/2026: a third of them
    QTRY_VERIFY(!log->model().loading());
    int today = 0;
    for (const Expected& e : expected(ActivityLogModel::Service))
        today += e.date == platform::toOleDate(kLastDay) ? 1 : 0;
    EXPECT_EQ(log->model().rowCount(), today);
    for (int row = 1; row < log->model().rowCount(); ++row)
        EXPECT_LE(dao::compareListText(log->model().index(row - 1, 2).data().toString(),
                                       log->model().index(row, 2).data().toString()),
                  0);
}

// The first and last day of All, from the date's index, as reading every activity gives them; a
// date that is no number or none at all is read row by row.
struct DaysCase {
    const char* name;
    std::vector<QVariant> dates;
};

class AllDaysTest : public AllActsTest, public testing::WithParamInterface<DaysCase> {};

TEST_P(AllDaysTest, MatchesEveryActivityRead) {
    dao::Statement insert = App().TimerDB.prepare(
        QStringLiteral(R"(INSERT INTO "Activities" ("UserDate", "CustJob ID") VALUES (?1, ?2))"));
    for (const QVariant& date : GetParam().dates) {
        insert.bind(1, date);
        insert.bindInt(2, noneName);
        insert.exec();
    }
    std::optional<ActivityLogModel::Days> reference;
    {
        dao::ForwardReader rows = App().TimerDB.OpenForwardOnly(QStringLiteral("Activities"));
        const int date = rows.column(QStringLiteral("UserDate"));
        while (rows.next()) {
            const double day = rows.toDouble(date);
            if (!reference)
                reference = ActivityLogModel::Days{std::nullopt, day};
            reference->last = std::max(reference->last, day);
            if (std::floor(day) != 0 && (!reference->first || day < *reference->first))
                reference->first = day;
        }
    }
    const auto days = ActivityLogModel::allDays(App().TimerDB);
    ASSERT_EQ(days.has_value(), reference.has_value());
    if (!days)
        return;
    EXPECT_EQ(days->last, reference->last);
    EXPECT_EQ(days->first, reference->first);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, AllDaysTest,
    testing::Values(DaysCase{"None", {}}, DaysCase{"DayZeroOnly", {0.25, 0.0}},
                    DaysCase{"DayZeroBelowTheFirst", {0.5, 38000.0, 46000.25, 41000}},
                    DaysCase{"BeforeDayZero", {-3.5, 0.25, 100.0}},
                    DaysCase{"JustBeforeDayZero", {-0.25, 2.0}},
                    DaysCase{"NoDate", {QVariant(), 38000.0, 39000.0}},
                    DaysCase{"TextDate", {38000.0, QStringLiteral("3/3/2004"), 39000.0}}),
    [](const testing::TestParamInfo<DaysCase>& info) { return std::string(info.param.name); });

} // namespace
