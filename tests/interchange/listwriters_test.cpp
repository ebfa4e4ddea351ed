// The list record writers, on real timer files.

#include "interchange/listwriters.h"
#include "interchange/timeexport.h"
#include "interchange/tlxfile.h"
#include "listrows.h"
#include "platform/oledate.h"
#include "resources/strings.h"
#include "store/state.h"
#include "test_support.h"

#include <QDate>

#include <functional>
#include <ostream>

using namespace testing_support;
using interchange::CTLXFile;
using interchange::ListRecordWriters;

namespace {

using Values = QMap<QString, QString>;

// Fixture for the list writers. Each test gets a fresh copy of the template opened as the timer
// file and a ListRecordWriters built over the file reader. Tests feed one row at a time through
// write() and read the tables back with rows(), valueWhere() and countWhere(), so every check
// reads what was stored rather than what the writers report.
class ListWritersTest : public ChronelTest {
protected:
    // The base setup runs first, then the template copy is opened, and only then are the writers
    // built over the already opened reader.
    void SetUp() override {
        ChronelTest::SetUp();
        openAsTimerFile(copyTemplate());
        writers = std::make_unique<ListRecordWriters>(file);
    }
    // The writers are released before the base teardown runs, so they are gone before anything the
    // base class tears down.
    void TearDown() override {
        writers.reset();
        ChronelTest::TearDown();
    }

    // Positions the reader on a data row of the type with the values.
    void onRow(const QString& type, const Values& values) {
        // The source is the text listRecord builds: one header line naming every column the import
        // reads for the type, then one data row. ParseHeader reads the header line, and MoveNext
        // must return 0 to leave the reader on the data row that the writer call then reads.
        ASSERT_TRUE(file.OpenSource(interchange::memorySource(listRecord(type, values))));
        file.MoveFirst();
        file.ParseHeader();
        ASSERT_EQ(file.MoveNext(), 0);
    }

    // Chooses the writer by record type. Any type other than the five tested goes to WriteClass,
    // which is how CLASS records reach it. Each writer gets the record's NAME, the same text the
    // data row holds in that column.
    bool write(const QString& type, const Values& values) {
        onRow(type, values);
        // A record given without NAME passes an empty name, because QMap::value returns a default
        // QString for a missing key.
        const QString name = values.value(tlx::NAME);
        if (type == tlx::CUST)
            return writers->WriteCustJob(name);
        if (type == tlx::VEND)
            return writers->WriteVendor(name);
        if (type == tlx::OTHERNAME)
            return writers->WriteOtherName(name);
        if (type == tlx::EMP)
            return writers->WriteEmployee(name);
        if (type == tlx::INVITEM)
            return writers->WriteServiceItem(name);
        return writers->WriteClass(name);
    }

    // Rows of a table, each its fields as text; SeenOnImport is left out when asked.
    QStringList rows(const QString& table, bool withSeen = true) {
        // Each row becomes its fields in table order, joined as "field=value" pairs with '|':
        // fields A=1 and B=x give "A=1|B=x". Leaving SeenOnImport out lets two imports of the same
        // records compare equal even though that flag changes between them.
        dao::Recordset rs = App().TimerDB.OpenRecordset(table, dao::dbOpenSnapshot);
        QStringList out;
        for (; !rs.eof(); rs.MoveNext()) {
            QStringList fields;
            for (int i = 0; i < rs.fieldCount(); ++i) {
                if (!withSeen && rs.fieldInfo(i).name == QLatin1String("SeenOnImport"))
                    continue;
                // Values are compared as text, so a number and the same number as a string read
                // alike here.
                fields << rs.fieldInfo(i).name + QLatin1Char('=') + rs.Fields(i).Value().toString();
            }
            out << fields.join(QLatin1Char('|'));
        }
        return out;
    }

    // A linear scan of a snapshot that returns the first row whose key field equals the key under
    // QVariant equality. With no match it returns a null QVariant, whose toInt() is 0 and
    // toString() empty; several checks rely on those values.
    QVariant valueWhere(const QString& table, const QString& keyField, const QVariant& key,
                        const QString& field) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(table, dao::dbOpenSnapshot);
        for (; !rs.eof(); rs.MoveNext())
            if (rs.value(keyField) == key)
                return rs.value(field);
        return QVariant();
    }
    // Counts the rows whose key equals the key. The bool comparison adds 0 or 1, and string keys
    // are matched exactly, letter case included.
    int countWhere(const QString& table, const QString& keyField, const QVariant& key) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(table, dao::dbOpenSnapshot);
        int n = 0;
        for (; !rs.eof(); rs.MoveNext())
            n += rs.value(keyField) == key;
        return n;
    }
    // Each id helper gives 0 when no row has the name, from the null QVariant of valueWhere.
    int nameId(const QString& name) { return valueWhere("Names", "NameStr", name, "ID").toInt(); }
    int itemId(const QString& name) { return valueWhere("Items", "Name", name, "ID").toInt(); }
    int classId(const QString& name) { return valueWhere("Classes", "Name", name, "ID").toInt(); }
    // Executes the three saved queries of these names on the timer database.
    // ReimportingChangesNothingButSeenOnImport calls it between two imports of the same records
    // and then expects SeenOnImport to be -1 on every entry again.
    void clearSeen() {
        for (const char* q :
             {"Names Seen On Import = No", "Items Seen On Import = No", "Classes Seen On Import = No"})
            App().TimerDB.QueryDefs(QString::fromLatin1(q)).Execute();
    }

    // The reader that both the writers and onRow use; onRow points it at a new in-memory source
    // for each record.
    CTLXFile file;
    // Built anew in each SetUp over the file, so no state the writers keep during a run is carried
    // from one test to the next.
    std::unique_ptr<ListRecordWriters> writers;
};

// A record type with its column values, as listRecord takes them. Any column not listed for the
// type is dropped by listRecord.
struct Record {
    QString type;
    Values values;
};

