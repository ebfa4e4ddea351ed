// The engine over SQLite: opening, recordsets, Seek, FindFirst, bookmarks, editing, transactions,
// stored queries, compacting and repairing.

#include "store/engine/collation.h"
#include "store/engine/dao.h"
#include "test_support.h"

#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;
using dao::DbError;

namespace {

// Runs the action and returns the number carried by a DbError it throws, or 0 when it returns
// normally. Exceptions of any other type are not caught and reach the test. This lets each
// expectation compare one error number.
int errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DbError& e) {
        return e.number();
    }
    return 0;
}

// Gives each test a fresh copy of the template, held open through `db` for the whole test. The
// tests below rely on that open being exclusive: a second open of `path` fails until `db` is
// closed.
class EngineTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        path = copyTemplate();
        // The `true` argument asks for an exclusive open. ASecondOpenerInThisProcessGets3356 shows
        // that it blocks every later opener of the same file.
        db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    }
    void TearDown() override {
        // Closes the file before the base teardown runs, so the copy is no longer held when the
        // base fixture's own cleanup starts.
        db.Close();
        ChronelTest::TearDown();
    }

    // Adds one row to Names and returns its ID. NameStr and UnQualName both get `name`. Without a
    // recordset it opens its own dynaset; a caller's set is reused so that the row is added
    // through it.
    int addName(const QString& name, int type, dao::Recordset rs = {}) {
        if (!rs.isOpen())
            rs = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
        rs.AddNew();
        rs.setValue(QStringLiteral("NameStr"), name);
        rs.setValue(QStringLiteral("UnQualName"), name);
        rs.setValue(QStringLiteral("Type"), type);
        rs.Update();
        // After Update the new row is not the current record, so the bookmark from LastModified is
        // needed. Without it, reading ID would give whatever row was current before.
        rs.setBookmark(rs.LastModified());
        return rs.value(QStringLiteral("ID")).toInt();
    }

    // Counts through a new table-type set, so rows added through other recordsets are included.
    // For example, after one kept and one committed row it gives 2.
    int countRows(const QString& table) {
        auto rs = db.OpenRecordset(table, dao::dbOpenTable);
        return rs.RecordCount();
    }

    QString path;
    dao::Database db;
};

// The fixture already holds `path` exclusively, so the same workspace must refuse a second open.
// Closing `db` must then free the file for a new exclusive open.
TEST_F(EngineTest, ASecondOpenerInThisProcessGets3356) {
    EXPECT_EQ(errorOf([&] { dao::DBEngine::Workspaces(0).OpenDatabase(path, true); }),
              dao::errOpenedExclusively);
    db.Close();
    auto again = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    EXPECT_TRUE(again.isOpen());
}

TEST_F(EngineTest, ASecondOpenerInAnotherProcessGets3356) {
    // The lock has to hold across processes too. The forked child tries the open and reports what
    // happened through its exit status.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Code 1 stays only if OpenDatabase neither returns nor throws a DbError. Code 2 means the
        // open wrongly succeeded, and code 3 means another error number came back.
        int code = 1;
        try {
            dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
            code = 2;
        } catch (const DbError& e) {
            code = e.number() == dao::errOpenedExclusively ? 0 : 3;
        }
        // `_exit` ends the child without running destructors or atexit handlers. The child
        // therefore does not close the parent's copy of `db` or run the test framework's shutdown.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // WIFEXITED is checked first because WEXITSTATUS is only meaningful for a child that exited
    // normally rather than by a signal.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: opened, 3: another error";
}

// The template of an installed program is read by every copy of it and written by none.
TEST_F(EngineTest, AFileOpenedToReadIsSharedAndNeverWritten) {
    auto& ws = dao::DBEngine::Workspaces(0);
    // Third argument `true` with `false` for exclusive is the read-only open. It must still fail
    // while the fixture holds the file exclusively.
    EXPECT_EQ(errorOf([&] { ws.OpenDatabase(path, false, true); }), dao::errOpenedExclusively)
        << "a file held exclusively is not read beside its holder";
    db.Close();
    const QByteArray before = fileBytes(path);

    // Two read-only opens of the same file at once must both succeed, and each must read the
    // Version table.
    auto first = ws.OpenDatabase(path, false, true);
    auto second = ws.OpenDatabase(path, false, true);
    for (auto* reader : {&first, &second}) {
        auto version = reader->OpenRecordset(QStringLiteral("Version"), dao::dbOpenDynaset);
        EXPECT_GT(version.value(QStringLiteral("Version Number")).toInt(), 0);
    }
    // The insert is refused at some step inside the lambda with errReadOnly. Which of AddNew,
    // setValue or Update throws is left open by the test.
    auto names = first.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    EXPECT_EQ(errorOf([&] {
                  names.AddNew();
                  names.setValue(QStringLiteral("NameStr"), QStringLiteral("Ada"));
                  names.setValue(QStringLiteral("UnQualName"), QStringLiteral("Ada"));
                  names.setValue(QStringLiteral("Type"), 1);
                  names.Update();
              }),
              dao::errReadOnly);
    names.Close();
    first.Close();
    second.Close();
    // Compared byte for byte with the file before the readers opened it, so even a failed write
    // attempt must leave no trace.
    EXPECT_EQ(fileBytes(path), before);
    // SQLite writes a rollback journal beside the file under the `-journal` suffix. Its absence
    // shows no write transaction was left behind.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));

    // Readers hold no lock between reads: the file opens exclusively again.
    db = ws.OpenDatabase(path, true);
    EXPECT_TRUE(db.isOpen());
    // A read-only open of a missing file gives errFileNotFound, the same as an exclusive open.
    EXPECT_EQ(errorOf([&] { ws.OpenDatabase(tempPath(QStringLiteral("Missing.tdb")), false, true); }),
              dao::errFileNotFound);
}

