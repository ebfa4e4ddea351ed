// The built template and sample: every table, index and stored query the program names is there,
// and every stored query runs on the sample and gives the columns its callers read.

#include "earlier_queries.h"
#include "platform/oledate.h"
#include "store/engine/dao.h"
#include "test_support.h"

#include <QFileInfo>

#include <cmath>
#include <random>

using namespace testing_support;

namespace {

// One table the template must hold, with the names of indexes it must carry; the test only checks
// that each listed index is present, so extra indexes on the table still pass.
struct TableCase {
    const char* table;
    std::vector<const char*> indexes;
};

// Each table listed here must have "ID" as its first, auto-increment field and a Long field named
// "Old ID" somewhere. Names such as "Name & Type" and "Prefs - Startup" are matched exactly as
// written, spaces and symbols included.
const std::vector<TableCase> kTables = {
    {"Names", {"PrimaryKey", "NameStr", "Name & Type", "RecNum & DelCount", "OldIDKey"}},
    {"Customer Info", {"PrimaryKey", "OldIDKey"}},
    {"Job Info", {"PrimaryKey"}},
    {"Contact Info", {"PrimaryKey"}},
    {"Employee Info", {"PrimaryKey"}},
    {"Vendor Info", {"PrimaryKey"}},
    {"Other Name Info", {"PrimaryKey"}},
    {"Items", {"PrimaryKey", "Name", "Name & Type", "RecNum & DelCount", "OldIDKey"}},
    {"Service Item Info", {"PrimaryKey"}},
    {"Classes", {"PrimaryKey", "Name", "RecNum & DelCount", "OldIDKey"}},
    {"Payroll Items", {"PrimaryKey", "OldIDKey"}},
    {"Activities", {"PrimaryKey"}},
    {"Billable Status Key", {"PrimaryKey"}},
    {"Company Info", {"PrimaryKey"}},
    {"Version", {"PrimaryKey"}},
    {"Prefs - Startup", {"PrimaryKey"}},
    {"Prefs - One Time Messages", {"PrimaryKey"}},
};

// Opens the database from copyTemplate() before each test and closes it after. Unlike the
// statement fixture, it rolls back no open transactions, so a test here must commit its own.
class TemplateFile : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        db = dao::DBEngine::Workspaces(0).OpenDatabase(copyTemplate(), true);
    }
    void TearDown() override {
        db.Close();
        ChronelTest::TearDown();
    }
    dao::Database db;
};

// SCOPED_TRACE puts the table name on every failure raised inside this pass of the loop.
TEST_F(TemplateFile, HoldsEveryTableWithItsKeysAndIndexes) {
    for (const auto& t : kTables) {
        SCOPED_TRACE(t.table);
        const auto def = db.TableDefs(QString::fromUtf8(t.table));
        // An ASSERT inside the loop ends the whole test, not just this table, so tables later in
        // kTables go unchecked once one table comes back with no fields. It also guards the
        // front() calls below.
        ASSERT_FALSE(def.fields.empty());
        EXPECT_EQ(def.fields.front().name, QStringLiteral("ID")) << "the key is the first field";
        EXPECT_TRUE(def.fields.front().autoIncrement);
        // Both the name and the Long type must match; an "Old ID" field of any other type does not
        // count.
        const bool hasOldId = std::any_of(def.fields.begin(), def.fields.end(), [](const auto& f) {
            return f.name == QLatin1String("Old ID") && f.type == dao::FieldType::Long;
        });
        EXPECT_TRUE(hasOldId);
        // Index names are compared as exact QStrings, so a difference in case alone is a missing
        // index.
        for (const char* index : t.indexes) {
            const bool found = std::any_of(def.indexes.begin(), def.indexes.end(),
                                           [&](const auto& i) { return i.name == QString::fromUtf8(index); });
            EXPECT_TRUE(found) << index;
        }
    }
}

// The Version table holds exactly one row, and its number is 33. The listed tables are opened as
// tables and must be empty, and the stored query over names must return nothing either.
TEST_F(TemplateFile, IsVersion33WithNoListData) {
    auto version = db.OpenRecordset(QStringLiteral("Version"), dao::dbOpenDynaset);
    ASSERT_EQ(version.RecordCount(), 1);
    EXPECT_EQ(version.value(QStringLiteral("Version Number")).toInt(), 33);
    for (const char* table : {"Names", "Items", "Classes", "Activities", "Company Info", "Customer Info"})
        EXPECT_EQ(db.OpenRecordset(QString::fromUtf8(table), dao::dbOpenTable).RecordCount(), 0) << table;
    auto rs = db.OpenRecordset(QStringLiteral("Employees Vendors And Other Names"), dao::dbOpenDynaset);
    EXPECT_EQ(rs.RecordCount(), 0) << "a new file has no names";
}

