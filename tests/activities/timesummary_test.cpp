// Where the time went: the totals of every grouping over a month with activities on its edges,
// jobs on three levels, billable and not, and more than a day of time in sum.

#include "activities/timesummary.h"
#include "store/state.h"
#include "summary_data.h"
#include "test_support.h"

#include <QLocale>

using namespace testing_support;
using summary::Grouping;

namespace {

// One group's row as the summary gives it; the defaulted == lets EXPECT_EQ compare whole vectors,
// and PrintTo shows a mismatch readably.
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

// Names a failing case by its grouping and whether only billable time was counted.
void PrintTo(const GroupingCase& c, std::ostream* os) {
    *os << summary::groupingName(c.grouping).toStdString() << (c.billableOnly ? " billable" : "");
}

// All of March 2026, the month that summary_data fills.
const QDate kFrom(2026, 3, 1);
const QDate kTo(2026, 3, 31);

class TimeSummaryTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        const QString path = copyTemplate();
        summary_data::fill(path);
        // moreRows is virtual and called from SetUp, after construction, so a derived fixture's
        // override is the one used.
        if (const char* rows = moreRows())
            summary_data::exec(path, rows);
        openAsTimerFile(path);
    }
    // SQL that adds rows of a test's own to the file before it is opened.
    virtual const char* moreRows() const { return nullptr; }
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
    // With billableOnly the total is only the 1290 billable minutes; the billable total is the
    // same either way.
    EXPECT_EQ(s.totalMinutes, c.billableOnly ? 1290 : 1935);
    EXPECT_EQ(s.billableMinutes, 1290);
}

// 5370 seconds (89.5 minutes) show as 90 and 2729 seconds (45.48) as 45. Acme's 1800 is its own
// 600 plus Roof's 1200, which holds Gutters' 600. Activity 1 at midnight on the 1st and activity 2
// at 23:30 on the 31st fall inside; activities 6 and 7 fall just outside. With billable time only,
// Gutters and <None> drop out. Weeks start on Sunday, so the 31st falls in the week of 3/29.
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

// Entries that the list's order cannot tell apart but for case, an entry without a name, and
// activities whose customer:job is empty or names no entry: all of those without a name are one
// "<None>" group. One day has few keys against the list (each name is looked up), the month many
// (the list is read in order): both give the same groups.
struct OddNamesCase {
    QDate from, to;
    std::vector<Expected> groups;
};

void PrintTo(const OddNamesCase& c, std::ostream* os) {
    *os << c.from.toString(Qt::ISODate).toStdString() << " to " << c.to.toString(Qt::ISODate).toStdString();
}

class OddNames : public TimeSummaryTest, public ::testing::WithParamInterface<OddNamesCase> {
protected:
    const char* moreRows() const override {
        // On 20 March (46101): no customer (10 minutes), unknown id 999 (20) and the entry without
        // a name (50) make the 80 minutes of <None>; Smith has 30 billable minutes and smith 40
        // unbillable ones.
        return R"SQL(
INSERT INTO "Names" ("ID", "NameStr", "UnQualName", "Type") VALUES (30, 'smith', 'smith', 0),
  (31, 'Smith', 'Smith', 0), (40, NULL, NULL, 0);
INSERT INTO "Activities" ("UserDate", "Duration", "CustJob ID", "Billable Status") VALUES
  (46101, 10 / 1440.0, NULL, 0), (46101, 20 / 1440.0, 999, 0), (46101, 30 / 1440.0, 31, -1),
  (46101, 40 / 1440.0, 30, 0), (46101, 50 / 1440.0, 40, 0);)SQL";
    }
};

TEST_P(OddNames, AreGroupedAndOrderedAsTheListShowsThem) {
    const OddNamesCase& c = GetParam();
    const summary::Summary s = summary::summarize(Grouping::CustomerJob, c.from, c.to);
    std::vector<Expected> got;
    for (const summary::Group& g : s.groups)
        got.push_back({g.name, g.level, g.minutes, g.billableMinutes});
    EXPECT_EQ(got, c.groups);
}

// Over the month, <None> is the 45 minutes from summary_data plus these 80.
INSTANTIATE_TEST_SUITE_P(
    Ranges, OddNames,
    ::testing::Values(OddNamesCase{QDate(2026, 3, 20),
                                   QDate(2026, 3, 20),
                                   {{"<None>", 0, 80, 0}, {"Smith", 0, 30, 30}, {"smith", 0, 40, 0}}},
                      OddNamesCase{kFrom,
                                   kTo,
                                   {{"<None>", 0, 125, 0},
                                    {"Acme", 0, 1800, 1200},
                                    {"Acme:Roof", 1, 1200, 600},
                                    {"Acme:Roof:Gutters", 2, 600, 0},
                                    {"Baker", 0, 90, 90},
                                    {"Baker:Kitchen", 1, 90, 90},
                                    {"Smith", 0, 30, 30},
                                    {"smith", 0, 40, 0}}}));