// Covers three inputs: a missing path, a file of 8192 'x' bytes, and an empty file. None may be
// created or changed by the attempt to open it.
TEST_F(EngineTest, OpeningWhatIsNotATimerFileFails) {
    const QString missing = tempPath(QStringLiteral("Missing.tdb"));
    EXPECT_EQ(errorOf([&] { dao::DBEngine::Workspaces(0).OpenDatabase(missing, true); }),
              dao::errFileNotFound);
    EXPECT_FALSE(QFile::exists(missing)) << "opening must not create a file";
    // an empty file is no database either, and stays empty
    for (const QByteArray& bytes : {QByteArray(8192, 'x'), QByteArray()}) {
        // Both loop passes reuse one path. Opening with WriteOnly truncates it, so the second pass
        // really leaves an empty file rather than the first pass's bytes.
        const QString junk = tempPath(QStringLiteral("Junk.tdb"));
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        EXPECT_EQ(errorOf([&] { dao::DBEngine::Workspaces(0).OpenDatabase(junk, true); }),
                  dao::errUnrecognizedFormat);
        // The failed open must not write a header or any other bytes into a file it could not
        // recognise.
        EXPECT_EQ(fileBytes(junk), bytes);
    }
}

// An unknown table opened as a recordset gives errInputTableNotFound. An unknown stored query
// gives errItemNotFound.
TEST_F(EngineTest, MissingTablesAndQueriesAreErrors) {
    EXPECT_EQ(errorOf([&] { db.OpenRecordset(QStringLiteral("No Such Table"), dao::dbOpenDynaset); }),
              dao::errInputTableNotFound);
    EXPECT_EQ(errorOf([&] { db.QueryDefs(QStringLiteral("No Such Query")); }), dao::errItemNotFound);
}

// Four rows share the name and differ only in Type. Finding each one therefore needs both key
// columns of the compound index "Name & Type".
TEST_F(EngineTest, SeekFindsEachNoneRowByNameAndType) {
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    for (int type = 0; type < 4; ++type)
        addName(QStringLiteral("<None>"), type, names);
    addName(QStringLiteral("Smith"), 0, names);

    auto table = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenTable);
    table.setIndex(QStringLiteral("Name & Type"));
    for (int type = 0; type < 4; ++type) {
        // Seek takes one key value per index column, in the index's column order: first the name,
        // then the type.
        table.Seek(QStringLiteral("="), QStringLiteral("<None>"), type);
        ASSERT_FALSE(table.NoMatch()) << type;
        EXPECT_EQ(table.value(QStringLiteral("Type")).toInt(), type);
    }
    // No row has Type 5, so the seek must report NoMatch even though the name part matches four
    // rows.
    table.Seek(QStringLiteral("="), QStringLiteral("<None>"), 5);
    EXPECT_TRUE(table.NoMatch());

    table.setIndex(QStringLiteral("NameStr"));
    // The key is lower case while the row holds "<None>". The match shows that text keys in the
    // index ignore case.
    table.Seek(QStringLiteral("="), QStringLiteral("<none>"));
    ASSERT_FALSE(table.NoMatch()) << "text keys compare without case";
    EXPECT_EQ(table.value(QStringLiteral("NameStr")).toString(), QStringLiteral("<None>"));
    table.Seek(QStringLiteral("="), QStringLiteral("Smith"));
    ASSERT_FALSE(table.NoMatch());
    // after a Seek the recordset moves on in index order
    table.MovePrevious();
    // '<' sorts before the letters, so in NameStr order the row just before Smith is one of the
    // four "<None>" rows.
    EXPECT_EQ(table.value(QStringLiteral("NameStr")).toString(), QStringLiteral("<None>"));
}

TEST_F(EngineTest, SeekNeedsATableAndAnIndex) {
    auto dynaset = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    // Seek works only on a table-type set. A dynaset refuses it before any index is checked.
    EXPECT_EQ(errorOf([&] { dynaset.Seek(QStringLiteral("="), 1); }), dao::errNotSupported);
    auto table = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenTable);
    // A table-type set has no current index until setIndex is called, and Seek fails without one.
    EXPECT_EQ(errorOf([&] { table.Seek(QStringLiteral("="), 1); }), dao::errNoCurrentIndex);
    EXPECT_EQ(errorOf([&] { table.setIndex(QStringLiteral("No Such Index")); }), dao::errItemNotFound);
}

