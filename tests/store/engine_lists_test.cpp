// The engine with lists in mind: one text order for indexes, Seek, stored queries and sorts;
// finds answered through SQL that keep the set's order; clones after deletes and requeries;
// sorted recordsets requeried; the transaction guard; the forward reader.

#include "full_disk_vfs.h"
#include "store/engine/dao.h"
#include "test_support.h"

#include <QFile>

#include <sqlite3.h>

using namespace testing_support;
using dao::DbError;

namespace {

int errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DbError& e) {
        return e.number();
    }
    return 0;
}

// Names whose order is easy to get wrong: accents (which keep their code point's place after
// every ASCII letter), case, and ":" sub-entries that must follow their parent directly.
const QStringList kShuffledNames{
    QStringLiteral("Zoë"),           QStringLiteral("Smith Bros"),  QStringLiteral("éclair"),
    QStringLiteral("Smith:Kitchen"), QStringLiteral("Eric"),        QStringLiteral("adams co"),
    QStringLiteral("Émile"),         QStringLiteral("smith:attic"), QStringLiteral("Smith"),
    QStringLiteral("Zeta"),          QStringLiteral("Adams"),       QStringLiteral("Smith:Kitchen:Sink"),
};
const QStringList kListOrder{
    QStringLiteral("Adams"),
    QStringLiteral("adams co"),
    QStringLiteral("Eric"),
    QStringLiteral("Smith"),
    QStringLiteral("smith:attic"),
    QStringLiteral("Smith:Kitchen"),
    QStringLiteral("Smith:Kitchen:Sink"),
    QStringLiteral("Smith Bros"),
    QStringLiteral("Zeta"),
    QStringLiteral("Zoë"),
    QStringLiteral("Émile"),
    QStringLiteral("éclair"),
};

QStringList readColumn(dao::Recordset rs, const QString& field) {
    QStringList values;
    if (!rs.eof())
        rs.MoveFirst();
    while (!rs.eof()) {
        values << rs.value(field).toString();
        rs.MoveNext();
    }
    return values;
}

class EngineListsTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        path = copyTemplate();
        db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    }
    void TearDown() override {
        while (dao::DBEngine::Workspaces(0).transactionDepth() > 0)
            dao::DBEngine::Workspaces(0).Rollback();
        db.Close();
        ChronelTest::TearDown();
    }

    // Customers (Type 0) and classes with the given names, in the given order of keys.
    void addCustomersAndClasses(const QStringList& names) {
        auto customers = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
        auto classes = db.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenDynaset);
        for (const QString& name : names) {
            customers.AddNew();
            customers.setValue(QStringLiteral("NameStr"), name);
            customers.setValue(QStringLiteral("UnQualName"), name);
            customers.setValue(QStringLiteral("Type"), 0);
            customers.Update();
            classes.AddNew();
            classes.setValue(QStringLiteral("Name"), name);
            classes.setValue(QStringLiteral("UnQualName"), name);
            classes.Update();
        }
    }

    int addName(dao::Recordset rs, const QString& name, int type = 1) {
        rs.AddNew();
        rs.setValue(QStringLiteral("NameStr"), name);
        rs.setValue(QStringLiteral("UnQualName"), name);
        rs.setValue(QStringLiteral("Type"), type);
        rs.Update();
        return static_cast<int>(rs.LastModified());
    }

    QString path;
    dao::Database db;
};

// ---------------------------------------------------------------------------------------------
// One text order

