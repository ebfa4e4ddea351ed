// Where the time went: the totals of every grouping over a month with activities on its edges,
// jobs on three levels, billable and not, and more than a day of time in sum.

#include "activities/timesummary.h"
#include "store/state.h"
#include "summary_data.h"
#include "test_support.h"

using namespace testing_support;
using summary::Grouping;

namespace {

struct Expected {
    QString name;
    int level;
    qint64 minutes;
    qint64 billable;
    friend bool operator==(const Expected&, const Expected&) = default;
};

void PrintTo(const Expected& e, std::ostream* os) {
    *os << e.name.toStdString() << " level " << e.level << " " << e.minutes << "/" << e.billable;
}

struct GroupingCase {
    Grouping grouping;
    bool billableOnly;
    std::vector<Expected> groups;
};

void PrintTo(const GroupingCase& c, std::ostream* os) {
    *os << summary::groupingName(c.grouping).toStdString() << (c.billableOnly ? " billable" : "");
}

const QDate kFrom(2026, 3, 1);
const QDate kTo(2026, 3, 31);

class TimeSummaryTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        const QString path = copyTemplate();
        summary_data::fill(path);
        openAsTimerFile(path);
    }
    void TearDown() override {
        App().TimerDB.Close();
        ChronelTest::TearDown();
    }
};

class GroupingTotals : public TimeSummaryTest, public ::testing::WithParamInterface<GroupingCase> {};

TEST_P(GroupingTotals, GroupsInListOrderWithSubtotals) {
    const GroupingCase& c = GetParam();
    const summary::Summary s = summary::summarize(c.grouping, kFrom, kTo, c.billableOnly);
    std::vector<Expected> got;
    for (const summary::Group& g : s.groups)
        got.push_back({g.name, g.level, g.minutes, g.billableMinutes});
    EXPECT_EQ(got, c.groups);
    EXPECT_EQ(s.totalMinutes, c.billableOnly ? 1290 : 1935);
    EXPECT_EQ(s.billableMinutes, 1290);
}

INSTANTIATE_TEST_SUITE_P(
    EveryGrouping, GroupingTotals,
    ::testing::Values(
        GroupingCase{Grouping::CustomerJob,
                     false,
                     {{"<None>", 0, 45, 0},
                      {"Acme", 0, 1800, 1200},
                      {"Acme:Roof", 1, 1200, 600},
                      {"Acme:Roof:Gutters", 2, 600, 0},
                      {"Baker", 0, 90, 90},
                      {"Baker:Kitchen", 1, 90, 90}}},
        GroupingCase{Grouping::CustomerJob,
                     true,
                     {{"Acme", 0, 1200, 1200},
                      {"Acme:Roof", 1, 600, 600},
                      {"Baker", 0, 90, 90},
                      {"Baker:Kitchen", 1, 90, 90}}},
        GroupingCase{
            Grouping::Item, false, {{"<None>", 0, 45, 0}, {"Design", 0, 90, 90}, {"Labor", 0, 1800, 1200}}},
        GroupingCase{Grouping::Person, false, {{"Ann Lee", 0, 1245, 1200}, {"Bob Ray", 0, 690, 90}}},
        GroupingCase{
            Grouping::Class, false, {{"<None>", 0, 45, 0}, {"Admin", 0, 90, 90}, {"Field", 0, 1800, 1200}}},
        GroupingCase{Grouping::Day,
                     false,
                     {{"3/1/2026", 0, 600, 600},
                      {"3/10/2026", 0, 135, 90},
                      {"3/15/2026", 0, 600, 0},
                      {"3/31/2026", 0, 600, 600}}},
        GroupingCase{Grouping::Week,
                     false,
                     {{"Week of 3/1/2026", 0, 600, 600},
                      {"Week of 3/8/2026", 0, 135, 90},
                      {"Week of 3/15/2026", 0, 600, 0},
                      {"Week of 3/29/2026", 0, 600, 600}}},
        GroupingCase{Grouping::Month, false, {{"March 2026", 0, 1935, 1290}}}));

TEST_F(TimeSummaryTest, DateGroupsKeepToTheRange) {
    const summary::Summary weeks = summary::summarize(Grouping::Week, QDate(2026, 3, 10), QDate(2026, 3, 31));
    ASSERT_EQ(weeks.groups.size(), 3u);
    EXPECT_EQ(weeks.groups.front().from, QDate(2026, 3, 10)); // not the Sunday before the range
    EXPECT_EQ(weeks.groups.back().to, QDate(2026, 3, 31));
    const summary::Summary months =
        summary::summarize(Grouping::Month, QDate(2026, 2, 1), QDate(2026, 4, 30));
    std::vector<std::pair<QString, qint64>> got;
    for (const summary::Group& g : months.groups)
        got.emplace_back(g.name, g.minutes);
    EXPECT_EQ(got, (std::vector<std::pair<QString, qint64>>{
                       {"February 2026", 300}, {"March 2026", 1935}, {"April 2026", 300}}));
}

TEST_F(TimeSummaryTest, ARangeWithoutActivitiesHasNoGroupsAndNoShare) {
    const summary::Summary s =
        summary::summarize(Grouping::CustomerJob, QDate(2025, 1, 1), QDate(2025, 1, 31));
    EXPECT_TRUE(s.groups.empty());
    EXPECT_EQ(s.totalMinutes, 0);
    EXPECT_EQ(s.share(summary::Group{}), 0.0);
    EXPECT_TRUE(summary::chartBars(s, 5).empty());
}

TEST_F(TimeSummaryTest, SharesAndTheChartsLargestGroupsWithTheRestAsOneBar) {
    const summary::Summary s = summary::summarize(Grouping::CustomerJob, kFrom, kTo);
    EXPECT_EQ(summary::shareText(s.share(s.groups[1])), QStringLiteral("93.0%")); // Acme 1800 of 1935
    const auto label = [](const std::vector<summary::Bar>& bars) {
        std::vector<std::pair<QString, qint64>> out;
        for (const summary::Bar& b : bars)
            out.emplace_back(b.label, b.minutes);
        return out;
    };
    // Only customers are bars, largest first; two bars leave one bar for the rest.
    EXPECT_EQ(label(summary::chartBars(s, 3)),
              (std::vector<std::pair<QString, qint64>>{{"Acme", 1800}, {"Baker", 90}, {"<None>", 45}}));
    EXPECT_EQ(label(summary::chartBars(s, 2)),
              (std::vector<std::pair<QString, qint64>>{{"Acme", 1800}, {"Other", 135}}));
}

TEST(TimeSummaryText, HoursPastADayGoOn) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "00:00"}, {90, "01:30"}, {1439, "23:59"}, {1935, "32:15"}, {60000, "1000:00"}};
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(summary::hoursText(minutes), QString::fromLatin1(text)) << minutes;
}

TEST(TimeSummaryText, GroupingNamesGoBothWays) {
    for (Grouping g : summary::allGroupings())
        EXPECT_EQ(summary::groupingFromName(summary::groupingName(g)), g);
    EXPECT_FALSE(summary::groupingFromName(QStringLiteral("customers")));
}

} // namespace
