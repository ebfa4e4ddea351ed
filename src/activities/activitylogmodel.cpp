#include "activities/activitylogmodel.h"

#include "platform/oledate.h"
#include "resources/strings.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

struct ColumnInfo {
    const char* field;
    int caption;
    int width;
};

constexpr ColumnInfo kColumns[ActivityLogModel::ColumnCount] = {
    {"UserDate", 1049, 850},        {"Customer/Job", 1051, 2400},
    {"Service Item", 1053, 1600},   {"", 0, 0},
    {"RoundedDuration", 1056, 800}, {"Billable Status", 1058, 1100},
    {"Export Status", 1060, 1100},  {"Class", 1062, 1100},
};

QString hoursMinutes(qint64 minutes) {
    return QStringLiteral("%1:%2")
        .arg((minutes / 60) % 24, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

namespace {

// The log's rows, in the order and over the days "Activities By Date Range" gives them, without
// its joins: the names come from one read of each list below.
constexpr const char* kRowsSql =
    R"(SELECT a."ID", a."UserDate", a."CustJob ID", a."Service ID", a."Class ID",)"
    R"( (CAST(round(a."Duration" * 86400) AS INTEGER) + 30) / 60, a."Billable Status", a."Exported")"
    R"( FROM "Activities" AS a WHERE a."UserDate" >= ?1 AND a."UserDate" < ?2 + 1)"
    R"( ORDER BY a."UserDate", a."CreateTime", a."ID")";

} // namespace

dao::Statement ActivityLogModel::rowsQuery(dao::Database& db, double firstDay, double lastDay) {
    dao::Statement query = db.prepare(QString::fromLatin1(kRowsSql));
    query.bindDouble(1, firstDay);
    query.bindDouble(2, lastDay);
    return query;
}

std::optional<ActivityLogModel::Days> ActivityLogModel::allDays(dao::Database& db) {
    // Through the date's index, which holds no dates before numbers and any other value after
    // them: when the lowest and the highest are numbers, all are, and three seeks answer.
    auto ends = [&db](const char* sql, double& value) -> std::optional<bool> {
        dao::Statement query = db.prepare(QString::fromLatin1(sql));
        dao::ForwardReader end = query.query();
        if (!end.next())
            return std::nullopt;
        value = end.toDouble(0);
        return end.toInt(1) != 0;
    };
    auto lowest = [&db](const char* sql) -> std::optional<double> {
        dao::Statement query = db.prepare(QString::fromLatin1(sql));
        dao::ForwardReader low = query.query();
        if (!low.next() || low.isNull(0))
            return std::nullopt;
        return low.toDouble(0);
    };
    double low = 0, high = 0;
    const auto lowIsNumber =
        ends(R"(SELECT "UserDate", "UserDate" < '' FROM "Activities" ORDER BY "UserDate" LIMIT 1)", low);
    if (!lowIsNumber)
        return std::nullopt;
    if (*lowIsNumber &&
        ends(R"(SELECT "UserDate", "UserDate" < '' FROM "Activities" ORDER BY "UserDate" DESC LIMIT 1)", high)
            .value_or(false)) {
        Days days{lowest(R"(SELECT min("UserDate") FROM "Activities" WHERE "UserDate" < 0)"), high};
        if (!days.first)
            days.first = lowest(R"(SELECT min("UserDate") FROM "Activities" WHERE "UserDate" >= 1)");
        return days;
    }
    // A date that is no number (none the program writes) counts as it reads, row by row.
    std::optional<Days> days;
    dao::ForwardReader rows = db.OpenForwardOnly(QStringLiteral("Activities"));
    const int date = rows.column(QStringLiteral("UserDate"));
    while (rows.next()) {
        const double day = rows.toDouble(date);
        if (!days)
            days = Days{std::nullopt, day};
        days->last = std::max(days->last, day);
        if (std::floor(day) != 0 && (!days->first || day < *days->first))
            days->first = day;
    }
    return days;
}

// Up to this many entries of a list are looked up one by one; more, and the list is read whole.
size_t ActivityLogModel::lookupLimit_ = 512;
void ActivityLogModel::setLookupLimit(size_t entries) {
    lookupLimit_ = entries;
}

ActivityLogModel::Lookups::Lookups()
    : lists{
          {QStringLiteral("Names"), QStringLiteral("ID"), QStringLiteral("NameStr"), &Row::custJob,
           &custJobs},
          {QStringLiteral("Items"), QStringLiteral("ID"), QStringLiteral("Name"), &Row::service, &services},
          {QStringLiteral("Classes"), QStringLiteral("ID"), QStringLiteral("Name"), &Row::klass, &classes},
          {QStringLiteral("Billable Status Key"), QStringLiteral("Billable Status"),
           QStringLiteral("Description"), &Row::billable, &billables},
      } {}

const ActivityLogModel::ListNames* ActivityLogModel::Lookups::listOf(int column) const {
    switch (column) {
    case CustomerJob:
        return &lists[0];
    case Service:
        return &lists[1];
    case Class:
        return &lists[2];
    case Billable:
        return &lists[3];
    default:
        return nullptr;
    }
}

void ActivityLogModel::resolveNames(dao::Database& db, const ListNames& list, size_t firstRow) {
    std::vector<qint32> which(rows_.size() - std::min(firstRow, rows_.size()));
    std::iota(which.begin(), which.end(), static_cast<qint32>(firstRow));
    resolveNames(db, list, which);
}

void ActivityLogModel::resolveNames(dao::Database& db, const ListNames& list,
                                    const std::vector<qint32>& which) {
    // The entries the rows use that earlier rows did not, each given one text of the pool.
    QHash<qint32, qint32>& textOf = *list.textOf;
    qsizetype unknown = 0;
    for (qint32 i : which) {
        const qint32 entry = rows_[static_cast<size_t>(i)].*list.member;
        auto found = textOf.constFind(entry);
        if (found == textOf.cend()) {
            textOf.insert(entry, -1);
            ++unknown;
        }
    }
    const QString select = QStringLiteral("SELECT \"") + list.key + QStringLiteral("\", \"") + list.field +
                           QStringLiteral(R"(" FROM ")") + list.table + QStringLiteral("\"");
    auto keep = [&](dao::ForwardReader& names) {
        while (names.next()) {
            const auto found = textOf.find(static_cast<qint32>(names.toInt(0)));
            if (found == textOf.end() || found.value() >= 0)
                continue;
            found.value() = static_cast<qint32>(texts_.size());
            texts_.push_back(QString::fromUtf8(names.utf8(1)));
        }
    };
    try {
        if (unknown == 0) {
        } else if (static_cast<size_t>(unknown) <= lookupLimit_) {
            dao::Statement one =
                db.prepare(select + QStringLiteral(" WHERE \"") + list.key + QStringLiteral("\" = ?1"));
            for (auto it = textOf.cbegin(); it != textOf.cend(); ++it) {
                if (it.value() >= 0)
                    continue;
                one.bindInt(1, it.key());
                dao::ForwardReader names = one.query();
                keep(names);
            }
        } else {
            // In list order (the name's index serves it): the pool then holds the names in the
            // order a sort by the column needs, and ranking them is one pass.
            dao::Statement all =
                db.prepare(select + QStringLiteral(" ORDER BY \"") + list.field + QStringLiteral("\""));
            dao::ForwardReader names = all.query();
            const auto begin = static_cast<qint32>(texts_.size());
            keep(names);
            orderedRuns_.emplace_back(begin, static_cast<qint32>(texts_.size()));
        }
    } catch (const dao::DbError&) {
        // The names not read show empty.
    }
    // An entry the list lacks shows as the empty text, as the query's outer join gives it.
    for (qint32 i : which) {
        qint32& member = rows_[static_cast<size_t>(i)].*list.member;
        member = std::max(0, textOf.value(member));
    }
}

void ActivityLogModel::load(dao::Database& db, double firstDay, double lastDay, int firstRows,
                            const std::function<void()>& firstRowsShown) {
    dropPending();
    beginResetModel();
    rows_.clear();
    order_.clear();
    texts_.clear();
    texts_.emplace_back(); // index 0: the empty text
    orderedRuns_.clear();
    totalMinutes_ = 0;
    if (sortColumn_ >= 0 && sortColumn_ != Date) {
        loadSorted(db, firstDay, lastDay, firstRowsShown ? static_cast<size_t>(std::max(0, firstRows)) : 0,
                   firstRowsShown);
        return;
    }
    Lookups lookups;
    const auto& lists = lookups.lists;
    // In the query's own order (or by date, the same) the first rows are known before the rest
    // are read: they are shown at once.
    const bool early = firstRows > 0 && firstRowsShown;
    size_t shown = 0;
    try {
        dao::Statement query = rowsQuery(db, firstDay, lastDay);
        dao::ForwardReader reader = query.query();
        rows_.reserve(4096);
        while (reader.next()) {
            Row row;
            row.activityId = static_cast<qint32>(reader.toInt(0));
            if (!only_.isEmpty() && !only_.contains(row.activityId))
                continue;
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
            if (early && shown == 0 && rows_.size() == static_cast<size_t>(firstRows)) {
                for (const ListNames& list : lists)
                    resolveNames(db, list, 0);
                shown = rows_.size();
                order_.resize(shown);
                std::iota(order_.begin(), order_.end(), 0);
                endResetModel();
                firstRowsShown();
            }
        }
    } catch (const dao::DbError&) {
        // What was read is shown; the rest of a failed read is left out.
    }
    for (const ListNames& list : lists)
        resolveNames(db, list, shown);
    rows_.shrink_to_fit();
    if (shown > 0) {
        if (rows_.size() > shown) {
            beginInsertRows({}, static_cast<int>(shown), static_cast<int>(rows_.size()) - 1);
            order_.resize(rows_.size());
            std::iota(order_.begin() + static_cast<std::ptrdiff_t>(shown), order_.end(),
                      static_cast<qint32>(shown));
            endInsertRows();
        }
        return;
    }
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), 0);
    applySort();
    endResetModel();
}

