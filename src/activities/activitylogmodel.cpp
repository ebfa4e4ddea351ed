#include "activities/activitylogmodel.h"

#include "platform/oledate.h"
#include "resources/strings.h"

#include <QHash>

#include <algorithm>
#include <cmath>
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

QString hoursMinutes(double duration) {
    const auto minutes = static_cast<qint64>(std::llround(duration * 1440.0));
    return QStringLiteral("%1:%2")
        .arg((minutes / 60) % 24, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

ActivityLogModel::ActivityLogModel(QObject* parent) : QAbstractTableModel(parent) {}

qint32 ActivityLogModel::intern(QByteArrayView utf8) {
    const auto found = textIndex_.constFind(QByteArray::fromRawData(utf8.data(), utf8.size()));
    if (found != textIndex_.cend())
        return found.value();
    const auto index = static_cast<qint32>(texts_.size());
    texts_.push_back(QString::fromUtf8(utf8));
    textIndex_.insert(QByteArray(utf8.data(), utf8.size()), index);
    return index;
}

void ActivityLogModel::load(dao::ForwardReader& reader) {
    beginResetModel();
    rows_.clear();
    order_.clear();
    texts_.clear();
    textIndex_.clear();
    intern(QByteArrayView()); // index 0: the empty text
    const int id = reader.column(QStringLiteral("ActivityID"));
    const int custJobId = reader.column(QStringLiteral("CustJob ID"));
    const int serviceId = reader.column(QStringLiteral("Service ID"));
    const int classId = reader.column(QStringLiteral("Class ID"));
    const int date = reader.column(QStringLiteral("UserDate"));
    const int custJob = reader.column(QStringLiteral("Customer/Job"));
    const int service = reader.column(QStringLiteral("Service Item"));
    const int duration = reader.column(QStringLiteral("RoundedDuration"));
    const int billable = reader.column(QStringLiteral("Billable Status"));
    const int exported = reader.column(QStringLiteral("Exported"));
    const int klass = reader.column(QStringLiteral("Class"));
    auto text = [&](int column) { return column < 0 ? 0 : intern(reader.utf8(column)); };
    // A list entry's name is read once, at its first row: later rows find it by the entry's ID.
    QHash<qint32, qint32> custJobs, services, classes;
    custJobs.reserve(4096);
    services.reserve(4096);
    classes.reserve(4096);
    auto named = [&](QHash<qint32, qint32>& known, int idColumn, int textColumn) {
        if (idColumn < 0)
            return text(textColumn);
        const auto key = static_cast<qint32>(reader.toInt(idColumn));
        const auto found = known.constFind(key);
        if (found != known.cend())
            return found.value();
        // Entries are told apart by ID, so their names need no lookup by text.
        const auto index = static_cast<qint32>(texts_.size());
        texts_.push_back(textColumn < 0 ? QString() : QString::fromUtf8(reader.utf8(textColumn)));
        known.insert(key, index);
        return index;
    };
    try {
        while (reader.next()) {
            Row row;
            row.activityId = id < 0 ? 0 : static_cast<qint32>(reader.toInt(id));
            if (!only_.isEmpty() && !only_.contains(row.activityId))
                continue;
            row.custJobId = custJobId < 0 ? 0 : static_cast<qint32>(reader.toInt(custJobId));
            row.userDate = date < 0 ? 0 : reader.toDouble(date);
            row.duration = duration < 0 ? 0 : reader.toDouble(duration);
            row.exported = exported >= 0 && reader.toInt(exported) != 0;
            row.custJob = named(custJobs, custJobId, custJob);
            row.service = named(services, serviceId, service);
            row.billable = text(billable);
            row.klass = named(classes, classId, klass);
            rows_.push_back(row);
        }
    } catch (const dao::DbError&) {
        // What was read is shown; the rest of a failed read is left out.
    }
    rows_.shrink_to_fit();
    totalMinutes_ = 0;
    for (const Row& row : rows_)
        totalMinutes_ += std::llround(row.duration * 1440.0);
    order_.resize(rows_.size());
    std::iota(order_.begin(), order_.end(), 0);
    applySort();
    endResetModel();
}

void ActivityLogModel::setOnly(const std::vector<qint32>& activityIds) {
    only_ = QSet<qint32>(activityIds.begin(), activityIds.end());
}

void ActivityLogModel::clear() {
    beginResetModel();
    totalMinutes_ = 0;
    rows_.clear();
    order_.clear();
    texts_.clear();
    textIndex_.clear();
    endResetModel();
}

std::vector<qint32> ActivityLogModel::textRanks(qint32 Row::*member) const {
    // Only the texts the column uses are put in order: the pool holds every column's.
    std::vector<char> used(texts_.size(), 0);
    for (const Row& row : rows_)
        used[static_cast<size_t>(row.*member)] = 1;
    std::vector<qint32> byOrder;
    for (size_t i = 0; i < used.size(); ++i)
        if (used[i])
            byOrder.push_back(static_cast<qint32>(i));
    std::sort(byOrder.begin(), byOrder.end(), [this](qint32 a, qint32 b) {
        return dao::compareListText(texts_[static_cast<size_t>(a)], texts_[static_cast<size_t>(b)]) < 0;
    });
    std::vector<qint32> rank(texts_.size(), 0);
    for (size_t i = 0; i < byOrder.size(); ++i)
        rank[static_cast<size_t>(byOrder[i])] = static_cast<qint32>(i);
    return rank;
}

void ActivityLogModel::applySort() {
    std::iota(order_.begin(), order_.end(), 0);
    auto sortBy = [this](auto key) {
        std::stable_sort(order_.begin(), order_.end(), [&](qint32 a, qint32 b) {
            return key(rows_[static_cast<size_t>(a)]) < key(rows_[static_cast<size_t>(b)]);
        });
    };
    auto sortByText = [&](qint32 Row::*member) {
        const std::vector<qint32> rank = textRanks(member);
        sortBy([&](const Row& r) { return rank[static_cast<size_t>(r.*member)]; });
    };
    switch (sortColumn_) {
    case Date:
        sortBy([](const Row& r) { return r.userDate; });
        break;
    case Duration:
        sortBy([](const Row& r) { return r.duration; });
        break;
    case Export:
        sortBy([](const Row& r) { return r.exported; });
        break;
    case CustomerJob:
        sortByText(&Row::custJob);
        break;
    case Service:
        sortByText(&Row::service);
        break;
    case Billable:
        sortByText(&Row::billable);
        break;
    case Class:
        sortByText(&Row::klass);
        break;
    default:
        break;
    }
}

void ActivityLogModel::sortByColumn(int column) {
    if (column < 0 || column >= ColumnCount || fieldName(column).isEmpty())
        column = -1;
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

int ActivityLogModel::rowOfActivity(qint32 activityId) const {
    for (size_t i = 0; i < order_.size(); ++i)
        if (rows_[static_cast<size_t>(order_[i])].activityId == activityId)
            return static_cast<int>(i);
    return -1;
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
        return hoursMinutes(row.duration);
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
        bytes += sizeof(QString) + static_cast<size_t>(text.capacity()) * sizeof(QChar) * 2; // text + its key
    bytes += static_cast<size_t>(textIndex_.size()) * 32;
    return bytes;
}
