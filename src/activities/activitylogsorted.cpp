#include "activities/activitylogmodel.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <numeric>

// The log's load in a sort by another column than the date: the range read (through the date's
// index or, over most of the table, the table read whole), the top of the sort picked out for the
// first screen and shown, and the rest put in order after it.

namespace {

// The same rows in the table's own order, which a range over most of the table reads several times
// faster than through the date's index; the query's order is then made in memory. The last column
// tells the creation time's kind as the query's order ranks it: 0 none, 1 a number, 2 anything else.
constexpr const char* kScanSql =
    R"(SELECT a."ID", a."UserDate", a."CustJob ID", a."Service ID", a."Class ID",)"
    R"( (CAST(round(a."Duration" * 86400) AS INTEGER) + 30) / 60, a."Billable Status", a."Exported",)"
    R"( a."CreateTime", CASE WHEN a."CreateTime" IS NULL THEN 0 WHEN a."CreateTime" < '' THEN 1 ELSE 2 END)"
    R"( FROM "Activities" AS a NOT INDEXED WHERE a."UserDate" >= ?1 AND a."UserDate" < ?2 + 1)";

} // namespace

// Here, where the state of a load still coming in is known.
ActivityLogModel::ActivityLogModel(QObject* parent) : QAbstractTableModel(parent) {
    finishTimer_.setSingleShot(true);
    finishTimer_.setInterval(0);
    connect(&finishTimer_, &QTimer::timeout, this, &ActivityLogModel::finishLoad);
}

ActivityLogModel::~ActivityLogModel() = default;

// The table is read whole rather than through the date's index when the range holds at least a
// third of the activities (by their highest ID, which no delete lowers) and this many.
qint64 ActivityLogModel::scanAtLeast_ = 2000;

void ActivityLogModel::setScanAtLeast(qint64 activities) {
    scanAtLeast_ = activities;
}

// What a load in another sort than the date's keeps while only its first screen is shown.
struct ActivityLogModel::Pending {
    dao::Database* db = nullptr;
    Lookups lookups;
    const ListNames* sortList = nullptr; // its names are read for every row already
    std::vector<Tie> ties;               // while rows_ is in the table's order, not yet the query's
    std::vector<qint32> keys;            // each row's sort key
    bool keysPartial = false;            // only the top of the order has its own keys yet
    std::vector<qint32> sortRest;        // rows whose sort names are still to read
    std::vector<qint32> rest;            // the rows not yet shown, whose other names are to read
};

