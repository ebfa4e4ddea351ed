#pragma once

#include "store/engine/dao.h"

#include <QString>

#include <array>

namespace interchange {

class CTLXFile;

// Writes the list records of an import file into the open timer file, one record per call: finds
// the row that stands for the entry (by record number, else by name) or adds one, fills it and
// its info rows from the current data row of the file, and marks it seen on import. The tables
// and stored queries are opened once, when the writers are made; the writers run inside the
// import's transaction and neither begin nor commit one.
class ListRecordWriters {
public:
    explicit ListRecordWriters(CTLXFile& file);
    ~ListRecordWriters();
    ListRecordWriters(const ListRecordWriters&) = delete;
    ListRecordWriters& operator=(const ListRecordWriters&) = delete;

    // Each writes the current data row under its full name; false, after the message naming the
    // entry and the error, when the record could not be written. A column missing from the row
    // throws the reader's TlxMissingColumn.
    bool WriteCustJob(const QString& fullName);
    bool WriteVendor(const QString& fullName);
    bool WriteOtherName(const QString& fullName);
    bool WriteEmployee(const QString& fullName);
    bool WriteServiceItem(const QString& fullName);
    bool WriteClass(const QString& fullName);

    // Links every level of fullName under its parent, deepest first. A parent that is not in the
    // timer file shows the message and leaves the levels above it as they are.
    void SetCustJobParentChain(const QString& fullName);
    void SetServiceItemParentChain(const QString& fullName);
    void SetClassParentChain(const QString& fullName);

    enum class List { Names, Items, Classes };
    // Makes the row of the entry current on the list's recordsets: by (RefNum, DelCount), else by
    // its full name. The recordset that found it is left at the row.
    bool FindListRow(List list, qint32 refNum, qint16 delCount, const QString& fullName);
    // With the "Names" row found current: deletes the info rows of its old list when its type is
    // not newType, and answers whether it changed list.
    bool DeleteOldInfo(int newType);
    // FindListRow for the current data row of the file. A REFNUM or DELCOUNT that is not a number
    // counts as found, so that the writer, which reports it, is called.
    bool FindCurrentRow(List list, const QString& fullName);
    // A field of the row the last FindListRow found on the list (null when it found none).
    QVariant foundValue(List list, const QString& field);

private:
    struct Table {
        dao::Recordset byRef;  // index "RecNum & DelCount"
        dao::Recordset byName; // index on the full name
        dao::Recordset* found = nullptr;
    };
    struct Ids {
        qint32 refNum = 0;
        qint16 delCount = 0;
    };

    Ids readIds() const;
    Table& table(List list);
    dao::Recordset& writeListRow(List list, const QString& fullName, bool* changedList, int newType);
    qint32 saveAndReread(dao::Recordset& rs, const QString& idField);
    static void seekOrAdd(dao::Recordset& rs, const QString& keyField, qint32 key, bool newEntry);
    void writeContact(qint32 nameId, bool withAltContact, bool newEntry);
    void setJobDate(dao::Recordset& rs, const QString& field, const QString& text);
    void reportError(const QString& fullName, int number, const QString& description) const;
    void cancelEdits();
    void setParentChain(List list, const QString& fullName);

    CTLXFile& file_;
    bool newEntry_ = false; // the last list row written was added, not found
    Table names_;
    Table items_;
    Table classes_;
    dao::Recordset customerInfo_;
    dao::Recordset jobInfo_;
    dao::Recordset contactInfo_;
    dao::Recordset employeeInfo_;
    dao::Recordset vendorInfo_;
    dao::Recordset otherNameInfo_;
    dao::Recordset serviceItemInfo_;
    dao::QueryDef deleteContact_;
    dao::QueryDef deleteJobInfo_;
    dao::QueryDef deleteCustInfo_;
    dao::QueryDef deleteEmployeeInfo_;
    dao::QueryDef deleteVendorInfo_;
    dao::QueryDef deleteOtherNameInfo_;
};

// Text of a job date column as the date value the field stores: a number as it stands, a date
// written month first (M/d/yyyy) or as yyyy-MM-dd; anything else, the empty text included, is 0.
double jobDateValue(const QString& text);

// A number of the accounting program as the engine converts text: blanks around are allowed, a
// fraction rounds half to even; anything else raises 13 "Type mismatch", and a number outside low
// to high 6 "Overflow".
qint64 wholeNumber(const QString& text, qint64 low, qint64 high);

// The display form of a service item: its indented name, then, when it has a description, " ° "
// and the first 18 characters of the description, with "..." when there are more.
QString serviceItemUnQualName(const QString& fullName, const QString& desc);

} // namespace interchange
