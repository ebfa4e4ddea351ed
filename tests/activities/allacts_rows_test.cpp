// The Time Activity Log's rows read for a range: the first screen painted before the rest, and the
// rows, their order and the total against the stored query.

#include "allacts_fixture.h"

#include <numeric>

namespace {

using namespace allacts_testing;

// A shown log paints its first screen of rows, names and all, before it has read the rest; the
// rest follow in the same choice, and a sort by customer:job then puts names looked up one by one
// (the first screen's) and names read with their whole list into one order, ties in the query's.
TEST_F(AllActsTest, FirstScreenIsPaintedBeforeTheRestAndSortsWithIt) {
    ActivityLogModel::setLookupLimit(2); // the rest's customers read with their whole list
    std::vector<int> names;
    {
        dao::ForwardReader rows = App().TimerDB.OpenForwardOnly(QStringLiteral("Names"));
        const int id = rows.column(QStringLiteral("ID"));
        while (rows.next() && names.size() < 8)
            names.push_back(static_cast<int>(rows.toInt(id)));
    }
    ASSERT_EQ(names.size(), 8u);
    load();
    showLog();
    const int screen = grid()->viewport()->height() / grid()->verticalHeader()->defaultSectionSize();
    const int total = screen + 40;
    // The first screen uses two customers (looked up one by one), the rest all eight.
    auto nameIndex = [screen](int i) { return static_cast<size_t>(i <= screen ? i % 2 : (i * 5) % 8); };
    std::vector<int> ids;
    for (int i = 0; i < total; ++i)
        ids.push_back(add(QDate(2026, 3, 11), 1 + i % 7, names[nameIndex(i)]));

    struct FirstPaint : QObject {
        ActivityLogModel* model = nullptr;
        int rows = -1;
        QString firstName;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && rows < 0 && model->rowCount() > 0) {
                rows = model->rowCount();
                firstName = model->index(0, 1).data().toString();
            }
            return false;
        }
    } painted;
    painted.model = &log->model();
    grid()->viewport()->installEventFilter(&painted);
    choose(activitylog::Today);
    grid()->viewport()->removeEventFilter(&painted);
    ActivityLogModel::setLookupLimit(512);
    EXPECT_GT(painted.rows, screen - 1);
    EXPECT_LT(painted.rows, total);
    EXPECT_FALSE(painted.firstName.isEmpty());
    EXPECT_EQ(painted.firstName, nameOf(names[0]));
    ASSERT_EQ(log->model().rowCount(), total);
    for (int row = 0; row < total; ++row)
        EXPECT_EQ(log->model().activityId(row), ids[static_cast<size_t>(row)]);
    EXPECT_EQ(box(3)->text(), activitylog::totalTimeText([&] {
                  int minutes = 0;
                  for (int i = 0; i < total; ++i)
                      minutes += 1 + i % 7;
                  return minutes;
              }() / 1440.0));

    QTest::mouseClick(grid()->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(grid()->columnViewportPosition(1) + 5, 5));
    std::vector<int> expected(ids.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        return dao::compareListText(nameOf(names[nameIndex(a)]), nameOf(names[nameIndex(b)])) < 0;
    });
    for (int row = 0; row < total; ++row)
        EXPECT_EQ(log->model().activityId(row), ids[static_cast<size_t>(expected[static_cast<size_t>(row)])])
            << "row " << row;
}

// The rows, their order after each header click and the total, against the stored query
// "Activities By Date Range" and its grand total on the same file: ties on every column, durations
// on both sides of a half minute, an entry the list lacks, both billable states and an exported
// row. Run with the lists' names looked up entry by entry and read whole.
class AllActsRowsTest : public AllActsTest, public testing::WithParamInterface<size_t> {
protected:
    void SetUp() override {
        AllActsTest::SetUp();
        ActivityLogModel::setLookupLimit(GetParam());
    }
    void TearDown() override {
        ActivityLogModel::setLookupLimit(512);
        AllActsTest::TearDown();
    }
    void setDurationSeconds(int activityId, int seconds) {
        dao::Statement update = App().TimerDB.prepare(
            QStringLiteral(R"(UPDATE "Activities" SET "Duration" = ?1 WHERE "ID" = ?2)"));
        update.bindDouble(1, seconds / 86400.0);
        update.bindInt(2, activityId);
        update.exec();
    }
    void setCustJob(int activityId, int custJob) {
        dao::Statement update = App().TimerDB.prepare(
            QStringLiteral(R"(UPDATE "Activities" SET "CustJob ID" = ?1 WHERE "ID" = ?2)"));
        update.bindInt(1, custJob);
        update.bindInt(2, activityId);
        update.exec();
    }
};