void ActivityLogModel::setOnly(const std::vector<qint32>& activityIds) {
    only_ = QSet<qint32>(activityIds.begin(), activityIds.end());
}

void ActivityLogModel::clear() {
    dropPending();
    beginResetModel();
    totalMinutes_ = 0;
    rows_.clear();
    order_.clear();
    texts_.clear();
    orderedRuns_.clear();
    endResetModel();
}

std::vector<qint32> ActivityLogModel::textRanks(qint32 Row::*member) const {
    // Only the texts the column uses are put in order: the pool holds every column's.
    std::vector<char> used(texts_.size(), 0);
    for (const Row& row : rows_)
        used[static_cast<size_t>(row.*member)] = 1;
    auto less = [this](qint32 a, qint32 b) {
        return dao::compareListText(texts_[static_cast<size_t>(a)], texts_[static_cast<size_t>(b)]) < 0;
    };
    // A list read whole comes into the pool in its own order: the texts of each such run stay in
    // order, and only the others (names looked up one by one, any out of order) are sorted, then
    // all are merged.
    std::vector<std::vector<qint32>> runs(orderedRuns_.size());
    std::vector<qint32> others;
    size_t next = 0;
    for (size_t i = 0; i < used.size(); ++i) {
        if (!used[i])
            continue;
        const auto text = static_cast<qint32>(i);
        while (next < orderedRuns_.size() && orderedRuns_[next].second <= text)
            ++next;
        if (next < orderedRuns_.size() && orderedRuns_[next].first <= text &&
            (runs[next].empty() || !less(text, runs[next].back())))
            runs[next].push_back(text);
        else
            others.push_back(text);
    }
    std::sort(others.begin(), others.end(), less);
    std::vector<qint32> byOrder = std::move(others);
    for (const std::vector<qint32>& run : runs) {
        if (run.empty())
            continue;
        std::vector<qint32> merged(byOrder.size() + run.size());
        std::merge(byOrder.begin(), byOrder.end(), run.begin(), run.end(), merged.begin(), less);
        byOrder = std::move(merged);
    }
    // Texts the order holds equal share a rank, so that their rows keep the query's order.
    std::vector<qint32> rank(texts_.size(), 0);
    qint32 current = 0;
    for (size_t i = 0; i < byOrder.size(); ++i) {
        if (i > 0 && less(byOrder[i - 1], byOrder[i]))
            ++current;
        rank[static_cast<size_t>(byOrder[i])] = current;
    }
    return rank;
}

