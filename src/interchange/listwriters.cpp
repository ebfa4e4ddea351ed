#include "interchange/listwriters.h"

#include "interchange/tlxfile.h"
#include "interchange/tlxnames.h"
#include "platform/messages.h"
#include "platform/oledate.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/shared.h"

#include <QDate>

#include <cmath>
#include <limits>

namespace interchange {

namespace {

const QString kID = QStringLiteral("ID");
const QString kNameID = QStringLiteral("Name ID");
const QString kParent = QStringLiteral("Parent");
const QString kIndentLevel = QStringLiteral("Indent Level");
const QString kSeenOnImport = QStringLiteral("SeenOnImport");
const QString kPrimaryKey = QStringLiteral("PrimaryKey");
const QString kRecNumIndex = QStringLiteral("RecNum & DelCount");
const QString kColon = QStringLiteral(":");
constexpr int kTrue = -1;

enum NameType { custJobType = 0, employeeType = 1, vendorType = 2, otherNameType = 3 };

dao::Recordset openIndexed(const QString& table, const QString& index) {
    dao::Recordset rs = GetRecordSet(table, dao::dbOpenTable);
    rs.setIndex(index);
    return rs;
}

dao::QueryDef query(const char* name) {
    return GetQueryDef(QString::fromLatin1(name));
}

void runDelete(dao::QueryDef& q, qint32 nameId) {
    q.setParameter(QStringLiteral("NameID"), nameId);
    q.Execute();
}

// Sets Parent and Indent Level on the current row, writing only when they differ.
void linkRow(dao::Recordset& rs, qint32 parentId, int level) {
    if (rs.value(kParent).toInt() == parentId && rs.value(kIndentLevel).toInt() == level &&
        !rs.value(kParent).isNull() && !rs.value(kIndentLevel).isNull())
        return;
    rs.Edit();
    rs.setValue(kParent, parentId);
    rs.setValue(kIndentLevel, level);
    rs.Update();
}

} // namespace

double jobDateValue(const QString& text) {
    const QString s = text.trimmed();
    if (s.isEmpty())
        return 0.0;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (ok && std::isfinite(d))
        return d;
    for (const char* format : {"M/d/yyyy", "yyyy-MM-dd"}) {
        const QDate date = QDate::fromString(s, QString::fromLatin1(format));
        if (date.isValid())
            return platform::toOleDate(date);
    }
    return 0.0;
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

ListRecordWriters::ListRecordWriters(CTLXFile& file) : file_(file) {
    names_.byRef = openIndexed(QStringLiteral("Names"), kRecNumIndex);
    names_.byName = openIndexed(QStringLiteral("Names"), QStringLiteral("NameStr"));
    items_.byRef = openIndexed(QStringLiteral("Items"), kRecNumIndex);
    items_.byName = openIndexed(QStringLiteral("Items"), QStringLiteral("Name"));
    classes_.byRef = openIndexed(QStringLiteral("Classes"), kRecNumIndex);
    classes_.byName = openIndexed(QStringLiteral("Classes"), QStringLiteral("Name"));
    customerInfo_ = openIndexed(QStringLiteral("Customer Info"), kPrimaryKey);
    jobInfo_ = openIndexed(QStringLiteral("Job Info"), kPrimaryKey);
    contactInfo_ = openIndexed(QStringLiteral("Contact Info"), kPrimaryKey);
    employeeInfo_ = openIndexed(QStringLiteral("Employee Info"), kPrimaryKey);
    vendorInfo_ = openIndexed(QStringLiteral("Vendor Info"), kPrimaryKey);
    otherNameInfo_ = openIndexed(QStringLiteral("Other Name Info"), kPrimaryKey);
    serviceItemInfo_ = openIndexed(QStringLiteral("Service Item Info"), kPrimaryKey);
    deleteContact_ = query("Delete Contact By RefID");
    deleteJobInfo_ = query("Delete JobInfo By CustID");
    deleteCustInfo_ = query("Delete CustInfo By NameID");
    deleteEmployeeInfo_ = query("Delete EmployeeInfo By NameID");
    deleteVendorInfo_ = query("Delete VendorInfo By NameID");
    deleteOtherNameInfo_ = query("Delete OtherNameInfo By NameID");
}

ListRecordWriters::~ListRecordWriters() {
    cancelEdits();
    for (dao::Recordset* rs : {&names_.byRef, &names_.byName, &items_.byRef, &items_.byName, &classes_.byRef,
                               &classes_.byName, &customerInfo_, &jobInfo_, &contactInfo_, &employeeInfo_,
                               &vendorInfo_, &otherNameInfo_, &serviceItemInfo_})
        if (rs->isOpen())
            rs->Close();
    for (dao::QueryDef* q : {&deleteContact_, &deleteJobInfo_, &deleteCustInfo_, &deleteEmployeeInfo_,
                             &deleteVendorInfo_, &deleteOtherNameInfo_})
        if (q->isOpen())
            q->Close();
}

// An edit left open by a failed write would hold its record: give every one up.
void ListRecordWriters::cancelEdits() {
    for (dao::Recordset* rs : {&names_.byRef, &names_.byName, &items_.byRef, &items_.byName, &classes_.byRef,
                               &classes_.byName, &customerInfo_, &jobInfo_, &contactInfo_, &employeeInfo_,
                               &vendorInfo_, &otherNameInfo_, &serviceItemInfo_})
        if (rs->isOpen() && rs->EditMode() != dao::dbEditNone)
            rs->CancelUpdate();
}

ListRecordWriters::Table& ListRecordWriters::table(List list) {
    switch (list) {
    case List::Names:
        return names_;
    case List::Items:
        return items_;
    case List::Classes:
        break;
    }
    return classes_;
}

ListRecordWriters::Ids ListRecordWriters::readIds() const {
    Ids ids;
    const QString refNum = file_.GetColByName(tlx::REFNUM);
    const QString delCount = file_.GetColByName(tlx::DELCOUNT);
    ids.refNum = static_cast<qint32>(
        wholeNumber(refNum, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
    ids.delCount = static_cast<qint16>(
        wholeNumber(delCount, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
    return ids;
}

bool ListRecordWriters::FindListRow(List list, qint32 refNum, qint16 delCount, const QString& fullName) {
    Table& t = table(list);
    t.found = nullptr;
    t.byRef.Seek(QStringLiteral("="), refNum, delCount);
    if (!t.byRef.NoMatch()) {
        t.found = &t.byRef;
        return true;
    }
    t.byName.Seek(QStringLiteral("="), fullName);
    if (!t.byName.NoMatch()) {
        t.found = &t.byName;
        return true;
    }
    return false;
}

bool ListRecordWriters::FindCurrentRow(List list, const QString& fullName) {
    Ids ids;
    try {
        ids = readIds();
    } catch (const dao::DbError&) {
        table(list).found = nullptr;
        return true;
    }
    return FindListRow(list, ids.refNum, ids.delCount, fullName);
}

QVariant ListRecordWriters::foundValue(List list, const QString& field) {
    Table& t = table(list);
    return t.found ? t.found->value(field) : QVariant();
}

bool ListRecordWriters::DeleteOldInfo(int newType) {
    dao::Recordset& rs = names_.found ? *names_.found : names_.byRef;
    const int oldType = rs.value(QStringLiteral("Type")).toInt();
    const qint32 id = rs.value(kID).toInt();
    if (oldType == newType)
        return false;
    switch (oldType) {
    case custJobType:
        runDelete(deleteContact_, id);
        runDelete(deleteJobInfo_, id);
        runDelete(deleteCustInfo_, id);
        break;
    case employeeType:
        runDelete(deleteEmployeeInfo_, id);
        break;
    case vendorType:
        runDelete(deleteVendorInfo_, id);
        runDelete(deleteContact_, id);
        break;
    case otherNameType:
        runDelete(deleteOtherNameInfo_, id);
        runDelete(deleteContact_, id);
        break;
    default:
        break;
    }
    return true;
}

dao::Recordset& ListRecordWriters::writeListRow(List list, const QString& fullName, bool* changedList,
                                                int newType) {
    const Ids ids = readIds();
    Table& t = table(list);
    dao::Recordset* rs = &t.byRef;
    newEntry_ = !FindListRow(list, ids.refNum, ids.delCount, fullName);
    if (!newEntry_) {
        rs = t.found;
        if (list == List::Names)
            *changedList = DeleteOldInfo(newType);
        rs->Edit();
    } else {
        rs->AddNew();
    }
    rs->setValue(QStringLiteral("RefNum"), ids.refNum);
    rs->setValue(QStringLiteral("DelCount"), ids.delCount);
    rs->setValue(QStringLiteral("TimeStamp"), file_.GetColByName(tlx::TIMESTAMP));
    rs->setValue(kSeenOnImport, kTrue);
    return *rs;
}

qint32 ListRecordWriters::saveAndReread(dao::Recordset& rs, const QString& idField) {
    rs.Update();
    rs.setBookmark(rs.LastModified());
    return rs.value(idField).toInt();
}

// A row just added has a key no row used before (keys are never reused), so none of its info
// rows can exist yet: those are added without looking.
void ListRecordWriters::seekOrAdd(dao::Recordset& rs, const QString& keyField, qint32 key, bool newEntry) {
    if (!newEntry)
        rs.Seek(QStringLiteral("="), key);
    if (newEntry || rs.NoMatch()) {
        rs.AddNew();
        rs.setValue(keyField, key);
    } else {
        rs.Edit();
    }
}

void ListRecordWriters::writeContact(qint32 nameId, bool withAltContact, bool newEntry) {
    seekOrAdd(contactInfo_, QStringLiteral("Ref ID"), nameId, newEntry);
    contactInfo_.setValue(QStringLiteral("AltPhone"), file_.GetColByName(tlx::PHONE2));
    contactInfo_.setValue(QStringLiteral("Fax"), file_.GetColByName(tlx::FAXNUM));
    contactInfo_.setValue(QStringLiteral("Contact"), file_.GetColByName(tlx::CONT1));
    if (withAltContact)
        contactInfo_.setValue(QStringLiteral("AltContact"), file_.GetColByName(tlx::CONT2));
    contactInfo_.setValue(QStringLiteral("CompanyName"), file_.GetColByName(tlx::COMPANYNAME));
    contactInfo_.Update();
}

void ListRecordWriters::reportError(const QString& fullName, int number, const QString& description) const {
    ShowMsg(fullName + LoadResString(7530) + QString::number(number) + QStringLiteral(" - ") + description);
}

namespace {

void setPerson(dao::Recordset& rs, const CTLXFile& file) {
    rs.setValue(QStringLiteral("Salutation"), file.GetColByName(tlx::SALUTATION));
    rs.setValue(QStringLiteral("First"), file.GetColByName(tlx::FIRSTNAME));
    rs.setValue(QStringLiteral("MidInitial"), file.GetColByName(tlx::MIDINIT));
    rs.setValue(QStringLiteral("Last"), file.GetColByName(tlx::LASTNAME));
}

void setAddress(dao::Recordset& rs, const CTLXFile& file, const QString& field, QString (*column)(int)) {
    for (int i = 1; i <= 5; ++i)
        rs.setValue(field + QString::number(i), file.GetColByName(column(i)));
}

// The parent's row and the entry's level, for a new link made at once; -1 and 0 when the entry is
// at the top or its parent is not there (the parent chain then says so).
std::pair<qint32, int> parentLink(dao::Recordset& byName, const QString& fullName) {
    QStringList parts;
    const int n = SplitString(fullName, parts, kColon, true);
    if (n < 2)
        return {-1, 0};
    byName.Seek(QStringLiteral("="), parts[n - 2]);
    if (byName.NoMatch())
        return {-1, 0};
    return {byName.value(kID).toInt(), n - 1};
}

} // namespace

bool ListRecordWriters::WriteCustJob(const QString& fullName) {
    try {
        bool changed = false;
        dao::Recordset& rs = writeListRow(List::Names, fullName, &changed, custJobType);
        rs.setValue(QStringLiteral("Type"), custJobType);
        rs.setValue(QStringLiteral("NameStr"), fullName);
        rs.setValue(QStringLiteral("UnQualName"), IndentName(fullName));
        setAddress(rs, file_, QStringLiteral("Addr"), tlx::BADDR);
        rs.setValue(QStringLiteral("Phone"), file_.GetColByName(tlx::PHONE1));
        setPerson(rs, file_);
        const qint32 nameId = saveAndReread(rs, kID);

        // Linked at once when the parent is there, so that the parent chain finds nothing to change.
        const auto [parentId, level] = parentLink(names_.byName, fullName);
        seekOrAdd(customerInfo_, kNameID, nameId, newEntry_);
        customerInfo_.setValue(kParent, parentId);
        customerInfo_.setValue(kIndentLevel, level);
        setAddress(customerInfo_, file_, QStringLiteral("SAddr"), tlx::SADDR);
        customerInfo_.setValue(QStringLiteral("CustType"), file_.GetColByName(tlx::CTYPE));
        if (changed)
            customerInfo_.setValue(QStringLiteral("WasOther"), kTrue);
        const qint32 custId = saveAndReread(customerInfo_, kID);

        seekOrAdd(jobInfo_, QStringLiteral("Cust ID"), custId, newEntry_);
        jobInfo_.setValue(QStringLiteral("JobDesc"), file_.GetColByName(tlx::JOBDESC));
        jobInfo_.setValue(QStringLiteral("JobType"), file_.GetColByName(tlx::JOBTYPE));
        jobInfo_.setValue(QStringLiteral("JobStatus"), file_.GetColByName(tlx::JOBSTATUS));
        jobInfo_.setValue(QStringLiteral("JobStart"), jobDateValue(file_.GetColByName(tlx::JOBSTART)));
        jobInfo_.setValue(QStringLiteral("JobProjEnd"), jobDateValue(file_.GetColByName(tlx::JOBPROJEND)));
        jobInfo_.setValue(QStringLiteral("JobEnd"), jobDateValue(file_.GetColByName(tlx::JOBEND)));
        jobInfo_.Update();

        writeContact(nameId, true, newEntry_);
        return true;
    } catch (const dao::DbError& e) {
        cancelEdits();
        reportError(fullName, e.number(), e.description());
        return false;
    } catch (...) {
        cancelEdits();
        throw;
    }
}

bool ListRecordWriters::WriteVendor(const QString& fullName) {
    try {
        bool changed = false;
        dao::Recordset& rs = writeListRow(List::Names, fullName, &changed, vendorType);
        rs.setValue(QStringLiteral("Type"), vendorType);
        rs.setValue(QStringLiteral("NameStr"), fullName);
        rs.setValue(QStringLiteral("UnQualName"), fullName);
        setAddress(rs, file_, QStringLiteral("Addr"), tlx::ADDR);
        rs.setValue(QStringLiteral("Phone"), file_.GetColByName(tlx::PHONE1));
        setPerson(rs, file_);
        const qint32 nameId = saveAndReread(rs, kID);

        seekOrAdd(vendorInfo_, kNameID, nameId, newEntry_);
        vendorInfo_.setValue(QStringLiteral("VendType"), file_.GetColByName(tlx::VTYPE));
        vendorInfo_.setValue(QStringLiteral("Tax ID"), file_.GetColByName(tlx::TAXID));
        vendorInfo_.Update();

        writeContact(nameId, true, newEntry_);
        return true;
    } catch (const dao::DbError& e) {
        cancelEdits();
        reportError(fullName, e.number(), e.description());
        return false;
    } catch (...) {
        cancelEdits();
        throw;
    }
}

bool ListRecordWriters::WriteOtherName(const QString& fullName) {
    try {
        bool changed = false;
        dao::Recordset& rs = writeListRow(List::Names, fullName, &changed, otherNameType);
        rs.setValue(QStringLiteral("Type"), otherNameType);
        rs.setValue(QStringLiteral("NameStr"), fullName);
        rs.setValue(QStringLiteral("UnQualName"), fullName);
        setAddress(rs, file_, QStringLiteral("Addr"), tlx::BADDR);
        rs.setValue(QStringLiteral("Phone"), file_.GetColByName(tlx::PHONE1));
        setPerson(rs, file_);
        const qint32 nameId = saveAndReread(rs, kID);

        seekOrAdd(otherNameInfo_, kNameID, nameId, newEntry_);
        if (changed)
            otherNameInfo_.setValue(QStringLiteral("WasCustJob"), kTrue);
        otherNameInfo_.Update();

        writeContact(nameId, false, newEntry_);
        return true;
    } catch (const dao::DbError& e) {
        cancelEdits();
        reportError(fullName, e.number(), e.description());
        return false;
    } catch (...) {
        cancelEdits();
        throw;
    }
}

bool ListRecordWriters::WriteEmployee(const QString& fullName) {
    try {
        bool changed = false;
        dao::Recordset& rs = writeListRow(List::Names, fullName, &changed, employeeType);
        rs.setValue(QStringLiteral("Type"), employeeType);
        rs.setValue(QStringLiteral("NameStr"), fullName);
        rs.setValue(QStringLiteral("UnQualName"), fullName);
        setPerson(rs, file_);
        const qint32 nameId = saveAndReread(rs, kID);

        if (!newEntry_)
            employeeInfo_.Seek(QStringLiteral("="), nameId);
        if (newEntry_ || employeeInfo_.NoMatch()) {
            employeeInfo_.AddNew();
            employeeInfo_.setValue(kNameID, nameId);
            employeeInfo_.Update();
        }
        return true;
    } catch (const dao::DbError& e) {
        cancelEdits();
        reportError(fullName, e.number(), e.description());
        return false;
    } catch (...) {
        cancelEdits();
        throw;
    }
}

bool ListRecordWriters::WriteServiceItem(const QString& fullName) {
    try {
        bool changed = false;
        const QString desc = file_.GetColByName(tlx::DESC);
        dao::Recordset& rs = writeListRow(List::Items, fullName, &changed, 0);
        rs.setValue(QStringLiteral("Type"), 0);
        rs.setValue(QStringLiteral("Name"), fullName);
        rs.setValue(QStringLiteral("Desc"), desc);
        rs.setValue(QStringLiteral("UnQualName"), serviceItemUnQualName(fullName, desc));
        const qint32 itemId = saveAndReread(rs, kID);

        const auto [parentId, level] = parentLink(items_.byName, fullName);
        seekOrAdd(serviceItemInfo_, QStringLiteral("Item ID"), itemId, newEntry_);
        serviceItemInfo_.setValue(kParent, parentId);
        serviceItemInfo_.setValue(kIndentLevel, level);
        serviceItemInfo_.Update();
        return true;
    } catch (const dao::DbError& e) {
        cancelEdits();
        reportError(fullName, e.number(), e.description());
        return false;
    } catch (...) {
        cancelEdits();
        throw;
    }
}

bool ListRecordWriters::WriteClass(const QString& fullName) {
    try {
        bool changed = false;
        // A class's link is written only below the top level, and only when its parent is there.
        const auto [parentId, level] = parentLink(classes_.byName, fullName);
        dao::Recordset& rs = writeListRow(List::Classes, fullName, &changed, 0);
        rs.setValue(QStringLiteral("Name"), fullName);
        rs.setValue(QStringLiteral("UnQualName"), IndentName(fullName));
        if (level > 0) {
            rs.setValue(kParent, parentId);
            rs.setValue(kIndentLevel, level);
        }
        rs.Update();
        return true;
    } catch (const dao::DbError& e) {
        cancelEdits();
        reportError(fullName, e.number(), e.description());
        return false;
    } catch (...) {
        cancelEdits();
        throw;
    }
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
    QStringList parts;
    const int n = SplitString(fullName, parts, kColon, true);
    Table& t = table(list);
    try {
        for (int level = n - 1; level >= 1; --level) {
            t.byName.Seek(QStringLiteral("="), parts[level - 1]);
            if (t.byName.NoMatch())
                throw dao::DbError(dao::errNoCurrentRecord, QStringLiteral("No current record."));
            const qint32 parentId = t.byName.value(kID).toInt();
            t.byName.Seek(QStringLiteral("="), parts[level]);
            if (t.byName.NoMatch())
                throw dao::DbError(dao::errNoCurrentRecord, QStringLiteral("No current record."));
            const qint32 entryId = t.byName.value(kID).toInt();
            dao::Recordset* info = &t.byName;
            if (list != List::Classes) {
                info = list == List::Names ? &customerInfo_ : &serviceItemInfo_;
                info->Seek(QStringLiteral("="), entryId);
                if (info->NoMatch())
                    throw dao::DbError(dao::errNoCurrentRecord, QStringLiteral("No current record."));
            }
            linkRow(*info, parentId, level);
        }
    } catch (const dao::DbError& e) {
        // The levels above a missing parent are left as they are; the import goes on.
        cancelEdits();
        reportError(fullName, e.number(), e.description());
    }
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