TEST(ListText, ComparesCaseInsensitivelyWithColonFirstAndAccentsByCodePoint) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"Smith:Kitchen", "Smith Bros", -1}, // ":" before the space
        {"Smith", "Smith:Kitchen", -1},      // a parent before its sub-entries
        {"smith", "SMITH", 0},               // ASCII case does not count
        {"Zoë", "Émile", -1},                // letters beyond ASCII after every ASCII letter
        {"Émile", "éclair", -1},             // and not folded: É (U+00C9) before é (U+00E9)
        {"Eric", "Émile", -1},
        {"a\xF0\x9F\x98\x80", "a\xEF\xBF\xBC", 1}, // beyond U+FFFF after U+FFFC, as in UTF-8
        {"", "a", -1},
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        const int forward = dao::compareListText(a, b);
        EXPECT_EQ((forward > 0) - (forward < 0), c.sign) << c.a << " vs " << c.b;
        const int backward = dao::compareListText(b, a);
        EXPECT_EQ((backward > 0) - (backward < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

// The index, the list query, a table-type recordset and Sort in memory all give one order.
TEST_F(EngineListsTest, IndexQueryAndSortInMemoryAgreeOnTheListOrder) {
    addCustomersAndClasses(kShuffledNames);

    struct Source {
        const char* what;
        std::function<dao::Recordset()> open;
        QString field;
    };
    const std::vector<Source> sources{
        {"Names in index NameStr",
         [&] {
             auto rs = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenTable);
             rs.setIndex(QStringLiteral("NameStr"));
             return rs;
         },
         QStringLiteral("NameStr")},
        {"Names in index Name & Type",
         [&] {
             auto rs = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenTable);
             rs.setIndex(QStringLiteral("Name & Type"));
             return rs;
         },
         QStringLiteral("NameStr")},
        {"Classes in index Name",
         [&] {
             auto rs = db.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenTable);
             rs.setIndex(QStringLiteral("Name"));
             return rs;
         },
         QStringLiteral("Name")},
        {"stored query Cust:Jobs Name & ID No None",
         [&] { return db.OpenRecordset(QStringLiteral("Cust:Jobs Name & ID No None"), dao::dbOpenDynaset); },
         QStringLiteral("NameStr")},
        {"stored query Customer:Jobs No <None>",
         [&] { return db.OpenRecordset(QStringLiteral("Customer:Jobs No <None>"), dao::dbOpenDynaset); },
         QStringLiteral("NameStr")},
        {"stored query Classes Name & ID No None",
         [&] { return db.OpenRecordset(QStringLiteral("Classes Name & ID No None"), dao::dbOpenDynaset); },
         QStringLiteral("Name")},
        {"Sort of a snapshot, in memory",
         [&] {
             auto rs = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenSnapshot);
             rs.setSort(QStringLiteral("NameStr"));
             return rs.OpenRecordset(dao::dbOpenSnapshot);
         },
         QStringLiteral("NameStr")},
        {"Sort of a query result, in memory",
         [&] {
             auto rs = db.OpenRecordset(QStringLiteral("Classes Name & ID No None"), dao::dbOpenSnapshot);
             rs.setSort(QStringLiteral("UnQualName"));
             return rs.OpenRecordset(dao::dbOpenSnapshot);
         },
         QStringLiteral("Name")},
        {"Sort of a table dynaset, by SQL",
         [&] {
             auto rs = db.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenDynaset);
             rs.setSort(QStringLiteral("[Name]"));
             return rs.OpenRecordset(dao::dbOpenDynaset);
         },
         QStringLiteral("Name")},
    };
    for (const auto& source : sources)
        EXPECT_EQ(readColumn(source.open(), source.field), kListOrder) << source.what;
}

// The order the list queries gave before they were served by an index: the same rows in the
// same order.
TEST_F(EngineListsTest, TheListOrderIsTheOrderTheListsHaveAlwaysHad) {
    addCustomersAndClasses(kShuffledNames);
    db.Close();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw,
                                 "SELECT \"NameStr\" FROM \"Names\" "
                                 "ORDER BY replace(\"NameStr\", ':', char(1)) COLLATE NOCASE, \"ID\"",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    QStringList before;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        before << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    EXPECT_EQ(before, kListOrder);
}

// Seek on the names' index follows the same order, for "=" (any case) and for the ranges.
TEST_F(EngineListsTest, SeekFollowsTheListOrder) {
    addCustomersAndClasses(kShuffledNames);
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenTable);
    names.setIndex(QStringLiteral("NameStr"));
    struct Case {
        const char* op;
        const char* key;
        const char* found; // nullptr: no match
    };
    const Case cases[] = {
        {"=", "SMITH:KITCHEN", "Smith:Kitchen"},
        {"=", "émile", nullptr}, // accented capitals are letters of their own
        {">", "Smith", "smith:attic"},
        {">=", "Smith:Kitchen:", "Smith:Kitchen:Sink"},
        {">", "Smith:Zzz", "Smith Bros"},
        {"<", "Smith Bros", "Smith:Kitchen:Sink"},
        {">", "Zz", "Émile"},
        {"<=", "Eric", "Eric"},
        {">", "éclair", nullptr},
    };
    for (const auto& c : cases) {
        names.Seek(QString::fromLatin1(c.op), QString::fromUtf8(c.key));
        if (!c.found) {
            EXPECT_TRUE(names.NoMatch()) << c.op << " " << c.key;
            continue;
        }
        ASSERT_FALSE(names.NoMatch()) << c.op << " " << c.key;
        EXPECT_EQ(names.value(QStringLiteral("NameStr")).toString(), QString::fromUtf8(c.found))
            << c.op << " " << c.key;
        // the position after a Seek is the record's place in the index
        EXPECT_EQ(names.AbsolutePosition(), kListOrder.indexOf(QString::fromUtf8(c.found)))
            << c.op << " " << c.key;
    }
}