// Stored queries: name, parameters with values for the sample, and the columns callers read.
// The service item list as one sorted join gives the rows of the earlier union in its order, on a
// list stored out of order: names that differ in case alone (top-level and under one parent), shown
// names with a description, three levels, a sub-item named "<None>", a sub-item whose parent is
// gone, an info row whose item is gone, an item without an info row and a row without a parent.
TEST_F(TemplateFile, TheServiceItemListGivesTheRowsAndOrderOfTheEarlierUnion) {
    // One service item to write. name is the full colon-joined path (for example "Labor 3:a 2"),
    // parent is its index in entries or -1 for top level, and level is its depth from 0.
    struct Entry {
        QString name;
        int parent; // position in entries, or -1
        int level;
    };
    std::vector<Entry> entries;
    // A fixed seed gives the same list and the same changes on every run, so any failure can be
    // reproduced.
    std::mt19937 random(28);
    // The words include pairs that differ in case alone ("Install" and "install", "a" and "A"),
    // accented first letters and a word with a space, so the sort order sees ties and non-ASCII
    // text.
    const QString words[] = {QStringLiteral("Install"), QStringLiteral("install"), QStringLiteral("Labor"),
                             QStringLiteral("Zoë"),     QStringLiteral("Émile"),   QStringLiteral("éclair"),
                             QStringLiteral("a b"),     QStringLiteral("a"),       QStringLiteral("A")};
    // Picks a word by taking the generator's output modulo the word count.
    auto word = [&] { return words[random() % std::size(words)]; };
    // Sixty top-level names. One in four is a bare word; the rest add a number from 0 to 19, so
    // duplicates such as two "Labor 3" entries can happen.
    for (int i = 0; i < 60; ++i)
        entries.push_back(
            {random() % 4 == 0 ? word() : word() + QStringLiteral(" %1").arg(random() % 20), -1, 0});
    // The top-level "<None>" entry sits at index 60.
    entries.push_back({QStringLiteral("<None>"), -1, 0});
    // Grows the list to 400 by hanging new entries under random existing ones. Parents at level 2
    // or named "<None>" are skipped, so depth stays at most 2 and "<None>" gets no children. For
    // example, parent "Labor 3" at level 0 with last "a 2" gives "Labor 3:a 2" at level 1.
    while (entries.size() < 400) {
        const int parent = static_cast<int>(random() % entries.size());
        if (entries[static_cast<size_t>(parent)].level >= 2 ||
            entries[static_cast<size_t>(parent)].name == "<None>")
            continue;
        const QString last = random() % 3 == 0 ? word() : word() + QStringLiteral(" %1").arg(random() % 5);
        entries.push_back({entries[static_cast<size_t>(parent)].name + QLatin1Char(':') + last, parent,
                           entries[static_cast<size_t>(parent)].level + 1});
    }
    // The 401st entry is a "<None>" sub-item of entries[0], added after the loop so no other entry
    // can use it as a parent.
    entries.push_back({entries[0].name + QStringLiteral(":<None>"), 0, 1});

    // Items are stored in a shuffled order, their info rows in another.
    std::vector<size_t> order(entries.size());
    // Fills the identity order before shuffling, so items get their keys in an order unrelated to
    // their names or their positions in entries.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<qint64> ids(entries.size());
    // All initial writes, the odd rows included, share this one transaction, which is committed
    // below.
    dao::Transaction writes;
    dao::Statement item =
        db.prepare(QStringLiteral("INSERT INTO \"Items\" (\"Name\", \"UnQualName\") VALUES (?1, ?2)"));
    for (const size_t i : order) {
        const Entry& e = entries[i];
        // The shown name is four spaces per level plus the last path segment. For example, "Labor
        // 3:a 2:Zoë" at level 2 becomes eight spaces followed by "Zoë".
        QString shown = QString(4 * e.level, QLatin1Char(' ')) + e.name.section(QLatin1Char(':'), -1);
        // About one in five shown names gets a description suffix that is either " ° desc..." or "
        // ° Desc...", so two shown names can differ in case alone.
        if (random() % 5 == 0)
            shown += random() % 2 ? QStringLiteral(" ° desc...") : QStringLiteral(" ° Desc...");
        item.bindText(1, e.name);
        item.bindText(2, shown);
        item.exec();
        // The key is stored at the entry's own position, so the info pass can find a parent's key
        // from the parent index.
        ids[i] = item.lastInsertId();
    }
    item.close();
    // A second shuffle makes the info rows' storage order differ from the items' order.
    std::shuffle(order.begin(), order.end(), random);
    dao::Statement info = db.prepare(QStringLiteral(
        "INSERT INTO \"Service Item Info\" (\"Item ID\", \"Parent\", \"Indent Level\") VALUES (?1, ?2, ?3)"));
    for (const size_t i : order) {
        const Entry& e = entries[i];
        info.bindInt(1, ids[i]);
        // Top-level rows store -1. Sub-items store the parent's Items key, not its position in
        // entries.
        info.bindInt(2, e.parent < 0 ? -1 : ids[static_cast<size_t>(e.parent)]);
        info.bindInt(3, e.level);
        info.exec();
    }
    info.close();
    // These four statements add the odd cases. They point the highest-keyed sub-item at parent key
    // 999999, give the lowest-keyed sub-item a NULL parent, add an info row for item key 888888,
    // and add an item "Alone" that has no info row.
    for (const char* odd :
         {"UPDATE \"Service Item Info\" SET \"Parent\" = 999999 WHERE \"Item ID\" = (SELECT max(\"Item ID\") "
          "FROM \"Service Item Info\" WHERE \"Parent\" <> -1)",
          "UPDATE \"Service Item Info\" SET \"Parent\" = NULL WHERE \"Item ID\" = (SELECT min(\"Item ID\") "
          "FROM "
          "\"Service Item Info\" WHERE \"Parent\" <> -1)",
          "INSERT INTO \"Service Item Info\" (\"Item ID\", \"Parent\") VALUES (888888, -1)",
          "INSERT INTO \"Items\" (\"Name\", \"UnQualName\") VALUES ('Alone', 'Alone')"}) {
        dao::Statement change = db.prepare(QString::fromLatin1(odd));
        change.exec();
        change.close();
    }
    writes.commit();

    // Turns each row into its six named columns joined by '|'. Columns are looked up by name, so
    // the two queries may order their columns differently, and toString lets values compare
    // whatever their type.
    auto rowsOf = [](dao::ForwardReader rows) {
        QStringList all;
        while (rows.next()) {
            QStringList row;
            for (const char* column : {"ParentID", "ID", "ParentName", "Name", "UnQualName", "Parent"})
                row << rows.value(rows.column(QString::fromLatin1(column))).toString();
            all << row.join(QLatin1Char('|'));
        }
        rows.close();
        return all;
    };
    // Runs the earlier union SQL as the expectation and the stored query as the actual list, then
    // compares them row by row. It reports only the first differing row, with its index, and
    // returns the expected rows for the caller's own checks.
    auto sameAsTheUnion = [&](const char* when) {
        dao::Statement earlier = db.prepare(QString::fromUtf8(earlier_queries::kServiceItemsNameAndIdNoNone));
        const QStringList expected = rowsOf(earlier.query());
        earlier.close();
        dao::QueryDef list = db.QueryDefs(QStringLiteral("Service Items Name & ID No None"));
        const QStringList actual = rowsOf(list.OpenForwardOnly());
        list.Close();
        // Only the rows both lists share are compared here. A list that is a strict prefix of the
        // other is caught by the size check that follows.
        for (qsizetype i = 0; i < std::min(expected.size(), actual.size()); ++i)
            if (actual[i] != expected[i]) {
                ADD_FAILURE() << when << ", row " << i << ": " << actual[i].toStdString() << " instead of "
                              << expected[i].toStdString();
                return expected;
            }
        EXPECT_EQ(actual.size(), expected.size()) << when;
        return expected;
    };
    const QStringList written = sameAsTheUnion("as written");
    // (the list really is varied: sub-items, ties in case, the "<None>" sub-item)
    ASSERT_GT(written.size(), 390);
    // The text ":<None>|" can end only a Name column here, because the "<None>" sub-item has no
    // children; so the "<None>" sub-item of entries[0] must be listed.
    EXPECT_TRUE(std::any_of(written.begin(), written.end(),
                            [](const QString& row) { return row.contains(QLatin1String(":<None>|")); }));

    // Then the list changes as imports change it, round by round: items renamed (in case alone too,
    // and in the shown name alone), moved to another parent or to the top, removed with their
    // sub-items left behind, added under a parent; and rows written with copies of the names that
    // are wrong, which the file must set right. After each round the list is the union's.
    auto run = [&](const QString& sql, std::initializer_list<QVariant> values) {
        // Binds values to ?1, ?2 and so on in the order given. Strings bind as text, and every
        // other value binds as an integer through toLongLong, so the order of values must follow
        // the placeholders.
        dao::Statement change = db.prepare(sql);
        int n = 1;
        for (const QVariant& v : values) {
            if (v.typeId() == QMetaType::QString)
                change.bindText(n++, v.toString());
            else
                change.bindInt(n++, v.toLongLong());
        }
        change.exec();
        change.close();
    };
    // Returns the key of a random existing item by offset in ID order. The count is read again on
    // each call because deletes, inserts and key changes keep altering the table.
    auto anyItem = [&] {
        dao::Statement pick =
            db.prepare(QStringLiteral("SELECT \"ID\" FROM \"Items\" ORDER BY \"ID\" LIMIT 1 OFFSET ?1"));
        dao::Statement count = db.prepare(QStringLiteral("SELECT count(*) FROM \"Items\""));
        auto n = count.query();
        n.next();
        const qint64 items = n.toInt(0);
        n.close();
        count.close();
        pick.bindInt(1, static_cast<qint64>(random() % static_cast<quint64>(items)));
        auto row = pick.query();
        row.next();
        const qint64 id = row.toInt(0);
        row.close();
        pick.close();
        return id;
    };
    // Six rounds of 40 random changes, each round committed in its own transaction before the
    // comparison. The test stops at the first round with any failure, so one divergence does not
    // repeat through later rounds.
    for (int round = 0; round < 6; ++round) {
        dao::Transaction changes;
        for (int step = 0; step < 40; ++step) {
            // item and other are drawn separately and can be the same key.
            const qint64 item = anyItem();
            const qint64 other = anyItem();
            switch (random() % 9) {
            // The new Name is two words joined by ':' and ignores the item's real parent, so its
            // prefix may no longer match the parent's name.
            case 0: // renamed, as its parent's rename reaches a sub-item's full name
                run(QStringLiteral(
                        "UPDATE \"Items\" SET \"Name\" = ?1, \"UnQualName\" = ?2 WHERE \"ID\" = ?3"),
                    {word() + QStringLiteral(":") + word(), QStringLiteral("    ") + word(), item});
                break;
            // If item and other are the same key, the second update wins and the name ends up
            // lower-case.
            case 1: // in case alone
                run(QStringLiteral("UPDATE \"Items\" SET \"Name\" = upper(\"Name\") WHERE \"ID\" = ?1"),
                    {item});
                run(QStringLiteral("UPDATE \"Items\" SET \"Name\" = lower(\"Name\") WHERE \"ID\" = ?1"),
                    {other});
                break;
            case 2: // the shown name alone
                run(QStringLiteral("UPDATE \"Items\" SET \"UnQualName\" = ?1 WHERE \"ID\" = ?2"),
                    {QStringLiteral("    ") + word() + QStringLiteral(" ° Desc..."), item});
                break;
            // One time in three the item moves to the top level (-1); otherwise it moves under
            // other, which may be the item itself.
            case 3: // moved under another item, or to the top level
                run(QStringLiteral("UPDATE \"Service Item Info\" SET \"Parent\" = ?1 WHERE \"Item ID\" = ?2"),
                    {random() % 3 == 0 ? qint64(-1) : other, item});
                break;
            // Half the time the info row survives, leaving an info row whose item is gone. Either
            // way, any sub-items still name the deleted key as their Parent.
            case 4: // removed; its sub-items stay behind
                run(QStringLiteral("DELETE FROM \"Items\" WHERE \"ID\" = ?1"), {item});
                if (random() % 2)
                    run(QStringLiteral("DELETE FROM \"Service Item Info\" WHERE \"Item ID\" = ?1"), {item});
                break;
            // The added item's Name is a bare word with no parent prefix, although its info row
            // places it under other at level 1.
            case 5: { // added under a parent
                run(QStringLiteral("INSERT INTO \"Items\" (\"Name\", \"UnQualName\") VALUES (?1, ?2)"),
                    {word(), QStringLiteral("    ") + word()});
                // Reads the new item's key back as the largest ID in Items.
                dao::Statement last = db.prepare(QStringLiteral("SELECT max(\"ID\") FROM \"Items\""));
                auto id = last.query();
                id.next();
                const qint64 added = id.toInt(0);
                id.close();
                last.close();
                run(QStringLiteral(
                        "INSERT INTO \"Service Item Info\" (\"Item ID\", \"Parent\", \"Indent Level\") "
                        "VALUES (?1, ?2, 1)"),
                    {added, other});
                break;
            }
            // Writes 'zz' and NULL directly into the copied sort columns; the comparison after the
            // round still requires the stored list to match the union.
            case 6: // copies written wrong by hand
                run(QStringLiteral(
                        "UPDATE \"Service Item Info\" SET \"Sort Parent\" = 'zz', \"Sort Name\" = NULL "
                        "WHERE \"Item ID\" = ?1"),
                    {item});
                break;
            // The row is replaced by one that carries the copies 'A' and 'a', leaves Indent Level
            // unset, and has a parent of either -1 or other.
            case 7: { // a row written with wrong copies in place of one removed
                run(QStringLiteral("DELETE FROM \"Service Item Info\" WHERE \"Item ID\" = ?1"), {item});
                run(QStringLiteral(
                        "INSERT INTO \"Service Item Info\" (\"Item ID\", \"Parent\", \"Sort Parent\", "
                        "\"Sort Name\") VALUES (?1, ?2, 'A', 'a')"),
                    {item, random() % 2 ? qint64(-1) : other});
                break;
            }
            // The item moves to the key max+1, while its info row and any sub-items' Parent still
            // name the old key.
            default: // an item under a new key
                run(QStringLiteral("UPDATE \"Items\" SET \"ID\" = (SELECT max(\"ID\") + 1 FROM \"Items\") "
                                   "WHERE \"ID\" = ?1"),
                    {item});
                break;
            }
        }
        changes.commit();
        const std::string when = "after round " + std::to_string(round + 1);
        sameAsTheUnion(when.c_str());
        // HasFailure sees every failure so far in this test, including any raised by earlier
        // rounds' checks.
        if (HasFailure())
            return;
    }
}