// One record of every kind, with something in every column the writers store.
std::vector<Record> sampleRecords() {
    using namespace tlx;
    // Parents come before their children ("Smith" before "Smith:Kitchen" before
    // "Smith:Kitchen:Sink"). WhatARecordWrites expects each child linked to its parent with no
    // chain call, so the parent row must already exist when the child is written. Lee's ADDR1 is
    // in the employee columns, yet WhatARecordWrites expects no address for an employee.
    return {
        {CUST,
         {{NAME, "Smith"},
          {REFNUM, "10"},
          {DELCOUNT, "0"},
          {TIMESTAMP, "930001"},
          {"BADDR1", "1 High St"},
          {"SADDR2", "Dock 4"},
          {PHONE1, "555-1"},
          {PHONE2, "555-2"},
          {FAXNUM, "555-3"},
          {CONT1, "Ann"},
          {CONT2, "Bob"},
          {CTYPE, "Retail"},
          {COMPANYNAME, "Smith Ltd"},
          {FIRSTNAME, "Jo"},
          {LASTNAME, "Smith"},
          {JOBDESC, "Kitchen"},
          {JOBSTATUS, "Awarded"},
          {JOBSTART, "3/1/2026"}}},
        {CUST, {{NAME, "Smith:Kitchen"}, {REFNUM, "11"}, {DELCOUNT, "0"}, {TIMESTAMP, "930002"}}},
        {CUST, {{NAME, "Smith:Kitchen:Sink"}, {REFNUM, "12"}, {DELCOUNT, "1"}, {TIMESTAMP, "930003"}}},
        {VEND,
         {{NAME, "Supplies & Co"},
          {REFNUM, "20"},
          {DELCOUNT, "0"},
          {"ADDR1", "Yard"},
          {VTYPE, "Materials"},
          {TAXID, "12-345"},
          {CONT2, "Cy"},
          {COMPANYNAME, "Supplies"}}},
        {OTHERNAME, {{NAME, "Owner"}, {REFNUM, "30"}, {DELCOUNT, "0"}, {"BADDR3", "Home"}, {CONT1, "Di"}}},
        {EMP, {{NAME, "Lee"}, {REFNUM, "40"}, {DELCOUNT, "0"}, {FIRSTNAME, "Kim"}, {"ADDR1", "ignored"}}},
        {INVITEM,
         {{NAME, "Labour"}, {REFNUM, "50"}, {DELCOUNT, "0"}, {INVITEMTYPE, SERV}, {DESC, "On site"}}},
        {INVITEM, {{NAME, "Labour:Night"}, {REFNUM, "51"}, {DELCOUNT, "0"}, {INVITEMTYPE, SERV}}},
        {CLASS, {{NAME, "North"}, {REFNUM, "60"}, {DELCOUNT, "0"}}},
        {CLASS, {{NAME, "North:Quay"}, {REFNUM, "61"}, {DELCOUNT, "0"}}},
    };
}

// Every table a list record can write to. The reimport test snapshots each one before and after
// the second import.
const QStringList kListTables = {
    "Names",       "Customer Info",   "Job Info", "Contact Info",      "Employee Info",
    "Vendor Info", "Other Name Info", "Items",    "Service Item Info", "Classes"};

// Writes every sample record, snapshots each list table without SeenOnImport, clears the flags and
// writes the same records again. The tables must match row for row, each entry must still have
// exactly one row, and each must have SeenOnImport at -1.
TEST_F(ListWritersTest, ReimportingChangesNothingButSeenOnImport) {
    for (const Record& r : sampleRecords())
        ASSERT_TRUE(write(r.type, r.values)) << r.values.value(tlx::NAME).toStdString();
    std::map<QString, QStringList> before;
    for (const QString& t : kListTables)
        before[t] = rows(t, false);
    clearSeen();
    for (const Record& r : sampleRecords())
        ASSERT_TRUE(write(r.type, r.values));
    for (const QString& t : kListTables)
        EXPECT_EQ(rows(t, false), before[t]) << t.toStdString();
    for (const Record& r : sampleRecords()) {
        const QString name = r.values.value(tlx::NAME);
        // Items hold inventory items and Classes hold classes. Every other type lives in Names,
        // whose name column is NameStr rather than Name.
        const QString table = r.type == tlx::INVITEM ? "Items" : r.type == tlx::CLASS ? "Classes" : "Names";
        const QString nameField = table == "Names" ? "NameStr" : "Name";
        EXPECT_EQ(countWhere(table, nameField, name), 1) << name.toStdString();
        EXPECT_EQ(valueWhere(table, nameField, name, "SeenOnImport").toInt(), -1) << name.toStdString();
    }
}

// One check per kind of value that the sample records carry, read from the table and column where
// it lands.
TEST_F(ListWritersTest, WhatARecordWrites) {
    for (const Record& r : sampleRecords())
        ASSERT_TRUE(write(r.type, r.values));
    const int smith = nameId("Smith");
    EXPECT_EQ(valueWhere("Names", "ID", smith, "Addr1").toString(), "1 High St");
    EXPECT_EQ(valueWhere("Names", "ID", smith, "RefNum").toInt(), 10);
    EXPECT_EQ(valueWhere("Names", "ID", smith, "TimeStamp").toString(), "930001");
    EXPECT_EQ(valueWhere("Customer Info", "Name ID", smith, "SAddr2").toString(), "Dock 4");
    EXPECT_EQ(valueWhere("Customer Info", "Name ID", smith, "CustType").toString(), "Retail");
    const int custInfo = valueWhere("Customer Info", "Name ID", smith, "ID").toInt();
    EXPECT_EQ(valueWhere("Job Info", "Cust ID", custInfo, "JobDesc").toString(), "Kitchen");
    // "3/1/2026" is read month first as 1 March 2026 and stored as a day count from 30 December
    // 1899, which comes to 46082.
    EXPECT_DOUBLE_EQ(valueWhere("Job Info", "Cust ID", custInfo, "JobStart").toDouble(),
                     static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 1))));
    EXPECT_EQ(valueWhere("Contact Info", "Ref ID", smith, "AltContact").toString(), "Bob");
    const int sink = nameId("Smith:Kitchen:Sink");
    // Four spaces per indent level come before the last part of the name: "Sink" is at level 2, so
    // it gets eight spaces.
    EXPECT_EQ(valueWhere("Names", "ID", sink, "UnQualName").toString(), "        Sink");
    EXPECT_EQ(valueWhere("Customer Info", "Name ID", sink, "Parent").toInt(), nameId("Smith:Kitchen"));
    // The level counts the colons in the name: "Smith:Kitchen:Sink" has two.
    EXPECT_EQ(valueWhere("Customer Info", "Name ID", sink, "Indent Level").toInt(), 2);

    const int vendor = nameId("Supplies & Co");
    EXPECT_EQ(valueWhere("Names", "ID", vendor, "Type").toInt(), 2);
    EXPECT_EQ(valueWhere("Vendor Info", "Name ID", vendor, "Tax ID").toString(), "12-345");
    EXPECT_EQ(valueWhere("Contact Info", "Ref ID", vendor, "AltContact").toString(), "Cy");

    const int owner = nameId("Owner");
    EXPECT_EQ(valueWhere("Names", "ID", owner, "Addr3").toString(), "Home");
    EXPECT_EQ(countWhere("Other Name Info", "Name ID", owner), 1);
    EXPECT_EQ(valueWhere("Contact Info", "Ref ID", owner, "Contact").toString(), "Di");

    const int lee = nameId("Lee");
    EXPECT_EQ(valueWhere("Names", "ID", lee, "First").toString(), "Kim");
    // listRecord does write Lee's ADDR1 into the employee row, so an empty Addr1 shows the
    // employee writer does not store it.
    EXPECT_TRUE(valueWhere("Names", "ID", lee, "Addr1").toString().isEmpty()) << "an employee has no address";
    EXPECT_EQ(countWhere("Employee Info", "Name ID", lee), 1);
    // No Contact Info row is made for an employee, unlike a customer, vendor or other name.
    EXPECT_EQ(countWhere("Contact Info", "Ref ID", lee), 0);

    const int night = itemId("Labour:Night");
    EXPECT_EQ(valueWhere("Service Item Info", "Item ID", night, "Parent").toInt(), itemId("Labour"));
    EXPECT_EQ(valueWhere("Service Item Info", "Item ID", night, "Indent Level").toInt(), 1);
    EXPECT_EQ(valueWhere("Classes", "ID", classId("North:Quay"), "Parent").toInt(), classId("North"));
    EXPECT_EQ(valueWhere("Classes", "ID", classId("North"), "Parent").toInt(), -1) << "the table's default";
}

