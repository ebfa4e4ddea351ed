#pragma once

// Where the time of a range of days went: the activities' durations totalled by customer:job (a
// tree of customers with their jobs, each with its subtotal), by service item, by person, by class,
// or by day, week or month, each group with its billable part and its share of the range. The
// Time Activity Log's summary shows it and chronel-cli report prints it; each grouping is one
// query over the open timer file.
//
// Every activity counts its duration to the nearest minute, 30 seconds and more rounding up, as
// the log shows it; a total is the sum of those whole minutes.

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace summary {

enum class Grouping { CustomerJob, Item, Person, Class, Day, Week, Month };

// The names the command line knows a grouping by ("customer", "item", "person", "class", "day",
// "week", "month"), and back.
QString groupingName(Grouping grouping);
std::optional<Grouping> groupingFromName(const QString& name);
// All groupings, in the order the summary's list offers them.
const std::vector<Grouping>& allGroupings();

struct Group {
    QString name;  // the full name (Customer:Job:Phase), or the days (3/8/2026, Week of 3/8/2026, March 2026)
    QString label; // what a tree shows: the last segment of a customer:job, else the name
    int level = 0; // depth in the customer:job tree (0 for a customer and for every other grouping)
    int parent = -1;            // index of the parent group, -1 at the top
    qint64 minutes = 0;         // the group's time, its jobs' included
    qint64 billableMinutes = 0; // the billable part of it
    QDate from, to;             // the days of a day, week or month group
};

struct Summary {
    Grouping grouping = Grouping::CustomerJob;
    QDate from, to;
    bool billableOnly = false;
    // In list order (a customer before its jobs, each level by name) or in order of the days.
    std::vector<Group> groups;
    qint64 totalMinutes = 0;
    qint64 billableMinutes = 0;

    // The share of the range's time a group took, 0 to 1 (0 when the range holds no time).
    double share(const Group& group) const;
    // The indexes of the top-level groups, largest first (ties by list order).
    std::vector<int> largestTopLevel() const;
};

// Totals the activities from from to to (both included) of the open timer file; with billableOnly
// only billable activities count.
Summary summarize(Grouping grouping, const QDate& from, const QDate& to, bool billableOnly = false);

// The first and last day that activities of the open timer file have, as the log's "All" takes
// them (days with no day part, day 0 of the scale, left out); nothing when there are none.
std::optional<std::pair<QDate, QDate>> allActivityDays();

// Minutes as the program shows durations, hh:mm; past 24 hours the hours go on (26:05).
QString hoursText(qint64 minutes);
// A share as a percentage with one decimal ("12.5%").
QString shareText(double share);
// The same appended to UTF-8 text, for writers of many lines.
void appendHoursText(QByteArray& out, qint64 minutes);
void appendShareText(QByteArray& out, double share);
// A number with that many decimals after the point, as QLocale::c() writes it (a value halfway
// between two results rounded away from zero).
void appendFixed(QByteArray& out, double value, int decimals);

// A chart's bars: the largest top-level groups, and the rest as one bar "Other" when more than
// maxBars groups have time.
struct Bar {
    QString label;
    qint64 minutes = 0;
    qint64 billableMinutes = 0;
    bool isRest = false;
};
std::vector<Bar> chartBars(const Summary& summary, int maxBars);

} // namespace summary
