// List-membership sets: collecting entries with their ancestors, and the import's keep.

#include "interchange/entrykeeper.h"
#include "interchange/vtlist.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/shared.h"
#include "store/state.h"
#include "test_support.h"

using namespace testing_support;
using interchange::CVTList;

namespace {

// One hierarchical list as the set sees it: its source, its ID column, and where rows are stored.
struct ListKind {
    const char* name;
    int listRes;      // the list's name in the string table
    QString idColumn; // of the list source
};

const ListKind kCustomers{"customers:jobs", 3002, "Name ID"};
const ListKind kItems{"service items", 3001, "Item ID"};
const ListKind kClasses{"classes", 3000, "ID"};

class VTListTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        openAsTimerFile(copyTemplate());
    }

    // Adds an entry of the list with its link; answers its ID.
    qint32 add(const ListKind& kind, const QString& name, qint32 parent, int level) {
        // Classes keep name, parent and indent level in one row. Customers and items split them:
        // the entry goes into Names or Items with Type 0, then an info row keyed by the new ID
        // holds its Parent and Indent Level. A parent of -1 marks a top-level entry.
        auto& db = App().TimerDB;
        if (kind.listRes == 3000) {
            dao::Recordset rs = db.OpenRecordset("Classes", dao::dbOpenDynaset);
            rs.AddNew();
            rs.setValue("Name", name);
            rs.setValue("Parent", parent);
            rs.setValue("Indent Level", level);
            rs.Update();
            return static_cast<qint32>(rs.LastModified());
        }
        const bool items = kind.listRes == 3001;
        dao::Recordset rs = db.OpenRecordset(items ? "Items" : "Names", dao::dbOpenDynaset);
        rs.AddNew();
        rs.setValue(items ? "Name" : "NameStr", name);
        rs.setValue("Type", 0);
        rs.Update();
        // The info row is written only after the first Update, so that the new ID exists to link
        // it by.
        const auto id = static_cast<qint32>(rs.LastModified());
        dao::Recordset info =
            db.OpenRecordset(items ? "Service Item Info" : "Customer Info", dao::dbOpenDynaset);
        info.AddNew();
        info.setValue(items ? "Item ID" : "Name ID", id);
        info.setValue("Parent", parent);
        info.setValue("Indent Level", level);
        info.Update();
        return id;
    }
    // Adds a bare Names row with no info rows. The tests use Type 2 for vendors and Type 1 for
    // employees, entries a customer list is not meant to take.
    qint32 addName(const QString& name, int type) {
        dao::Recordset rs = App().TimerDB.OpenRecordset("Names", dao::dbOpenDynaset);
        rs.AddNew();
        rs.setValue("NameStr", name);
        rs.setValue("Type", type);
        rs.Update();
        return static_cast<qint32>(rs.LastModified());
    }

    // Rebinds the set to a fresh dynaset of the list. RemoveAll first clears members left from an
    // earlier kind in the same loop. With byLookup on, the set also gets a statement prepared from
    // EntryKeeper::lookupSql, so it finds rows by key instead of searching the recordset.
    void use(const ListKind& kind) {
        list = GetRecordSet(LoadResString(kind.listRes), dao::dbOpenDynaset);
        set.RemoveAll();
        set.Query(list);
        set.QueryStr(kind.idColumn);
        set.WhichList(LoadResString(kind.listRes));
        if (byLookup)
            set.Lookup(PrepareStatement(
                interchange::EntryKeeper::lookupSql(LoadResString(kind.listRes), kind.idColumn, true)));
    }

    // The qualified names of the members, in order, read by visiting each bookmark (or, for members
    // found by lookup, which have none, by finding each key in the list as it is now).
    QStringList memberNames(const ListKind& kind) {
        QStringList names;
        // A keep may have written rows after the recordset was opened, so requery before FindFirst
        // looks for them.
        if (byLookup)
            list.Requery();
        // Positions run from 1 to Count in the set's own order, which the tests expect to put
        // ancestors first.
        for (int i = 1; i <= set.Count(); ++i) {
            if (byLookup)
                list.FindFirst(QLatin1Char('[') + kind.idColumn + QStringLiteral("] = ") + set.Key(i));
            else
                list.setBookmark(set.Item(i));
            // Customers keep their name in NameStr, the other lists in Name. Each visit also
            // checks that the row reached carries the key the set reports, so a stale bookmark
            // fails here.
            names << list.value(kind.listRes == 3002 ? "NameStr" : "Name").toString();
            EXPECT_EQ(QString::number(list.value(kind.idColumn).toInt()), set.Key(i));
        }
        return names;
    }

    // Scans a snapshot row by row and returns the value from the first row whose key matches. When
    // nothing matches it gives a null QVariant, which several tests use to check that a row is
    // absent.
    QVariant field(const QString& table, const QString& keyField, const QVariant& key, const QString& name) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(table, dao::dbOpenSnapshot);
        for (; !rs.eof(); rs.MoveNext())
            if (rs.value(keyField) == key)
                return rs.value(name);
        return QVariant();
    }
    // A name that is not there yields a null QVariant, and toInt turns that into 0.
    qint32 nameIdOf(const QString& name) { return field("Names", "NameStr", name, "ID").toInt(); }

    dao::Recordset list;
    CVTList set;
    bool byLookup = false; // the set finds rows by key, as the import's keep does
};