// The renamed record keeps its REFNUM, so the second write finds the entry by number, keeps its ID
// and replaces the old name. No row of the old name is left.
TEST_F(ListWritersTest, ARenamedEntryKeepsItsId) {
    for (const Record& r : sampleRecords()) {
        SCOPED_TRACE(r.values.value(tlx::NAME).toStdString());
        ASSERT_TRUE(write(r.type, r.values));
        const QString table = r.type == tlx::INVITEM ? "Items" : r.type == tlx::CLASS ? "Classes" : "Names";
        const QString nameField = table == "Names" ? "NameStr" : "Name";
        const int id = valueWhere(table, nameField, r.values.value(tlx::NAME), "ID").toInt();
        Values renamed = r.values;
        renamed[tlx::NAME] = r.values.value(tlx::NAME) + "X";
        ASSERT_TRUE(write(r.type, renamed));
        EXPECT_EQ(valueWhere(table, nameField, renamed.value(tlx::NAME), "ID").toInt(), id);
        EXPECT_EQ(countWhere(table, nameField, r.values.value(tlx::NAME)), 0);
    }
}

// The second write has a REFNUM no row holds, so the entry is found by its name. It keeps its ID
// and takes the new RefNum and DelCount.
TEST_F(ListWritersTest, AnEntryWithANewRecordNumberIsTakenOverByName) {
    ASSERT_TRUE(write(tlx::VEND, {{tlx::NAME, "Acme"}, {tlx::REFNUM, "5"}, {tlx::DELCOUNT, "0"}}));
    const int id = nameId("Acme");
    ASSERT_TRUE(write(tlx::VEND, {{tlx::NAME, "Acme"}, {tlx::REFNUM, "99"}, {tlx::DELCOUNT, "2"}}));
    EXPECT_EQ(nameId("Acme"), id);
    EXPECT_EQ(valueWhere("Names", "ID", id, "RefNum").toInt(), 99);
    EXPECT_EQ(valueWhere("Names", "ID", id, "DelCount").toInt(), 2);
}

// One case of a name written on one list and then on another, with the tables expected to change.
struct MoveCase {
    const char* name;
    QString fromType;
    QString toType;
    QStringList goneFrom; // info tables that lose the row, keyed by "Name ID" or "Ref ID"
    // Tables that must hold exactly one row for the name after the move, with no duplicate even
    // when the old list already had that row.
    QStringList addedTo;
    // The flag field read here must be -1 after the move.
    QString flagTable; // where the move is flagged ("" for none)
    QString flagField;
};

// The same name and number are written as one type and then as another. The Names row and its ID
// stay, while the info rows follow the new list.
TEST_F(ListWritersTest, ANameMovingToAnotherListLosesItsOldInfoRows) {
    const std::vector<MoveCase> cases = {
        {"other name to customer",
         tlx::OTHERNAME,
         tlx::CUST,
         {"Other Name Info"},
         {"Customer Info", "Contact Info"},
         "Customer Info",
         "WasOther"},
        {"customer to other name",
         tlx::CUST,
         tlx::OTHERNAME,
         {"Customer Info"},
         {"Other Name Info", "Contact Info"},
         "Other Name Info",
         "WasCustJob"},
        {"vendor to employee",
         tlx::VEND,
         tlx::EMP,
         {"Vendor Info", "Contact Info"},
         {"Employee Info"},
         "",
         ""},
        {"employee to vendor",
         tlx::EMP,
         tlx::VEND,
         {"Employee Info"},
         {"Vendor Info", "Contact Info"},
         "",
         ""},
    };
    // Each case gets its own number (101 to 104), and its name is the case's label, so the cases
    // cannot find one another's rows.
    int refNum = 100;
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const Values values{
            {tlx::NAME, name}, {tlx::REFNUM, QString::number(++refNum)}, {tlx::DELCOUNT, "0"}};
        ASSERT_TRUE(write(c.fromType, values));
        const int id = nameId(name);
        // Read before the move because Job Info is keyed by the Customer Info ID, not the Names
        // ID. When the name did not start as a customer there is no such row and this is 0.
        const int custInfo = valueWhere("Customer Info", "Name ID", id, "ID").toInt();
        ASSERT_TRUE(write(c.toType, values));
        EXPECT_EQ(nameId(name), id);
        for (const QString& t : c.goneFrom)
            EXPECT_EQ(countWhere(t, t == "Contact Info" ? "Ref ID" : "Name ID", id), 0) << t.toStdString();
        if (c.fromType == tlx::CUST) {
            // Moving off the customer list must also remove the job rows under the old Customer
            // Info row.
            EXPECT_EQ(countWhere("Job Info", "Cust ID", custInfo), 0);
        }
        for (const QString& t : c.addedTo)
            EXPECT_EQ(countWhere(t, t == "Contact Info" ? "Ref ID" : "Name ID", id), 1) << t.toStdString();
        if (!c.flagTable.isEmpty()) {
            EXPECT_EQ(valueWhere(c.flagTable, "Name ID", id, c.flagField).toInt(), -1);
        }
    }
    // A name that stays on its list is not flagged.
    ASSERT_TRUE(write(tlx::CUST, {{tlx::NAME, "Stays"}, {tlx::REFNUM, "1"}, {tlx::DELCOUNT, "0"}}));
    // Writing the same customer twice is not a move, so WasOther must stay 0.
    ASSERT_TRUE(write(tlx::CUST, {{tlx::NAME, "Stays"}, {tlx::REFNUM, "1"}, {tlx::DELCOUNT, "0"}}));
    EXPECT_EQ(valueWhere("Customer Info", "Name ID", nameId("Stays"), "WasOther").toInt(), 0);
}