// A table's indexes are read when a set first asks for one, as they were when the table was
// described: a set opened before an index was made does not know it, one opened after does.
TEST_F(EngineTest, ATablesIndexesAreThoseItHadWhenOpened) {
    addName(QStringLiteral("beta"), 1);
    addName(QStringLiteral("Alpha"), 2);
    auto before = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenTable);
    // The index is made in SQL under the name "Names.By Type", yet the sets below find it as "By
    // Type". The `Table.` prefix is therefore not part of the name the engine reports.
    db.prepare(QStringLiteral(R"(CREATE INDEX "Names.By Type" ON "Names" ("Type", "NameStr"))")).exec();
    auto after = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenTable);

    // `before` was opened before the index existed, so it cannot find "By Type". It still knows
    // the older indexes.
    EXPECT_EQ(errorOf([&] { before.setIndex(QStringLiteral("By Type")); }), dao::errItemNotFound);
    // "nameSTR" finds the NameStr index, so index names are matched without regard to case.
    before.setIndex(QStringLiteral("nameSTR"));
    before.Seek(QStringLiteral("="), QStringLiteral("ALPHA"));
    ASSERT_FALSE(before.NoMatch());
    EXPECT_EQ(before.value(QStringLiteral("NameStr")).toString(), QStringLiteral("Alpha"));

    after.setIndex(QStringLiteral("By Type"));
    // Values follow the new index's column order, Type then NameStr. The name is given in lower
    // case and still matches "Alpha".
    after.Seek(QStringLiteral("="), 2, QStringLiteral("alpha"));
    ASSERT_FALSE(after.NoMatch());
    EXPECT_EQ(after.value(QStringLiteral("Type")).toInt(), 2);
    // TableDefs reads the schema now, so it lists the new index with its columns in order and
    // marks it not unique.
    const auto def = db.TableDefs(QStringLiteral("Names"));
    const auto byType = std::find_if(def.indexes.begin(), def.indexes.end(),
                                     [](const auto& i) { return i.name == QStringLiteral("By Type"); });
    ASSERT_NE(byType, def.indexes.end());
    EXPECT_EQ(byType->fields, (QStringList{QStringLiteral("Type"), QStringLiteral("NameStr")}));
    EXPECT_FALSE(byType->unique);
}

TEST_F(EngineTest, TableRecordsetsFollowTheirIndexAndSeeNewRows) {
    auto table = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenTable);
    // The index is set before any row exists. The set must still take in rows that other
    // recordsets add later.
    table.setIndex(QStringLiteral("NameStr"));
    addName(QStringLiteral("beta"), 1);
    addName(QStringLiteral("Alpha"), 1);
    addName(QStringLiteral("Gamma"), 1);
    // Three rows are added through separate dynasets after this set opened, and it counts all
    // three.
    EXPECT_EQ(table.RecordCount(), 3);
    table.MoveFirst();
    QStringList order;
    while (!table.eof()) {
        order << table.value(QStringLiteral("NameStr")).toString();
        table.MoveNext();
    }
    // Case-blind order: a plain byte order would put "Gamma" before "beta".
    EXPECT_EQ(order, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Gamma")}));
}

// Pairs a FindFirst criteria text with the NameStr it should reach, or with nullptr when nothing
// matches.
struct FindCase {
    const char* criteria;
    const char* found; // nullptr: no match
};

class FindFirstTest : public EngineTest, public ::testing::WithParamInterface<FindCase> {};

// Rows are added in a fixed order, and that order decides which of several matching rows counts as
// "first".
TEST_P(FindFirstTest, FindsTheFirstMatchFromTheStart) {
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    for (const char* n :
         {"Small Co", "Smith, John", "Smith, John:Kitchen", "O'Brien", "Say \"Hi\"", "50% Off"})
        addName(QString::fromUtf8(n), 0, names);
    // The search starts from the last row, so each match shows that FindFirst searches from the
    // beginning and not from the current record.
    names.MoveLast();
    const auto& c = GetParam();
    names.FindFirst(QString::fromUtf8(c.criteria));
    if (c.found) {
        ASSERT_FALSE(names.NoMatch()) << c.criteria;
        EXPECT_EQ(names.value(QStringLiteral("NameStr")).toString(), QString::fromUtf8(c.found));
    } else {
        EXPECT_TRUE(names.NoMatch()) << c.criteria;
        // "50% Off" is the last row added and the record made current by MoveLast. A failed search
        // must not move away from it.
        EXPECT_EQ(names.value(QStringLiteral("NameStr")).toString(), QStringLiteral("50% Off"))
            << "a failed search leaves the current record";
    }
}

// Covers Like with `*`, `?`, `[!S]` and `#`, which asks for a digit. It also covers case-blind
// equality, doubled quotes inside both quote styles, bracketed field names, numeric fields and
// `<>`. For example, `[!S]*` skips the three names starting with S and stops at the fourth row,
// "O'Brien".
INSTANTIATE_TEST_SUITE_P(Criteria, FindFirstTest,
                         ::testing::Values(FindCase{"NameStr Like \"Sm*\"", "Small Co"},
                                           FindCase{"NameStr Like \"smith*\"", "Smith, John"},
                                           FindCase{"NameStr Like \"Smith, John:*\"", "Smith, John:Kitchen"},
                                           FindCase{"NameStr Like \"Smz*\"", nullptr},
                                           FindCase{"[NameStr] = 'small co'", "Small Co"},
                                           FindCase{"NameStr = 'O''Brien'", "O'Brien"},
                                           FindCase{"NameStr Like \"O''B*\"", "O'Brien"},
                                           FindCase{"NameStr = 'Say \"\"Hi\"\"'", "Say \"Hi\""},
                                           FindCase{"NameStr Like \"Sm?th*\"", "Smith, John"},
                                           FindCase{"NameStr Like \"[!S]*\"", "O'Brien"},
                                           FindCase{"NameStr Like \"#*\"", "50% Off"},
                                           FindCase{"[Type] = 3", nullptr}, FindCase{"Type = 0", "Small Co"},
                                           FindCase{"NameStr <> 'Small Co'", "Smith, John"}));

