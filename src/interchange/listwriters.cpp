#include "interchange/listwriters.h"

#include "interchange/listtable.h"
#include "interchange/tlxfile.h"
#include "interchange/tlxnames.h"
#include "platform/messages.h"
#include "platform/oledate.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/shared.h"
#include "store/state.h"

#include <QDate>
#include <QHash>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace interchange {

namespace {

const QString kColon = QStringLiteral(":");
using listtable::kTrue;
using listtable::quoted;

enum NameType { custJobType = 0, employeeType = 1, vendorType = 2, otherNameType = 3 };

dao::QueryDef query(const char* name) {
    return GetQueryDef(QString::fromLatin1(name));
}

void runDelete(dao::QueryDef& q, qint64 nameId) {
    q.setParameter(QStringLiteral("NameID"), nameId);
    q.Execute();
}

// The message of a record that could not be written: its full name, the error number and text.
void reportError(const QString& fullName, int number, const QString& description) {
    ShowMsg(platform::quotedValue(fullName) + LoadResString(7530) + QString::number(number) +
            QStringLiteral(" - ") + description);
}

[[noreturn]] void noCurrentRecord() {
    throw dao::DbError(dao::errNoCurrentRecord, QStringLiteral("No current record."));
}

} // namespace

namespace {

// The columns of the three list tables, in the order the writers set them.
enum NamesColumn {
    nRefNum,
    nDelCount,
    nTimeStamp,
    nSeen,
    nType,
    nNameStr,
    nUnQualName,
    nAddr1,
    nPhone = nAddr1 + 5,
    nSalutation,
    nFirst,
    nMidInitial,
    nLast
};
const QStringList kNamesColumns = {"RefNum",     "DelCount",   "TimeStamp", "SeenOnImport", "Type",
                                   "NameStr",    "UnQualName", "Addr1",     "Addr2",        "Addr3",
                                   "Addr4",      "Addr5",      "Phone",     "Salutation",   "First",
                                   "MidInitial", "Last"};
// Items and Classes share their first columns: the list fields, then the name.
enum ListColumn { lRefNum, lDelCount, lTimeStamp, lSeen, lName, lUnQualName, lType, lDesc };
const QStringList kItemsColumns = {"RefNum", "DelCount",   "TimeStamp", "SeenOnImport",
                                   "Name",   "UnQualName", "Type",      "Desc"};
enum ClassColumn { cParent = lUnQualName + 1, cIndentLevel };
const QStringList kClassesColumns = {"RefNum", "DelCount",   "TimeStamp", "SeenOnImport",
                                     "Name",   "UnQualName", "Parent",    "Indent Level"};
// The lookups every list table has, in this order.
enum ListLookup { byRef, byName };
// The info tables: their key (the entry's ID, or the "Customer Info" ID for "Job Info"), then the
// columns the writers fill, in the order of the constructor's lists.
enum InfoColumn { infoKey = 0 };
// The info rows that hold a link (customers:jobs, service items) have it next after the key.
enum LinkColumn { infoParent = 1, infoIndentLevel };
enum CustomerInfoColumn { ciSAddr1 = infoIndentLevel + 1, ciCustType = ciSAddr1 + 5, ciWasOther };
enum JobInfoColumn { jiJobDesc = 1, jiJobType, jiJobStatus, jiJobStart, jiJobProjEnd, jiJobEnd };
enum ContactInfoColumn { coAltPhone = 1, coFax, coContact, coAltContact, coCompanyName };
enum VendorInfoColumn { viVendType = 1, viTaxId };
enum OtherNameInfoColumn { onWasCustJob = 1 };

} // namespace

// The name lists other than customers:jobs differ only in these: their "Type", whether their rows
// have an address and which, their info table with the file's columns it takes, the flag their info
// row gets when the name came from another list, and their contact row.
struct ListRecordWriters::NameKind {
    int type;
    QString (*address)(int); // the file's address columns; none for names without an address
    std::unique_ptr<Table> ListRecordWriters::*info;
    std::vector<std::pair<int, QString>> infoColumns; // info table column number, file column
    int flagColumn;                                   // -1 for none
    enum { noContact, contact, contactWithAlt } contactRow;
};

