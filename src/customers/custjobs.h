#pragma once

// The customers and jobs of the open timer file as the Customer:Job list shows them, and the
// rules of deleting and adding a customer. Qt Core only: the list window and tests drive these.

#include <QAbstractListModel>
#include <QString>

#include <vector>

// One entry of the list.
struct CustJobEntry {
    int nameId = 0;
    bool exported = true; // the name is known to the accounting program
    QString shownName;    // the last segment, indented by its level
};

// The rows of "Customer:Jobs No <None>", read in one forward pass; the view only reads them.
class CustJobListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { NameIdRole = Qt::UserRole + 1, ExportedRole };

    using QAbstractListModel::QAbstractListModel;

    // Reads the list again from the open timer file.
    void Requery();
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const CustJobEntry& entry(int row) const { return entries_.at(static_cast<size_t>(row)); }
    // The row of the name, -1 when the list does not hold it.
    int findNameId(int nameId) const;

private:
    std::vector<CustJobEntry> entries_;
};

namespace customers {

// "Customer Info" holds at most this many customers and jobs.
constexpr int kMaxCustomerRows = 65500;

// Whether one more customer fits; when not, the user is told so.
bool CanAddCustomer();

// Deletes a customer made in the timer, with its contact, job and customer rows, unless it is known
// to the accounting program or used by an activity (the user is told why). Unless silent, the
// user is asked first. True when it was deleted.
bool DeleteCustomer(const CustJobEntry& entry, bool silent);

} // namespace customers