TEST_P(AllActsRowsTest, RowsSortAndTotalMatchTheStoredQuery) {
    const int other = idOf(QStringLiteral("Names"), QStringLiteral("NameStr"), QStringLiteral("Chen, David"));
    ASSERT_GT(other, 0);
    const QDate day(2026, 3, 11);
    add(day.addDays(-1), 10, customer, false, 1);
    setDurationSeconds(add(day, 0, other, true, 0), 29);       // rounds down to 00:00
    setDurationSeconds(add(day, 0, customer, false, 1), 30);   // rounds up to 00:01
    setDurationSeconds(add(day, 0, customer, false, 0), 5430); // 1:30:30 rounds up to 01:31
    add(day, 10, other, false, 1);
    setCustJob(add(day, 10), 987654); // an entry the list lacks
    add(day.addDays(-2), 10);
    add(day, 1);
    add(day, 10, customer, true, 0);

    // The reference: the stored query's rows, each with its sort keys.
    struct Expected {
        int id;
        double date, duration;
        QString texts[ActivityLogModel::ColumnCount];
    };
    std::vector<Expected> expected;
    dao::QueryDef query = App().TimerDB.QueryDefs(res(1015));
    query.setParameter(QStringLiteral("PStartDate"), platform::toOleDate(day.addDays(-2)));
    query.setParameter(QStringLiteral("PEndDate"), platform::toOleDate(day));
    {
        dao::ForwardReader rows = query.OpenForwardOnly();
        while (rows.next()) {
            Expected e{static_cast<int>(rows.toInt(rows.column(QStringLiteral("ActivityID")))),
                       rows.toDouble(rows.column(QStringLiteral("UserDate"))),
                       rows.toDouble(rows.column(QStringLiteral("RoundedDuration"))),
                       {}};
            for (int column : {1, 2, 5, 6, 7})
                e.texts[column] = rows.toString(rows.column(ActivityLogModel::fieldName(column)));
            expected.push_back(e);
        }
    }
    ASSERT_EQ(expected.size(), 9u);
    dao::QueryDef grand = App().TimerDB.QueryDefs(res(1016));
    grand.setParameter(QStringLiteral("PStartDate"), platform::toOleDate(day.addDays(-2)));
    grand.setParameter(QStringLiteral("PEndDate"), platform::toOleDate(day));
    dao::ForwardReader sum = grand.OpenForwardOnly();
    ASSERT_TRUE(sum.next());
    const double total = sum.toDouble(0);
    sum.close();

    load();
    showLog();
    box(1)->setText(QStringLiteral("3/9/2026"));
    box(2)->setText(QStringLiteral("3/11/2026"));
    choose(activitylog::Custom);
    EXPECT_EQ(box(3)->text(), activitylog::totalTimeText(total));
    EXPECT_EQ(box(3)->text(), " 2:23");
    for (int column : {-1, 1, 2, 4, 5, 6, 7, 0}) {
        std::vector<Expected> order = expected;
        std::stable_sort(order.begin(), order.end(), [column](const Expected& a, const Expected& b) {
            if (column == 0)
                return a.date < b.date;
            if (column == 4)
                return a.duration < b.duration;
            return column > 0 && dao::compareListText(a.texts[column], b.texts[column]) < 0;
        });
        if (column >= 0)
            QTest::mouseClick(grid()->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(grid()->columnViewportPosition(column) + 5, 5));
        ActivityLogModel& model = log->model();
        ASSERT_EQ(model.rowCount(), static_cast<int>(order.size()));
        for (int row = 0; row < model.rowCount(); ++row) {
            SCOPED_TRACE(testing::Message() << "sorted by " << column << ", row " << row);
            EXPECT_EQ(model.activityId(row), order[static_cast<size_t>(row)].id);
            for (int c : {1, 2, 5, 6, 7})
                EXPECT_EQ(model.index(row, c).data().toString(), order[static_cast<size_t>(row)].texts[c]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lookups, AllActsRowsTest, testing::Values(size_t{512}, size_t{0}));

} // namespace