bool ActivityLogModel::readSortTop(dao::Database& db, const ListNames& list, size_t firstRows,
                                   Pending& pending) {
    // Rows per entry; an entry the list holds is marked negative.
    QHash<qint32, qint32> uses;
    for (const Row& row : rows_)
        ++uses[row.*list.member];
    if (static_cast<size_t>(uses.size()) <= lookupLimit_)
        return false; // looked up one by one, all of them are read soon enough
    const QString from = QStringLiteral(" FROM \"") + list.table + QStringLiteral("\"");
    const QString key = QStringLiteral("\"") + list.key + QStringLiteral("\"");
    qint64 covered = static_cast<qint64>(rows_.size()); // rows of entries the list lacks, first
    std::vector<std::pair<qint32, QString>> top;
    bool whole = true;
    try {
        dao::Statement keys = db.prepare(QStringLiteral("SELECT ") + key + from);
        dao::ForwardReader held = keys.query();
        while (held.next()) {
            const auto found = uses.find(static_cast<qint32>(held.toInt(0)));
            if (found != uses.end() && found.value() > 0) {
                covered -= found.value();
                found.value() = -found.value();
            }
        }
        held.close();
        // The names in list order until the first screen is covered and the next name is a later
        // one; a name out of that order (or not UTF-8) has the whole list read instead.
        dao::Statement names = db.prepare(QStringLiteral("SELECT ") + key + QStringLiteral(", \"") +
                                          list.field + QStringLiteral("\"") + from +
                                          QStringLiteral(" ORDER BY \"") + list.field + QStringLiteral("\""));
        dao::ForwardReader inOrder = names.query();
        std::optional<QString> boundary;
        while (inOrder.next()) {
            const auto found = uses.constFind(static_cast<qint32>(inOrder.toInt(0)));
            if (found == uses.cend() || found.value() >= 0)
                continue;
            const QByteArrayView utf8 = inOrder.utf8(1);
            if (!utf8.isValidUtf8())
                return false;
            QString text = QString::fromUtf8(utf8);
            if (!top.empty() && dao::compareListText(text, top.back().second) < 0)
                return false;
            if (boundary && dao::compareListText(text, *boundary) > 0) {
                whole = false;
                break;
            }
            covered -= found.value(); // negative: held
            if (!boundary && covered >= static_cast<qint64>(firstRows))
                boundary = text;
            top.emplace_back(found.key(), std::move(text));
            uses[found.key()] = 0; // read
        }
    } catch (const dao::DbError&) {
        return false;
    }
    // The names read go into the pool in list order, ranked after the empty text of the entries
    // the list lacks.
    QHash<qint32, qint32>& textOf = *list.textOf;
    const auto begin = static_cast<qint32>(texts_.size());
    std::vector<qint32> rank(texts_.size() + top.size(), 0);
    qint32 current = 0;
    size_t previous = 0; // the empty text
    for (auto& [entry, text] : top) {
        if (dao::compareListText(texts_[previous], text) < 0)
            ++current;
        previous = texts_.size();
        rank[previous] = current;
        textOf.insert(entry, static_cast<qint32>(previous));
        texts_.push_back(std::move(text));
    }
    orderedRuns_.emplace_back(begin, static_cast<qint32>(texts_.size()));
    pending.keys.assign(rows_.size(), std::numeric_limits<qint32>::max());
    for (size_t i = 0; i < rows_.size(); ++i) {
        qint32& member = rows_[i].*list.member;
        const auto text = textOf.constFind(member);
        if (text != textOf.cend()) {
            member = text.value();
            pending.keys[i] = rank[static_cast<size_t>(member)];
        } else if (whole || uses.value(member) > 0) {
            member = 0; // the list lacks it
            pending.keys[i] = 0;
        } else {
            pending.sortRest.push_back(static_cast<qint32>(i));
        }
    }
    pending.keysPartial = !pending.sortRest.empty();
    return true;
}

bool ActivityLogModel::queryBefore(const std::vector<Tie>& ties, qint32 a, qint32 b) const {
    if (ties.empty())
        return a < b;
    // The query's order: by date, then creation time (none first), then ID.
    const Row& ra = rows_[static_cast<size_t>(a)];
    const Row& rb = rows_[static_cast<size_t>(b)];
    if (ra.userDate != rb.userDate)
        return ra.userDate < rb.userDate;
    const Tie& ta = ties[static_cast<size_t>(a)];
    const Tie& tb = ties[static_cast<size_t>(b)];
    if (ta.kind != tb.kind)
        return ta.kind < tb.kind;
    if (ta.createTime != tb.createTime)
        return ta.createTime < tb.createTime;
    return ra.activityId < rb.activityId;
}

std::vector<qint32> ActivityLogModel::putInQueryOrder(const std::vector<Tie>& ties) {
    std::vector<qint32> byQuery(rows_.size());
    std::iota(byQuery.begin(), byQuery.end(), 0);
    if (ties.empty())
        return byQuery;
    std::sort(byQuery.begin(), byQuery.end(), [&](qint32 a, qint32 b) { return queryBefore(ties, a, b); });
    std::vector<Row> ordered;
    ordered.reserve(rows_.size());
    std::vector<qint32> placeOf(rows_.size());
    for (size_t i = 0; i < byQuery.size(); ++i) {
        ordered.push_back(rows_[static_cast<size_t>(byQuery[i])]);
        placeOf[static_cast<size_t>(byQuery[i])] = static_cast<qint32>(i);
    }
    rows_ = std::move(ordered);
    return placeOf;
}

