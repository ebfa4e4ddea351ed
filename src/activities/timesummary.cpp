#include "activities/timesummary.h"

#include "platform/oledate.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/engine/collation.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

namespace summary {

namespace {

// An activity's whole minutes, 30 seconds and more rounding up, from whole seconds so that the
// fraction noise of a day-based value does not tip it over a minute. The seconds are rounded as
// the engine's round() rounds (half away from zero; a value past 2^52 has no fraction), so that a
// total here is the total a query of the file gives.
qint64 wholeMinutes(double days) {
    double seconds = days * platform::kSecondsPerDay;
    constexpr double kNoFraction = 4503599627370496.0;
    if (seconds > -kNoFraction && seconds < kNoFraction)
        seconds = static_cast<double>(static_cast<qint64>(seconds + (seconds < 0 ? -0.5 : 0.5)));
    constexpr double kLimit = 4.0e18; // far past any duration; keeps the sum below from overflowing
    const qint64 whole = static_cast<qint64>(std::clamp(seconds, -kLimit, kLimit));
    return (whole + 30) / 60;
}

// The activities of the range: ?1 the first day, ?2 the last day, ?3 non-zero for billable only.
const QString kRange = QStringLiteral(
    R"(a."UserDate" >= ?1 AND a."UserDate" < ?2 + 1 AND (?3 = 0 OR a."Billable Status" <> 0))");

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

// One pass over the range's activities: the grouping's key (the list entry's ID, or the date),
// the duration and whether it is billable, totalled here by key; names are read afterwards for
// the keys only. A range that takes in much of the file reads the activities in the table's own
// order (a scan) rather than by date through the index, which would jump about the table for
// every row.
QString activitiesSql(Grouping grouping, bool scan) {
    const QString key =
        byDays(grouping) ? QStringLiteral("UserDate") : QString::fromLatin1(nameSource(grouping).idField);
    return QStringLiteral(R"(SELECT a."%1", a."Duration", a."Billable Status" <> 0 FROM "Activities" AS a%2 )"
                          R"(WHERE %3)")
        .arg(key, scan ? QStringLiteral(" NOT INDEXED") : QString(), kRange);
}

// Looking a name up by its key costs about as much as reading this many rows of a list in order.
constexpr qint64 kLookupsPerScannedRow = 8;

struct Tally {
    qint64 minutes = 0;
    qint64 billable = 0;
};

struct KeyTally {
    qint64 key;
    Tally tally;
};

// The range's time per key. Keys that lie close together (the IDs of a list, day numbers) are
// summed in an array indexed by the key, others after sorting; either way each key is found again
// without hashing.
class KeyTotals {
public:
    void add(qint64 key, qint64 minutes, bool billable) {
        entries_.push_back({key, {minutes, billable ? minutes : 0}});
    }

    // Sums the entries of each key; keys() then holds each key once.
    void finish() {
        if (entries_.empty())
            return;
        const auto [low, high] =
            std::minmax_element(entries_.begin(), entries_.end(),
                                [](const KeyTally& a, const KeyTally& b) { return a.key < b.key; });
        low_ = low->key;
        const quint64 span = static_cast<quint64>(high->key) - static_cast<quint64>(low->key) + 1;
        std::vector<KeyTally> keys;
        // (a span of 0 has wrapped round: the keys run from the least 64-bit number to the greatest)
        if (span != 0 && span <= 4 * entries_.size() + 65536) {
            std::vector<Tally> sums(static_cast<size_t>(span));
            slots_.assign(static_cast<size_t>(span), -1);
            for (const KeyTally& entry : entries_) {
                const auto at = static_cast<size_t>(entry.key - low_);
                sums[at].minutes += entry.tally.minutes;
                sums[at].billable += entry.tally.billable;
                slots_[at] = 0;
            }
            // In key order: a list read in name order then mostly walks them forward.
            for (size_t at = 0; at < slots_.size(); ++at) {
                if (slots_[at] < 0)
                    continue;
                slots_[at] = static_cast<int>(keys.size());
                keys.push_back({low_ + static_cast<qint64>(at), sums[at]});
            }
        } else {
            std::sort(entries_.begin(), entries_.end(),
                      [](const KeyTally& a, const KeyTally& b) { return a.key < b.key; });
            for (const KeyTally& entry : entries_) {
                if (!keys.empty() && keys.back().key == entry.key) {
                    keys.back().tally.minutes += entry.tally.minutes;
                    keys.back().tally.billable += entry.tally.billable;
                } else {
                    keys.push_back(entry);
                }
            }
        }
        entries_ = std::move(keys);
    }

    const std::vector<KeyTally>& keys() const { return entries_; }