// The import's keep, with the set searching its recordset and with it finding rows by key: the
// same members and the same repairs either way.
class VTListKeepTest : public VTListTest, public ::testing::WithParamInterface<bool> {
protected:
    // byLookup is set after the base SetUp but before any test calls use, because use reads it.
    void SetUp() override {
        VTListTest::SetUp();
        byLookup = GetParam();
    }
};

// Set keys are decimal strings of row IDs.
QString key(qint32 id) {
    return QString::number(id);
}

// Builds A > A:B > (A:B:C, A:B:D) plus a lone Top for each kind. Adding A:B:C brings in A and A:B
// before it. A:B:D then adds only itself, since its ancestors are already members. Re-adding A:B:C
// keeps the count at 4, and Top makes 5.
TEST_F(VTListTest, AncestorsComeFirstAndEveryEntryOnce) {
    for (const ListKind& kind : {kCustomers, kItems, kClasses}) {
        SCOPED_TRACE(kind.name);
        const qint32 a = add(kind, "A", -1, 0);
        const qint32 ab = add(kind, "A:B", a, 1);
        const qint32 abc = add(kind, "A:B:C", ab, 2);
        const qint32 abd = add(kind, "A:B:D", ab, 2);
        const qint32 top = add(kind, "Top", -1, 0);
        use(kind);
        set.AddItemAndParents(key(abc));
        EXPECT_EQ(memberNames(kind), QStringList({"A", "A:B", "A:B:C"}));
        set.AddItemAndParents(key(abd));
        EXPECT_EQ(memberNames(kind), QStringList({"A", "A:B", "A:B:C", "A:B:D"}));
        set.AddItemAndParents(key(abc));
        EXPECT_EQ(set.Count(), 4);
        set.AddItemAndParents(key(top));
        EXPECT_EQ(memberNames(kind).last(), "Top");
        EXPECT_EQ(set.Count(), 5) << "a top-level entry adds only itself";
        EXPECT_TRUE(set.IsMember(key(ab)));
        EXPECT_FALSE(set.IsMember("424242"));
        EXPECT_FALSE(set.IsMember("not a key"));
        set.RemoveAll();
        EXPECT_EQ(set.Count(), 0);
        set.AddItem(key(abc));
        EXPECT_EQ(memberNames(kind), QStringList({"A:B:C"})) << "without ancestors";
        list.Close();
    }
}

// Against the Employees list, a vendor's Names ID and a non-numeric key are expected to add
// nothing, while the employee's ID adds one member.
TEST_F(VTListTest, AnIdOfAnotherListAddsNothing) {
    const qint32 vendor = addName("Supplier", 2);
    const qint32 employee = addName("Lee", 1);
    list = GetRecordSet("Employees", dao::dbOpenDynaset);
    set.Query(list);
    set.QueryStr("Name ID");
    set.AddItem(key(vendor));
    EXPECT_EQ(set.Count(), 0);
    set.AddItem("abc");
    EXPECT_EQ(set.Count(), 0);
    set.AddItem(key(employee));
    EXPECT_EQ(set.Count(), 1);
}

