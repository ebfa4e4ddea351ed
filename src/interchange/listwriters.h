#pragma once

#include "store/engine/dao.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace interchange {

class CTLXFile;

// Writes the list records of an import file into the open timer file, one record per call: finds
// the row that stands for the entry (by record number, else by name) or adds one, fills it and
// its info rows from the current data row of the file, and marks it seen on import. Rows are read
// and written through statements prepared once, when the writers are made; a row is written only
// where a value differs from the stored one. The writers run inside the import's transaction and
// neither begin nor commit one.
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
    // True while a parent chain is being set: it reads nothing of the data row, so no column of the
    // row is at fault for what goes wrong in it.
    bool settingParentChain() const { return settingChain_; }

    enum class List { Names, Items, Classes };
    // Finds the row of the entry: by (RefNum, DelCount), else by its full name (the first row in
    // the list's order of either). The row found is remembered for DeleteOldInfo and foundType.
    bool FindListRow(List list, qint32 refNum, qint16 delCount, const QString& fullName);
    // With the "Names" row found: deletes the info rows of its old list when its type is not
    // newType, and answers whether it changed list.
    bool DeleteOldInfo(int newType);
    // FindListRow for the current data row of the file. A REFNUM or DELCOUNT that is not a number
    // counts as found, so that the writer, which reports it, is called.
    bool FindCurrentRow(List list, const QString& fullName);
    // The "Type" of the row the last FindListRow found on the list; none when it found none or
    // the row has no type.
    std::optional<int> foundType(List list) const;

    class Table; // one table's columns and statements (listtable.h)
    struct NameKind;

private:
    struct Found {
        qint64 id = -1;
        std::optional<int> type;
    };
    struct Ids {
        qint32 refNum = 0;
        qint16 delCount = 0;
    };

    Ids readIds() const;
    Table& table(List list);
    Found& found(List list);
    qint64 writeListRow(List list, const QString& fullName, bool* changedList, int newType);
    bool writeName(const NameKind& kind, const QString& fullName);
    void writeContact(qint64 nameId, bool withAltContact);
    void setParentChain(List list, const QString& fullName);
    qint64 idByName(List list, const QString& name);
    std::pair<qint32, int> parentLink(List list, const QString& fullName);
    qint64 startLinkedInfo(Table& info, List list, qint64 key, const QString& fullName, bool* isNew);

    // The entry the last writer added, already linked under its parent (looked up by name as the
    // parent chain looks it up), and the file's count of changed rows when it was done: while
    // nothing else is written, the chain of that entry starts at the level above it.
    struct Linked {
        List list;
        QString fullName;
        qint64 parentId;
        qint64 changes;
    };
    void noteLinked(List list, const QString& fullName, qint64 parentId);

    CTLXFile& file_;
    bool newEntry_ = false;     // the last list row written was added, not found
    bool settingChain_ = false; // inside setParentChain
    std::optional<Linked> linked_;
    std::unique_ptr<Table> names_;
    std::unique_ptr<Table> items_;
    std::unique_ptr<Table> classes_;
    std::array<Found, 3> found_;
    std::array<dao::Statement, 3> idByName_;
    std::unique_ptr<Table> customerInfo_;
    std::unique_ptr<Table> jobInfo_;
    std::unique_ptr<Table> contactInfo_;
    std::unique_ptr<Table> employeeInfo_;
    std::unique_ptr<Table> vendorInfo_;
    std::unique_ptr<Table> otherNameInfo_;
    std::unique_ptr<Table> serviceItemInfo_;
    dao::QueryDef deleteContact_;
    dao::QueryDef deleteJobInfo_;
    dao::QueryDef deleteCustInfo_;
    dao::QueryDef deleteEmployeeInfo_;
    dao::QueryDef deleteVendorInfo_;
    dao::QueryDef deleteOtherNameInfo_;
};

// Text of a job date column as the date value the field stores: a number as it stands, a date
// written month first as the date fields read it (mm/dd/yy, m/d/yy, M/d/yyyy: a two-digit year
// 00 to 69 is 2000 to 2069, 70 to 99 is 1970 to 1999) or as yyyy-MM-dd; anything else, the empty
// text included, is 0.
double jobDateValue(const QString& text);

// A number of the accounting program as the engine converts text: blanks around are allowed, a
// fraction rounds half to even; anything else raises 13 "Type mismatch", and a number outside low
// to high 6 "Overflow".
qint64 wholeNumber(const QString& text, qint64 low, qint64 high);

// The display form of a service item: its indented name, then, when it has a description, " ° "
// and the first 18 characters of the description, with "..." when there are more.
QString serviceItemUnQualName(const QString& fullName, const QString& desc);

} // namespace interchange
