// Reading and writing past the recordsets: the forward reader, and the caller's own prepared
// statements beside the recordsets on the same file.

#include "engine_lists_fixture.h"

using namespace engine_lists_testing;
using namespace testing_support;

namespace {

// ---------------------------------------------------------------------------------------------
// The forward reader

TEST_F(EngineListsTest, TheForwardReaderGivesEveryRowOnceWithTypedValues) {
    // Adds three activities with UserDate 46000, 46001 and 46002 and Duration 0, 0.25 and 0.5. The
    // second one has a null Note.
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
    // A range from 46001 to 46002 selects the second and third rows. Both ends are included.
    query.setParameter(QStringLiteral("PStartDate"), 46001);
    query.setParameter(QStringLiteral("PEndDate"), 46002);
    auto reader = query.OpenForwardOnly();
    // The lowercase "userdate" is still found, so column lookup ignores case. An unknown name
    // gives -1.
    const int date = reader.column(QStringLiteral("userdate"));
    const int note = reader.column(QStringLiteral("Note"));
    ASSERT_GE(date, 0);
    ASSERT_GE(note, 0);
    EXPECT_EQ(reader.column(QStringLiteral("No Such Column")), -1);
    EXPECT_EQ(reader.columnName(note), QStringLiteral("Note"));
    EXPECT_EQ(reader.columnNames().size(), reader.columnCount());
    // A value read before the first next() fails with errNoCurrentRecord.
    EXPECT_EQ(errorOf([&] { reader.toInt(date); }), dao::errNoCurrentRecord)
        << "no row before the first next()";

    // the query can be opened again while the reader reads
    query.setParameter(QStringLiteral("PStartDate"), 0);
    // A start of 0 covers all three rows. The first reader keeps the range it was opened with and
    // still gives two.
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
    // The reader closes itself once next() has returned false.
    EXPECT_FALSE(reader.isOpen());

    int rows = 0;
    while (second.next()) {
        // The raw UTF-8 of a column decodes to the same text toString gives. The ë checks that
        // multibyte characters survive.
        EXPECT_EQ(QString::fromUtf8(second.utf8(note)), second.toString(note));
        EXPECT_EQ(second.value(date).toDouble(), second.toDouble(date));
        ++rows;
    }
    EXPECT_EQ(rows, 3);

    auto table = db.OpenForwardOnly(QStringLiteral("Activities"));
    ASSERT_TRUE(table.next());
    // A table can be read by name too. Its first row has ID 1.
    EXPECT_EQ(table.toInt(table.column(QStringLiteral("ID"))), 1);
    db.Close(); // closing the file ends every reader
    // The reader is ended by closing the database, so its next() fails with errObjectClosed.
    EXPECT_EQ(errorOf([&] { table.next(); }), dao::errObjectClosed);
}

// A stored query read by its name gives the rows its query definition's reader gives, the same
// columns in the same order, and reads on beside another reading of it.
TEST_F(EngineListsTest, AStoredQueryReadByNameGivesWhatItsDefinitionGives) {
    addCustomersAndClasses({QStringLiteral("Smith"), QStringLiteral("Adams"), QStringLiteral("Baker")});
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    addName(names, QStringLiteral("Jones, Pat"), 1);
    addName(names, QStringLiteral("Hardware Store"), 2);
    for (const char* name :
         {"Employees Vendors And Other Names", "Cust:Jobs Name & ID No None", "Classes Name & ID No None"}) {
        SCOPED_TRACE(name);
        // The first entry is the column names joined with '|'. Each row follows with its cells
        // joined the same way, a null shown as "(null)".
        const auto rowsOf = [](dao::ForwardReader& reader) {
            QStringList rows{reader.columnNames().join(QLatin1Char('|'))};
            while (reader.next()) {
                QStringList cells;
                for (int c = 0; c < reader.columnCount(); ++c)
                    cells << (reader.isNull(c) ? QStringLiteral("(null)") : reader.value(c).toString());
                rows << cells.join(QLatin1Char('|'));
            }
            return rows;
        };
        auto query = db.QueryDefs(QString::fromLatin1(name));
        auto byDefinition = query.OpenForwardOnly();
        auto byName = db.OpenForwardOnly(QString::fromLatin1(name));
        auto again = db.OpenForwardOnly(QString::fromLatin1(name));
        // This reader has already taken its first row, so it reads on from the second.
        ASSERT_TRUE(again.next());
        const QStringList expected = rowsOf(byDefinition);
        // The header plus at least two rows.
        EXPECT_GT(expected.size(), 2);
        EXPECT_EQ(rowsOf(byName), expected);
        EXPECT_TRUE(query.isOpen()) << "the definition opened on its own stays open";
        EXPECT_EQ(rowsOf(again), QStringList{expected.front()} + expected.mid(2))
            << "read on from its second row";
    }
}

TEST_F(EngineListsTest, TheForwardReaderRefusesWhatReturnsNoRowsAndMissingParameters) {
    // A delete query returns no rows and is refused with errNotSupported.
    EXPECT_EQ(errorOf([&] { db.OpenForwardOnly(QStringLiteral("Delete Name By ID")); }),
              dao::errNotSupported);
    // A parameter query opened without values fails with errTooFewParameters, whether it is opened
    // by name or through its definition.
    EXPECT_EQ(errorOf([&] { db.OpenForwardOnly(QStringLiteral("Activities By Date Range")); }),
              dao::errTooFewParameters);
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

    // ?1 is used twice, so one bound value fills both Name and UnQualName.
    auto insert =
        db.prepare(QStringLiteral("INSERT INTO Classes (Name, UnQualName, Parent) VALUES (?1, ?1, ?2)"));
    for (const QString& name :
         {QStringLiteral("Zoë"), QStringLiteral("Smith:Kitchen"), QStringLiteral("Eric")}) {
        insert.bindText(1, name);
        insert.bindInt(2, -1);
        // exec returns the number of rows changed, which is 1 for each insert.
        EXPECT_EQ(insert.exec(), 1);
        EXPECT_GT(insert.lastInsertId(), 0);
    }
    auto rename = db.prepare(QStringLiteral("UPDATE Classes SET Name = ?1 WHERE Name = ?2"));
    rename.bindText(1, QStringLiteral("adams co"));
    rename.bindText(2, QStringLiteral("Adams"));
    EXPECT_EQ(rename.exec(), 1);
    // Parameter ?1 keeps "adams co" from the run before. With no row named "Nobody" the count is
    // 0.
    rename.bindText(2, QStringLiteral("Nobody"));
    EXPECT_EQ(rename.exec(), 0);

    // The set opened before the inserts shows the new rows in index order. "adams co" comes before
    // "Eric", so that order ignores case.
    EXPECT_EQ(readColumn(byName, QStringLiteral("Name")),
              (QStringList{QStringLiteral("adams co"), QStringLiteral("Eric"), QStringLiteral("Smith"),
                           QStringLiteral("Smith:Kitchen"), QStringLiteral("Zoë")}));
    byName.Seek(QStringLiteral("="), QStringLiteral("Smith:Kitchen"));
    ASSERT_FALSE(byName.NoMatch());
    // The row found by Seek is the one the statement inserted, and it can be edited through the
    // set.
    byName.Edit(); // the found row is the one the statement wrote
    byName.setValue(QStringLiteral("UnQualName"), QStringLiteral("  Kitchen"));
    byName.Update();

    // Another table's set kept its place
    EXPECT_EQ(names.value(QStringLiteral("NameStr")).toString(), QStringLiteral("Smith"));

    auto select =
        db.prepare(QStringLiteral("SELECT Name, UnQualName FROM Classes WHERE Name LIKE ?1 ORDER BY Name"));
    // "Q%" matches nothing and gives an empty list, which is what the bound pattern is checked
    // against here.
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
    // An empty QString is bound as empty text, not as NULL.
    insert.bindText(2, QString());
    insert.exec();
    insert.bindText(1, QStringLiteral("Null"));
    insert.bindNull(2);
    insert.exec();
    insert.bind(1, QStringLiteral("Variant"));
    // An empty QVariant is bound as NULL, the same as bindNull.
    insert.bind(2, QVariant());
    insert.exec();
    // Each row gives 1 when UnQualName is NULL and 0 otherwise.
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
    // Changing or clearing the caller's array does not change the text already bound.
    name[0] = 'X'; // the caller's copy changes; the bound text does not
    name.clear();
    char raw[] = "Raw bytes"; // an array over bytes it does not own: copied
    // An array wrapping bytes it does not own is copied when bound, so the later change to raw
    // does not reach the row.
    insert.bindShared(2, QByteArray::fromRawData(raw, 9));
    raw[0] = 'X';
    insert.exec();
    // Parameter 2 is not bound again, so the second row also gets "Raw bytes".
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
    // The count is measured from the fixture's starting value, not from zero.
    const qint64 start = db.TotalChanges();
    auto insert = db.prepare(QStringLiteral("INSERT INTO Classes (Name, UnQualName) VALUES (?1, ?1)"));
    insert.bindText(1, QStringLiteral("One"));
    insert.exec();
    EXPECT_EQ(db.TotalChanges(), start + 1);
    auto classes = db.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenDynaset);
    // Edits the first row, which is the "One" just inserted. The update through the recordset
    // counts as one change.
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
    // Only the "One" row is in Classes, so the delete counts as one change.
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
    // Requeries first, because the count is taken after statements have written.
    const auto count = [&] {
        classes.Requery();
        return classes.RecordCount();
    };
    {
        // The transaction is never committed, so leaving this block rolls back every row the
        // statement wrote.
        dao::Transaction transaction;
        insert.bindInt(1, 100);
        insert.bindText(2, QStringLiteral("Baker"));
        insert.exec();
        EXPECT_EQ(count(), 2);
        // a key that is taken is refused, and the statement runs again after
        insert.bindText(2, QStringLiteral("Carter"));
        // ID 100 is still bound from the previous run, so the insert of "Carter" collides and
        // fails with errDuplicateKey. Rebinding the ID lets the same statement run again.
        EXPECT_EQ(errorOf([&] { insert.exec(); }), dao::errDuplicateKey);
        insert.bindInt(1, 101);
        insert.exec();
        EXPECT_EQ(count(), 3);
    } // rolled back
    classes.MoveFirst();
    EXPECT_EQ(readColumn(classes, QStringLiteral("Name")), QStringList{QStringLiteral("Adams")});