// A:B names parent 999999, which has no row, so the walk stops there: the members are A:B then
// A:B:C, with no A.
TEST_F(VTListTest, AMissingAncestorEndsTheWalk) {
    const qint32 ab = add(kCustomers, "A:B", 999999, 1);
    const qint32 abc = add(kCustomers, "A:B:C", ab, 2);
    use(kCustomers);
    set.AddItemAndParents(key(abc));
    EXPECT_EQ(memberNames(kCustomers), QStringList({"A:B", "A:B:C"}));
}

// Eight levels are built: a, a:b, up to a:b:c:d:e:f:g:h, each the parent of the next, so parent
// ends as the deepest ID. Both AddItemAndParents and KeepItem with parents must give all eight,
// top first.
TEST_F(VTListTest, NestingDeeperThanFiveAncestors) {
    QStringList expected;
    QString name;
    qint32 parent = -1;
    for (int level = 0; level < 8; ++level) {
        name += (level ? ":" : "") + QString(QChar(u'a' + level));
        parent = add(kClasses, name, parent, level);
        expected << name;
    }
    use(kClasses);
    set.AddItemAndParents(key(parent));
    EXPECT_EQ(memberNames(kClasses), expected);
    set.RemoveAll();
    EXPECT_TRUE(set.KeepItem(key(parent), true));
    EXPECT_EQ(memberNames(kClasses), expected);
}

struct KeepCase {
    const char* name;
    bool ancestorExists;
};

// For each kind, A:B is created under X instead of under A. Keeping it must re-parent it to A,
// making A when it is missing, and give it level 1 under a top-level A. Each case gets its own
// file copy, so the optional A from one case is not seen by the next.
TEST_P(VTListKeepTest, KeepRepairsAWrongParent) {
    for (const ListKind& kind : {kCustomers, kItems, kClasses}) {
        for (const KeepCase& c : {KeepCase{"ancestor there", true}, KeepCase{"ancestor missing", false}}) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
            copyTemplate("Keep.tdb");
            App().TimerDB.Close();
            openAsTimerFile(tempPath("Keep.tdb"));
            const qint32 x = add(kind, "X", -1, 0);
            if (c.ancestorExists)
                add(kind, "A", -1, 0);
            const qint32 ab = add(kind, "A:B", x, 1);
            use(kind);
            EXPECT_TRUE(set.KeepItem(key(ab), true));
            EXPECT_EQ(memberNames(kind), QStringList({"A", "A:B"}));
            // A's ID is read from the set, because when A was missing the keep made it and the
            // test has no other handle on it.
            const qint32 a = set.Key(1).toInt();
            const QString table = kind.listRes == 3002   ? "Customer Info"
                                  : kind.listRes == 3001 ? "Service Item Info"
                                                         : "Classes";
            const QString keyField = kind.listRes == 3002   ? "Name ID"
                                     : kind.listRes == 3001 ? "Item ID"
                                                            : "ID";
            EXPECT_EQ(field(table, keyField, ab, "Parent").toInt(), a);
            EXPECT_EQ(field(table, keyField, ab, "Indent Level").toInt(), 1);
            EXPECT_EQ(field(table, keyField, a, "Parent").toInt(), -1);
            // Only the customer case where the keep creates A checks the companion rows.
            if (kind.listRes == 3002 && !c.ancestorExists) {
                // A customer made here has the info rows every customer has.
                const QVariant custInfo = field("Customer Info", "Name ID", a, "ID");
                EXPECT_FALSE(custInfo.isNull());
                EXPECT_FALSE(field("Job Info", "Cust ID", custInfo, "ID").isNull());
                EXPECT_FALSE(field("Contact Info", "Ref ID", a, "ID").isNull());
                EXPECT_EQ(field("Names", "ID", a, "SeenOnImport").toInt(), -1);
            }
            list.Close();
        }
    }
}

// Smith exists as a vendor (Type 2), so Kitchen's parent cannot be that row. The keep is expected
// to create a customer named SmitA, point Kitchen's Parent at it and set its Type to 0, while the
// vendor row stays as it was.
TEST_P(VTListKeepTest, KeepingAJobOfANameThatIsAVendor) {
    addName("Smith", 2);
    const qint32 kitchen = add(kCustomers, "Smith:Kitchen", -1, 1);
    use(kCustomers);
    EXPECT_TRUE(set.KeepItemAndParents(key(kitchen)));
    EXPECT_EQ(memberNames(kCustomers), QStringList({"SmitA", "SmitA:Kitchen"}));
    const qint32 smitA = nameIdOf("SmitA");
    EXPECT_EQ(field("Names", "ID", smitA, "Type").toInt(), 0);
    EXPECT_EQ(field("Customer Info", "Name ID", kitchen, "Parent").toInt(), smitA);
    EXPECT_EQ(field("Names", "NameStr", "Smith", "Type").toInt(), 2) << "the vendor stays";
}