ListRecordWriters::ListRecordWriters(CTLXFile& file) : file_(file) {
    auto listTable = [&](const QString& name, const QStringList& columns, const QString& nameColumn) {
        auto t = std::make_unique<Table>(name, columns);
        // As a Seek on the indexes finds them: the first row of equal keys in key order.
        t->addLookup(
            QStringLiteral("\"RefNum\"=?1 AND \"DelCount\"=?2 ORDER BY \"RefNum\",\"DelCount\",rowid"));
        t->addLookup(quoted(nameColumn) + QStringLiteral("=?1 ORDER BY ") + quoted(nameColumn) +
                     QStringLiteral(",rowid"));
        return t;
    };
    names_ = listTable(QStringLiteral("Names"), kNamesColumns, QStringLiteral("NameStr"));
    items_ = listTable(QStringLiteral("Items"), kItemsColumns, QStringLiteral("Name"));
    classes_ = listTable(QStringLiteral("Classes"), kClassesColumns, QStringLiteral("Name"));
    const std::pair<const char*, const char*> idQueries[] = {
        {"Names", "NameStr"}, {"Items", "Name"}, {"Classes", "Name"}};
    for (size_t i = 0; i < std::size(idQueries); ++i) {
        const QString column = quoted(QString::fromLatin1(idQueries[i].second));
        idByName_[i] = PrepareStatement(QStringLiteral("SELECT \"ID\" FROM ") +
                                        quoted(QString::fromLatin1(idQueries[i].first)) +
                                        QStringLiteral(" WHERE ") + column + QStringLiteral("=?1 ORDER BY ") +
                                        column + QStringLiteral(",rowid LIMIT 1"));
    }
    auto infoTable = [&](const QString& name, const QString& key, QStringList columns) {
        columns.prepend(key);
        auto t = std::make_unique<Table>(name, columns);
        t->addLookup(quoted(key) + QStringLiteral("=?1 ORDER BY ") + quoted(key) + QStringLiteral(",rowid"));
        return t;
    };
    customerInfo_ = infoTable(
        QStringLiteral("Customer Info"), QStringLiteral("Name ID"),
        {"Parent", "Indent Level", "SAddr1", "SAddr2", "SAddr3", "SAddr4", "SAddr5", "CustType", "WasOther"});
    jobInfo_ = infoTable(QStringLiteral("Job Info"), QStringLiteral("Cust ID"),
                         {"JobDesc", "JobType", "JobStatus", "JobStart", "JobProjEnd", "JobEnd"});
    contactInfo_ = infoTable(QStringLiteral("Contact Info"), QStringLiteral("Ref ID"),
                             {"AltPhone", "Fax", "Contact", "AltContact", "CompanyName"});
    employeeInfo_ = infoTable(QStringLiteral("Employee Info"), QStringLiteral("Name ID"), {});
    vendorInfo_ = infoTable(QStringLiteral("Vendor Info"), QStringLiteral("Name ID"), {"VendType", "Tax ID"});
    otherNameInfo_ = infoTable(QStringLiteral("Other Name Info"), QStringLiteral("Name ID"), {"WasCustJob"});
    serviceItemInfo_ =
        infoTable(QStringLiteral("Service Item Info"), QStringLiteral("Item ID"), {"Parent", "Indent Level"});
    deleteContact_ = query("Delete Contact By RefID");
    deleteJobInfo_ = query("Delete JobInfo By CustID");
    deleteCustInfo_ = query("Delete CustInfo By NameID");
    deleteEmployeeInfo_ = query("Delete EmployeeInfo By NameID");
    deleteVendorInfo_ = query("Delete VendorInfo By NameID");
    deleteOtherNameInfo_ = query("Delete OtherNameInfo By NameID");
}

ListRecordWriters::~ListRecordWriters() {
    for (dao::QueryDef* q : {&deleteContact_, &deleteJobInfo_, &deleteCustInfo_, &deleteEmployeeInfo_,
                             &deleteVendorInfo_, &deleteOtherNameInfo_})
        if (q->isOpen())
            q->Close();
}

ListRecordWriters::Table& ListRecordWriters::table(List list) {
    switch (list) {
    case List::Names:
        return *names_;
    case List::Items:
        return *items_;
    case List::Classes:
        break;
    }
    return *classes_;
}