// A description and the UnQualName it must produce.
struct DescCase {
    QString desc;
    QString unQualName;
};

// An item's UnQualName is its indent, the last part of its name, " ° " and the start of its
// description. A description over 18 characters is cut to 18 and followed by "...", one of exactly
// 18 is kept whole, and an empty one leaves only the name.
TEST_F(ListWritersTest, AServiceItemShowsTheStartOfItsDescription) {
    const std::vector<DescCase> cases = {
        {"abcdefghijklmnopqrstuvwxyz0", "    Hours \u00B0 abcdefghijklmnopqr..."}, // 27 characters
        {"Exactly eighteen!!", "    Hours \u00B0 Exactly eighteen!!"},
        {"", "    Hours"},
    };
    // Guards the lengths the cases depend on, so an edited string cannot silently stop testing the
    // cut.
    ASSERT_EQ(cases[0].desc.size(), 27);
    ASSERT_EQ(cases[1].desc.size(), 18);
    // A new number each round means the item is found again by name and rewritten, not added.
    int refNum = 0;
    for (const DescCase& c : cases) {
        SCOPED_TRACE(c.desc.toStdString());
        ASSERT_TRUE(write(tlx::INVITEM, {{tlx::NAME, "Labour:Hours"},
                                         {tlx::REFNUM, QString::number(++refNum)},
                                         {tlx::DELCOUNT, "0"},
                                         {tlx::DESC, c.desc},
                                         {tlx::INVITEMTYPE, tlx::SERV}}));
        EXPECT_EQ(valueWhere("Items", "Name", "Labour:Hours", "UnQualName").toString(), c.unQualName);
        EXPECT_EQ(valueWhere("Items", "Name", "Labour:Hours", "Desc").toString(), c.desc);
    }
}

// A job written before its customer stays unlinked until the customer exists. Once the customer is
// written and the job's chain is set again, the job is linked at level 1.
TEST_F(ListWritersTest, AJobWhoseCustomerIsMissingIsLinkedOnceTheCustomerComes) {
    const Values job{{tlx::NAME, "Acme:Roof"}, {tlx::REFNUM, "2"}, {tlx::DELCOUNT, "0"}};
    ASSERT_TRUE(write(tlx::CUST, job));
    // The message the chain call is expected to show when the parent is missing, answered with
    // vbOK.
    messages.answerNext(platform::vbOK, QStringLiteral("Acme:Roof: Error 3021 - "));
    writers->SetCustJobParentChain("Acme:Roof");
    const int roof = nameId("Acme:Roof");
    // With no parent found, Parent stays -1 and Indent Level stays 0.
    EXPECT_EQ(valueWhere("Customer Info", "Name ID", roof, "Parent").toInt(), -1);
    EXPECT_EQ(valueWhere("Customer Info", "Name ID", roof, "Indent Level").toInt(), 0);

    ASSERT_TRUE(write(tlx::CUST, {{tlx::NAME, "Acme"}, {tlx::REFNUM, "1"}, {tlx::DELCOUNT, "0"}}));
    writers->SetCustJobParentChain("Acme");
    ASSERT_TRUE(write(tlx::CUST, job));
    writers->SetCustJobParentChain("Acme:Roof");
    EXPECT_EQ(valueWhere("Customer Info", "Name ID", roof, "Parent").toInt(), nameId("Acme"));
    EXPECT_EQ(valueWhere("Customer Info", "Name ID", roof, "Indent Level").toInt(), 1);
}

// A list type with the table holding its links, the key that table uses for the entry, and the
// chain call under test.
struct ChainCase {
    QString type;
    QString table; // the table that holds the link
    QString keyField;
    // Member functions of ListRecordWriters stored in std::function and called with the writers
    // and the deepest name.
    std::function<void(ListRecordWriters&, const QString&)> chain;
};

// For each list with parents, three levels are written, every link is broken by hand, and the
// chain call is made on the deepest entry only.
TEST_F(ListWritersTest, TheParentChainRelinksEveryLevel) {
    const std::vector<ChainCase> cases = {
        {tlx::CUST, "Customer Info", "Name ID", &ListRecordWriters::SetCustJobParentChain},
        {tlx::INVITEM, "Service Item Info", "Item ID", &ListRecordWriters::SetServiceItemParentChain},
        {tlx::CLASS, "Classes", "ID", &ListRecordWriters::SetClassParentChain},
    };
    // The number carries across cases, so every entry in the test has its own number.
    int refNum = 0;
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        const QStringList levels{"North", "North:Quay", "North:Quay:Berth"};
        // INVITEMTYPE is passed for every type; listRecord drops it for types whose columns do not
        // include it.
        for (const QString& name : levels)
            ASSERT_TRUE(write(c.type, {{tlx::NAME, name},
                                       {tlx::REFNUM, QString::number(++refNum)},
                                       {tlx::DELCOUNT, "0"},
                                       {tlx::INVITEMTYPE, tlx::SERV}}));
        // Classes are keyed by their own ID, so for them the link table and the ID table are the
        // same.
        auto idOf = [&](const QString& name) {
            return c.type == tlx::CUST ? nameId(name) : c.type == tlx::INVITEM ? itemId(name) : classId(name);
        };
        // Links broken by hand; the chain of the deepest entry mends both levels.
        dao::Recordset rs = App().TimerDB.OpenRecordset(c.table, dao::dbOpenDynaset);
        for (; !rs.eof(); rs.MoveNext()) {
            rs.Edit();
            rs.setValue("Parent", 12345);
            rs.setValue("Indent Level", 7);
            rs.Update();
        }
        rs.Close();
        // It must mend Berth and Quay, and it must leave North, the top, with 12345.
        c.chain(*writers, "North:Quay:Berth");
        EXPECT_EQ(valueWhere(c.table, c.keyField, idOf("North:Quay:Berth"), "Parent").toInt(),
                  idOf("North:Quay"));
        EXPECT_EQ(valueWhere(c.table, c.keyField, idOf("North:Quay:Berth"), "Indent Level").toInt(), 2);
        EXPECT_EQ(valueWhere(c.table, c.keyField, idOf("North:Quay"), "Parent").toInt(), idOf("North"));
        EXPECT_EQ(valueWhere(c.table, c.keyField, idOf("North:Quay"), "Indent Level").toInt(), 1);
        EXPECT_EQ(valueWhere(c.table, c.keyField, idOf("North"), "Parent").toInt(), 12345)
            << "the top is not touched";
    }
}