TEST_F(EngineTest, CriteriaThatDoNotParseAreErrors) {
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    addName(QStringLiteral("A|B"), 0, names);
    // Each text is malformed in a different way: a pipe in a pattern, an unclosed quote, an
    // unclosed bracket, `==`, a field alone, no field, a number as a pattern, and trailing words.
    // Every one must give errSyntaxInExpression, not a silent NoMatch.
    for (const char* bad : {"NameStr Like \"A|*\"", "NameStr = 'open", "NameStr Like \"[ab*\"",
                            "NameStr ==  1", "NameStr", "= 'x'", "NameStr Like 12", "NameStr = 'x' extra"})
        EXPECT_EQ(errorOf([&] { names.FindFirst(QString::fromUtf8(bad)); }), dao::errSyntaxInExpression)
            << bad;
    // A well-formed criteria text that names no real field gives errUnknownField instead of a
    // syntax error.
    EXPECT_EQ(errorOf([&] { names.FindFirst(QStringLiteral("Nope = 1")); }), dao::errUnknownField);
}

TEST_F(EngineTest, BookmarksStayValidInClonesAndLastModifiedGivesTheNewRow) {
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    addName(QStringLiteral("First"), 1, names);
    // The second row is added directly and leaves UnQualName and Type unset. The Update still
    // succeeds.
    names.AddNew();
    names.setValue(QStringLiteral("NameStr"), QStringLiteral("Second"));
    names.Update();
    // LastModified is read straight after Update, when it identifies the row just added, "Second".
    const dao::Bookmark mark = names.LastModified();
    // A clone has no current record at first. Either bof is true or AbsolutePosition is negative.
    auto clone = names.Clone();
    EXPECT_TRUE(clone.bof() || clone.AbsolutePosition() < 0) << "a clone starts with no current record";
    clone.setBookmark(mark);
    EXPECT_EQ(clone.value(QStringLiteral("NameStr")).toString(), QStringLiteral("Second"));
    EXPECT_GT(clone.value(QStringLiteral("ID")).toInt(), 0);
    // AbsolutePosition counts from 0, so the second row added is at 1.
    EXPECT_EQ(clone.AbsolutePosition(), 1);
    // A number that was never handed out as a bookmark must be refused with errNotValidBookmark.
    EXPECT_EQ(errorOf([&] { clone.setBookmark(987654); }), dao::errNotValidBookmark);
}

TEST_F(EngineTest, NewRowsTakeTheTableDefaults) {
    auto classes = db.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenDynaset);
    classes.AddNew();
    // The table's default values already appear in the new row before Update, not only after it
    // has been saved.
    EXPECT_EQ(classes.value(QStringLiteral("Parent")).toInt(), -1) << "shown while adding";
    classes.setValue(QStringLiteral("Name"), QStringLiteral("Overhead"));
    classes.Update();
    classes.setBookmark(classes.LastModified());
    EXPECT_EQ(classes.value(QStringLiteral("Parent")).toInt(), -1);
    EXPECT_EQ(classes.value(QStringLiteral("Indent Level")).toInt(), 0);
    EXPECT_EQ(classes.value(QStringLiteral("SeenOnImport")).toInt(), 0);
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    addName(QStringLiteral("Imported"), 1, names);
    // addName leaves the new row current, so Exported shows its default of -1, the engine's value
    // for true.
    EXPECT_EQ(names.value(QStringLiteral("Exported")).toInt(), -1);
}

TEST_F(EngineTest, ATooLongTextIsRefusedNotCut) {
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    // The field's declared width, read from the schema, is the limit for the check below.
    const int width = names.Fields(QStringLiteral("Last")).Size();
    ASSERT_GT(width, 0);
    names.AddNew();
    names.setValue(QStringLiteral("NameStr"), QStringLiteral("Jones"));
    // A text exactly as long as the field is accepted.
    EXPECT_NO_THROW(names.setValue(QStringLiteral("Last"), QString(width, QLatin1Char('x'))));
    // One character more is refused with errFieldTooSmall, and the value set before it stays in
    // place.
    EXPECT_EQ(errorOf([&] { names.setValue(QStringLiteral("Last"), QString(width + 1, QLatin1Char('x'))); }),
              dao::errFieldTooSmall);
    names.Update();
    names.setBookmark(names.LastModified());
    // The stored text has the full width, so the refused value neither replaced it nor was cut
    // down to fit.
    EXPECT_EQ(names.value(QStringLiteral("Last")).toString().size(), width);
}