// The list queries read their index in order: none sorts the list as a whole.
TEST_F(EngineListsTest, TheListQueriesAreServedByIndexes) {
    db.Close();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    for (const char* query : {"Employees Vendors And Other Names", "Cust:Jobs Name & ID No None",
                              "Customer:Jobs No <None>", "Classes Name & ID No None"}) {
        sqlite3_stmt* text = nullptr;
        sqlite3_prepare_v2(raw, "SELECT \"SQL\" FROM \"MSysQueries\" WHERE \"Name\" = ?1", -1, &text,
                           nullptr);
        sqlite3_bind_text(text, 1, query, -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(text), SQLITE_ROW) << query;
        const std::string sql =
            "EXPLAIN QUERY PLAN " + std::string(reinterpret_cast<const char*>(sqlite3_column_text(text, 0)));
        sqlite3_finalize(text);
        sqlite3_stmt* plan = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &plan, nullptr), SQLITE_OK) << query;
        while (sqlite3_step(plan) == SQLITE_ROW) {
            const QString step =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
            EXPECT_FALSE(step.contains(QLatin1String("TEMP B-TREE"))) << query << ": " << step.toStdString();
        }
        sqlite3_finalize(plan);
    }
    // The service item list walks the info rows in its order, through the index over the copies of
    // the two names it is ordered by, and pairs each with its item and its parent's, both by key:
    // no sort, no union, no scan of "Items".
    sqlite3_stmt* text = nullptr;
    sqlite3_prepare_v2(raw, "SELECT \"SQL\" FROM \"MSysQueries\" WHERE \"Name\" = ?1", -1, &text, nullptr);
    sqlite3_bind_text(text, 1, "Service Items Name & ID No None", -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(text), SQLITE_ROW);
    const std::string sql =
        "EXPLAIN QUERY PLAN " + std::string(reinterpret_cast<const char*>(sqlite3_column_text(text, 0)));
    sqlite3_finalize(text);
    sqlite3_stmt* plan = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &plan, nullptr), SQLITE_OK);
    QStringList steps;
    while (sqlite3_step(plan) == SQLITE_ROW)
        steps << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
    sqlite3_finalize(plan);
    const std::string shown = steps.join(QLatin1Char('\n')).toStdString();
    int scans = 0, sorts = 0, itemSearches = 0;
    for (const QString& step : steps) {
        EXPECT_FALSE(step.contains(QLatin1String("UNION")) || step.contains(QLatin1String("COMPOUND")) ||
                     step.contains(QLatin1String("DISTINCT")))
            << shown;
        scans += step.startsWith(QLatin1String("SCAN")) ? 1 : 0;
        sorts += step.contains(QLatin1String("TEMP B-TREE")) ? 1 : 0;
        itemSearches +=
            step.startsWith(QLatin1String("SEARCH")) && step.contains(QLatin1String("rowid=?")) ? 1 : 0;
    }
    EXPECT_EQ(scans, 1) << shown;
    EXPECT_TRUE(steps.join(QLatin1Char('\n'))
                    .contains(QLatin1String("SCAN s USING COVERING INDEX Service Item Info.List Order")))
        << shown;
    EXPECT_EQ(itemSearches, 2) << shown;
    EXPECT_EQ(sorts, 0) << shown;
    sqlite3_close(raw);
}

// ---------------------------------------------------------------------------------------------
// FindFirst and FindNext

struct FindCase {
    const char* criteria;
    bool next;         // FindNext from the record found by the previous case
    const char* found; // NameStr of the record found; nullptr: NoMatch
};

// A dynaset sorted by name, descending, with one record deleted through it: the finds must keep
// that order, skip the deleted record, and start after the current record for FindNext.
TEST_F(EngineListsTest, FindsKeepTheSetsOrderAndItsStartingRecord) {
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    for (const QString& name : {QStringLiteral("Baker"), QStringLiteral("Abbott"), QStringLiteral("Baker"),
                                QStringLiteral("Émile"), QStringLiteral("Bakery"), QStringLiteral("Gone")})
        addName(names, name);
    names.setSort(QStringLiteral("NameStr DESC"));
    auto sorted = names.OpenRecordset(dao::dbOpenDynaset);
    sorted.FindFirst(QStringLiteral("NameStr = 'Gone'"));
    ASSERT_FALSE(sorted.NoMatch());
    sorted.Delete();

    const FindCase cases[] = {
        {"NameStr = 'gone'", false, nullptr},     // deleted through the set
        {"NameStr Like 'bak*'", false, "Bakery"}, // descending: Bakery before Baker
        {"NameStr Like 'bak*'", true, "Baker"},
        {"NameStr = 'BAKER'", true, "Baker"}, // the second Baker, after the current one
        {"NameStr = 'BAKER'", true, nullptr},
        {"NameStr = 'émile'", false, "Émile"}, // case folding beyond ASCII, as always
        {"NameStr <> 'Émile'", true, "Bakery"},
        {"Type = 1", false, "Émile"},
        {"NameStr = 'Abbott'", false, "Abbott"},
        {"NameStr = 'Abbott'", true, nullptr},
    };
    for (const auto& c : cases) {
        const QString criteria = QString::fromUtf8(c.criteria);
        if (c.next)
            sorted.FindNext(criteria);
        else
            sorted.FindFirst(criteria);
        if (!c.found) {
            EXPECT_TRUE(sorted.NoMatch()) << c.criteria;
            continue;
        }
        ASSERT_FALSE(sorted.NoMatch()) << c.criteria;
        EXPECT_EQ(sorted.value(QStringLiteral("NameStr")).toString(), QString::fromUtf8(c.found))
            << c.criteria;
    }
}

