/*
 * Shows a Summary's flat groups vector as a tree model: setSummary lists each group's children by
 * its parent field, and every index carries the group's position in summary->groups as its
 * internal id. index looks a row up in the parent's child list, parent goes back through
 * Group::parent and rowInParent_, and data formats the group's fields. The model keeps only a
 * pointer, so setSummary(nullptr) must come before the summary it points to changes or goes.
 */
#include "activities/summarymodel.h"

SummaryModel::SummaryModel(QObject* parent) : QAbstractItemModel(parent) {}

void SummaryModel::setSummary(const summary::Summary* summary) {
    // The reset surrounds the whole rebuild so attached views drop every index that pointed into
    // the old summary.
    beginResetModel();
    summary_ = summary;
    top_.clear();
    // A null summary leaves an empty model. children_ is sized before the loop, so a parent may
    // come before or after its children in groups.
    children_.assign(summary ? summary->groups.size() : 0, {});
    rowInParent_.assign(children_.size(), 0);
    for (size_t i = 0; i < children_.size(); ++i) {
        const int parent = summary->groups[i].parent;
        std::vector<int>& siblings = parent < 0 ? top_ : children_[static_cast<size_t>(parent)];
        // A group's row is its place among its siblings in groups order: a customer's second job
        // gets row 1.
        rowInParent_[i] = static_cast<int>(siblings.size());
        siblings.push_back(static_cast<int>(i));
    }
    endResetModel();
}

const summary::Group& SummaryModel::group(const QModelIndex& index) const {
    return summary_->groups[static_cast<size_t>(index.internalId())];
}

QModelIndex SummaryModel::index(int row, int column, const QModelIndex& parent) const {
    if (!summary_ || column < 0 || column >= ColumnCount || row < 0)
        return {};
    const std::vector<int>& siblings =
        parent.isValid() ? children_[static_cast<size_t>(parent.internalId())] : top_;
    if (row >= static_cast<int>(siblings.size()))
        return {};
    return createIndex(row, column, static_cast<quintptr>(siblings[static_cast<size_t>(row)]));
}

QModelIndex SummaryModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    const int parent = group(child).parent;
    if (parent < 0)
        return {};
    // Parent indexes always use column 0, the column whose items own children.
    return createIndex(rowInParent_[static_cast<size_t>(parent)], 0, static_cast<quintptr>(parent));
}

int SummaryModel::rowCount(const QModelIndex& parent) const {
    if (!summary_)
        return 0;
    if (!parent.isValid())
        return static_cast<int>(top_.size());
    // Only column-0 items have children, so expansion shows only in the Group column.
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(children_[static_cast<size_t>(parent.internalId())].size());
}

int SummaryModel::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant SummaryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const summary::Group& g = group(index);
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case GroupColumn:
            // The Group column shows the short label and its tooltip the full name, e.g. Kitchen
            // with Smith:Kitchen as tooltip.
            return g.label;
        case TimeColumn:
            return summary::hoursText(g.minutes);
        case BillableColumn:
            return summary::hoursText(g.billableMinutes);
        case ShareColumn:
            return summary::shareText(summary_->share(g));
        default:
            return {};
        }
    }
    if (role == Qt::ToolTipRole && index.column() == GroupColumn)
        return g.name;
    if (role == Qt::TextAlignmentRole && index.column() != GroupColumn)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

QVariant SummaryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The captions follow the Column enum's order.
    static const char* const captions[ColumnCount] = {"Group", "Time", "Billable", "Share"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
}
