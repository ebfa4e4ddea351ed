#include "activities/timesummary.h"

#include "platform/oledate.h"
#include "resources/strings.h"
#include "store/access.h"

#include <QHash>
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

// One query per grouping: the range's time and billable time per key, with the key's name.
QString groupingSql(Grouping grouping) {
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
    return QStringLiteral(
               "SELECT g.k, n.\"%1\", g.m, g.b FROM (SELECT a.\"%2\" AS k, %3 FROM \"Activities\" AS a "
               "WHERE %4 GROUP BY a.\"%2\") AS g LEFT JOIN \"%5\" AS n ON n.\"ID\" = g.k")
        .arg(QString::fromLatin1(source.nameField), QString::fromLatin1(source.idField), sums, kRange,
             QString::fromLatin1(source.table));
}

// Compares full names segment by segment, without regard to case, so that a customer comes right
// before its jobs ("Smith", "Smith:Kitchen", "Smith Bros").
bool listOrder(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ca = a[i];
        const QChar cb = b[i];
        if (ca == cb)
            continue;
        if (ca == QLatin1Char(':') || cb == QLatin1Char(':'))
            return ca == QLatin1Char(':');
        const QChar la = ca.toCaseFolded();
        const QChar lb = cb.toCaseFolded();
        if (la != lb)
            return la < lb;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

QString dayText(const QDate& day) {
    return QStringLiteral("%1/%2/%3").arg(day.month()).arg(day.day()).arg(day.year());
}

struct Row {
    qint64 key = 0;
    QString name;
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

// A flat list by name; entries of the same name (say two "<None>" rows) are one group.
void addNamedGroups(Summary& summary, const std::vector<Row>& rows) {
    QHash<QString, size_t> byName;
    for (const Row& row : rows) {
        const auto found = byName.constFind(row.name);
        if (found != byName.constEnd()) {
            summary.groups[*found].minutes += row.minutes;
            summary.groups[*found].billableMinutes += row.billable;
            continue;
        }
        byName.insert(row.name, summary.groups.size());
        Group group;
        group.name = group.label = row.name;
        group.minutes = row.minutes;
        group.billableMinutes = row.billable;
        summary.groups.push_back(std::move(group));
    }
    std::sort(summary.groups.begin(), summary.groups.end(),
              [](const Group& a, const Group& b) { return listOrder(a.name, b.name); });
}

// The customer:job tree: every job under its customer (and a sub-job under its job), a customer
// or job without time of its own still shown for the time of its jobs.
void addTreeGroups(Summary& summary, const std::vector<Row>& rows) {
    addNamedGroups(summary, rows);
    QHash<QString, qint64> own;
    QHash<QString, qint64> ownBillable;
    QStringList names;
    for (const Group& group : summary.groups) {
        own.insert(group.name, group.minutes);
        ownBillable.insert(group.name, group.billableMinutes);
        const QStringList segments = group.name.split(QLatin1Char(':'));
        QString path;
        for (const QString& segment : segments) {
            path = path.isEmpty() ? segment : path + QLatin1Char(':') + segment;
            names << path;
        }
    }
    names.removeDuplicates();
    std::sort(names.begin(), names.end(), listOrder);

    std::vector<Group> tree;
    tree.reserve(static_cast<size_t>(names.size()));
    QHash<QString, int> indexOf;
    for (const QString& name : std::as_const(names)) {
        Group group;
        group.name = name;
        const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
        group.label = colon < 0 ? name : name.mid(colon + 1);
        if (colon >= 0) {
            group.parent = indexOf.value(name.left(colon), -1);
            group.level = group.parent >= 0 ? tree[static_cast<size_t>(group.parent)].level + 1 : 0;
        }
        group.minutes = own.value(name);
        group.billableMinutes = ownBillable.value(name);
        indexOf.insert(name, static_cast<int>(tree.size()));
        tree.push_back(std::move(group));
    }
    // Children follow their parents, so walking back adds each subtotal to its parent once.
    for (size_t i = tree.size(); i-- > 0;) {
        if (tree[i].parent >= 0) {
            tree[static_cast<size_t>(tree[i].parent)].minutes += tree[i].minutes;
            tree[static_cast<size_t>(tree[i].parent)].billableMinutes += tree[i].billableMinutes;
        }
    }
    summary.groups = std::move(tree);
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

    dao::Statement query = PrepareStatement(groupingSql(grouping));
    std::vector<Row> rows;
    try {
        query.bindDouble(1, platform::toOleDate(from));
        query.bindDouble(2, platform::toOleDate(to));
        query.bindInt(3, billableOnly ? 1 : 0);
        dao::ForwardReader result = query.query();
        const QString none = LoadResString(1068);
        while (result.next()) {
            Row row;
            row.key = result.toInt(0);
            if (!byDays(grouping))
                row.name = result.isNull(1) ? none : result.toString(1);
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