// Finds on keys between writes, on a table's dynaset and on a query's copied rows.
TEST_F(EngineListsTest, FindByKeyBetweenWritesFindsTheRightRecords) {
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    std::vector<int> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back(addName(names, QStringLiteral("Person %1").arg(i, 2, 10, QLatin1Char('0'))));
    auto list = db.OpenRecordset(QStringLiteral("Employees Vendors And Other Names"), dao::dbOpenSnapshot);
    for (int i = 39; i >= 0; i -= 3) {
        const QString criteria = QStringLiteral("[ID] = %1").arg(ids[static_cast<size_t>(i)]);
        names.FindFirst(criteria);
        ASSERT_FALSE(names.NoMatch()) << i;
        EXPECT_EQ(names.AbsolutePosition(), i);
        names.Edit();
        names.setValue(QStringLiteral("RefNum"), 1000 + i);
        names.Update();
        list.FindFirst(QStringLiteral("[Name ID] = %1").arg(ids[static_cast<size_t>(i)]));
        ASSERT_FALSE(list.NoMatch()) << i;
        EXPECT_EQ(list.value(QStringLiteral("NameStr")).toString(),
                  QStringLiteral("Person %1").arg(i, 2, 10, QLatin1Char('0')));
    }
    names.FindFirst(QStringLiteral("[RefNum] = 1003"));
    ASSERT_FALSE(names.NoMatch());
    EXPECT_EQ(names.value(QStringLiteral("ID")).toInt(), ids[3]);
}

// ---------------------------------------------------------------------------------------------
// Clones

class CloneTest : public EngineListsTest, public ::testing::WithParamInterface<int> {};

//   keys:       A  B  C  D  E
//   deleter:          ^            deletes C
//   onDeleted:        ^            stood on C: C is deleted, moves go to B and D
//   after:               ^         stood on D: still D, now at position 2
TEST_P(CloneTest, ADeleteThroughOneCloneLeavesTheOthersOnTheirRecords) {
    {
        auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
        for (const char* name : {"A", "B", "C", "D", "E"})
            addName(names, QString::fromLatin1(name));
    }
    auto deleter = db.OpenRecordset(QStringLiteral("Names"), GetParam());
    if (GetParam() == dao::dbOpenTable)
        deleter.setIndex(QStringLiteral("NameStr"));
    auto onDeleted = deleter.Clone();
    auto after = deleter.Clone();
    auto before = deleter.Clone();
    deleter.setAbsolutePosition(2);
    onDeleted.setBookmark(deleter.bookmark());
    after.setAbsolutePosition(3);
    before.setAbsolutePosition(1);
    const dao::Bookmark markOfE = [&] {
        auto c = deleter.Clone();
        c.setAbsolutePosition(4);
        return c.bookmark();
    }();

    deleter.Delete();

    EXPECT_EQ(after.value(QStringLiteral("NameStr")).toString(), QStringLiteral("D"));
    EXPECT_EQ(after.AbsolutePosition(), 2);
    EXPECT_EQ(before.AbsolutePosition(), 1);
    EXPECT_EQ(errorOf([&] { onDeleted.value(QStringLiteral("NameStr")); }), dao::errRecordDeleted);
    EXPECT_EQ(onDeleted.AbsolutePosition(), -1);
    auto back = onDeleted.Clone();
    back.setBookmark(markOfE);
    EXPECT_EQ(back.value(QStringLiteral("NameStr")).toString(), QStringLiteral("E"));
    onDeleted.MoveNext();
    EXPECT_EQ(onDeleted.value(QStringLiteral("NameStr")).toString(), QStringLiteral("D"));
    onDeleted.MovePrevious();
    EXPECT_EQ(onDeleted.value(QStringLiteral("NameStr")).toString(), QStringLiteral("B"));
    deleter.MoveNext();
    EXPECT_EQ(deleter.value(QStringLiteral("NameStr")).toString(), QStringLiteral("D"));
    after.MoveNext();
    EXPECT_EQ(after.value(QStringLiteral("NameStr")).toString(), QStringLiteral("E"));
    EXPECT_EQ(after.RecordCount(), 4);
    EXPECT_EQ(
        readColumn(before, QStringLiteral("NameStr")),
        (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("E")}));
}

INSTANTIATE_TEST_SUITE_P(TableAndDynaset, CloneTest,
                         ::testing::Values(int(dao::dbOpenTable), int(dao::dbOpenDynaset)),
                         [](const auto& info) {
                             return std::string(info.param == dao::dbOpenTable ? "Table" : "Dynaset");
                         });

// A Requery reads rows again into the requeried recordset alone: a clone's bookmarks keep
// their rows, and the requeried recordset's old bookmarks are refused rather than moved.
TEST_F(EngineListsTest, ARequeryNeverMovesAnotherClonesBookmarks) {
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    for (const char* name : {"Carter", "Baker"})
        addName(names, QString::fromLatin1(name));
    for (const int type : {int(dao::dbOpenDynaset), int(dao::dbOpenSnapshot)}) {
        auto list = db.OpenRecordset(QStringLiteral("Employees Vendors And Other Names"), type);
        auto clone = list.Clone();
        clone.FindFirst(QStringLiteral("NameStr = 'Carter'"));
        const dao::Bookmark carter = clone.bookmark();
        const dao::Bookmark listsCarter = carter;
        addName(names, QStringLiteral("Adams")); // sorts first: every row moves down one

        list.Requery();
        EXPECT_EQ(readColumn(list, QStringLiteral("NameStr")),
                  (QStringList{QStringLiteral("Adams"), QStringLiteral("Baker"), QStringLiteral("Carter")}));
        auto other = clone.Clone();
        other.setBookmark(carter);
        EXPECT_EQ(other.value(QStringLiteral("NameStr")).toString(), QStringLiteral("Carter")) << type;
        EXPECT_EQ(errorOf([&] { list.setBookmark(listsCarter); }), dao::errNotValidBookmark) << type;
        auto deleting = names.Clone();
        deleting.FindFirst(QStringLiteral("NameStr = 'Adams'"));
        deleting.Delete();
    }
}

