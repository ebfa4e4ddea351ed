// The engine with lists in mind: one text order for indexes, Seek, stored queries and sorts;
// finds answered through SQL that keep the set's order; clones after deletes and requeries;
// sorted recordsets requeried; table-type recordsets after changes made elsewhere.

#include "engine_lists_fixture.h"

#include <sqlite3.h>

using namespace engine_lists_testing;
using namespace testing_support;

namespace {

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

} // namespace
