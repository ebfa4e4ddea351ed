#include "activities/timesummary.h"

#include "platform/oledate.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/engine/collation.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace summary {

namespace {

// An activity's whole minutes, 30 seconds and more rounding up, from whole seconds so that the
// fraction noise of a day-based value does not tip it over a minute.
const QString kMinutes = QStringLiteral(R"((CAST(round(a."Duration" * 86400) AS INTEGER) + 30) / 60)");

// The activities of the range: ?1 the first day, ?2 the last day, ?3 non-zero for billable only.
const QString kRange = QStringLiteral(
    R"(a."UserDate" >= ?1 AND a."UserDate" < ?2 + 1 AND (?3 = 0 OR a."Billable Status" <> 0))");

// The day of a date-time value, as a day number; the day 0 of the scale is a Saturday, so a week
// that starts on Sunday starts on the day number d - (d - 1) mod 7.
const QString kDay = QStringLiteral(R"(CAST(floor(a."UserDate") AS INTEGER))");

struct NameSource {
    const char* idField;
    const char* table;
    const char* nameField;
};

NameSource nameSource(Grouping grouping) {
    switch (grouping) {
    case Grouping::Item:
        return {"Service ID", "Items", "Name"};
    case Grouping::Person:
        return {"Name ID", "Names", "NameStr"};
    case Grouping::Class:
        return {"Class ID", "Classes", "Name"};
    default:
        return {"CustJob ID", "Names", "NameStr"};
    }
}

bool byDays(Grouping grouping) {
    return grouping == Grouping::Day || grouping == Grouping::Week || grouping == Grouping::Month;
}

// One query per grouping: the range's time and billable time per key, with the key's name. A
// range that takes in much of the file reads the activities in the table's own order (a scan)
// rather than by date through the index, which would jump about the table for every row.
QString groupingSql(Grouping grouping, bool scan) {
    const QString activities =
        scan ? QStringLiteral("\"Activities\" AS a NOT INDEXED") : QStringLiteral("\"Activities\" AS a");
    const QString sums =
        QStringLiteral("sum(%1) AS m, sum(CASE WHEN a.\"Billable Status\" <> 0 THEN %1 ELSE 0 "
                       "END) AS b")
            .arg(kMinutes);
    if (byDays(grouping)) {
        QString key = kDay;
        if (grouping == Grouping::Week)
            key = QStringLiteral("(%1 - (%1 - 1) % 7)").arg(kDay);
        else if (grouping == Grouping::Month)
            key = QStringLiteral(R"(CAST(strftime('%Y%m', a."UserDate" + 2415018.5) AS INTEGER))");
        return QStringLiteral(
                   "SELECT %1 AS k, NULL, %2 FROM \"Activities\" AS a WHERE %3 GROUP BY k ORDER BY k")
            .arg(key, sums, kRange);
    }
    const NameSource source = nameSource(grouping);
    return QStringLiteral("SELECT g.k, n.\"%1\", g.m, g.b FROM (SELECT a.\"%2\" AS k, %3 FROM %4 "
                          "WHERE %5 GROUP BY a.\"%2\") AS g LEFT JOIN \"%6\" AS n ON n.\"ID\" = g.k")
        .arg(QString::fromLatin1(source.nameField), QString::fromLatin1(source.idField), sums, activities,
             kRange, QString::fromLatin1(source.table));
}

// The lists' own order: ":" before every other character and ASCII letters without regard to
// case, so that a customer comes right before its jobs ("Smith", "Smith:Kitchen", "Smith Bros").
bool listOrder(const QByteArray& x, const QByteArray& y) {
    const int order = dao::compareListUtf8(
        reinterpret_cast<const unsigned char*>(x.constData()), static_cast<int>(x.size()),
        reinterpret_cast<const unsigned char*>(y.constData()), static_cast<int>(y.size()));
    return order != 0 ? order < 0 : x < y;
}

QString dayText(const QDate& day) {
    return QStringLiteral("%1/%2/%3").arg(day.month()).arg(day.day()).arg(day.year());
}

struct Row {
    qint64 key = 0;
    QByteArray name; // UTF-8
    qint64 minutes = 0;
    qint64 billable = 0;
};

void addDayGroups(Summary& summary, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        Group group;
        if (summary.grouping == Grouping::Month) {
            const QDate first(static_cast<int>(row.key / 100), static_cast<int>(row.key % 100), 1);
            group.from = std::max(first, summary.from);
            group.to = std::min(first.addMonths(1).addDays(-1), summary.to);
            group.name = QLocale::c().standaloneMonthName(first.month()) + QLatin1Char(' ') +
                         QString::number(first.year());
        } else {
            const QDate day = platform::dateFromOle(static_cast<double>(row.key));
            if (summary.grouping == Grouping::Week) {
                group.from = std::max(day, summary.from);
                group.to = std::min(day.addDays(6), summary.to);
                group.name = QStringLiteral("Week of ") + dayText(day);
            } else {
                group.from = group.to = day;
                group.name = dayText(day);
            }
        }
        group.label = group.name;
        group.minutes = row.minutes;
        group.billableMinutes = row.billable;
        summary.groups.push_back(std::move(group));
    }
}