// Job date text and the day number expected to be stored from it.
struct DateCase {
    QString text;
    double value;
};

// A job date may be m/d/yyyy, yyyy-mm-dd or a plain day number. Empty text and text that is not a
// real date are stored as 0. JobProjEnd is not given at all, yet it must not be null.
TEST_F(ListWritersTest, JobDatesTheFieldCannotTakeAreStoredAsZero) {
    const std::vector<DateCase> cases = {
        {"", 0.0},
        {"3/1/2026", static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 1)))},
        {"2026-03-01", static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 1)))},
        {"46082", 46082.0},
        {"soon", 0.0},
        {"13/45/2026", 0.0},
    };
    // A new number each round keeps one "Dated" entry, found by name, and rewrites its job dates.
    int refNum = 0;
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ASSERT_TRUE(write(tlx::CUST, {{tlx::NAME, "Dated"},
                                      {tlx::REFNUM, QString::number(++refNum)},
                                      {tlx::DELCOUNT, "0"},
                                      {tlx::JOBSTART, c.text},
                                      {tlx::JOBEND, c.text}}));
        // The job row hangs off the Customer Info ID, not the Names ID.
        const int custInfo = valueWhere("Customer Info", "Name ID", nameId("Dated"), "ID").toInt();
        EXPECT_DOUBLE_EQ(valueWhere("Job Info", "Cust ID", custInfo, "JobStart").toDouble(), c.value);
        EXPECT_DOUBLE_EQ(valueWhere("Job Info", "Cust ID", custInfo, "JobEnd").toDouble(), c.value);
        EXPECT_FALSE(valueWhere("Job Info", "Cust ID", custInfo, "JobProjEnd").isNull());
    }
}

// Job dates as the accounting program writes them, mm/dd/yy or m/d/yy: a two-digit year 00 to 69
// is 2000 to 2069, 70 to 99 is 1970 to 1999, as the program's date fields read it.
struct TwoDigitYearCase {
    QString text;
    // An invalid date means the text must be stored as day 0.
    QDate date; // invalid: day 0
};

// Lets Google Test show the date text when it prints a case, instead of the raw bytes of the
// struct.
void PrintTo(const TwoDigitYearCase& c, std::ostream* os) {
    *os << '"' << c.text.toStdString() << '"';
}

// The list writers fixture with one TwoDigitYearCase per test instance.
class JobDateText : public ListWritersTest, public ::testing::WithParamInterface<TwoDigitYearCase> {};

// The same text goes into all three job date columns, so each column's reading of it is checked.
TEST_P(JobDateText, IsStoredAsTheDateItWrites) {
    const TwoDigitYearCase& c = GetParam();
    ASSERT_TRUE(write(tlx::CUST, {{tlx::NAME, "Dated"},
                                  {tlx::REFNUM, "1"},
                                  {tlx::DELCOUNT, "0"},
                                  {tlx::JOBSTART, c.text},
                                  {tlx::JOBPROJEND, c.text},
                                  {tlx::JOBEND, c.text}}));
    const int custInfo = valueWhere("Customer Info", "Name ID", nameId("Dated"), "ID").toInt();
    // platform::toOleDate gives the day number of a valid date; every rejected text must give 0.
    const double expected = c.date.isValid() ? platform::toOleDate(c.date) : 0.0;
    for (const char* field : {"JobStart", "JobProjEnd", "JobEnd"})
        EXPECT_DOUBLE_EQ(valueWhere("Job Info", "Cust ID", custInfo, field).toDouble(), expected) << field;
}

// The cases cover padded and unpadded month and day, the boundary between 69 (2069) and 70 (1970),
// a leap day in 2000 accepted and in 2001 rejected, outer spaces accepted, and "0/0/0" as day 0. A
// month of 13, dashes, a trailing letter and a missing year are all rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobDateText,
    ::testing::Values(
        TwoDigitYearCase{"03/05/98", QDate(1998, 3, 5)}, TwoDigitYearCase{"3/5/98", QDate(1998, 3, 5)},
        TwoDigitYearCase{"01/07/04", QDate(2004, 1, 7)}, TwoDigitYearCase{"1/7/04", QDate(2004, 1, 7)},
        TwoDigitYearCase{"12/31/69", QDate(2069, 12, 31)}, TwoDigitYearCase{"01/01/70", QDate(1970, 1, 1)},
        TwoDigitYearCase{"02/29/00", QDate(2000, 2, 29)}, TwoDigitYearCase{"12/31/99", QDate(1999, 12, 31)},
        TwoDigitYearCase{" 11/30/01 ", QDate(2001, 11, 30)}, TwoDigitYearCase{"0/0/0", QDate()},
        TwoDigitYearCase{"02/29/01", QDate()}, TwoDigitYearCase{"13/01/98", QDate()},
        TwoDigitYearCase{"03-05-98", QDate()}, TwoDigitYearCase{"03/05/98x", QDate()},
        TwoDigitYearCase{"3/5/", QDate()}));

// Every job date the export writes reads back as the same date.
TEST(JobDateRoundTrip, WhatTheExportWritesTheImportReadsBack) {
    // The last date a two-digit year can name under the 00 to 69 rule.
    const QDate last(2069, 12, 31);
    std::vector<QDate> dates = {QDate(1970, 1, 1), QDate(1999, 12, 31), QDate(2000, 1, 1), last};
    // Every 37th day from 1970 to 2069, plus the four edge dates, so every year of the range and
    // many days of the month are crossed.
    for (QDate d(1970, 1, 1); d <= last; d = d.addDays(37))
        dates.push_back(d);
    for (const QDate& date : dates) {
        const double value = platform::toOleDate(date);
        // The exported value is read back through its text, as a file would carry it.
        const QString written = interchange::ExportJobDate(value).toString();
        EXPECT_DOUBLE_EQ(interchange::jobDateValue(written), value) << written.toStdString();
    }
    // Day 0 goes out as "0/0/0" and comes back as day 0.
    EXPECT_DOUBLE_EQ(interchange::jobDateValue(interchange::ExportJobDate(0.0).toString()), 0.0);
}