TEST_F(EngineTest, ValuesOutOfRangeOrOfTheWrongKindAreRefused) {
    auto acts = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
    acts.AddNew();
    // 40000 is larger than the Billable Status field's type can hold, so it gives
    // errNumericOverflow.
    EXPECT_EQ(errorOf([&] { acts.setValue(QStringLiteral("Billable Status"), 40000); }),
              dao::errNumericOverflow);
    EXPECT_EQ(errorOf([&] { acts.setValue(QStringLiteral("Name ID"), QStringLiteral("abc")); }),
              dao::errConversion);
    // The ID is filled in by the engine, so writing it gives errFieldNotUpdatable.
    EXPECT_EQ(errorOf([&] { acts.setValue(QStringLiteral("ID"), 5); }), dao::errFieldNotUpdatable);
    acts.setValue(QStringLiteral("Exported"), true);
    acts.setValue(QStringLiteral("UserDate"), QDate(2026, 3, 10));
    acts.Update();
    acts.setBookmark(acts.LastModified());
    // A boolean true is stored and read back as -1.
    EXPECT_EQ(acts.value(QStringLiteral("Exported")).toInt(), -1);
    // The date is read back as a whole-day number rather than as a date value.
    EXPECT_DOUBLE_EQ(acts.value(QStringLiteral("UserDate")).toDouble(), 46091.0);
}

TEST_F(EngineTest, ARolledBackTransactionLeavesTheRowsAsTheyWere) {
    addName(QStringLiteral("Kept"), 1);
    auto& ws = dao::DBEngine::Workspaces(0);
    ws.BeginTrans();
    addName(QStringLiteral("Added"), 1);
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    // FindFirst makes the "Kept" row current so that Edit changes that row.
    names.FindFirst(QStringLiteral("NameStr = 'Kept'"));
    names.Edit();
    names.setValue(QStringLiteral("NameStr"), QStringLiteral("Changed"));
    names.Update();
    // Running a stored action query inside the transaction shows that its changes are rolled back
    // along with the recordset edits.
    auto q = db.QueryDefs(QStringLiteral("Names Seen On Import = No"));
    q.Execute();
    // The rollback has to undo the insert, the edit and the query's update together.
    ws.Rollback();

    auto after = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenSnapshot);
    ASSERT_EQ(after.RecordCount(), 1);
    EXPECT_EQ(after.value(QStringLiteral("NameStr")).toString(), QStringLiteral("Kept"));
    // After the rollback no transaction is open, so a second Rollback gives errNoTransaction.
    EXPECT_EQ(errorOf([&] { ws.Rollback(); }), dao::errNoTransaction);

    ws.BeginTrans();
    addName(QStringLiteral("Committed"), 2);
    ws.CommitTrans();
    EXPECT_EQ(countRows(QStringLiteral("Names")), 2);
}

// A database opened after BeginTrans joins the open transaction.
TEST_F(EngineTest, AFileOpenedInsideATransactionTakesPartInIt) {
    const QString other = copyTemplate(QStringLiteral("Other.tdb"));
    auto& ws = dao::DBEngine::Workspaces(0);
    ws.BeginTrans();
    // `second` is opened exclusively after BeginTrans, so its changes belong to the same
    // transaction.
    auto second = ws.OpenDatabase(other, true);
    auto rs = second.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenDynaset);
    rs.AddNew();
    rs.setValue(QStringLiteral("Name"), QStringLiteral("Gone"));
    rs.Update();
    ws.Rollback();
    // The template's Classes table starts empty, so a count of 0 shows the insert into the second
    // file was undone.
    EXPECT_EQ(second.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenTable).RecordCount(), 0);
    second.Close();
}

TEST_F(EngineTest, RequeryShowsRowsAddedElsewhere) {
    auto view = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    // A dynaset with no rows is at both ends at once.
    EXPECT_TRUE(view.eof() && view.bof());
    addName(QStringLiteral("Elsewhere"), 3);
    // addName writes through its own dynaset, and `view` does not see that row until Requery.
    EXPECT_EQ(view.RecordCount(), 0) << "a dynaset keeps its records until it is queried again";
    view.Requery();
    ASSERT_EQ(view.RecordCount(), 1);
    EXPECT_EQ(view.value(QStringLiteral("NameStr")).toString(), QStringLiteral("Elsewhere"));
}

// Edit takes a lock on the current record. Two dynasets on the same database are both on the only
// row, "Shared".
TEST_F(EngineTest, EditingARecordBeingEditedElsewhereGives3188) {
    addName(QStringLiteral("Shared"), 1);
    auto a = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    auto b = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    a.Edit();
    // While `a` is editing, `b` must get errRecordLocked instead of waiting.
    EXPECT_EQ(errorOf([&] { b.Edit(); }), dao::errRecordLocked);
    // CancelUpdate ends `a`'s edit and releases the lock.
    a.CancelUpdate();
    EXPECT_NO_THROW(b.Edit());
    b.setValue(QStringLiteral("Phone"), QStringLiteral("555-0100"));
    b.Update();
    // Requery reloads the row, so `a` sees the phone number that `b` saved.
    a.Requery();
    EXPECT_EQ(a.value(QStringLiteral("Phone")).toString(), QStringLiteral("555-0100"));
}

TEST_F(EngineTest, ARecordsetDroppedWhileEditingFreesItsRecord) {
    addName(QStringLiteral("Shared"), 1);
    {
        auto a = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
        // `a` goes out of scope at the closing brace while still editing, and nothing calls
        // CancelUpdate.
        a.Edit();
    }
    // A new set can edit the row, so destroying `a` released its lock.
    auto b = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    EXPECT_NO_THROW(b.Edit());
}

