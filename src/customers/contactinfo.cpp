/*
 * Reads and writes the contact information of one name across the Names, Customer Info and Contact
 * Info tables, whose rows are all found by the same key, CustJobID, on their PrimaryKey index; a
 * new customer also gets a Job Info row. kContactBoxes maps each dialog box to its table and
 * field, so sizing, reading and writing walk the same table, and only the two name boxes are
 * handled apart, being split from and joined into NameStr. SaveContactInfo relies on the mode and
 * the first name that AddNewCust or Populate set. Populate and SaveContactInfo do their database
 * work inside DeliverGuarded, and a save runs in one WorkTransaction.
 */
#include "customers/contactinfo.h"

#include "customers/worktrans.h"
#include "platform/messages.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/shared.h"

#include <QStringList>

namespace customers {

namespace {

const QString kNames = QStringLiteral("Names");
const QString kCustomerInfo = QStringLiteral("Customer Info");
const QString kJobInfo = QStringLiteral("Job Info");
const QString kContactInfo = QStringLiteral("Contact Info");
const QString kNameStr = QStringLiteral("NameStr");
const QString kPrimaryKey = QStringLiteral("PrimaryKey");

QString res(int number) {
    return LoadResString(number);
}

QString table(const ContactBoxSpec& spec) {
    return QString::fromLatin1(spec.table);
}
QString field(const ContactBoxSpec& spec) {
    return QString::fromLatin1(spec.field);
}
bool isNameBox(int box) {
    return box == kJobNameBox || box == kCustomerBox;
}

// An empty box is stored as "", not as Null.
QString stored(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

// The row of a table whose primary key is key; the recordset is closed when there is none.
dao::Recordset seekRow(const QString& name, qint64 key) {
    dao::Recordset rs = GetRecordSet(name, dao::dbOpenTable);
    rs.setIndex(kPrimaryKey);
    rs.Seek(QStringLiteral("="), key);
    // Callers tell a missing row by isOpen() being false.
    if (rs.NoMatch())
        rs.Close();
    return rs;
}

// The full name split into the customer part (every segment but the last) and the job's name
// (the last segment); a name without ":" is a customer's.
void SplitCustomerName(const QString& nameStr, QString& customer, QString& job) {
    QStringList parts;
    // Example: "A:B:C" gives customer "A:B" and job "C", while "A" gives customer "A" and an empty
    // job.
    const int count = SplitString(nameStr, parts, QStringLiteral(":"), false);
    if (count < 2) {
        customer = nameStr;
        job = QStringLiteral("");
        return;
    }
    job = parts.takeLast();
    customer = parts.join(QLatin1Char(':'));
}

} // namespace

const std::array<ContactBoxSpec, kContactBoxCount> kContactBoxes = {{
    {11, 5510, "Names", "NameStr"},
    {5, 5503, "Names", "NameStr"},
    {6, 5515, "Contact Info", "CompanyName"},
    {7, 5514, "Names", "Salutation"},
    {8, 5513, "Names", "First"},
    {10, 5504, "Names", "MidInitial"},
    {9, 5512, "Names", "Last"},
    {21, 5511, "Names", "Addr1"},
    {20, 0, "Names", "Addr2"},
    {19, 0, "Names", "Addr3"},
    {18, 0, "Names", "Addr4"},
    {17, 0, "Names", "Addr5"},
    {0, 5502, "Contact Info", "Contact"},
    {1, 5509, "Names", "Phone"},
    {2, 5508, "Contact Info", "Fax"},
    {3, 5507, "Contact Info", "AltPhone"},
    {4, 5506, "Contact Info", "AltContact"},
    {16, 5505, "Customer Info", "SAddr1"},
    {15, 0, "Customer Info", "SAddr2"},
    {14, 0, "Customer Info", "SAddr3"},
    {13, 0, "Customer Info", "SAddr4"},
    {12, 0, "Customer Info", "SAddr5"},
}};

void ContactInfo::AddNewCust() {
    // -1 stands for no row yet; save sets the real ID once the rows are added.
    CustJobID = -1;
    mode_ = ModeNew;
}

void ContactInfo::reset() {
    mode_ = ModeNotSet;
    isJob_ = false;
    firstName_.clear();
}

void ContactInfo::readSizes() {
    // Each box's limit is the width of its field in the table, so the two name boxes get NameStr's
    // width. Populate then sets the customer box to kCustomerNameLength for a customer or a new
    // name.
    for (const QString& name : {kNames, kCustomerInfo, kContactInfo}) {
        dao::Recordset rs = GetRecordSet(name, dao::dbOpenTable);
        for (const ContactBoxSpec& spec : kContactBoxes)
            if (table(spec) == name)
                MaxLength[static_cast<size_t>(spec.box)] = rs.Fields(field(spec)).Size();
        rs.Close();
    }
}

bool ContactInfo::Populate() {
    return DeliverGuarded([this] {
        readSizes();
        if (mode_ == ModeNew) {
            // A new customer starts with every box empty and, being a customer rather than a job,
            // with the customer box limited to the top segment's length.
            for (QString& text : Text)
                text = QStringLiteral("");
            isJob_ = false;
            firstName_.clear();
            MaxLength[kCustomerBox] = kCustomerNameLength;
            return true;
        }

        dao::Recordset names = seekRow(kNames, CustJobID);
        dao::Recordset info = seekRow(kCustomerInfo, CustJobID);
        dao::Recordset contact = seekRow(kContactInfo, CustJobID);
        // All three rows must exist; each recordset is closed before the refusal.
        if (!names.isOpen() || !info.isOpen() || !contact.isOpen()) {
            for (dao::Recordset* rs : {&names, &info, &contact})
                rs->Close();
            ShowMsg(res(5548));
            return false;
        }

        for (const ContactBoxSpec& spec : kContactBoxes) {
            // The name boxes come from NameStr and are split below instead.
            if (isNameBox(spec.box))
                continue;
            // Any table other than Names and Contact Info is Customer Info, the only other table
            // kContactBoxes names.
            const dao::Recordset& rs =
                table(spec) == kNames ? names : (table(spec) == kContactInfo ? contact : info);
            Text[static_cast<size_t>(spec.box)] = NullToStr(rs.value(field(spec)));
        }
        firstName_ = NullToStr(names.value(kNameStr));
        SplitCustomerName(firstName_, Text[kCustomerBox], Text[kJobNameBox]);
        // Only an unset mode is chosen here, so a mode set earlier is kept. Otherwise a name whose
        // Exported field is nonzero becomes read-only.
        if (mode_ == ModeNotSet)
            mode_ = names.value(QStringLiteral("Exported")).toInt() != 0 ? ModeReadOnly : ModeEditable;
        // A job has a nonzero Indent Level. Only a customer's name box is narrowed to
        // kCustomerNameLength; a job's keeps NameStr's width.
        isJob_ = info.value(QStringLiteral("Indent Level")).toInt() != 0;
        if (!isJob_)
            MaxLength[kCustomerBox] = kCustomerNameLength;
        for (dao::Recordset* rs : {&names, &info, &contact})
            rs->Close();
        return true;
    });
}

bool ContactInfo::refusesKey(int box, QChar key) const {
    // In a read-only mode nothing counts as refused.
    if (!editable())
        return false;
    return key == QLatin1Char('"') || (box == kCustomerBox && key == QLatin1Char(':'));
}

QString ContactInfo::withoutRefused(int box, const QString& text) const {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (!refusesKey(box, c))
            kept += c;
    return kept;
}

bool ContactInfo::SaveContactInfo() {
    // Both parts are trimmed and joined with ":". For example, customer " A " and job " B " give
    // "A:B", and an empty job gives just "A".
    const QString customer = Text[kCustomerBox].trimmed();
    if (customer.isEmpty()) {
        ShowMsg(res(5521));
        return false;
    }
    const QString job = Text[kJobNameBox].trimmed();
    const QString fullName = job.isEmpty() ? customer : customer + QLatin1Char(':') + job;
    return DeliverGuarded([&] { return save(fullName); });
}

// Whether another name of any list already has this full name.
bool ContactInfo::nameInUse(const QString& fullName) {
    dao::Recordset names = GetRecordSet(kNames, dao::dbOpenTable);
    names.setIndex(kNameStr);
    names.Seek(QStringLiteral("="), fullName);
    bool used = false;
    // The index compares without case, as the name check must; the name itself does not count.
    for (; !names.NoMatch() && !names.eof(); names.MoveNext()) {
        if (names.value(kNameStr).toString().compare(fullName, Qt::CaseInsensitive) != 0)
            break;
        if (names.value(QStringLiteral("ID")).toInt() != CustJobID) {
            used = true;
            break;
        }
    }
    names.Close();
    return used;
}

bool ContactInfo::save(const QString& fullName) {
    auto refill = [this] {
        if (RefillCustomerList)
            RefillCustomerList();
    };
    // The name is checked only where it can clash: always for a new customer, and for an editable
    // one only when the full name changed, while a read-only name is never checked. The comparison
    // with firstName_ is case-sensitive, so a change of case alone is checked too and passes,
    // because its own ID is skipped.
    if ((mode_ == ModeNew || (mode_ == ModeEditable && fullName != firstName_)) && nameInUse(fullName)) {
        ShowMsg(res(5523));
        refill();
        return false;
    }

    auto writeBoxes = [this](dao::Recordset& rs, const QString& name) {
        for (const ContactBoxSpec& spec : kContactBoxes)
            if (table(spec) == name && !isNameBox(spec.box))
                rs.setValue(field(spec), stored(Text[static_cast<size_t>(spec.box)]));
    };

    // The rows of one name change together.
    WorkTransaction transaction;
    if (mode_ == ModeNew) {
        dao::Recordset names = GetRecordSet(kNames, dao::dbOpenDynaset);
        // Names gets its row first, because its ID is the value the Customer Info and Contact Info
        // rows store.
        names.AddNew();
        names.setValue(kNameStr, fullName);
        names.setValue(QStringLiteral("UnQualName"), IndentName(fullName));
        names.setValue(QStringLiteral("Type"), 0);
        names.setValue(QStringLiteral("Exported"), 0);
        names.setValue(QStringLiteral("SeenOnImport"), 0);
        writeBoxes(names, kNames);
        names.Update();
        // Moving to the last modified row reads back the ID the table assigned to the new row.
        names.setBookmark(names.LastModified());
        const int nameId = names.value(QStringLiteral("ID")).toInt();
        names.Close();

        dao::Recordset info = GetRecordSet(kCustomerInfo, dao::dbOpenDynaset);
        info.AddNew();
        info.setValue(QStringLiteral("Name ID"), nameId);
        // A new name is a top-level customer: no parent and indent level 0.
        info.setValue(QStringLiteral("Parent"), -1);
        info.setValue(QStringLiteral("Indent Level"), 0);
        writeBoxes(info, kCustomerInfo);
        info.Update();
        info.setBookmark(info.LastModified());
        const int custId = info.value(QStringLiteral("ID")).toInt();
        info.Close();

        dao::Recordset jobs = GetRecordSet(kJobInfo, dao::dbOpenDynaset);
        jobs.AddNew();
        // The job row refers to the Customer Info row's own ID, not to the name's ID.
        jobs.setValue(QStringLiteral("Cust ID"), custId);
        jobs.Update();
        jobs.Close();

        dao::Recordset contact = GetRecordSet(kContactInfo, dao::dbOpenDynaset);
        contact.AddNew();
        contact.setValue(QStringLiteral("Ref ID"), nameId);
        writeBoxes(contact, kContactInfo);
        contact.Update();
        contact.Close();

        // Only after the commit does the object take the new ID and become editable, so a later
        // save edits these rows instead of adding more.
        transaction.commit();
        CustJobID = nameId;
        mode_ = ModeEditable;
        firstName_ = fullName;
        refill();
        return true;
    }

    dao::Recordset names = seekRow(kNames, CustJobID);
    dao::Recordset info = seekRow(kCustomerInfo, CustJobID);
    dao::Recordset contact = seekRow(kContactInfo, CustJobID);
    if (!names.isOpen() || !info.isOpen() || !contact.isOpen()) {
        for (dao::Recordset* rs : {&names, &info, &contact})
            rs->Close();
        // Nothing has been written yet, but the open transaction is rolled back before the
        // refusal.
        transaction.rollback();
        ShowMsg(res(5548));
        return false;
    }
    names.Edit();
    names.setValue(kNameStr, fullName);
    names.setValue(QStringLiteral("UnQualName"), IndentName(fullName));
    writeBoxes(names, kNames);
    names.setValue(QStringLiteral("SeenOnImport"), 0);
    names.Update();
    info.Edit();
    writeBoxes(info, kCustomerInfo);
    info.Update();
    contact.Edit();
    writeBoxes(contact, kContactInfo);
    contact.Update();
    for (dao::Recordset* rs : {&names, &info, &contact})
        rs->Close();
    transaction.commit();
    firstName_ = fullName;
    refill();
    return true;
}

} // namespace customers