struct UniqueCase {
    const char* name;
    QString original;
    QStringList taken;
    QString expected;
};

// The expected results: the last character is replaced by the first letter A to Z not yet taken,
// compared regardless of case, so SMITA blocks SmitA and gives SmitB. With SmitA to SmitZ all
// taken the answer is SmiAZ. A two-letter name with JA to JZ taken, or an empty name, gives an
// empty result.
TEST_F(VTListTest, MakeUniqueName) {
    QStringList smithTaken{"Smith"};
    for (char c = 'A'; c <= 'Z'; ++c)
        smithTaken << QStringLiteral("Smit") + QChar(c);
    QStringList joTaken{"Jo"};
    for (char c = 'A'; c <= 'Z'; ++c)
        joTaken << QStringLiteral("J") + QChar(c);
    const std::vector<UniqueCase> cases = {
        {"first letter free", "Smith", {"Smith"}, "SmitA"},
        {"letter taken in another case", "Smith", {"Smith", "SMITA"}, "SmitB"},
        {"last place exhausted", "Smith", smithTaken, "SmiAZ"},
        {"two letters exhausted", "Jo", joTaken, ""},
        {"one letter", "A", {"A", "B"}, "C"},
        {"empty", "", {}, ""},
    };
    for (const UniqueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own copy, so names from earlier cases do not count as taken.
        copyTemplate("Unique.tdb");
        App().TimerDB.Close();
        openAsTimerFile(tempPath("Unique.tdb"));
        for (const QString& t : c.taken)
            addName(t, 2);
        // A table recordset with the NameStr index set is what MakeUniqueName receives here.
        dao::Recordset names = GetRecordSet("Names", dao::dbOpenTable);
        names.setIndex("NameStr");
        EXPECT_EQ(set.MakeUniqueName(names, c.original), c.expected);
        names.Close();
    }
}

// Jo is a vendor and every J plus a letter is taken, so no name is free. The keep must fail after
// the message answered below, create no Names row with an empty name, and leave the Jo:Site row
// unchanged.
TEST_P(VTListKeepTest, AKeepThatFindsNoFreeNameFailsWithAMessage) {
    addName("Jo", 2);
    for (char c = 'A'; c <= 'Z'; ++c)
        addName(QStringLiteral("J") + QChar(c), 1);
    const qint32 site = add(kCustomers, "Jo:Site", -1, 1);
    use(kCustomers);
    // The answer is queued before the call, so the expected message gets OK.
    messages.answerNext(platform::vbOK, QStringLiteral("Could not keep Jo:Site."));
    EXPECT_FALSE(set.KeepItem(key(site), true));
    EXPECT_TRUE(field("Names", "NameStr", "", "ID").isNull()) << "no customer without a name";
    EXPECT_EQ(field("Names", "ID", site, "NameStr").toString(), "Jo:Site");
}

// With parents off, keeping an employee adds it alone, and namePrefixes then lists just Lee. A key
// with no row in the list still returns true and adds nothing.
TEST_F(VTListTest, KeepWithoutParentsAddsTheEntryAlone) {
    const qint32 lee = addName("Lee", 1);
    list = GetRecordSet("Employees", dao::dbOpenDynaset);
    set.Query(list);
    set.QueryStr("Name ID");
    set.WhichList(LoadResString(3003));
    EXPECT_TRUE(set.KeepItem(key(lee), false));
    EXPECT_EQ(set.Count(), 1);
    EXPECT_EQ(set.namePrefixes(), QStringList({"Lee"}));
    EXPECT_TRUE(set.KeepItem("999999", false)) << "a key not in the list does nothing";
    EXPECT_EQ(set.Count(), 1);
}

// Each keep test runs twice: ByKey with byLookup set, BySearch without it.
INSTANTIATE_TEST_SUITE_P(Rows, VTListKeepTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ByKey" : "BySearch"); });

} // namespace