TEST_F(EngineTest, DeleteKeepsPositionAndNeverReusesKeys) {
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    const int a = addName(QStringLiteral("A"), 1, names);
    addName(QStringLiteral("B"), 1, names);
    const int c = addName(QStringLiteral("C"), 1, names);
    names.Requery();
    names.MoveNext(); // B
    // The current record is B. After Delete it stays current, but its fields can no longer be
    // read.
    names.Delete();
    // Reading the deleted current record gives errRecordDeleted.
    EXPECT_EQ(errorOf([&] { names.value(QStringLiteral("NameStr")); }), dao::errRecordDeleted);
    names.MoveNext();
    EXPECT_EQ(names.value(QStringLiteral("NameStr")).toString(), QStringLiteral("C"));
    // MovePrevious from C passes over the deleted B and lands on A.
    names.MovePrevious();
    EXPECT_EQ(names.value(QStringLiteral("ID")).toInt(), a);
    names.MoveLast();
    names.Delete();
    // After deleting the last row, MoveNext reaches eof without throwing.
    names.MoveNext();
    EXPECT_TRUE(names.eof()) << "past the deleted last record is the end, not an error";
    const int d = addName(QStringLiteral("D"), 1, names);
    // C was deleted, yet the new ID is still above C's, so IDs are never handed out twice. Only A
    // and D remain, hence the count of 2.
    EXPECT_GT(d, c);
    EXPECT_EQ(countRows(QStringLiteral("Names")), 2);
}

TEST_F(EngineTest, DeletingEveryRecordReachesTheEnd) {
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    addName(QStringLiteral("A"), 1, names);
    addName(QStringLiteral("B"), 1, names);
    names.Requery();
    int deleted = 0;
    // Each pass deletes the current row and moves on. With two rows the loop runs twice and then
    // reaches eof.
    while (!names.eof()) {
        names.Delete();
        names.MoveNext();
        ++deleted;
    }
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(countRows(QStringLiteral("Names")), 0);
}

TEST_F(EngineTest, MovingPastTheEndsIsAnError) {
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    // An empty set has no first record, so MoveFirst gives errNoCurrentRecord.
    EXPECT_EQ(errorOf([&] { names.MoveFirst(); }), dao::errNoCurrentRecord);
    addName(QStringLiteral("Only"), 1, names);
    names.MoveFirst();
    names.MoveNext();
    EXPECT_TRUE(names.eof());
    // Once eof is reached, another MoveNext is an error, and so is reading a field.
    EXPECT_EQ(errorOf([&] { names.MoveNext(); }), dao::errNoCurrentRecord);
    EXPECT_EQ(errorOf([&] { names.value(QStringLiteral("NameStr")); }), dao::errNoCurrentRecord);
    names.MovePrevious();
    // From eof, MovePrevious returns to the only row, at position 0.
    EXPECT_EQ(names.AbsolutePosition(), 0);
}

TEST_F(EngineTest, SnapshotsAndQueryResultsAreReadOnly) {
    addName(QStringLiteral("Jones"), 1);
    auto snap = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenSnapshot);
    EXPECT_EQ(errorOf([&] { snap.Edit(); }), dao::errReadOnly);
    // A dynaset over a stored query cannot take new rows.
    auto query = db.OpenRecordset(QStringLiteral("Employees Vendors And Other Names"), dao::dbOpenDynaset);
    EXPECT_EQ(errorOf([&] { query.AddNew(); }), dao::errReadOnly);
    // A stored query cannot be opened as a table-type set.
    EXPECT_EQ(errorOf([&] {
                  db.OpenRecordset(QStringLiteral("Employees Vendors And Other Names"), dao::dbOpenTable);
              }),
              dao::errNotSupported);
}

TEST_F(EngineTest, SortGivesARecordsetInTheAskedOrder) {
    for (const char* n : {"b", "C", "a"})
        addName(QString::fromUtf8(n), 1);
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenSnapshot);
    // The sort applies to sets opened from `names` afterwards, not to `names` itself.
    names.setSort(QStringLiteral("[NameStr] DESC"));
    // The sort ignores case, so DESC gives "C", "b", "a" and not byte order.
    auto sorted = names.OpenRecordset(dao::dbOpenSnapshot);
    QStringList order;
    for (sorted.MoveFirst(); !sorted.eof(); sorted.MoveNext())
        order << sorted.value(QStringLiteral("NameStr")).toString();
    EXPECT_EQ(order, (QStringList{QStringLiteral("C"), QStringLiteral("b"), QStringLiteral("a")}));
    // An unknown sort field is accepted here and fails only when a set is opened with it.
    names.setSort(QStringLiteral("Nope"));
    EXPECT_EQ(errorOf([&] { names.OpenRecordset(dao::dbOpenSnapshot); }), dao::errUnknownField);
}