// Requery of a sorted recordset runs its source again and sorts again.
TEST_F(EngineListsTest, RequeryOfASortedRecordsetSortsTheNewRowsToo) {
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    for (const char* name : {"Moss", "Ames"})
        addName(names, QString::fromLatin1(name));
    struct Source {
        const char* what;
        std::function<dao::Recordset()> open;
    };
    const std::vector<Source> sources{
        {"query snapshot",
         [&] {
             return db.OpenRecordset(QStringLiteral("Employees Vendors And Other Names"),
                                     dao::dbOpenSnapshot);
         }},
        {"table snapshot", [&] { return db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenSnapshot); }},
        {"table dynaset", [&] { return db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset); }},
    };
    for (const auto& source : sources) {
        auto base = source.open();
        base.setSort(QStringLiteral("[NameStr] DESC"));
        auto sorted = base.OpenRecordset(dao::dbOpenDynaset);
        // a second sort on top of the first: Requery applies both
        sorted.setSort(QStringLiteral("Type"));
        auto twice = sorted.OpenRecordset(dao::dbOpenSnapshot);

        const int id = addName(names, QStringLiteral("Zed"));
        auto edit = names.Clone();
        edit.FindFirst(QStringLiteral("NameStr = 'Ames'"));
        edit.Edit();
        edit.setValue(QStringLiteral("NameStr"), QStringLiteral("Tate"));
        edit.Update();

        sorted.Requery();
        twice.Requery();
        const QStringList expected{QStringLiteral("Zed"), QStringLiteral("Tate"), QStringLiteral("Moss")};
        EXPECT_EQ(readColumn(sorted, QStringLiteral("NameStr")), expected) << source.what;
        EXPECT_EQ(readColumn(twice, QStringLiteral("NameStr")), expected) << source.what;

        edit.Edit();
        edit.setValue(QStringLiteral("NameStr"), QStringLiteral("Ames"));
        edit.Update();
        edit.FindFirst(QStringLiteral("[ID] = %1").arg(id));
        edit.Delete();
    }
}

// ---------------------------------------------------------------------------------------------
// Table-type recordsets after changes elsewhere

TEST_F(EngineListsTest, TableRecordsetsFollowChangesMadeThroughOtherRecordsets) {
    auto writer = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    for (const char* name : {"B", "D", "F"})
        addName(writer, QString::fromLatin1(name));
    auto table = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenTable);
    table.setIndex(QStringLiteral("NameStr"));
    table.setIndex(QStringLiteral("NameStr")); // the same index again: still on the first record
    EXPECT_EQ(table.value(QStringLiteral("NameStr")).toString(), QStringLiteral("B"));
    table.Seek(QStringLiteral("="), QStringLiteral("D"));
    // a write to another table changes nothing here
    auto acts = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
    acts.AddNew();
    acts.Update();
    addName(writer, QStringLiteral("C"));
    addName(writer, QStringLiteral("E"));
    EXPECT_EQ(table.AbsolutePosition(), 2);
    table.MoveNext();
    EXPECT_EQ(table.value(QStringLiteral("NameStr")).toString(), QStringLiteral("E"));
    // deleted elsewhere while current: the next move goes to the record after it
    writer.FindFirst(QStringLiteral("NameStr = 'E'"));
    writer.Delete();
    EXPECT_EQ(errorOf([&] { table.Edit(); }), dao::errRecordDeleted);
    table.MoveNext();
    EXPECT_EQ(table.value(QStringLiteral("NameStr")).toString(), QStringLiteral("F"));
    EXPECT_EQ(table.RecordCount(), 4);
    // a Seek, a Delete, and the moves go on from where the record was
    table.Seek(QStringLiteral("="), QStringLiteral("C"));
    table.Delete();
    addName(writer, QStringLiteral("A"));
    table.MoveNext();
    EXPECT_EQ(table.value(QStringLiteral("NameStr")).toString(), QStringLiteral("D"));
    EXPECT_EQ(table.AbsolutePosition(), 2);
}

// ---------------------------------------------------------------------------------------------
// Transactions

int countNames(dao::Database& db) {
    return db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenTable).RecordCount();
}