// The rows in list order, those of the same name (say two "<None>" rows) made one.
void sortAndMerge(std::vector<Row>& rows) {
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return listOrder(a.name, b.name); });
    size_t kept = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (kept > 0 && rows[kept - 1].name == rows[i].name) {
            rows[kept - 1].minutes += rows[i].minutes;
            rows[kept - 1].billable += rows[i].billable;
        } else if (kept++ != i) {
            rows[kept - 1] = std::move(rows[i]);
        }
    }
    rows.resize(kept);
}

void addNamedGroups(Summary& summary, std::vector<Row>& rows) {
    sortAndMerge(rows);
    summary.groups.reserve(rows.size());
    for (const Row& row : rows) {
        Group group;
        group.name = QString::fromUtf8(row.name);
        group.label = group.name;
        group.minutes = row.minutes;
        group.billableMinutes = row.billable;
        summary.groups.push_back(std::move(group));
    }
}

// The customer:job tree: every job under its customer (and a sub-job under its job), a customer
// or job without time of its own still shown for the time of its jobs. In list order a name's
// descendants follow it directly, so one walk with the chain of open ancestors places them all.
void addTreeGroups(Summary& summary, std::vector<Row>& rows) {
    sortAndMerge(rows);
    std::vector<Group>& tree = summary.groups;
    tree.reserve(rows.size());
    struct Open {
        QByteArray path;
        int index;
    };
    std::vector<Open> chain;
    const auto add = [&](const QByteArray& path, qint64 minutes, qint64 billable) {
        Group group;
        group.name = QString::fromUtf8(path);
        const qsizetype colon = path.lastIndexOf(':');
        group.label = colon < 0 ? group.name : QString::fromUtf8(path.mid(colon + 1));
        group.level = static_cast<int>(chain.size());
        group.parent = chain.empty() ? -1 : chain.back().index;
        group.minutes = minutes;
        group.billableMinutes = billable;
        chain.push_back({path, static_cast<int>(tree.size())});
        tree.push_back(std::move(group));
    };
    for (const Row& row : rows) {
        const QByteArray& name = row.name;
        while (!chain.empty() &&
               !(name.size() > chain.back().path.size() && name.startsWith(chain.back().path) &&
                 name[chain.back().path.size()] == ':'))
            chain.pop_back();
        // Ancestors without time of their own.
        for (qsizetype colon = name.indexOf(':', chain.empty() ? 0 : chain.back().path.size() + 1);
             colon >= 0; colon = name.indexOf(':', colon + 1))
            add(name.left(colon), 0, 0);
        add(name, row.minutes, row.billable);
    }
    // Children follow their parents, so walking back adds each subtotal to its parent once.
    for (size_t i = tree.size(); i-- > 0;) {
        if (tree[i].parent >= 0) {
            tree[static_cast<size_t>(tree[i].parent)].minutes += tree[i].minutes;
            tree[static_cast<size_t>(tree[i].parent)].billableMinutes += tree[i].billableMinutes;
        }
    }
}

} // namespace

QString groupingName(Grouping grouping) {
    switch (grouping) {
    case Grouping::CustomerJob:
        return QStringLiteral("customer");
    case Grouping::Item:
        return QStringLiteral("item");
    case Grouping::Person:
        return QStringLiteral("person");
    case Grouping::Class:
        return QStringLiteral("class");
    case Grouping::Day:
        return QStringLiteral("day");
    case Grouping::Week:
        return QStringLiteral("week");
    case Grouping::Month:
        return QStringLiteral("month");
    }
    return QString();
}

std::optional<Grouping> groupingFromName(const QString& name) {
    for (Grouping grouping : allGroupings())
        if (groupingName(grouping) == name)
            return grouping;
    return std::nullopt;
}