TEST_F(EngineTest, StoredQueriesBindTheirParametersByName) {
    const int id = addName(QStringLiteral("Imported"), 1);
    auto reset = db.QueryDefs(QStringLiteral("Names Seen On Import = No"));
    reset.Execute();
    auto mark = db.QueryDefs(QStringLiteral("Name By ID = Seen On Import"));
    // Parameters are listed and bound by name. The stored query asks for one named PID.
    EXPECT_TRUE(mark.parameterNames().contains(QStringLiteral("PID")));
    // Executing with PID unbound fails with errTooFewParameters.
    EXPECT_EQ(errorOf([&] { mark.Execute(); }), dao::errTooFewParameters);
    mark.setParameter(QStringLiteral("PID"), id);
    mark.Execute();
    // The query changes exactly one row: the row whose ID was bound.
    EXPECT_EQ(mark.RecordsAffected(), 1);
    EXPECT_EQ(errorOf([&] { mark.setParameter(QStringLiteral("Nope"), 1); }), dao::errItemNotFound);
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    // The only row is current in the new dynaset, and its flag reads -1, the value for true.
    EXPECT_EQ(names.value(QStringLiteral("SeenOnImport")).toInt(), -1);
    auto select = db.QueryDefs(QStringLiteral("Employees Vendors And Other Names"));
    // A select query cannot be run with Execute, and gives errCannotExecuteSelect.
    EXPECT_EQ(errorOf([&] { select.Execute(); }), dao::errCannotExecuteSelect);
}

// TableDefs reports each field's name and whether it counts up by itself, and each index's fields
// and whether it is primary.
TEST_F(EngineTest, TableDefsListTablesFieldsAndIndexes) {
    const auto names = db.TableDefs(QStringLiteral("Names"));
    ASSERT_FALSE(names.fields.empty());
    EXPECT_EQ(names.fields.front().name, QStringLiteral("ID"));
    EXPECT_TRUE(names.fields.front().autoIncrement);
    const auto pk =
        std::find_if(names.indexes.begin(), names.indexes.end(), [](const auto& i) { return i.primary; });
    ASSERT_NE(pk, names.indexes.end());
    EXPECT_EQ(pk->fields, QStringList{QStringLiteral("ID")});
    const auto cust = db.TableDefs(QStringLiteral("Customer Info"));
    const auto cpk =
        std::find_if(cust.indexes.begin(), cust.indexes.end(), [](const auto& i) { return i.primary; });
    ASSERT_NE(cpk, cust.indexes.end());
    EXPECT_EQ(cpk->fields, QStringList{QStringLiteral("Name ID")});
    // tableNames lists the engine's own MSysQueries table as well as the user tables.
    EXPECT_TRUE(db.tableNames().contains(QStringLiteral("MSysQueries")));
}

// ---------------------------------------------------------------------------------------------
// Compacting and repairing closed files

class FileMaintenance : public ChronelTest {};

TEST_F(FileMaintenance, CompactWritesACompleteCopyUnderANewName) {
    const QString source = copySample();
    const QString target = tempPath(QStringLiteral("Compact.tdb"));
    // The target must not exist yet. The source is closed at this point, which
    // CompactRefusesAFileThatIsOpen shows is required.
    dao::DBEngine::CompactDatabase(source, target);
    auto a = dao::DBEngine::Workspaces(0).OpenDatabase(source, true);
    auto b = dao::DBEngine::Workspaces(0).OpenDatabase(target, true);
    for (const QString& table : a.tableNames())
        EXPECT_EQ(a.OpenRecordset(table, dao::dbOpenTable).RecordCount(),
                  b.OpenRecordset(table, dao::dbOpenTable).RecordCount())
            << table.toStdString();
    a.Close();
    b.Close();
    // A second compact onto the now existing target is refused with errTargetExists instead of
    // overwriting it.
    EXPECT_EQ(errorOf([&] { dao::DBEngine::CompactDatabase(source, target); }), dao::errTargetExists);
}

TEST_F(FileMaintenance, CompactRefusesAFileThatIsOpen) {
    const QString source = copySample();
    auto open = dao::DBEngine::Workspaces(0).OpenDatabase(source, true);
    // A source held exclusively cannot be compacted, and no target file is left behind.
    EXPECT_EQ(errorOf([&] { dao::DBEngine::CompactDatabase(source, tempPath(QStringLiteral("x.tdb"))); }),
              dao::errOpenedExclusively);
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("x.tdb"))));
    open.Close();
}

TEST_F(FileMaintenance, CompactCanReadASourceWithoutTakingIt) {
    const QString source = copyTemplate();
    auto& ws = dao::DBEngine::Workspaces(0);
    // A read-only holder may stay open during a compact that only reads the source.
    auto reader = ws.OpenDatabase(source, false, true);
    const QString target = tempPath(QStringLiteral("FromTemplate.tdb"));
    // The third argument `true` makes the compact read the source without taking it exclusively,
    // so it succeeds beside the reader.
    dao::DBEngine::CompactDatabase(source, target, true);
    auto copy = ws.OpenDatabase(target, true);
    EXPECT_EQ(copy.tableNames(), reader.tableNames());
    copy.Close();
    reader.Close();

    auto holder = ws.OpenDatabase(source, true);
    // The target is removed first, so the next failure can only come from the held source and not
    // from errTargetExists.
    QFile::remove(target);
    EXPECT_EQ(errorOf([&] { dao::DBEngine::CompactDatabase(source, target, true); }),
              dao::errOpenedExclusively);
    EXPECT_FALSE(QFile::exists(target));
    holder.Close();
}