TEST_F(EngineListsTest, TheTransactionGuardKeepsOnlyWhatIsCommitted) {
    auto& ws = dao::DBEngine::Workspaces(0);
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    struct Case {
        const char* what;
        std::function<void()> run;
        int kept;
    };
    const std::vector<Case> cases{
        {"committed",
         [&] {
             dao::Transaction t;
             addName(names, QStringLiteral("Kept"));
             t.commit();
         },
         1},
        {"left without a commit",
         [&] {
             dao::Transaction t;
             addName(names, QStringLiteral("Dropped"));
         },
         0},
        {"a failure inside",
         [&] {
             try {
                 dao::Transaction t;
                 addName(names, QStringLiteral("Dropped"));
                 names.AddNew();
                 names.setValue(QStringLiteral("Type"), 100000); // too large for an Integer: 3349
                 t.commit();
             } catch (const DbError& e) {
                 EXPECT_EQ(e.number(), dao::errNumericOverflow);
             }
         },
         0},
        {"inner committed, outer not",
         [&] {
             dao::Transaction outer;
             {
                 dao::Transaction inner;
                 addName(names, QStringLiteral("Dropped"));
                 inner.commit();
             }
         },
         0},
        {"inner left open inside a committed outer",
         [&] {
             dao::Transaction outer;
             addName(names, QStringLiteral("Kept"));
             {
                 dao::Transaction inner;
                 addName(names, QStringLiteral("Dropped"));
             }
             outer.commit();
         },
         1},
    };
    for (const auto& c : cases) {
        const int before = countNames(db);
        c.run();
        EXPECT_EQ(ws.transactionDepth(), 0) << c.what;
        EXPECT_EQ(countNames(db) - before, c.kept) << c.what;
    }
    EXPECT_EQ(errorOf([&] { ws.CommitTrans(); }), dao::errNoTransaction);
    EXPECT_EQ(errorOf([&] { ws.Rollback(); }), dao::errNoTransaction);
    EXPECT_EQ(ws.transactionDepth(), 0);
}

// On a full disk SQLite gives the transaction up by itself: the commit says so (3026), the depth
// is back at 0, the file is as it was, and the program can go on with the next transaction.
TEST_F(EngineListsTest, AFullDiskAtCommitIsReportedAndLeavesTheFileAsItWas) {
    db.Close();
    const QString full = tempPath(QStringLiteral("Firm.full"));
    ASSERT_TRUE(QFile::copy(path, full));
    auto& ws = dao::DBEngine::Workspaces(0);
    {
        FullDiskVfs fullDisk(".full");
        db = ws.OpenDatabase(full, true);
    }
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    int number = 0;
    try {
        dao::Transaction outer;
        dao::Transaction inner;
        for (int i = 0; i < 50; ++i)
            addName(names, QStringLiteral("Name %1").arg(i));
        inner.commit();
        outer.commit();
    } catch (const DbError& e) {
        number = e.number();
    }
    EXPECT_EQ(number, dao::errDiskFull);
    EXPECT_EQ(ws.transactionDepth(), 0) << "the guards left nothing open";
    // With space again the file is as it was, and the next transaction goes through.
    db.Close();
    db = ws.OpenDatabase(full, true);
    EXPECT_EQ(countNames(db), 0);
    {
        dao::Transaction next;
        addName(db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset), QStringLiteral("After"));
        next.commit();
    }
    EXPECT_EQ(countNames(db), 1);
}

// ---------------------------------------------------------------------------------------------
// The forward reader

TEST_F(EngineListsTest, TheForwardReaderGivesEveryRowOnceWithTypedValues) {
    auto acts = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
    for (int i = 0; i < 3; ++i) {
        acts.AddNew();
        acts.setValue(QStringLiteral("UserDate"), 46000 + i);
        acts.setValue(QStringLiteral("Duration"), 0.25 * i);
        acts.setValue(QStringLiteral("Note"),
                      i == 1 ? QVariant() : QVariant(QStringLiteral("Note ë %1").arg(i)));
        acts.Update();
    }
    auto query = db.QueryDefs(QStringLiteral("Activities By Date Range"));
    query.setParameter(QStringLiteral("PStartDate"), 46001);
    query.setParameter(QStringLiteral("PEndDate"), 46002);
    auto reader = query.OpenForwardOnly();
    const int date = reader.column(QStringLiteral("userdate"));
    const int note = reader.column(QStringLiteral("Note"));
    ASSERT_GE(date, 0);
    ASSERT_GE(note, 0);
    EXPECT_EQ(reader.column(QStringLiteral("No Such Column")), -1);
    EXPECT_EQ(reader.columnName(note), QStringLiteral("Note"));
    EXPECT_EQ(reader.columnNames().size(), reader.columnCount());
    EXPECT_EQ(errorOf([&] { reader.toInt(date); }), dao::errNoCurrentRecord)
        << "no row before the first next()";

    // the query can be opened again while the reader reads
    query.setParameter(QStringLiteral("PStartDate"), 0);
    auto second = query.OpenForwardOnly();

    QList<double> dates;
    QStringList notes;
    while (reader.next()) {
        dates << reader.toDouble(date);
        notes << (reader.isNull(note) ? QStringLiteral("(null)") : reader.toString(note));
    }
    EXPECT_EQ(dates, (QList<double>{46001, 46002}));
    EXPECT_EQ(notes, (QStringList{QStringLiteral("(null)"), QStringLiteral("Note ë 2")}));
    EXPECT_FALSE(reader.next());
    EXPECT_FALSE(reader.isOpen());

    int rows = 0;
    while (second.next()) {
        EXPECT_EQ(QString::fromUtf8(second.utf8(note)), second.toString(note));
        EXPECT_EQ(second.value(date).toDouble(), second.toDouble(date));
        ++rows;
    }
    EXPECT_EQ(rows, 3);

    auto table = db.OpenForwardOnly(QStringLiteral("Activities"));
    ASSERT_TRUE(table.next());
    EXPECT_EQ(table.toInt(table.column(QStringLiteral("ID"))), 1);
    db.Close(); // closing the file ends every reader
    EXPECT_EQ(errorOf([&] { table.next(); }), dao::errObjectClosed);
}