ListRecordWriters::Found& ListRecordWriters::found(List list) {
    return found_[static_cast<size_t>(list)];
}

ListRecordWriters::Ids ListRecordWriters::readIds() const {
    Ids ids;
    // Each value taken as it is read, so that a failure names its column (lastColumnRead).
    ids.refNum =
        static_cast<qint32>(wholeNumber(file_.GetColByName(tlx::REFNUM), std::numeric_limits<qint32>::min(),
                                        std::numeric_limits<qint32>::max()));
    ids.delCount =
        static_cast<qint16>(wholeNumber(file_.GetColByName(tlx::DELCOUNT), std::numeric_limits<qint16>::min(),
                                        std::numeric_limits<qint16>::max()));
    return ids;
}

bool ListRecordWriters::FindListRow(List list, qint32 refNum, qint16 delCount, const QString& fullName) {
    Table& t = table(list);
    Found& f = found(list);
    f = Found();
    t.lookup(byRef).bindInt(1, refNum);
    t.lookup(byRef).bindInt(2, delCount);
    bool hit = t.find(byRef);
    if (!hit) {
        t.lookup(byName).bindText(1, fullName);
        hit = t.find(byName);
    }
    if (!hit)
        return false;
    f.id = t.foundId();
    if (list == List::Names) {
        if (const auto type = t.storedWhole(nType))
            f.type = static_cast<int>(*type);
    } else if (list == List::Items) {
        if (const auto type = t.storedWhole(lType))
            f.type = static_cast<int>(*type);
    }
    return true;
}

bool ListRecordWriters::FindCurrentRow(List list, const QString& fullName) {
    Ids ids;
    try {
        ids = readIds();
    } catch (const dao::DbError&) {
        found(list) = Found();
        return true;
    }
    return FindListRow(list, ids.refNum, ids.delCount, fullName);
}

std::optional<int> ListRecordWriters::foundType(List list) const {
    return found_[static_cast<size_t>(list)].type;
}

bool ListRecordWriters::DeleteOldInfo(int newType) {
    const Found& f = found(List::Names);
    const int oldType = f.type.value_or(0);
    if (oldType == newType)
        return false;
    switch (oldType) {
    case custJobType:
        runDelete(deleteContact_, f.id);
        runDelete(deleteJobInfo_, f.id);
        runDelete(deleteCustInfo_, f.id);
        break;
    case employeeType:
        runDelete(deleteEmployeeInfo_, f.id);
        break;
    case vendorType:
        runDelete(deleteVendorInfo_, f.id);
        runDelete(deleteContact_, f.id);
        break;
    case otherNameType:
        runDelete(deleteOtherNameInfo_, f.id);
        runDelete(deleteContact_, f.id);
        break;
    default:
        break;
    }
    return true;
}

// Finds the entry's row and sets the fields every list row takes; the caller sets the rest and
// writes it with insert (newEntry_) or update.
qint64 ListRecordWriters::writeListRow(List list, const QString& fullName, bool* changedList, int newType) {
    linked_.reset();
    const Ids ids = readIds();
    Table& t = table(list);
    newEntry_ = !FindListRow(list, ids.refNum, ids.delCount, fullName);
    if (!newEntry_ && list == List::Names)
        *changedList = DeleteOldInfo(newType);
    t.clear();
    t.setWhole(lRefNum, ids.refNum);
    t.setWhole(lDelCount, ids.delCount);
    t.setText(lTimeStamp, file_.GetColByName(tlx::TIMESTAMP));
    t.setWhole(lSeen, kTrue);
    return newEntry_ ? -1 : t.foundId();
}

namespace {

// Writes the row with the values set: added when it is new, else changed where it differs.
qint64 save(ListRecordWriters::Table& t, bool isNew) {
    if (isNew)
        return t.insert();
    t.update();
    return t.foundId();
}

// Finds the info row keyed by key unless the entry is new (keys are never reused, so a new entry
// has none), and starts its values with the key.
void startInfo(ListRecordWriters::Table& t, qint64 key, bool newEntry, bool* isNew) {
    *isNew = newEntry;
    if (!newEntry) {
        t.lookup(infoKey).bindInt(1, key);
        *isNew = !t.find(infoKey);
    }
    t.clear();
    t.setWhole(infoKey, key);
}

} // namespace