// Checks that RepairDatabase, given the template path, turns a damaged file into one that opens,
// keeps most rows and still hands out new IDs.
TEST_F(FileMaintenance, RepairMakesADamagedFileReadableAgain) {
    const QString path = copyTemplate();
    {
        auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
        auto acts = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
        dao::DBEngine::Workspaces(0).BeginTrans();
        // 3000 inserts in one transaction make the Activities table cover many pages before one
        // page is damaged.
        for (int i = 0; i < 3000; ++i) {
            acts.AddNew();
            acts.setValue(QStringLiteral("Note"),
                          QStringLiteral("Activity note number %1 with some text").arg(i));
            acts.setValue(QStringLiteral("Payroll Item ID"), 2);
            acts.Update();
        }
        dao::DBEngine::Workspaces(0).CommitTrans();
        db.Close();
    }
    // damagePage is applied to page 3 of the closed file. Only RepairDatabase is expected to make
    // it readable again.
    damagePage(path, 3);
    dao::DBEngine::RepairDatabase(path, templatePath());
    auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    auto acts = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenSnapshot);
    const int rows = acts.RecordCount();
    // Between 2000 and 3000 rows must survive. Some may be lost with the damaged page, but most
    // must be kept.
    EXPECT_GT(rows, 2000) << "what can be read is kept";
    EXPECT_LE(rows, 3000);
    auto version = db.OpenRecordset(QStringLiteral("Version"), dao::dbOpenSnapshot);
    EXPECT_EQ(version.value(QStringLiteral("Version Number")).toInt(), 33);
    auto table = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenTable);
    table.MoveLast();
    const int lastId = table.value(QStringLiteral("ID")).toInt();
    // A new dynaset replaces the snapshot, because the snapshot is read-only.
    acts = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
    acts.AddNew();
    acts.setValue(QStringLiteral("Note"), QStringLiteral("after repair"));
    acts.Update();
    acts.setBookmark(acts.LastModified());
    // A row added after repair gets an ID above the highest surviving one.
    EXPECT_GT(acts.value(QStringLiteral("ID")).toInt(), lastId);
    db.Close();
}

TEST_F(FileMaintenance, RepairOfRandomBytesIsAnError) {
    const QString path = tempPath(QStringLiteral("Random.tdb"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes follow a fixed formula, so every run tests the same content.
    QByteArray bytes(64 * 1024, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
    f.write(bytes);
    f.close();
    // Any nonzero error passes. The test asks only that repair refuses random bytes.
    EXPECT_NE(errorOf([&] { dao::DBEngine::RepairDatabase(path, templatePath()); }), 0);
}

// The list order compared directly, with texts long enough that the difference falls after and
// inside runs of eight equal bytes.
struct OrderCase {
    // The two texts to compare. The expected sign is taken for (a, b), and the opposite sign for
    // (b, a).
    const char* a;
    const char* b;
    int sign; // of compare(a, b)
};

class ListOrder : public ::testing::TestWithParam<OrderCase> {};

// Calls the list collation on raw UTF-8 bytes with explicit lengths and reduces the result to -1,
// 0 or 1.
int signOf(const QByteArray& a, const QByteArray& b) {
    const int c = dao::compareListUtf8(
        reinterpret_cast<const unsigned char*>(a.constData()), static_cast<int>(a.size()),
        reinterpret_cast<const unsigned char*>(b.constData()), static_cast<int>(b.size()));
    // Maps any result to its sign. For example, c = -17 gives 0 - 1 = -1, and c = 0 gives 0.
    return (c > 0) - (c < 0);
}

TEST_P(ListOrder, ComparesBothWays) {
    const OrderCase& c = GetParam();
    const QByteArray a = QByteArray(c.a);
    const QByteArray b = QByteArray(c.b);
    EXPECT_EQ(signOf(a, b), c.sign) << c.a << " / " << c.b;
    // Swapping the texts must flip the sign, so the order is consistent in both directions.
    EXPECT_EQ(signOf(b, a), -c.sign) << c.b << " / " << c.a;
}

// ASCII letters compare without case, ':' sorts before ' ', and a shorter prefix sorts first. '['
// sorts before a letter. "Eight by" fills exactly one eight-byte run. In the escaped cases a text
// starting with a multibyte character sorts after one starting with an ASCII letter. Two multibyte
// starts are ordered by their differing second byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, ListOrder,
    ::testing::Values(OrderCase{"", "", 0}, OrderCase{"", "a", -1}, OrderCase{"abc", "ABC", 0},
                      OrderCase{"Customer Mueller 12:Part 1", "customer mueller 12:part 1", 0},
                      OrderCase{"Customer Mueller 12:Part 1", "Customer Mueller 12:Part 2", -1},
                      OrderCase{"Customer Mueller 12:Part 1", "Customer Mueller 12:Part 1:Step 1", -1},
                      OrderCase{"Customer Mueller 12:Part", "Customer Mueller 12 Part", -1},
                      OrderCase{"Customer Mueller 12:Part", "CUSTOMER MUELLER 12 part", -1},
                      OrderCase{"Smith:Kitchen", "Smith Bros", -1}, OrderCase{"Smith", "Smith:Kitchen", -1},
                      OrderCase{"Service Item 123456", "SERVICE ITEM 123457", -1},
                      OrderCase{"Twelve bytesX", "twelve bytesx", 0},
                      OrderCase{"Twelve bytes[", "Twelve bytesA", -1},
                      OrderCase{"Zo\xc3\xab", "\xc3\x89mile", -1},
                      OrderCase{"\xc3\x89mile",
                                "\xc3\xa9"
                                "clair",
                                -1},
                      OrderCase{"Eight by", "Eight byte", -1}));

} // namespace