TEST_F(TimeSummaryTest, DateGroupsKeepToTheRange) {
    const summary::Summary weeks = summary::summarize(Grouping::Week, QDate(2026, 3, 10), QDate(2026, 3, 31));
    // Three groups, for the weeks holding the 10th, the 15th and the 31st; a week without
    // activities has no group.
    ASSERT_EQ(weeks.groups.size(), 3u);
    EXPECT_EQ(weeks.groups.front().from, QDate(2026, 3, 10)); // not the Sunday before the range
    EXPECT_EQ(weeks.groups.back().to, QDate(2026, 3, 31));
    const summary::Summary months =
        summary::summarize(Grouping::Month, QDate(2026, 2, 1), QDate(2026, 4, 30));
    std::vector<std::pair<QString, qint64>> got;
    for (const summary::Group& g : months.groups)
        got.emplace_back(g.name, g.minutes);
    // February and April each hold the 300 minutes of one activity just outside March.
    EXPECT_EQ(got, (std::vector<std::pair<QString, qint64>>{
                       {"February 2026", 300}, {"March 2026", 1935}, {"April 2026", 300}}));
}

TEST_F(TimeSummaryTest, ARangeWithoutActivitiesHasNoGroupsAndNoShare) {
    const summary::Summary s =
        summary::summarize(Grouping::CustomerJob, QDate(2025, 1, 1), QDate(2025, 1, 31));
    EXPECT_TRUE(s.groups.empty());
    EXPECT_EQ(s.totalMinutes, 0);
    // With no minutes at all the share is 0, not the result of dividing by zero.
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
    // Other is Baker's 90 plus <None>'s 45 = 135.
    EXPECT_EQ(label(summary::chartBars(s, 2)),
              (std::vector<std::pair<QString, qint64>>{{"Acme", 1800}, {"Other", 135}}));
}

TEST(TimeSummaryText, HoursPastADayGoOn) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "00:00"}, {90, "01:30"}, {1439, "23:59"}, {1935, "32:15"}, {60000, "1000:00"}};
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(summary::hoursText(minutes), QString::fromLatin1(text)) << minutes;
}

// The writers put numbers down without QLocale, but as it writes them: halfway values (1/32 to
// four places, 12.25 to one) round away from zero.
TEST(TimeSummaryText, FixedNumbersAreWrittenAsQLocaleWritesThem) {
    // For example 0.25 to one place gives 0.3 and -0.25 gives -0.3, while 0.125 to one place is
    // not halfway and gives 0.1.
    const std::pair<double, int> cases[] = {{0.03125, 4}, {0.25, 1}, {12.25, 1}, {-0.25, 1}, {0.125, 1},
                                            {0.75, 1},    {1.0, 4},  {0.0, 1},   {99.95, 1}, {1e-9, 4}};
    for (const auto& [value, decimals] : cases) {
        QByteArray text;
        summary::appendFixed(text, value, decimals);
        EXPECT_EQ(QString::fromLatin1(text), QLocale::c().toString(value, 'f', decimals)) << value;
    }
    // Every share of a range of up to 480 minutes.
    for (qint64 total = 1; total <= 480; ++total) {
        for (qint64 minutes = 0; minutes <= total; ++minutes) {
            const double share = static_cast<double>(minutes) / static_cast<double>(total);
            QByteArray csv;
            summary::appendFixed(csv, share, 4);
            ASSERT_EQ(QString::fromLatin1(csv), QLocale::c().toString(share, 'f', 4))
                << minutes << "/" << total;
            // The share text is the share times 100 to one place with a percent sign, e.g. 1800 of
            // 1935 gives 93.0%.
            ASSERT_EQ(summary::shareText(share),
                      QLocale::c().toString(share * 100.0, 'f', 1) + QLatin1Char('%'))
                << minutes << "/" << total;
        }
    }
}

TEST(TimeSummaryText, GroupingNamesGoBothWays) {
    // Each grouping's name leads back to the same grouping.
    for (Grouping g : summary::allGroupings())
        EXPECT_EQ(summary::groupingFromName(summary::groupingName(g)), g);
    // A name that belongs to no grouping gives no grouping.
    EXPECT_FALSE(summary::groupingFromName(QStringLiteral("customers")));
}

} // namespace