// One stored query to check. columns lists what callers read; an empty list marks an action query,
// which is only executed. sampleHasRows requires at least one row on the sample.
struct QueryCase {
    const char* name;
    std::vector<std::pair<const char*, QVariant>> parameters;
    std::vector<const char*> columns; // empty: an action query
    bool sampleHasRows = false;
};

std::vector<QueryCase> queryCases() {
    // Both bounds are numbers on the same numeric scale as UserDate, and all three date-range
    // queries get the same span.
    const QVariant longAgo(0.0), farAhead(80000.0);
    // Action queries receive placeholder keys such as -5 and -6 and must only run without
    // throwing. Their effect on the sample is not checked.
    return {
        {"All Activities", {}, {"UserDate"}, true},
        {"Todays Activities", {}, {"ActivityID", "Customer/Job", "Service Item", "RoundedDuration"}, true},
        {"Recent Activities By Num Days", {{"PNumDays", 30}}, {"Customer/Job", "Service Item"}, true},
        {"Find Activity ID From Recent Activity",
         {{"PCustJob", QStringLiteral("x")}, {"PService", QStringLiteral("y")}, {"PNumDays", 30}},
         {"ActivityID"}},
        {"Activities By Date Range",
         {{"PStartDate", longAgo}, {"PEndDate", farAhead}},
         {"ActivityID", "UserDate", "Customer/Job", "Name", "Service Item", "Class", "RoundedDuration",
          "Duration", "Billable Status", "Billable Y/N", "Export Status", "Note", "CustJob ID", "Name ID",
          "Service ID", "Class ID"},
         true},
        {"Activities By Date Range Grand Total",
         {{"PStartDate", longAgo}, {"PEndDate", farAhead}},
         {"SumOfDuration"},
         true},
        {"Activities Unexported By Date Range",
         {{"PStartDate", longAgo}, {"PEndDate", farAhead}},
         {"UserDate", "Customer/Job", "Name", "Service Item", "Class", "RoundedDuration", "Note",
          "Billable Y/N", "ActivityID", "CustJob ID", "Name ID", "Service ID", "Class ID"},
         true},
        {"Employees Vendors And Other Names", {}, {"NameStr", "Name ID", "UnQualName", "Type"}, true},
        {"Customer:Jobs No <None>", {}, {"Name ID", "Exported"}, true},
        {"Cust:Jobs Name & ID No None", {}, {"NameStr", "Name ID", "UnQualName"}, true},
        {"Classes Name & ID No None", {}, {"Name", "ID", "UnQualName"}, true},
        {"Service Items Name & ID No None",
         {},
         {"ParentID", "ID", "ParentName", "Name", "UnQualName", "Parent"},
         true},
        {"Customer:Jobs",
         {},
         {"Name ID",    "NameStr", "Parent",     "Indent Level", "RefNum",      "TimeStamp",  "DelCount",
          "Salutation", "First",   "MidInitial", "Last",         "CompanyName", "Addr1",      "Addr5",
          "SAddr1",     "SAddr5",  "Phone",      "AltPhone",     "Fax",         "Contact",    "AltContact",
          "CustType",   "JobDesc", "JobType",    "JobStatus",    "JobStart",    "JobProjEnd", "JobEnd"},
         true},
        {"Employees",
         {},
         {"Name ID", "NameStr", "RefNum", "TimeStamp", "DelCount", "Salutation", "First", "MidInitial",
          "Last", "Addr1", "Addr5", "Phone", "SSN"},
         true},
        {"Vendors",
         {},
         {"Name ID", "NameStr", "RefNum", "TimeStamp", "DelCount", "Salutation", "First", "MidInitial",
          "Last", "CompanyName", "Addr1", "Addr5", "Phone", "AltPhone", "Fax", "Contact", "AltContact",
          "VendType", "Tax ID"},
         true},
        {"Other Names",
         {},
         {"Name ID", "NameStr", "RefNum", "TimeStamp", "DelCount", "Salutation", "First", "MidInitial",
          "Last", "CompanyName", "Addr1", "Addr5", "Phone", "AltPhone", "Fax", "Contact"},
         true},
        {"Service Items",
         {},
         {"Item ID", "Name", "RefNum", "TimeStamp", "DelCount", "Desc", "Parent", "Indent Level"},
         true},
        {"Customer:Jobs Seen On Import", {}, {"Name ID", "NameStr", "UnQualName"}},
        {"Employees Seen On Import", {}, {"Name ID", "NameStr", "UnQualName"}},
        {"Vendors Seen On Import", {}, {"Name ID", "NameStr", "UnQualName"}},
        {"Other Names Seen On Import", {}, {"Name ID", "NameStr", "UnQualName"}},
        {"Service Items Seen On Import", {}, {"Item ID", "Name", "UnQualName"}},
        {"Classes Seen On Import", {}, {"ID", "Name", "UnQualName"}},
        {"Cust:Jobs In Use Not Seen On Import", {}, {"ID", "NameStr"}},
        {"Employees In Use Not Seen On Import", {}, {"ID", "NameStr"}},
        {"Vendors In Use Not Seen On Import", {}, {"ID", "NameStr"}},
        {"Other Names In Use Not Seen On Import", {}, {"ID", "NameStr"}},
        {"Service Items In Use Not Seen On Import", {}, {"ID", "NameStr"}},
        {"Classes In Use Not Seen On Import", {}, {"ID", "NameStr"}},
        {"Other Names Were Cust:Jobs", {}, {"Name ID", "NameStr"}},
        {"Cust:Jobs Were Other", {}, {"Name ID", "NameStr"}},
        {"Activity By ID = Exported", {{"PID", -5}}, {}},
        {"Name By ID = Exported", {{"PID", -5}}, {}},
        {"Names Seen On Import = No", {}, {}},
        {"Items Seen On Import = No", {}, {}},
        {"Classes Seen On Import = No", {}, {}},
        {"Name By ID = Seen On Import", {{"PID", -5}}, {}},
        {"Item By ID = Seen On Import", {{"PID", -5}}, {}},
        {"Class By ID = Seen On Import", {{"PID", -5}}, {}},
        {"Cust:Jobs Were Other = No", {}, {}},
        {"Other Names Were Cust:Jobs = No", {}, {}},
        {"Replace NameID In Activities", {{"OldNameID", -5}, {"NewNameID", -6}}, {}},
        {"Replace CustJobID In Activities", {{"OldCustJobID", -5}, {"NewCustJobID", -6}}, {}},
        {"Replace ServiceID In Activities", {{"OldServiceID", -5}, {"NewServiceID", -6}}, {}},
        {"Replace ClassID In Activities", {{"OldClassID", -5}, {"NewClassID", -6}}, {}},
        {"Replace Sub Item Parent Name", {{"OldParentID", -5}, {"NewParentID", -6}}, {}},
        {"Delete Activity By NameID", {{"NameID", -5}}, {}},
        {"Delete Activity By CustJobID", {{"NameID", -5}}, {}},
        {"Delete Activity By ServiceID", {{"ServiceID", -5}}, {}},
        {"Delete Activity By ClassID", {{"ClassID", -5}}, {}},
        {"Delete Name By ID", {{"NameID", -5}}, {}},
        {"Delete CustInfo By NameID", {{"NameID", -5}}, {}},
        {"Delete JobInfo By CustID", {{"NameID", -5}}, {}},
        {"Delete Contact By RefID", {{"NameID", -5}}, {}},
        {"Delete EmployeeInfo By NameID", {{"NameID", -5}}, {}},
        {"Delete VendorInfo By NameID", {{"NameID", -5}}, {}},
        {"Delete OtherNameInfo By NameID", {{"NameID", -5}}, {}},
        {"Delete ServiceItemInfo By ItemID", {{"ItemID", -5}}, {}},
        {"Delete Item By ID", {{"ItemID", -5}}, {}},
        {"Delete Class By ID", {{"ClassID", -5}}, {}},
        {"Delete Customer:Jobs Not Seen On Import", {}, {}},
        {"Delete Employees Not Seen On Import", {}, {}},
        {"Delete Vendors Not Seen On Import", {}, {}},
        {"Delete Other Names Not Seen On Import", {}, {}},
        {"Delete Service Items Not Seen On Import", {}, {}},
        {"Delete Classes Not Seen On Import", {}, {}},
    };
}

