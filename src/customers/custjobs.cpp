/*
 * Fills the Customer:Job list model from a stored query and carries out the rules for adding and
 * deleting a customer. Requery reads every row into a new vector and swaps it in within one model
 * reset, so a view never sees a half-read list. Deleting checks the export state, then use by an
 * activity, then asks the user, and only then removes the four rows in one transaction.
 */
#include "customers/custjobs.h"

#include "customers/worktrans.h"
#include "platform/messages.h"
#include "resources/strings.h"
#include "store/access.h"

namespace {

const QString CR = QStringLiteral("\r");

QString res(int number) {
    return LoadResString(number);
}

// Matches field names without case. A missing field throws DbError, which Requery hands to
// HandleDamagedFile.
int fieldPosition(const dao::Recordset& rs, const QString& name) {
    for (int i = 0; i < rs.fieldCount(); ++i)
        if (rs.fieldInfo(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw dao::DbError(dao::errItemNotFound,
                       QStringLiteral("Item not found in this collection: '%1'.").arg(name));
}

} // namespace

void CustJobListModel::Requery() {
    std::vector<CustJobEntry> entries;
    dao::Recordset rs = GetRecordSet(res(4507), dao::dbOpenSnapshot);
    try {
        const int shown = fieldPosition(rs, QStringLiteral("UnQualName"));
        const int id = fieldPosition(rs, QStringLiteral("Name ID"));
        const int exported = fieldPosition(rs, QStringLiteral("Exported"));
        entries.reserve(static_cast<size_t>(rs.RecordCount()));
        for (; !rs.eof(); rs.MoveNext())
            entries.push_back({rs.Fields(id).Value().toInt(), rs.Fields(exported).Value().toInt() != 0,
                               rs.Fields(shown).Value().toString()});
    } catch (const dao::DbError&) {
        // The rows read before the error still replace the list below.
        HandleDamagedFile();
    }
    rs.Close();
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

void CustJobListModel::clear() {
    beginResetModel();
    entries_.clear();
    endResetModel();
}

int CustJobListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant CustJobListModel::data(const QModelIndex& index, int role) const {
    // rowCount() is called with the default parent, so a row past the end gives an empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CustJobEntry& e = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return e.shownName;
    case NameIdRole:
        return e.nameId;
    case ExportedRole:
        return e.exported;
    default:
        return {};
    }
}

int CustJobListModel::findNameId(int nameId) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].nameId == nameId)
            return static_cast<int>(i);
    return -1;
}

namespace customers {

namespace {

bool deleteCustomer(const CustJobEntry& entry, bool silent) {
    // An exported name is refused before anything is looked up.
    if (entry.exported) {
        ShowMsg(res(4508) + CR + res(4509) + CR + res(4510));
        return false;
    }

    // Looked up on the activities' own index rather than by a criteria text.
    dao::Recordset activities = GetRecordSet(QStringLiteral("Activities"), dao::dbOpenTable);
    activities.setIndex(QStringLiteral("CustJob ID"));
    activities.Seek(QStringLiteral("="), entry.nameId);
    // Any activity that carries this name's ID blocks the deletion.
    const bool used = !activities.NoMatch();
    activities.Close();
    if (used) {
        ShowMsg(res(4512));
        return false;
    }

    // No is the default button, so pressing Enter keeps the customer. silent skips only this
    // question, not the checks above.
    if (!silent && ShowMsg(res(4513) + CR + res(1045), platform::vbYesNo | platform::vbExclamation |
                                                           platform::vbDefaultButton2) != platform::vbYes)
        return false;

    // The four rows go together or not at all.
    WorkTransaction transaction;
    // Each query takes the name's ID as its NameID parameter; the contact, job and customer rows
    // go before the name row itself.
    for (const char* name : {"Delete Contact By RefID", "Delete JobInfo By CustID",
                             "Delete CustInfo By NameID", "Delete Name By ID"}) {
        dao::QueryDef query = GetQueryDef(QString::fromLatin1(name));
        query.setParameter(QStringLiteral("NameID"), entry.nameId);
        ExecuteQuery(query);
        query.Close();
    }
    transaction.commit();
    return true;
}

} // namespace

bool CanAddCustomer() {
    dao::Recordset info = GetRecordSet(QStringLiteral("Customer Info"), dao::dbOpenDynaset);
    const bool full = DeliverGuarded([&] { return info.RecordCount() >= kMaxCustomerRows; });
    info.Close();
    if (full) {
        ShowMsg(res(4518));
        return false;
    }
    return true;
}

bool DeleteCustomer(const CustJobEntry& entry, bool silent) {
    return DeliverGuarded([&] { return deleteCustomer(entry, silent); });
}

} // namespace customers