    // Statements that control transactions themselves, contain several statements, are empty, have
    // syntax errors, or name unknown tables are all refused when prepared.
    for (const char* sql :
         {"BEGIN", "COMMIT", "SAVEPOINT x", "SELECT 1; SELECT 2", "", "SELEC 1", "SELECT * FROM NoSuchTable"})
        EXPECT_NE(errorOf([&] { db.prepare(QString::fromLatin1(sql)); }), 0) << sql;
    EXPECT_EQ(errorOf([&] { db.prepare(QStringLiteral("BEGIN")); }), dao::errNotSupported);
    // The insert has two parameters, so parameter 4 fails with errItemNotFound.
    EXPECT_EQ(errorOf([&] { insert.bindText(4, QStringLiteral("x")); }), dao::errItemNotFound);
    // An insert returns no rows, so query() is refused with errNotSupported.
    EXPECT_EQ(errorOf([&] { insert.query(); }), dao::errNotSupported);

    db.Close(); // statements close with their file
    EXPECT_FALSE(insert.isOpen());
    // A statement closed with its database fails with errObjectClosed.
    EXPECT_EQ(errorOf([&] { insert.exec(); }), dao::errObjectClosed);
}

TEST_F(EngineListsTest, AStatementThatChangesTheSchemaIsSeenByTheNextRecordset) {
    addCustomersAndClasses({QStringLiteral("Adams")});
    auto before = db.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenTable);
    // Field count from a set opened before the column is added.
    const int fields = before.fieldCount();
    auto alter = db.prepare(QStringLiteral("ALTER TABLE Classes ADD COLUMN Extra INTEGER"));
    alter.exec();
    auto fill = db.prepare(QStringLiteral("UPDATE Classes SET Extra = ?1"));
    fill.bindInt(1, 7);
    // One row changed, which means Classes holds only the one row added for Adams.
    EXPECT_EQ(fill.exec(), 1);
    auto after = db.OpenRecordset(QStringLiteral("Classes"), dao::dbOpenTable);
    // A set opened after the change sees the new Extra column.
    EXPECT_EQ(after.fieldCount(), fields + 1);
    after.MoveFirst();
    EXPECT_EQ(after.value(QStringLiteral("Extra")).toInt(), 7);
}