// A record that must fail, with the start of the message it must show.
struct BadRecordCase {
    const char* name;
    QString type;
    Values values;
    QString message;
};

// Each bad record makes its write return false and shows exactly one message, which starts with
// the record's full name, an error number and text.
TEST_F(ListWritersTest, ARecordThatCannotBeWrittenFailsWithItsFullName) {
    // A 300-character name, to show the message carries the whole name, not a cut one.
    const QString longName(300, QLatin1Char('N'));
    const std::vector<BadRecordCase> cases = {
        {"REFNUM not a number",
         tlx::CUST,
         {{tlx::NAME, "Acme:Roof"}, {tlx::REFNUM, "abc"}, {tlx::DELCOUNT, "0"}},
         "Acme:Roof: Error 13 - Type mismatch"},
        {"empty REFNUM",
         tlx::VEND,
         {{tlx::NAME, "Acme"}, {tlx::REFNUM, ""}, {tlx::DELCOUNT, "0"}},
         "Acme: Error 13 - Type mismatch"},
        {"DELCOUNT beyond 16 bits",
         tlx::CLASS,
         {{tlx::NAME, "East"}, {tlx::REFNUM, "1"}, {tlx::DELCOUNT, "40000"}},
         "East: Error 6 - Overflow"},
        {"NAME too long",
         tlx::CUST,
         {{tlx::NAME, longName}, {tlx::REFNUM, "3"}, {tlx::DELCOUNT, "0"}},
         longName + ": Error 3163 - "},
        {"value too long",
         tlx::EMP,
         {{tlx::NAME, "Lee"}, {tlx::REFNUM, "4"}, {tlx::DELCOUNT, "0"}, {tlx::SALUTATION, QString(16, 'S')}},
         "Lee: Error 3163 - "},
    };
    for (const BadRecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first makes the prompt count below belong to this case only.
        messages.clear();
        messages.answerNext(platform::vbOK, c.message);
        EXPECT_FALSE(write(c.type, c.values));
        // Exactly one message: a failure reported twice, or not at all, fails here.
        ASSERT_EQ(messages.prompts().size(), 1u);
        EXPECT_TRUE(messages.prompts()[0].text.startsWith(c.message))
            << messages.prompts()[0].text.toStdString();
    }
    // Nothing was left half written or held: the next record goes in.
    EXPECT_TRUE(write(tlx::EMP, {{tlx::NAME, "Lee"}, {tlx::REFNUM, "4"}, {tlx::DELCOUNT, "0"}}));
}

// A record written, then written again with one value changed, and where the changed value must
// land.
struct ChangeCase {
    const char* name;
    Record before;
    Record after;
    QString table; // where the changed value lands
    QString field;
    QVariant expected;
};

// The key of the row of table that belongs to the list entry id (a "Names", "Items" or "Classes" ID).
QString keyFieldOf(const QString& table) {
    if (table == "Names" || table == "Items" || table == "Classes")
        return "ID";
    if (table == "Contact Info")
        return "Ref ID";
    if (table == "Service Item Info")
        return "Item ID";
    if (table == "Job Info")
        return "Cust ID";
    return "Name ID";
}