void ListRecordWriters::writeContact(qint64 nameId, bool withAltContact) {
    Table& t = *contactInfo_;
    bool isNew = false;
    startInfo(t, nameId, newEntry_, &isNew);
    t.setText(coAltPhone, file_.GetColByName(tlx::PHONE2));
    t.setText(coFax, file_.GetColByName(tlx::FAXNUM));
    t.setText(coContact, file_.GetColByName(tlx::CONT1));
    if (withAltContact)
        t.setText(coAltContact, file_.GetColByName(tlx::CONT2));
    t.setText(coCompanyName, file_.GetColByName(tlx::COMPANYNAME));
    save(t, isNew);
}

qint64 ListRecordWriters::idByName(List list, const QString& name) {
    dao::Statement& s = idByName_[static_cast<size_t>(list)];
    s.bindText(1, name);
    dao::ForwardReader row = s.query();
    const qint64 id = row.next() ? row.toInt(0) : -1;
    row.close();
    return id;
}

// A new entry is the only row of its name (its lookup by name found none) and its link was just
// written from the same lookup of its parent that the chain makes, so the chain has nothing to
// change on its level. Called when the writer has written its last row.
void ListRecordWriters::noteLinked(List list, const QString& fullName, qint64 parentId) {
    if (newEntry_ && parentId >= 0)
        linked_ = Linked{list, fullName, parentId, App().TimerDB.TotalChanges()};
}

// The parent's row and the entry's level, for a new link made at once; -1 and 0 when the entry is
// at the top or its parent is not there (the parent chain then says so).
std::pair<qint32, int> ListRecordWriters::parentLink(List list, const QString& fullName) {
    QStringList parts;
    const int n = SplitString(fullName, parts, kColon, true);
    if (n < 2)
        return {-1, 0};
    const qint64 parent = idByName(list, parts[n - 2]);
    if (parent < 0)
        return {-1, 0};
    return {static_cast<qint32>(parent), n - 1};
}

// Starts the info row of an entry with its link, made at once when the parent is there so that
// the parent chain finds nothing to change; answers the parent's row, -1 when there is none.
qint64 ListRecordWriters::startLinkedInfo(Table& info, List list, qint64 key, const QString& fullName,
                                          bool* isNew) {
    const auto [parentId, level] = parentLink(list, fullName);
    startInfo(info, key, newEntry_, isNew);
    info.setWhole(infoParent, parentId);
    info.setWhole(infoIndentLevel, level);
    return parentId;
}

namespace {

// Runs one record's write; an engine error is reported under the record's full name.
template <typename Write> bool reporting(const QString& fullName, Write write) {
    try {
        write();
        return true;
    } catch (const dao::DbError& e) {
        reportError(fullName, e.number(), e.description());
        return false;
    }
}

void setNameAndPerson(ListRecordWriters::Table& t, const CTLXFile& file, int type, const QString& fullName,
                      const QString& unQualName, QString (*address)(int)) {
    t.setWhole(nType, type);
    t.setText(nNameStr, fullName);
    t.setText(nUnQualName, unQualName);
    if (address) {
        for (int i = 1; i <= 5; ++i)
            t.setText(nAddr1 + i - 1, file.GetColByName(address(i)));
        t.setText(nPhone, file.GetColByName(tlx::PHONE1));
    }
    t.setText(nSalutation, file.GetColByName(tlx::SALUTATION));
    t.setText(nFirst, file.GetColByName(tlx::FIRSTNAME));
    t.setText(nMidInitial, file.GetColByName(tlx::MIDINIT));
    t.setText(nLast, file.GetColByName(tlx::LASTNAME));
}

} // namespace