TEST_F(EngineListsTest, TheForwardReaderRefusesWhatReturnsNoRowsAndMissingParameters) {
    EXPECT_EQ(errorOf([&] { db.OpenForwardOnly(QStringLiteral("Delete Name By ID")); }),
              dao::errNotSupported);
    auto query = db.QueryDefs(QStringLiteral("Activities By Date Range"));
    EXPECT_EQ(errorOf([&] { query.OpenForwardOnly(); }), dao::errTooFewParameters);
    EXPECT_EQ(errorOf([&] { db.OpenForwardOnly(QStringLiteral("No Such Thing")); }), dao::errItemNotFound);
}

// ---------------------------------------------------------------------------------------------
// The caller's own statements

TEST_F(EngineListsTest, AStatementRunsAgainWithNewValuesAndRecordsetsSeeWhatItWrote) {
    addCustomersAndClasses({QStringLiteral("Adams"), QStringLiteral("Smith")});
    // Sets that have read their table's keys before the statement runs
    auto byName = db.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenTable);
    byName.setIndex(QStringLiteral("Name"));
    byName.MoveFirst();
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenTable);
    names.setIndex(QStringLiteral("NameStr"));
    names.Seek(QStringLiteral("="), QStringLiteral("Smith"));
    ASSERT_FALSE(names.NoMatch());

    auto insert =
        db.prepare(QStringLiteral("INSERT INTO Classes (Name, UnQualName, Parent) VALUES (?1, ?1, ?2)"));
    for (const QString& name :
         {QStringLiteral("Zoë"), QStringLiteral("Smith:Kitchen"), QStringLiteral("Eric")}) {
        insert.bindText(1, name);
        insert.bindInt(2, -1);
        EXPECT_EQ(insert.exec(), 1);
        EXPECT_GT(insert.lastInsertId(), 0);
    }
    auto rename = db.prepare(QStringLiteral("UPDATE Classes SET Name = ?1 WHERE Name = ?2"));
    rename.bindText(1, QStringLiteral("adams co"));
    rename.bindText(2, QStringLiteral("Adams"));
    EXPECT_EQ(rename.exec(), 1);
    rename.bindText(2, QStringLiteral("Nobody"));
    EXPECT_EQ(rename.exec(), 0);

    EXPECT_EQ(readColumn(byName, QStringLiteral("Name")),
              (QStringList{QStringLiteral("adams co"), QStringLiteral("Eric"), QStringLiteral("Smith"),
                           QStringLiteral("Smith:Kitchen"), QStringLiteral("Zoë")}));
    byName.Seek(QStringLiteral("="), QStringLiteral("Smith:Kitchen"));
    ASSERT_FALSE(byName.NoMatch());
    byName.Edit(); // the found row is the one the statement wrote
    byName.setValue(QStringLiteral("UnQualName"), QStringLiteral("  Kitchen"));
    byName.Update();

    // Another table's set kept its place
    EXPECT_EQ(names.value(QStringLiteral("NameStr")).toString(), QStringLiteral("Smith"));

    auto select =
        db.prepare(QStringLiteral("SELECT Name, UnQualName FROM Classes WHERE Name LIKE ?1 ORDER BY Name"));
    for (const auto& [pattern, expected] :
         {std::pair{QStringLiteral("Smith%"),
                    QStringList{QStringLiteral("Smith"), QStringLiteral("Smith:Kitchen")}},
          std::pair{QStringLiteral("E%"), QStringList{QStringLiteral("Eric")}},
          std::pair{QStringLiteral("Q%"), QStringList{}}}) {
        select.bindText(1, pattern);
        auto rows = select.query();
        QStringList got;
        while (rows.next())
            got << rows.toString(0);
        EXPECT_EQ(got, expected) << pattern.toStdString();
    }
    select.bindText(1, QStringLiteral("Smith:%"));
    auto rows = select.query();
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.toString(1), QStringLiteral("  Kitchen"));
    rows.close(); // the rows end; the statement stays
    select.bindText(1, QStringLiteral("Zo%"));
    rows = select.query();
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.toString(0), QStringLiteral("Zoë"));
}

TEST_F(EngineListsTest, AStatementBindsEmptyTextAsTextAndNullAsNull) {
    auto insert = db.prepare(QStringLiteral("INSERT INTO Classes (Name, UnQualName) VALUES (?1, ?2)"));
    insert.bindText(1, QStringLiteral("Empty"));
    insert.bindText(2, QString());
    insert.exec();
    insert.bindText(1, QStringLiteral("Null"));
    insert.bindNull(2);
    insert.exec();
    insert.bind(1, QStringLiteral("Variant"));
    insert.bind(2, QVariant());
    insert.exec();
    auto select = db.prepare(QStringLiteral("SELECT UnQualName IS NULL FROM Classes WHERE Name = ?1"));
    for (const auto& [name, isNull] :
         {std::pair{QStringLiteral("Empty"), false}, std::pair{QStringLiteral("Null"), true},
          std::pair{QStringLiteral("Variant"), true}}) {
        select.bindText(1, name);
        auto rows = select.query();
        ASSERT_TRUE(rows.next()) << name.toStdString();
        EXPECT_EQ(rows.toInt(0) != 0, isNull) << name.toStdString();
    }
}