// A record found again is written where its values changed, and only there: every value of the
// new record reaches its column, an empty one included, and the entry keeps its row.
TEST_F(ListWritersTest, AChangedValueIsWrittenWhenTheRecordComesAgain) {
    using namespace tlx;
    // Each case's first write restores these values, so a change made by an earlier case is undone
    // before the next one is checked.
    const Values smith{{NAME, "Smith"},      {REFNUM, "10"},       {DELCOUNT, "0"},  {TIMESTAMP, "1"},
                       {"BADDR1", "1 High"}, {"SADDR2", "Dock 4"}, {CONT2, "Bob"},   {JOBSTART, "3/1/2026"},
                       {CTYPE, "Retail"},    {PHONE1, "555-1"},    {JOBDESC, "Roof"}};
    const Values acme{{NAME, "Acme"},    {REFNUM, "20"},       {DELCOUNT, "0"},          {TAXID, "12-345"},
                      {"ADDR2", "Yard"}, {VTYPE, "Materials"}, {COMPANYNAME, "Acme Ltd"}};
    const Values labour{
        {NAME, "Labour"}, {REFNUM, "50"}, {DELCOUNT, "0"}, {INVITEMTYPE, SERV}, {DESC, "On site"}};
    const Values lee{{NAME, "Lee"}, {REFNUM, "40"}, {DELCOUNT, "0"}, {"ADDR2", "ignored"}};
    const Values north{{NAME, "North"}, {REFNUM, "60"}, {DELCOUNT, "0"}, {TIMESTAMP, "7"}};
    // Takes the values by copy and returns them with one column set, leaving the base record
    // unchanged.
    auto with = [](Values v, const QString& column, const QString& value) {
        v[column] = value;
        return v;
    };
    // Empty values are included, to show that an emptied column is written, not skipped.
    const std::vector<ChangeCase> cases = {
        {"name row address",
         {CUST, smith},
         {CUST, with(smith, "BADDR1", "2 Low")},
         "Names",
         "Addr1",
         "2 Low"},
        {"name row phone emptied", {CUST, smith}, {CUST, with(smith, PHONE1, "")}, "Names", "Phone", ""},
        {"record number", {CUST, smith}, {CUST, with(smith, DELCOUNT, "3")}, "Names", "DelCount", 3},
        {"customer info", {CUST, smith}, {CUST, with(smith, "SADDR2", "")}, "Customer Info", "SAddr2", ""},
        {"customer type",
         {CUST, smith},
         {CUST, with(smith, CTYPE, "Trade")},
         "Customer Info",
         "CustType",
         "Trade"},
        {"job date", {CUST, smith}, {CUST, with(smith, JOBSTART, "46100")}, "Job Info", "JobStart", 46100.0},
        {"job text", {CUST, smith}, {CUST, with(smith, JOBDESC, "Attic")}, "Job Info", "JobDesc", "Attic"},
        {"contact", {CUST, smith}, {CUST, with(smith, CONT2, "Rob")}, "Contact Info", "AltContact", "Rob"},
        {"vendor info", {VEND, acme}, {VEND, with(acme, TAXID, "99-999")}, "Vendor Info", "Tax ID", "99-999"},
        {"vendor type", {VEND, acme}, {VEND, with(acme, VTYPE, "")}, "Vendor Info", "VendType", ""},
        {"vendor contact",
         {VEND, acme},
         {VEND, with(acme, COMPANYNAME, "Acme Plc")},
         "Contact Info",
         "CompanyName",
         "Acme Plc"},
        {"vendor address", {VEND, acme}, {VEND, with(acme, "ADDR2", "Quay")}, "Names", "Addr2", "Quay"},
        {"an employee's empty address becomes a vendor's empty text",
         {EMP, lee},
         {VEND, with(lee, "ADDR2", "")},
         "Names",
         "Addr2",
         ""},
        {"item description",
         {INVITEM, labour},
         {INVITEM, with(labour, DESC, "Off site")},
         "Items",
         "UnQualName",
         QString::fromUtf8("Labour \u00B0 Off site")},
        {"class time stamp",
         {CLASS, north},
         {CLASS, with(north, TIMESTAMP, "8")},
         "Classes",
         "TimeStamp",
         "8"},
    };
    // The same names recur across cases and are found by their numbers, so each case changes the
    // row the earlier cases left.
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write(c.before.type, c.before.values));
        const QString name = c.before.values.value(NAME);
        // Looked up by the type of the second record, which sets the table where the entry must
        // stay.
        auto idOfEntry = [&] {
            return c.after.type == INVITEM ? itemId(name)
                   : c.after.type == CLASS ? classId(name)
                                           : nameId(name);
        };
        const int id = idOfEntry();
        // The count includes SeenOnImport; only the number of rows matters here.
        const int rowsBefore = static_cast<int>(rows(c.table).size());
        ASSERT_TRUE(write(c.after.type, c.after.values));
        EXPECT_EQ(idOfEntry(), id) << "the entry keeps its row";
        QVariant key = id;
        // For Job Info, the key is the Customer Info ID of the entry.
        if (c.table == "Job Info")
            key = valueWhere("Customer Info", "Name ID", id, "ID");
        const QVariant stored = valueWhere(c.table, keyFieldOf(c.table), key, c.field);
        ASSERT_FALSE(stored.isNull()) << c.field.toStdString();
        // Dates are compared as numbers; everything else is compared as text, so the DelCount of 3
        // matches "3".
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(stored.toDouble(), c.expected.toDouble());
        else
            EXPECT_EQ(stored.toString(), c.expected.toString());
        // Only checked when the type stays the same, because a change of list adds or removes info
        // rows.
        if (c.before.type == c.after.type) {
            EXPECT_EQ(static_cast<int>(rows(c.table).size()), rowsBefore) << "one row per entry";
        }
    }
}

// Whatever set of columns changes reaches the file, however many different sets come.
TEST_F(ListWritersTest, EveryCombinationOfChangedColumnsIsWritten) {
    // Seven columns give 2^7 = 128 sets, and each set is tried once in 256 rounds.
    const QStringList columns{"ADDR1", "ADDR2", "ADDR3", "ADDR4", "ADDR5", tlx::PHONE1, tlx::TAXID};
    const QStringList fields{"Addr1", "Addr2", "Addr3", "Addr4", "Addr5", "Phone", "Tax ID"};
    const int combinations = 1 << columns.size();
    // Every other round empties every column, so that the rounds between change each set of
    // columns once.
    for (int round = 0; round < 2 * combinations; ++round) {
        SCOPED_TRACE(round);
        Values values{{tlx::NAME, "Acme"}, {tlx::REFNUM, "1"}, {tlx::DELCOUNT, "0"}};
        // Odd rounds fill the set given by the bits of round / 2, and even rounds leave every
        // column empty. Round 5 gives set 2, so only ADDR2 gets "v5"; round 6 then empties it.
        // Each value carries its round number, so no filled value repeats an earlier one.
        const int filled = round % 2 ? round / 2 : 0;
        for (int i = 0; i < columns.size(); ++i)
            values[columns[i]] = (filled & (1 << i)) ? QStringLiteral("v%1").arg(round) : QString();
        ASSERT_TRUE(write(tlx::VEND, values));
        const int id = nameId("Acme");
        for (int i = 0; i < columns.size(); ++i) {
            // Tax ID is held in Vendor Info, keyed by Name ID; the addresses and phone are held in
            // Names, keyed by ID.
            const QString table = fields[i] == "Tax ID" ? "Vendor Info" : "Names";
            EXPECT_EQ(valueWhere(table, table == "Names" ? "ID" : "Name ID", id, fields[i]).toString(),
                      values.value(columns[i]))
                << fields[i].toStdString();
        }
    }
    // After 256 writes of the same number there is still one Acme.
    EXPECT_EQ(countWhere("Names", "NameStr", "Acme"), 1);
}

// A list type, its table and the column that holds the name.
struct SpellingCase {
    QString type;
    QString table;
    QString nameField;
};

// Of two rows whose names differ only in letter case, a record with a new record number takes the
// first one in the list's order, the older row: the other is left as it was.
TEST_F(ListWritersTest, ANameFoundByNameIsTheFirstRowOfThatName) {
    const std::vector<SpellingCase> cases = {
        {tlx::VEND, "Names", "NameStr"}, {tlx::INVITEM, "Items", "Name"}, {tlx::CLASS, "Classes", "Name"}};
    for (const SpellingCase& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        // Two rows are inserted directly whose names differ only in case, with numbers 901 and 902
        // that the record will not match.
        dao::Statement insert = App().TimerDB.prepare("INSERT INTO \"" + c.table + "\" (\"" + c.nameField +
                                                      "\", \"RefNum\", \"DelCount\") VALUES (?1, ?2, 0)");
        insert.bindText(1, "ACME");
        insert.bindInt(2, 901);
        insert.exec();
        const qint64 older = insert.lastInsertId();
        insert.bindText(1, "acme");
        insert.bindInt(2, 902);
        insert.exec();
        const qint64 newer = insert.lastInsertId();
        // The older row is the one inserted first, so it must have the lower ID.
        ASSERT_LT(older, newer);
        // Number 5 matches neither row, so the entry is found by its name ignoring case. The first
        // row by ID takes the number and the record's spelling. INVITEMTYPE is passed for every
        // type; listRecord drops it for types whose columns do not include it.
        ASSERT_TRUE(write(
            c.type,
            {{tlx::NAME, "Acme"}, {tlx::REFNUM, "5"}, {tlx::DELCOUNT, "0"}, {tlx::INVITEMTYPE, tlx::SERV}}));
        EXPECT_EQ(valueWhere(c.table, "ID", older, "RefNum").toInt(), 5);
        EXPECT_EQ(valueWhere(c.table, "ID", older, c.nameField).toString(), "Acme");
        EXPECT_EQ(valueWhere(c.table, "ID", newer, "RefNum").toInt(), 902);
        EXPECT_EQ(valueWhere(c.table, "ID", newer, c.nameField).toString(), "acme");
    }
}