std::vector<ActivityLogModel::Tie> ActivityLogModel::readRows(dao::Database& db, double firstDay,
                                                              double lastDay) {
    auto readRow = [this](dao::ForwardReader& reader) -> Row* {
        Row row;
        row.activityId = static_cast<qint32>(reader.toInt(0));
        if (!only_.isEmpty() && !only_.contains(row.activityId))
            return nullptr;
        row.userDate = reader.toDouble(1);
        row.custJobId = static_cast<qint32>(reader.toInt(2));
        row.custJob = row.custJobId; // an entry's ID until its name is read
        row.service = static_cast<qint32>(reader.toInt(3));
        row.klass = static_cast<qint32>(reader.toInt(4));
        row.minutes = static_cast<qint32>(reader.toInt(5));
        row.billable = static_cast<qint32>(reader.toInt(6));
        row.exported = reader.toInt(7) != 0;
        totalMinutes_ += row.minutes;
        rows_.push_back(row);
        return &rows_.back();
    };
    bool scan = false;
    try {
        dao::Statement highest = db.prepare(QStringLiteral(R"(SELECT max("ID") FROM "Activities")"));
        dao::ForwardReader top = highest.query();
        const qint64 third = top.next() ? top.toInt(0) / 3 : 0;
        top.close();
        if (third >= scanAtLeast_) {
            dao::Statement count = db.prepare(QStringLiteral(
                R"(SELECT count(*) FROM (SELECT 1 FROM "Activities" WHERE "UserDate" >= ?1 AND "UserDate" < ?2 + 1 LIMIT ?3))"));
            count.bindDouble(1, firstDay);
            count.bindDouble(2, lastDay);
            count.bindInt(3, third);
            dao::ForwardReader counted = count.query();
            scan = counted.next() && counted.toInt(0) >= third;
        }
    } catch (const dao::DbError&) {
    }
    if (scan) {
        // In the table's order, each row's creation time beside it; a creation time that is not a
        // number (which no window writes) has the query order the rows instead.
        std::vector<Tie> ties;
        bool numbers = true;
        try {
            dao::Statement query = db.prepare(QString::fromLatin1(kScanSql));
            query.bindDouble(1, firstDay);
            query.bindDouble(2, lastDay);
            dao::ForwardReader reader = query.query();
            rows_.reserve(4096);
            while (numbers && reader.next()) {
                if (!readRow(reader))
                    continue;
                const auto kind = static_cast<qint32>(reader.toInt(9));
                numbers = kind < 2;
                ties.push_back({kind == 1 ? reader.toDouble(8) : 0.0, kind});
            }
        } catch (const dao::DbError&) {
            numbers = false;
        }
        if (numbers)
            return ties;
        rows_.clear();
        totalMinutes_ = 0;
    }
    try {
        dao::Statement query = rowsQuery(db, firstDay, lastDay);
        dao::ForwardReader reader = query.query();
        rows_.reserve(4096);
        while (reader.next())
            readRow(reader);
    } catch (const dao::DbError&) {
        // What was read is shown; the rest of a failed read is left out.
    }
    rows_.shrink_to_fit();
    return {};
}

std::vector<qint32> ActivityLogModel::sortKeys() const {
    std::vector<qint32> keys(rows_.size());
    auto fill = [&](auto key) {
        for (size_t i = 0; i < rows_.size(); ++i)
            keys[i] = key(rows_[i]);
    };
    switch (sortColumn_) {
    case Duration:
        fill([](const Row& r) { return r.minutes; });
        break;
    case Export:
        fill([](const Row& r) { return r.exported ? 1 : 0; });
        break;
    case CustomerJob:
    case Service:
    case Billable:
    case Class: {
        qint32 Row::*member = sortColumn_ == CustomerJob ? &Row::custJob
                              : sortColumn_ == Service   ? &Row::service
                              : sortColumn_ == Billable  ? &Row::billable
                                                         : &Row::klass;
        const std::vector<qint32> rank = textRanks(member);
        fill([&](const Row& r) { return rank[static_cast<size_t>(r.*member)]; });
        break;
    }
    default:
        break;
    }
    return keys;
}