bool ListRecordWriters::WriteCustJob(const QString& fullName) {
    return reporting(fullName, [&] {
        bool changed = false;
        writeListRow(List::Names, fullName, &changed, custJobType);
        setNameAndPerson(*names_, file_, custJobType, fullName, IndentName(fullName), tlx::BADDR);
        const qint64 nameId = save(*names_, newEntry_);

        Table& cust = *customerInfo_;
        bool isNew = false;
        const qint64 parentId = startLinkedInfo(cust, List::Names, nameId, fullName, &isNew);
        for (int i = 1; i <= 5; ++i)
            cust.setText(ciSAddr1 + i - 1, file_.GetColByName(tlx::SADDR(i)));
        cust.setText(ciCustType, file_.GetColByName(tlx::CTYPE));
        if (changed)
            cust.setWhole(ciWasOther, kTrue);
        const qint64 custId = save(cust, isNew);

        Table& job = *jobInfo_;
        startInfo(job, custId, newEntry_, &isNew);
        job.setText(jiJobDesc, file_.GetColByName(tlx::JOBDESC));
        job.setText(jiJobType, file_.GetColByName(tlx::JOBTYPE));
        job.setText(jiJobStatus, file_.GetColByName(tlx::JOBSTATUS));
        job.setReal(jiJobStart, jobDateValue(file_.GetColByName(tlx::JOBSTART)));
        job.setReal(jiJobProjEnd, jobDateValue(file_.GetColByName(tlx::JOBPROJEND)));
        job.setReal(jiJobEnd, jobDateValue(file_.GetColByName(tlx::JOBEND)));
        save(job, isNew);

        writeContact(nameId, true);
        noteLinked(List::Names, fullName, parentId);
    });
}

// Vendors, other names and employees: the "Names" row, the info row of the list and the contact row.
bool ListRecordWriters::writeName(const NameKind& kind, const QString& fullName) {
    return reporting(fullName, [&] {
        bool changed = false;
        writeListRow(List::Names, fullName, &changed, kind.type);
        setNameAndPerson(*names_, file_, kind.type, fullName, fullName, kind.address);
        const qint64 nameId = save(*names_, newEntry_);

        Table& info = *(this->*kind.info);
        bool isNew = false;
        startInfo(info, nameId, newEntry_, &isNew);
        for (const auto& [column, fileColumn] : kind.infoColumns)
            info.setText(column, file_.GetColByName(fileColumn));
        if (changed && kind.flagColumn >= 0)
            info.setWhole(kind.flagColumn, kTrue);
        save(info, isNew);

        if (kind.contactRow != NameKind::noContact)
            writeContact(nameId, kind.contactRow == NameKind::contactWithAlt);
    });
}

bool ListRecordWriters::WriteVendor(const QString& fullName) {
    static const NameKind vendor{vendorType,
                                 tlx::ADDR,
                                 &ListRecordWriters::vendorInfo_,
                                 {{viVendType, tlx::VTYPE}, {viTaxId, tlx::TAXID}},
                                 -1,
                                 NameKind::contactWithAlt};
    return writeName(vendor, fullName);
}

bool ListRecordWriters::WriteOtherName(const QString& fullName) {
    static const NameKind otherName{otherNameType, tlx::BADDR,       &ListRecordWriters::otherNameInfo_, {},
                                    onWasCustJob,  NameKind::contact};
    return writeName(otherName, fullName);
}

bool ListRecordWriters::WriteEmployee(const QString& fullName) {
    static const NameKind employee{employeeType, nullptr, &ListRecordWriters::employeeInfo_,
                                   {},           -1,      NameKind::noContact};
    return writeName(employee, fullName);
}

bool ListRecordWriters::WriteServiceItem(const QString& fullName) {
    return reporting(fullName, [&] {
        bool changed = false;
        const QString desc = file_.GetColByName(tlx::DESC);
        writeListRow(List::Items, fullName, &changed, 0);
        Table& t = *items_;
        t.setWhole(lType, 0);
        t.setText(lName, fullName);
        t.setText(lDesc, desc);
        t.setText(lUnQualName, serviceItemUnQualName(fullName, desc));
        const qint64 itemId = save(t, newEntry_);

        Table& info = *serviceItemInfo_;
        bool isNew = false;
        const qint64 parentId = startLinkedInfo(info, List::Items, itemId, fullName, &isNew);
        save(info, isNew);
        noteLinked(List::Items, fullName, parentId);
    });
}