// Each case opens its own copy of the sample, with the program clock set first to the sample
// file's modification time. SampleFile reuses this setup for its unparameterised tests.
class StoredQuery : public ChronelTest, public ::testing::WithParamInterface<QueryCase> {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        // the sample's activities end on the day it was built
        clock.set(QFileInfo(samplePath()).lastModified());
        db = dao::DBEngine::Workspaces(0).OpenDatabase(copySample(), true);
    }
    void TearDown() override {
        db.Close();
        ChronelTest::TearDown();
    }
    dao::Database db;
};

// Every listed parameter is set, and the query's parameter names must match the list.
TEST_P(StoredQuery, RunsOnTheSampleAndGivesWhatItsCallersRead) {
    const auto& c = GetParam();
    auto q = db.QueryDefs(QString::fromUtf8(c.name));
    QStringList expected;
    for (const auto& [name, value] : c.parameters) {
        expected << QString::fromUtf8(name);
        q.setParameter(QString::fromUtf8(name), value);
    }
    QStringList actual = q.parameterNames();
    // Both lists are sorted without regard to case, so declaration order does not matter, but
    // EXPECT_EQ still compares exact strings; a name that differs only in case fails.
    actual.sort(Qt::CaseInsensitive);
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(actual, expected);
    if (c.columns.empty()) {
        EXPECT_NO_THROW(q.Execute());
        return;
    }
    // Each column named for the query must be found by Fields without throwing. A row count is
    // required only when sampleHasRows is set.
    auto rs = q.OpenRecordset(dao::dbOpenSnapshot);
    for (const char* column : c.columns)
        EXPECT_NO_THROW(rs.Fields(QString::fromUtf8(column))) << column;
    if (c.sampleHasRows) {
        EXPECT_GT(rs.RecordCount(), 0);
    }
}