const std::vector<Grouping>& allGroupings() {
    static const std::vector<Grouping> all{Grouping::CustomerJob, Grouping::Item, Grouping::Person,
                                           Grouping::Class,       Grouping::Day,  Grouping::Week,
                                           Grouping::Month};
    return all;
}

double Summary::share(const Group& group) const {
    return totalMinutes > 0 ? static_cast<double>(group.minutes) / static_cast<double>(totalMinutes) : 0.0;
}

std::vector<int> Summary::largestTopLevel() const {
    std::vector<int> top;
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].parent < 0)
            top.push_back(static_cast<int>(i));
    std::stable_sort(top.begin(), top.end(), [this](int a, int b) {
        return groups[static_cast<size_t>(a)].minutes > groups[static_cast<size_t>(b)].minutes;
    });
    return top;
}

Summary summarize(Grouping grouping, const QDate& from, const QDate& to, bool billableOnly) {
    Summary summary;
    summary.grouping = grouping;
    summary.from = from;
    summary.to = to;
    summary.billableOnly = billableOnly;

    // Much of the file: more than a quarter of the days that activities span.
    bool scan = false;
    if (const auto days = allActivityDays()) {
        const qint64 span = days->first.daysTo(days->second) + 1;
        const qint64 wanted = std::max(from, days->first).daysTo(std::min(to, days->second)) + 1;
        scan = wanted * 4 > span;
    }
    dao::Statement query = PrepareStatement(groupingSql(grouping, scan));
    std::vector<Row> rows;
    try {
        query.bindDouble(1, platform::toOleDate(from));
        query.bindDouble(2, platform::toOleDate(to));
        query.bindInt(3, billableOnly ? 1 : 0);
        dao::ForwardReader result = query.query();
        const QByteArray none = LoadResString(1068).toUtf8();
        while (result.next()) {
            Row row;
            row.key = result.toInt(0);
            if (!byDays(grouping))
                row.name = result.isNull(1) ? none : result.utf8(1).toByteArray();
            row.minutes = result.toInt(2);
            row.billable = result.toInt(3);
            summary.totalMinutes += row.minutes;
            summary.billableMinutes += row.billable;
            rows.push_back(std::move(row));
        }
        result.close();
    } catch (const dao::DbError&) {
        query.close();
        HandleDamagedFile();
    }
    query.close();

    if (byDays(grouping))
        addDayGroups(summary, rows);
    else if (grouping == Grouping::CustomerJob)
        addTreeGroups(summary, rows);
    else
        addNamedGroups(summary, rows);
    return summary;
}

std::optional<std::pair<QDate, QDate>> allActivityDays() {
    dao::Statement query = PrepareStatement(QStringLiteral(
        R"(SELECT min(a."UserDate"), max(a."UserDate") FROM "Activities" AS a WHERE a."UserDate" >= 1)"));
    std::optional<std::pair<QDate, QDate>> days;
    try {
        dao::ForwardReader result = query.query();
        if (result.next() && !result.isNull(0))
            days = std::make_pair(platform::dateFromOle(std::floor(result.toDouble(0))),
                                  platform::dateFromOle(std::floor(result.toDouble(1))));
        result.close();
    } catch (const dao::DbError&) {
        query.close();
        HandleDamagedFile();
    }
    query.close();
    return days;
}

QString hoursText(qint64 minutes) {
    const qint64 hours = minutes / 60;
    return QStringLiteral("%1:%2")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString shareText(double share) {
    return QLocale::c().toString(share * 100.0, 'f', 1) + QLatin1Char('%');
}

std::vector<Bar> chartBars(const Summary& summary, int maxBars) {
    std::vector<Bar> bars;
    const std::vector<int> top = summary.largestTopLevel();
    const bool needRest = static_cast<int>(top.size()) > maxBars;
    const size_t shown = needRest ? static_cast<size_t>(std::max(0, maxBars - 1)) : top.size();
    for (size_t i = 0; i < top.size(); ++i) {
        const Group& group = summary.groups[static_cast<size_t>(top[i])];
        if (i < shown) {
            bars.push_back({group.name, group.minutes, group.billableMinutes, false});
            continue;
        }
        if (bars.empty() || !bars.back().isRest)
            bars.push_back({QStringLiteral("Other"), 0, 0, true});
        bars.back().minutes += group.minutes;
        bars.back().billableMinutes += group.billableMinutes;
    }
    return bars;
}

} // namespace summary