bool ListRecordWriters::WriteClass(const QString& fullName) {
    return reporting(fullName, [&] {
        bool changed = false;
        // A class's link is written only below the top level, and only when its parent is there.
        const auto [parentId, level] = parentLink(List::Classes, fullName);
        writeListRow(List::Classes, fullName, &changed, 0);
        Table& t = *classes_;
        t.setText(lName, fullName);
        t.setText(lUnQualName, IndentName(fullName));
        if (level > 0) {
            t.setWhole(cParent, parentId);
            t.setWhole(cIndentLevel, level);
        }
        save(t, newEntry_);
        noteLinked(List::Classes, fullName, parentId);
    });
}

void ListRecordWriters::SetCustJobParentChain(const QString& fullName) {
    setParentChain(List::Names, fullName);
}
void ListRecordWriters::SetServiceItemParentChain(const QString& fullName) {
    setParentChain(List::Items, fullName);
}
void ListRecordWriters::SetClassParentChain(const QString& fullName) {
    setParentChain(List::Classes, fullName);
}

void ListRecordWriters::setParentChain(List list, const QString& fullName) {
    const QScopedValueRollback<bool> chaining(settingChain_, true);
    QStringList parts;
    const int n = SplitString(fullName, parts, kColon, true);
    // An entry just added and linked starts the chain at its parent.
    int top = n - 1;
    qint64 entryId = -1;
    if (linked_ && linked_->list == list && linked_->fullName == fullName &&
        linked_->changes == App().TimerDB.TotalChanges()) {
        top = n - 2;
        entryId = linked_->parentId;
    }
    linked_.reset();
    try {
        // The parent found for one level is the entry of the level above: looked up once.
        for (int level = top; level >= 1; --level) {
            const qint64 parentId = idByName(list, parts[level - 1]);
            if (parentId < 0)
                noCurrentRecord();
            // The link is on the info row of customers:jobs and items, on the row itself for classes.
            Table* info = classes_.get();
            int parentColumn = cParent;
            if (list == List::Classes) {
                info->lookup(byName).bindText(1, parts[level]);
                if (!info->find(byName))
                    noCurrentRecord();
            } else {
                if (entryId < 0)
                    entryId = idByName(list, parts[level]);
                if (entryId < 0)
                    noCurrentRecord();
                info = list == List::Names ? customerInfo_.get() : serviceItemInfo_.get();
                parentColumn = infoParent;
                info->lookup(infoKey).bindInt(1, entryId);
                if (!info->find(infoKey))
                    noCurrentRecord();
            }
            info->clear();
            info->setWhole(parentColumn, parentId);
            info->setWhole(parentColumn + 1, level);
            info->update();
            entryId = parentId;
        }
    } catch (const dao::DbError& e) {
        // The levels above a missing parent are left as they are; the import goes on.
        reportError(fullName, e.number(), e.description());
    }
}

double jobDateValue(const QString& text) {
    const QString s = text.trimmed();
    if (s.isEmpty())
        return 0.0;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (ok && std::isfinite(d))
        return d;
    // Month first as the date fields read it (mm/dd/yy as the accounting program and the export
    // write it, M/d/yyyy), or yyyy-MM-dd.
    if (const std::optional<QDate> date = platform::dateFromText(s))
        return platform::toOleDate(*date);
    const QDate iso = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
    return iso.isValid() ? platform::toOleDate(iso) : 0.0;
}

QString serviceItemUnQualName(const QString& fullName, const QString& desc) {
    QString text = IndentName(fullName);
    if (!desc.isEmpty()) {
        text += QStringLiteral(" \u00B0 ") + desc.left(18);
        if (desc.size() > 18)
            text += QStringLiteral("...");
    }
    return text;
}

qint64 wholeNumber(const QString& text, qint64 low, qint64 high) {
    const QString s = text.trimmed();
    bool ok = false;
    qint64 v = s.toLongLong(&ok);
    if (!ok) {
        const double d = s.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw dao::DbError(13, QStringLiteral("Type mismatch"));
        if (std::fabs(d) > 9.2e18)
            throw dao::DbError(6, QStringLiteral("Overflow"));
        v = static_cast<qint64>(std::nearbyint(d));
    }
    if (v < low || v > high)
        throw dao::DbError(6, QStringLiteral("Overflow"));
    return v;
}

} // namespace interchange