void ActivityLogModel::applySort() {
    std::iota(order_.begin(), order_.end(), 0);
    if (sortColumn_ == Date) {
        std::stable_sort(order_.begin(), order_.end(), [this](qint32 a, qint32 b) {
            return rows_[static_cast<size_t>(a)].userDate < rows_[static_cast<size_t>(b)].userDate;
        });
    } else if (sortColumn_ >= 0) {
        // The keys a load in this sort orders its rows by, ties in the query's order.
        const std::vector<qint32> keys = sortKeys();
        std::stable_sort(order_.begin(), order_.end(), [&keys](qint32 a, qint32 b) {
            return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
        });
    }
}

void ActivityLogModel::sortByColumn(int column) {
    if (column < 0 || column >= ColumnCount || fieldName(column).isEmpty())
        column = -1;
    finishLoad(); // every row, in the order they were coming in, before the new one
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<qint32> rowsBefore;
    rowsBefore.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before)
        rowsBefore.push_back(order_[static_cast<size_t>(index.row())]);
    sortColumn_ = column;
    applySort();
    if (!before.isEmpty()) {
        std::vector<qint32> whereNow(order_.size());
        for (size_t i = 0; i < order_.size(); ++i)
            whereNow[static_cast<size_t>(order_[i])] = static_cast<qint32>(i);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            after.push_back(
                index(whereNow[static_cast<size_t>(rowsBefore[static_cast<size_t>(i)])], before[i].column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

qint32 ActivityLogModel::activityId(int row) const {
    return row >= 0 && row < rowCount() ? at(row).activityId : -1;
}

qint32 ActivityLogModel::custJobId(int row) const {
    return row >= 0 && row < rowCount() ? at(row).custJobId : -1;
}

QString ActivityLogModel::custJob(int row) const {
    return row >= 0 && row < rowCount() ? texts_[static_cast<size_t>(at(row).custJob)] : QString();
}

int ActivityLogModel::rowOfActivity(qint32 activityId) {
    for (size_t i = 0; i < order_.size(); ++i)
        if (rows_[static_cast<size_t>(order_[i])].activityId == activityId)
            return static_cast<int>(i);
    if (!pending_)
        return -1;
    finishLoad();
    return rowOfActivity(activityId);
}

QString ActivityLogModel::fieldName(int column) {
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kColumns[column].field) : QString();
}

int ActivityLogModel::captionNumber(int column) {
    return column >= 0 && column < ColumnCount ? kColumns[column].caption : 0;
}

int ActivityLogModel::defaultWidth(int column) {
    return column >= 0 && column < ColumnCount ? kColumns[column].width : 0;
}

int ActivityLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int ActivityLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ActivityLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() >= rowCount() ||
        index.column() >= ColumnCount)
        return {};
    if (role != Qt::DisplayRole)
        return {};
    const Row& row = at(index.row());
    auto text = [this](qint32 i) { return texts_[static_cast<size_t>(i)]; };
    switch (index.column()) {
    case Date:
        return platform::formatShortDate(row.userDate);
    case CustomerJob:
        return text(row.custJob);
    case Service:
        return text(row.service);
    case Duration:
        return hoursMinutes(row.minutes);
    case Billable:
        return text(row.billable);
    case Export:
        return row.exported ? QStringLiteral("Exported") : QString();
    case Class:
        return text(row.klass);
    default:
        return {};
    }
}

QVariant ActivityLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    const int number = captionNumber(section);
    return number ? LoadResString(number) : QString();
}

size_t ActivityLogModel::memoryUsed() const {
    size_t bytes = rows_.capacity() * sizeof(Row) + order_.capacity() * sizeof(qint32);
    for (const QString& text : texts_)
        bytes += sizeof(QString) + static_cast<size_t>(text.capacity()) * sizeof(QChar);
    return bytes;
}