// The writers remember the keys of a small list as they write it; a name written earlier in the
// run in another letter case, or an earlier record number, is still found (no second row).
TEST_F(ListWritersTest, EntriesWrittenEarlierInTheRunAreFoundByNumberAndByName) {
    const std::vector<SpellingCase> cases = {
        {tlx::VEND, "Names", "NameStr"}, {tlx::INVITEM, "Items", "Name"}, {tlx::CLASS, "Classes", "Name"}};
    for (const SpellingCase& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        const auto record = [&](const QString& name, const QString& refNum) {
            return write(c.type, {{tlx::NAME, name},
                                  {tlx::REFNUM, refNum},
                                  {tlx::DELCOUNT, "0"},
                                  {tlx::INVITEMTYPE, tlx::SERV}});
        };
        // Counted in exact case, since countWhere compares strings exactly; the differences below
        // are measured against this.
        const int before = countWhere(c.table, c.nameField, "Zenith Co");
        ASSERT_TRUE(record("ZENITH CO", "71"));
        // Number 72 is new, so the name is matched ignoring case to the row written by the
        // previous line. That row takes number 72 and the spelling "Zenith Co".
        ASSERT_TRUE(record("Zenith Co", "72")); // another number, the same name in list order
        EXPECT_EQ(countWhere(c.table, c.nameField, "Zenith Co") - before, 1);
        // No row keeps the upper-case spelling: the second write renamed the first row, it did not
        // add one.
        EXPECT_EQ(countWhere(c.table, c.nameField, "ZENITH CO"), 0);
        EXPECT_EQ(valueWhere(c.table, c.nameField, "Zenith Co", "RefNum").toInt(), 72);
        // Number 72 is now known, so the new name renames the same row.
        ASSERT_TRUE(record("Zenith Company", "72")); // renamed: found by its number
        EXPECT_EQ(countWhere(c.table, c.nameField, "Zenith Company"), 1);
        EXPECT_EQ(countWhere(c.table, c.nameField, "Zenith Co"), before);
    }
}

// A value too wide for a column of an info row fails the record with the column's name, as a
// name too long does.
TEST_F(ListWritersTest, AValueTooWideForAnInfoColumnFailsTheRecord) {
    // Each value is one character over the width that the check below then fills: 21 Tax ID
    // characters, 101 for JobDesc, 42 for SAddr5 and CompanyName, and 1001 for Desc.
    const std::vector<BadRecordCase> cases = {
        {"tax number",
         tlx::VEND,
         {{tlx::NAME, "Acme"}, {tlx::TAXID, QString(21, 'T')}},
         "Acme: Error 3163 - The field 'Tax ID' is too small"},
        {"job description",
         tlx::CUST,
         {{tlx::NAME, "Smith"}, {tlx::JOBDESC, QString(101, 'J')}},
         "Smith: Error 3163 - The field 'JobDesc' is too small"},
        {"ship-to address",
         tlx::CUST,
         {{tlx::NAME, "Jones"}, {"SADDR5", QString(42, 'S')}},
         "Jones: Error 3163 - The field 'SAddr5' is too small"},
        {"contact company",
         tlx::OTHERNAME,
         {{tlx::NAME, "Owner"}, {tlx::COMPANYNAME, QString(42, 'C')}},
         "Owner: Error 3163 - The field 'CompanyName' is too small"},
        {"item description",
         tlx::INVITEM,
         {{tlx::NAME, "Labour"}, {tlx::INVITEMTYPE, tlx::SERV}, {tlx::DESC, QString(1001, 'D')}},
         "Labour: Error 3163 - The field 'Desc' is too small"},
    };
    // Number and DELCOUNT are added here, a new number per case, so each case is a new entry.
    int refNum = 0;
    for (const BadRecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        Values values = c.values;
        values[tlx::REFNUM] = QString::number(++refNum);
        values[tlx::DELCOUNT] = "0";
        messages.clear();
        messages.answerNext(platform::vbOK, c.message);
        EXPECT_FALSE(write(c.type, values));
        ASSERT_EQ(messages.prompts().size(), 1u);
        EXPECT_TRUE(messages.prompts()[0].text.startsWith(c.message))
            << messages.prompts()[0].text.toStdString();
        // At the width the column has, the same record goes in.
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.value().size() > 20 && it.key() != tlx::NAME)
                it.value().chop(1);
        EXPECT_TRUE(write(c.type, values));
    }
}

// The header is written by hand with only NAME, REFNUM and DELCOUNT, so the writer meets a column
// it reads that the file does not have.
TEST_F(ListWritersTest, AMissingColumnFailsTheReadNotTheProgram) {
    ASSERT_TRUE(
        file.OpenSource(interchange::memorySource("!CUST\tNAME\tREFNUM\tDELCOUNT\r\nCUST\tAcme\t1\t0\r\n")));
    file.MoveFirst();
    file.ParseHeader();
    ASSERT_EQ(file.MoveNext(), 0);
    messages.answerNext(platform::vbOK, QStringLiteral("Fatal error: Field TIMESTAMP is missing"));
    // The writer throws TlxMissingColumn, and programEnd shows the program was not ended.
    EXPECT_THROW(writers->WriteCustJob("Acme"), interchange::TlxMissingColumn);
    EXPECT_EQ(programEnd.ends, 0);
    // The full row from listRecord, written under the same reader, must now go in.
    EXPECT_TRUE(write(tlx::CUST, {{tlx::NAME, "Acme"}, {tlx::REFNUM, "1"}, {tlx::DELCOUNT, "0"}}))
        << "no record is left held by the failed write";
}

} // namespace