    // The position of the key in keys(), or -1.
    int find(qint64 key) const {
        if (!slots_.empty()) {
            const quint64 at = static_cast<quint64>(key) - static_cast<quint64>(low_);
            return at < slots_.size() ? slots_[static_cast<size_t>(at)] : -1;
        }
        const auto found = std::lower_bound(entries_.begin(), entries_.end(), key,
                                            [](const KeyTally& a, qint64 k) { return a.key < k; });
        return found != entries_.end() && found->key == key ? static_cast<int>(found - entries_.begin()) : -1;
    }

private:
    std::vector<KeyTally> entries_;
    qint64 low_ = 0;
    std::vector<int> slots_; // position in entries_ by key - low_, -1 for none
};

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

// The day totals made day, week or month totals, in order of the days. A week starts on Sunday:
// day 0 of the scale is a Saturday, so the week of day d starts on d - (d - 1) mod 7.
std::vector<Row> dayRows(Grouping grouping, const KeyTotals& days) {
    std::map<qint64, Tally> keyed;
    for (const auto& [day, tally] : days.keys()) {
        qint64 key = day;
        if (grouping == Grouping::Week) {
            key = day - (day - 1) % 7;
        } else if (grouping == Grouping::Month) {
            const QDate date = platform::dateFromOle(static_cast<double>(day));
            key = date.year() * 100 + date.month();
        }
        Tally& sum = keyed[key];
        sum.minutes += tally.minutes;
        sum.billable += tally.billable;
    }
    std::vector<Row> rows;
    rows.reserve(keyed.size());
    for (const auto& [key, tally] : keyed)
        rows.push_back({key, QByteArray(), tally.minutes, tally.billable});
    return rows;
}

bool rowOrder(const Row& a, const Row& b) {
    return listOrder(a.name, b.name);
}

// The names of the keys, in list order, with the time of activities without a key (withoutKey).
// Few keys against a long list are looked up one by one and sorted; many are picked from the list
// read whole in the order of its name index (the list's order already), which leaves only the odd
// key without an entry to place. A key without an entry, or an entry without a name, is "<None>".
std::vector<Row> namedRows(Grouping grouping, const KeyTotals& totals,
                           const std::optional<Tally>& withoutKey) {
    const NameSource source = nameSource(grouping);
    const QString table = QString::fromLatin1(source.table);
    const QString nameField = QString::fromLatin1(source.nameField);
    const std::vector<KeyTally>& keys = totals.keys();
    std::vector<Row> rows;
    rows.reserve(keys.size() + 1);
    std::optional<Tally> unnamed = withoutKey;
    const auto addUnnamed = [&unnamed](const Tally& tally) {
        if (!unnamed)
            unnamed = Tally();
        unnamed->minutes += tally.minutes;
        unnamed->billable += tally.billable;
    };

    dao::Statement last = PrepareStatement(QStringLiteral(R"(SELECT max("ID") FROM "%1")").arg(table));
    qint64 listSize = 0;
    {
        dao::ForwardReader result = last.query();
        if (result.next())
            listSize = result.toInt(0);
        result.close();
    }
    last.close();

    if (static_cast<qint64>(keys.size()) * kLookupsPerScannedRow < listSize) {
        dao::Statement lookup = PrepareStatement(
            QStringLiteral(R"(SELECT "%1" FROM "%2" WHERE "ID" = ?1)").arg(nameField, table));
        for (const auto& [key, tally] : keys) {
            lookup.bindInt(1, key);
            dao::ForwardReader result = lookup.query();
            if (result.next() && !result.isNull(0))
                rows.push_back({key, result.utf8(0).toByteArray(), tally.minutes, tally.billable});
            else
                addUnnamed(tally);
            result.close();
        }
        lookup.close();
        if (unnamed)
            rows.push_back({0, LoadResString(1068).toUtf8(), unnamed->minutes, unnamed->billable});
        std::sort(rows.begin(), rows.end(), rowOrder);
        return rows;
    }

    std::vector<bool> named(keys.size(), false);
    dao::Statement list = PrepareStatement(
        QStringLiteral(R"(SELECT "ID", "%1" FROM "%2" ORDER BY "%1")").arg(nameField, table));
    {
        dao::ForwardReader result = list.query();
        while (result.next()) {
            const int at = totals.find(result.toInt(0));
            if (at < 0)
                continue;
            const KeyTally& key = keys[static_cast<size_t>(at)];
            named[static_cast<size_t>(at)] = true;
            if (result.isNull(1))
                addUnnamed(key.tally);
            else
                rows.push_back(
                    {key.key, result.utf8(1).toByteArray(), key.tally.minutes, key.tally.billable});
        }
        result.close();
    }
    list.close();
    for (size_t i = 0; i < keys.size(); ++i)
        if (!named[i])
            addUnnamed(keys[i].tally);
    if (unnamed) {
        Row row{0, LoadResString(1068).toUtf8(), unnamed->minutes, unnamed->billable};
        rows.insert(std::upper_bound(rows.begin(), rows.end(), row, rowOrder), std::move(row));
    }
    // Names the same but for case stand in the index in the order they were added: put in order
    // here, as the sort above would.
    if (!std::is_sorted(rows.begin(), rows.end(), rowOrder))
        std::sort(rows.begin(), rows.end(), rowOrder);
    return rows;
}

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

// Rows in list order made one where they have the same name (say two "<None>" rows).
void mergeSameNames(std::vector<Row>& rows) {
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
    mergeSameNames(rows);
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
    mergeSameNames(rows);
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
    dao::Statement query = PrepareStatement(activitiesSql(grouping, scan));
    std::vector<Row> rows;
    try {
        KeyTotals totals;
        std::optional<Tally> withoutKey; // activities whose key is empty
        query.bindDouble(1, platform::toOleDate(from));
        query.bindDouble(2, platform::toOleDate(to));
        query.bindInt(3, billableOnly ? 1 : 0);
        dao::ForwardReader result = query.query();
        const bool days = byDays(grouping);
        while (result.next()) {
            const qint64 minutes = wholeMinutes(result.toDouble(1));
            const bool billable = result.toInt(2) != 0;
            summary.totalMinutes += minutes;
            if (billable)
                summary.billableMinutes += minutes;
            if (days) {
                totals.add(static_cast<qint64>(std::floor(result.toDouble(0))), minutes, billable);
            } else if (!result.isNull(0)) {
                totals.add(result.toInt(0), minutes, billable);
            } else {
                if (!withoutKey)
                    withoutKey = Tally();
                withoutKey->minutes += minutes;
                withoutKey->billable += billable ? minutes : 0;
            }
        }
        result.close();
        query.close();
        totals.finish();
        rows = days ? dayRows(grouping, totals) : namedRows(grouping, totals, withoutKey);
    } catch (const dao::DbError&) {
        query.close();
        HandleDamagedFile();
    }

    if (byDays(grouping))
        addDayGroups(summary, rows);
    else if (grouping == Grouping::CustomerJob)
        addTreeGroups(summary, rows);
    else
        addNamedGroups(summary, rows);
    return summary;
}

std::optional<std::pair<QDate, QDate>> allActivityDays() {
    // Two queries, so that each takes its end of the date index alone.
    const auto day = [](const char* sql) -> std::optional<double> {
        dao::Statement query = PrepareStatement(QString::fromLatin1(sql));
        std::optional<double> value;
        try {
            dao::ForwardReader result = query.query();
            if (result.next() && !result.isNull(0))
                value = std::floor(result.toDouble(0));
            result.close();
        } catch (const dao::DbError&) {
            query.close();
            HandleDamagedFile();
        }
        query.close();
        return value;
    };
    const auto first = day(R"(SELECT min(a."UserDate") FROM "Activities" AS a WHERE a."UserDate" >= 1)");
    if (!first)
        return std::nullopt;
    const auto last = day(R"(SELECT max(a."UserDate") FROM "Activities" AS a WHERE a."UserDate" >= 1)");
    return std::make_pair(platform::dateFromOle(*first), platform::dateFromOle(last.value_or(*first)));
}

void appendHoursText(QByteArray& out, qint64 minutes) {
    // "%02lld:%02lld" of the hours and the minutes past them, without a formatter per call.
    const auto twoDigits = [&out](qint64 value) {
        if (value >= 0 && value < 10)
            out += '0';
        char text[24];
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        out.append(text, end - text);
    };
    twoDigits(minutes / 60);
    out += ':';
    twoDigits(minutes % 60);
}

QString hoursText(qint64 minutes) {
    QByteArray text;
    appendHoursText(text, minutes);
    return QString::fromLatin1(text);
}

void appendFixed(QByteArray& out, double value, int decimals) {
    // to_chars rounds a value exactly halfway to the even neighbour: such a value (value times
    // 2^(decimals + 1) is an odd whole number) is moved off the half, away from zero, first.
    const double scaled = std::ldexp(value, decimals + 1);
    if (std::isfinite(scaled) && scaled == std::floor(scaled) && std::fmod(scaled, 2.0) != 0.0)
        value = std::nextafter(value, value < 0 ? -HUGE_VAL : HUGE_VAL);
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (error == std::errc())
        out.append(text, end - text);
    else
        out += QByteArray::number(value, 'f', decimals);
}

void appendShareText(QByteArray& out, double share) {
    appendFixed(out, share * 100.0, 1);
    out += '%';
}

QString shareText(double share) {
    QByteArray text;
    appendShareText(text, share);
    return QString::fromLatin1(text);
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
