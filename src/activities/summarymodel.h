#pragma once

// A summary's groups as a tree for a view: customers with their jobs (other groupings are flat),
// with the columns Group, Time, Billable and Share. Nothing is copied: the model reads the summary
// it was given, which must outlive it or be replaced through setSummary.

#include "activities/timesummary.h"

#include <QAbstractItemModel>

#include <vector>

class SummaryModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { GroupColumn = 0, TimeColumn, BillableColumn, ShareColumn, ColumnCount };

    explicit SummaryModel(QObject* parent = nullptr);

    void setSummary(const summary::Summary* summary);

    // The group a valid index shows.
    const summary::Group& group(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const summary::Summary* summary_ = nullptr;
    std::vector<int> top_;                   // the groups at the top, in order
    std::vector<std::vector<int>> children_; // each group's children, in order
    std::vector<int> rowInParent_;
};