void ActivityLogModel::loadSorted(dao::Database& db, double firstDay, double lastDay, size_t firstRows,
                                  const std::function<void()>& firstRowsShown) {
    auto pending = std::make_unique<Pending>();
    pending->db = &db;
    // A range read in the table's order is put in the query's order before the rest come in;
    // until then the query's order breaks ties itself.
    std::vector<Tie> ties = readRows(db, firstDay, lastDay);
    const bool early = firstRows > 0 && rows_.size() > firstRows;
    if (!early) {
        putInQueryOrder(ties);
        ties.clear();
    }
    // The sort's own names for every row, then each row's key: the order is known before the other
    // names are read.
    pending->sortList = pending->lookups.listOf(sortColumn_);
    // A list read whole is read only as far as the first screen needs, the rest later.
    if (!pending->sortList || !early || !readSortTop(db, *pending->sortList, firstRows, *pending)) {
        if (pending->sortList)
            resolveNames(db, *pending->sortList, 0);
        pending->keys = sortKeys();
    }
    const std::vector<qint32>& keys = pending->keys;
    // By key, ties in the query's order: the order a stable sort by the column gives.
    auto before = [&](qint32 a, qint32 b) {
        const qint32 ka = keys[static_cast<size_t>(a)], kb = keys[static_cast<size_t>(b)];
        return ka != kb ? ka < kb : queryBefore(ties, a, b);
    };
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), 0);
    if (!early) {
        for (const ListNames& list : pending->lookups.lists)
            if (&list != pending->sortList)
                resolveNames(db, list, 0);
        std::sort(order_.begin(), order_.end(), before);
        endResetModel();
        return;
    }
    // The first screen: the top of the order picked out without sorting the rest, its other names
    // read, and shown.
    const auto screen = static_cast<std::ptrdiff_t>(firstRows);
    std::partial_sort(order_.begin(), order_.begin() + screen, order_.end(), before);
    std::vector<char> shown(rows_.size(), 0);
    for (auto it = order_.begin(); it != order_.begin() + screen; ++it)
        shown[static_cast<size_t>(*it)] = 1;
    const std::vector<qint32> first(order_.begin(), order_.begin() + screen);
    pending->rest.reserve(rows_.size() - firstRows);
    for (size_t i = 0; i < rows_.size(); ++i)
        if (!shown[i])
            pending->rest.push_back(static_cast<qint32>(i));
    for (const ListNames& list : pending->lookups.lists)
        if (&list != pending->sortList)
            resolveNames(db, list, first);
    order_.resize(firstRows);
    pending->ties = std::move(ties);
    pending_ = std::move(pending);
    endResetModel();
    firstRowsShown();
    finishTimer_.start();
}

void ActivityLogModel::finishLoad() {
    finishTimer_.stop();
    if (!pending_)
        return;
    const std::unique_ptr<Pending> pending = std::move(pending_);
    if (!pending->ties.empty()) {
        // The rows into the query's order, and every index into them with them.
        const std::vector<qint32> placeOf = putInQueryOrder(pending->ties);
        for (std::vector<qint32>* indexes : {&order_, &pending->rest, &pending->sortRest})
            for (qint32& i : *indexes)
                i = placeOf[static_cast<size_t>(i)];
        std::vector<qint32> keys(pending->keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            keys[static_cast<size_t>(placeOf[i])] = pending->keys[i];
        pending->keys = std::move(keys);
    }
    for (const ListNames& list : pending->lookups.lists)
        if (&list != pending->sortList)
            resolveNames(*pending->db, list, pending->rest);
    if (pending->keysPartial) {
        resolveNames(*pending->db, *pending->sortList, pending->sortRest);
        pending->keys = sortKeys();
    }
    const std::vector<qint32>& keys = pending->keys;
    std::vector<qint32> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&keys](qint32 a, qint32 b) {
        const qint32 ka = keys[static_cast<size_t>(a)], kb = keys[static_cast<size_t>(b)];
        return ka != kb ? ka < kb : a < b;
    });
    // The whole order starts with the rows shown, in their places: the rest go in after them.
    const auto shown = static_cast<int>(order_.size());
    beginInsertRows({}, shown, static_cast<int>(order.size()) - 1);
    order_ = std::move(order);
    endInsertRows();
}

void ActivityLogModel::dropPending() {
    finishTimer_.stop();
    pending_.reset();
}