// Test names replace every non-alphanumeric character with '_'; for example, "Customer:Jobs No
// <None>" becomes "Customer_Jobs_No__None_". Distinct query names must stay distinct after this
// mapping.
INSTANTIATE_TEST_SUITE_P(AllQueries, StoredQuery, ::testing::ValuesIn(queryCases()), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// Derives from the parameterised fixture only for its setup; these tests never call GetParam.
class SampleFile : public StoredQuery {};

// A row whose ParentID equals its own ID is top level. Any other row is a sub-item, and its Name
// must begin with its ParentName plus ':'.
TEST_F(SampleFile, ListsLeaveOutTheNoneRowsAndShowSubItemsUnderTheirParent) {
    auto items = db.OpenRecordset(QStringLiteral("Service Items Name & ID No None"), dao::dbOpenSnapshot);
    ASSERT_GT(items.RecordCount(), 0);
    bool sawSubItem = false;
    for (; !items.eof(); items.MoveNext()) {
        const QString name = items.value(QStringLiteral("Name")).toString();
        EXPECT_NE(name, QStringLiteral("<None>"));
        if (items.value(QStringLiteral("ParentID")).toInt() != items.value(QStringLiteral("ID")).toInt()) {
            sawSubItem = true;
            EXPECT_TRUE(
                name.startsWith(items.value(QStringLiteral("ParentName")).toString() + QLatin1Char(':')))
                << name.toStdString() << " under "
                << items.value(QStringLiteral("ParentName")).toString().toStdString();
        }
    }
    EXPECT_TRUE(sawSubItem) << "the sample has sub-items";

    // Each name with a colon must start with the first segment of the row before it. For example,
    // "A:B" followed by "A:C" passes, because "A:C" starts with "A". The check uses startsWith
    // without the colon, so it only checks the order loosely.
    auto jobs = db.OpenRecordset(QStringLiteral("Cust:Jobs Name & ID No None"), dao::dbOpenSnapshot);
    QString previous;
    for (; !jobs.eof(); jobs.MoveNext()) {
        const QString name = jobs.value(QStringLiteral("NameStr")).toString();
        if (name.contains(QLatin1Char(':'))) {
            EXPECT_TRUE(name.startsWith(previous.section(QLatin1Char(':'), 0, 0))) << name.toStdString();
        }
        previous = name;
    }
}

// The recordset is requeried after the clock moves to noon on 1 January 1990, and it must then be
// empty, so the query reads the clock each time it runs rather than once at open.
TEST_F(SampleFile, TodaysActivitiesFollowTheProgramClock) {
    auto today = db.OpenRecordset(QStringLiteral("Todays Activities"), dao::dbOpenSnapshot);
    EXPECT_GT(today.RecordCount(), 0);
    clock.set(QDateTime(QDate(1990, 1, 1), QTime(12, 0)));
    today.Requery();
    EXPECT_EQ(today.RecordCount(), 0);
}

// Someone who opens the practice file on the day it was made finds nothing created later than
// the moment it was made, so an activity they create is today's newest; earlier activities keep
// the order of their creation.
TEST_F(SampleFile, NothingWasCreatedAfterTheFileWasMade) {
    // The file's modification time as a day number; std::floor of it gives the day compared below.
    const double made = platform::toOleDate(QFileInfo(samplePath()).lastModified());
    auto all = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenSnapshot);
    ASSERT_GT(all.RecordCount(), 0);
    int ofTheDay = 0;
    for (; !all.eof(); all.MoveNext()) {
        const double created = all.value(QStringLiteral("CreateTime")).toDouble();
        const double date = all.value(QStringLiteral("UserDate")).toDouble();
        EXPECT_LE(created, made) << "activity " << all.value(QStringLiteral("ID")).toInt();
        EXPECT_GE(created, date) << "created on its own day";
        // Counts the activities dated on the file's own day. More than one is needed so the
        // newest-first check below compares at least two rows.
        if (std::floor(date) == std::floor(made))
            ++ofTheDay;
    }
    EXPECT_GT(ofTheDay, 1) << "the sample has activities of the day it was made";
    auto today = db.OpenRecordset(QStringLiteral("Todays Activities"), dao::dbOpenSnapshot);
    ASSERT_GT(today.RecordCount(), 1);
    // Starts at the file's time, so every row of today must have been created strictly earlier,
    // and each row strictly earlier than the one before it: newest first, with no ties.
    double newer = made;
    for (; !today.eof(); today.MoveNext()) {
        // Looks each row up in Activities by ID, because the creation time is read from the
        // Activities table and not from the stored query.
        auto row = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenSnapshot);
        row.FindFirst(QStringLiteral("ID = ") + today.value(QStringLiteral("ActivityID")).toString());
        ASSERT_FALSE(row.NoMatch());
        const double created = row.value(QStringLiteral("CreateTime")).toDouble();
        EXPECT_LT(created, newer) << "distinct creation times, newest first";
        newer = created;
    }
}

} // namespace