TEST_F(EngineListsTest, TextBoundWithoutACopyIsTheTextAsBound) {
    auto insert = db.prepare(QStringLiteral("INSERT INTO Classes (Name, UnQualName) VALUES (?1, ?2)"));
    QByteArray name("Changed after binding");
    insert.bindShared(1, name);
    name[0] = 'X'; // the caller's copy changes; the bound text does not
    name.clear();
    char raw[] = "Raw bytes"; // an array over bytes it does not own: copied
    insert.bindShared(2, QByteArray::fromRawData(raw, 9));
    raw[0] = 'X';
    insert.exec();
    insert.bindShared(1, QByteArray("Second")); // a temporary: held by the statement
    insert.exec();
    auto select = db.prepare(QStringLiteral("SELECT Name, UnQualName FROM Classes ORDER BY ID"));
    auto rows = select.query();
    QStringList got;
    while (rows.next())
        got << rows.toString(0) + QLatin1Char('|') + rows.toString(1);
    EXPECT_EQ(got, (QStringList{QStringLiteral("Changed after binding|Raw bytes"),
                                QStringLiteral("Second|Raw bytes")}));
}

TEST_F(EngineListsTest, TotalChangesCountsRowsWrittenEveryWay) {
    const qint64 start = db.TotalChanges();
    auto insert = db.prepare(QStringLiteral("INSERT INTO Classes (Name, UnQualName) VALUES (?1, ?1)"));
    insert.bindText(1, QStringLiteral("One"));
    insert.exec();
    EXPECT_EQ(db.TotalChanges(), start + 1);
    auto classes = db.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenDynaset);
    classes.Edit();
    classes.setValue(QStringLiteral("UnQualName"), QStringLiteral("  One"));
    classes.Update();
    EXPECT_EQ(db.TotalChanges(), start + 2);
    auto read = db.prepare(QStringLiteral("SELECT COUNT(*) FROM Classes"));
    auto rows = read.query();
    ASSERT_TRUE(rows.next());
    rows.close();
    EXPECT_EQ(db.TotalChanges(), start + 2) << "reading writes nothing";
    auto drop = db.prepare(QStringLiteral("DELETE FROM Classes"));
    drop.exec();
    EXPECT_EQ(db.TotalChanges(), start + 3);
}

TEST_F(EngineListsTest, StatementsTakePartInTheWorkspacesTransactionAndReportErrors) {
    addCustomersAndClasses({QStringLiteral("Adams")});
    auto classes = db.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenTable);
    classes.setIndex(QStringLiteral("Name"));
    classes.MoveFirst();
    auto insert =
        db.prepare(QStringLiteral("INSERT INTO Classes (ID, Name, UnQualName) VALUES (?1, ?2, ?2)"));
    const auto count = [&] {
        classes.Requery();
        return classes.RecordCount();
    };
    {
        dao::Transaction transaction;
        insert.bindInt(1, 100);
        insert.bindText(2, QStringLiteral("Baker"));
        insert.exec();
        EXPECT_EQ(count(), 2);
        // a key that is taken is refused, and the statement runs again after
        insert.bindText(2, QStringLiteral("Carter"));
        EXPECT_EQ(errorOf([&] { insert.exec(); }), dao::errDuplicateKey);
        insert.bindInt(1, 101);
        insert.exec();
        EXPECT_EQ(count(), 3);
    } // rolled back
    classes.MoveFirst();
    EXPECT_EQ(readColumn(classes, QStringLiteral("Name")), QStringList{QStringLiteral("Adams")});

    for (const char* sql :
         {"BEGIN", "COMMIT", "SAVEPOINT x", "SELECT 1; SELECT 2", "", "SELEC 1", "SELECT * FROM NoSuchTable"})
        EXPECT_NE(errorOf([&] { db.prepare(QString::fromLatin1(sql)); }), 0) << sql;
    EXPECT_EQ(errorOf([&] { db.prepare(QStringLiteral("BEGIN")); }), dao::errNotSupported);
    EXPECT_EQ(errorOf([&] { insert.bindText(4, QStringLiteral("x")); }), dao::errItemNotFound);
    EXPECT_EQ(errorOf([&] { insert.query(); }), dao::errNotSupported);

    db.Close(); // statements close with their file
    EXPECT_FALSE(insert.isOpen());
    EXPECT_EQ(errorOf([&] { insert.exec(); }), dao::errObjectClosed);
}

TEST_F(EngineListsTest, AStatementThatChangesTheSchemaIsSeenByTheNextRecordset) {
    addCustomersAndClasses({QStringLiteral("Adams")});
    auto before = db.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenTable);
    const int fields = before.fieldCount();
    auto alter = db.prepare(QStringLiteral("ALTER TABLE Classes ADD COLUMN Extra INTEGER"));
    alter.exec();
    auto fill = db.prepare(QStringLiteral("UPDATE Classes SET Extra = ?1"));
    fill.bindInt(1, 7);
    EXPECT_EQ(fill.exec(), 1);
    auto after = db.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenTable);
    EXPECT_EQ(after.fieldCount(), fields + 1);
    after.MoveFirst();
    EXPECT_EQ(after.value(QStringLiteral("Extra")).toInt(), 7);
}

} // namespace