TEST_F(EngineListsTest, AStatementRunAgainKeepsItsColumnTypesUntilTheSchemaChangesThem) {
    // The same stored number, typed by the column's declaration: a number, then a yes/no.
    auto makeTable = [&](const char* declaration) {
        auto make =
            db.prepare(QStringLiteral("CREATE TABLE Typed (Value %1)").arg(QLatin1String(declaration)));
        make.exec();
        auto put = db.prepare(QStringLiteral("INSERT INTO Typed (Value) VALUES (1)"));
        put.exec();
    };
    // Expects exactly one row and returns its single value.
    auto valueOfRun = [](dao::Statement& statement) {
        dao::ForwardReader r = statement.query();
        EXPECT_TRUE(r.next());
        const QVariant v = r.value(0);
        EXPECT_FALSE(r.next());
        return v;
    };
    makeTable("INTEGER");
    auto read = db.prepare(QStringLiteral("SELECT Value FROM Typed"));
    const QVariant number = valueOfRun(read);
    // Running the same statement again types the value the same way as its first run.
    EXPECT_EQ(valueOfRun(read), number) << "a second run types its columns as the first did";
    EXPECT_EQ(number.toLongLong(), 1);
    // The table made again: the statement is prepared again, and its values take the new
    // declaration, as a statement prepared afresh gives them.
    auto drop = db.prepare(QStringLiteral("DROP TABLE Typed"));
    drop.exec();
    makeTable("YESNO");
    auto fresh = db.prepare(QStringLiteral("SELECT Value FROM Typed"));
    const QVariant yes = valueOfRun(fresh);
    // Guards the test: unless INTEGER and YESNO give different values, the checks below would
    // prove nothing.
    ASSERT_TRUE(yes.typeId() != number.typeId() || yes != number) << "the declarations give different values";
    // The statement prepared before the table was dropped now gives the same type and value as one
    // prepared after it was made again.
    const QVariant again = valueOfRun(read);
    EXPECT_EQ(again.typeId(), yes.typeId());
    EXPECT_EQ(again, yes);
}

} // namespace
