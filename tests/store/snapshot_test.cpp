// Copied rows (snapshots of tables and stored queries): every value kind as the field's type gives
// it, the same after a requery and a sort, and the same through a forward reader; computed columns
// typed by their first value (by each value in a reader), and the copy left as it was when the
// table is written afterwards.

#include "store/engine/dao.h"
#include "test_support.h"

#include <QVariant>

#include <algorithm>
#include <limits>
#include <ostream>
#include <vector>

using namespace testing_support;

namespace {

// One cell: a value bound into a column of the given declared type, and what a copied row must
// give for it (a null QVariant for NULL).
struct CellCase {
    const char* label;
    const char* column;
    QVariant stored;
    QVariant expected;
};

std::ostream& operator<<(std::ostream& os, const CellCase& c) {
    return os << c.label;
}

QByteArray bytes(const char* data, int size) {
    return QByteArray(data, size);
}

// A text with a NUL, letters outside ASCII and one outside the BMP.
QString awkwardText() {
    return QStringLiteral("A") + QChar(0) + QStringLiteral("B \u00C6r\u00F8 \u2013 \u6771\u4EAC \U0001F600");
}

const CellCase kCells[] = {
    {"whole number", "Whole", QVariant(7), QVariant(7)},
    {"largest int", "Whole", QVariant(std::numeric_limits<int>::max()),
     QVariant(std::numeric_limits<int>::max())},
    {"smallest int", "Whole", QVariant(std::numeric_limits<int>::min()),
     QVariant(std::numeric_limits<int>::min())},
    {"just above int", "Whole", QVariant(qint64{2147483648}), QVariant(qint64{2147483648})},
    {"just below int", "Whole", QVariant(qint64{-2147483649}), QVariant(qint64{-2147483649})},
    {"largest 64-bit", "Whole", QVariant(std::numeric_limits<qint64>::max()),
     QVariant(std::numeric_limits<qint64>::max())},
    {"smallest 64-bit", "Whole", QVariant(std::numeric_limits<qint64>::min()),
     QVariant(std::numeric_limits<qint64>::min())},
    {"fraction in a whole column", "Whole", QVariant(2.5), QVariant(2.5)},
    {"whole double in a whole column", "Whole", QVariant(3.0), QVariant(3)},
    {"number text in a whole column", "Whole", QVariant(QStringLiteral("12")), QVariant(12)},
    {"word in a whole column", "Whole", QVariant(QStringLiteral("abc")), QVariant(QStringLiteral("abc"))},
    {"bytes in a whole column", "Whole", QVariant(bytes("\x01\x02", 2)), QVariant(0)},
    {"null whole", "Whole", QVariant(), QVariant()},
    {"short integer", "Small", QVariant(-32768), QVariant(-32768)},
    {"yes", "Flag", QVariant(5), QVariant(-1)},
    {"no", "Flag", QVariant(0), QVariant(0)},
    {"fraction as yes", "Flag", QVariant(2.5), QVariant(-1)},
    {"word as no", "Flag", QVariant(QStringLiteral("yes")), QVariant(0)},
    {"null flag", "Flag", QVariant(), QVariant()},
    {"whole day", "When", QVariant(45000), QVariant(45000.0)},
    {"day and time", "When", QVariant(45000.25), QVariant(45000.25)},
    {"date as text", "When", QVariant(QStringLiteral("2024-01-01")), QVariant(QStringLiteral("2024-01-01"))},
    {"whole in a double column", "Real", QVariant(3), QVariant(3.0)},
    {"huge double", "Real", QVariant(1e300), QVariant(1e300)},
    {"negative fraction", "Real", QVariant(-0.125), QVariant(-0.125)},
    {"word in a double column", "Real", QVariant(QStringLiteral("x")), QVariant(QStringLiteral("x"))},
    {"awkward text", "Short", QVariant(awkwardText()), QVariant(awkwardText())},
    {"empty text", "Short", QVariant(QStringLiteral("")), QVariant(QStringLiteral(""))},
    {"number in a text column", "Short", QVariant(12), QVariant(QStringLiteral("12"))},
    {"fraction in a text column", "Short", QVariant(2.5), QVariant(QStringLiteral("2.5"))},
    {"bytes in a text column", "Short", QVariant(bytes("AB\xff", 3)),
     QVariant(QString::fromUtf8(bytes("AB\xff", 3)))},
    {"null text", "Short", QVariant(), QVariant()},
    {"long memo", "Memo", QVariant(QString(100000, QChar(0x00E9))), QVariant(QString(100000, QChar(0x00E9)))},
    {"bytes", "Bytes", QVariant(bytes("\x00\xff\x41", 3)), QVariant(bytes("\x00\xff\x41", 3))},
    {"no bytes", "Bytes", QVariant(QByteArray("")), QVariant(QByteArray(""))},
    {"text in a bytes column", "Bytes", QVariant(QStringLiteral("x")), QVariant(QByteArray("x"))},
    {"number in a bytes column", "Bytes", QVariant(7), QVariant(QByteArray("7"))},
    {"null bytes", "Bytes", QVariant(), QVariant()},
};

const char* const kColumns[] = {"Whole", "Small", "Flag", "When", "Real", "Short", "Memo", "Bytes"};

class SnapshotTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        db = dao::DBEngine::Workspaces(0).OpenDatabase(copyTemplate(), true);
        db.prepare(QStringLiteral("CREATE TABLE \"Cells\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                                  "\"Whole\" INTEGER, \"Small\" SMALLINT, \"Flag\" YESNO, \"When\" DATETIME, "
                                  "\"Real\" DOUBLE, \"Short\" TEXT(50), \"Memo\" LONGTEXT, \"Bytes\" BLOB)"))
            .exec();
        addQuery(QStringLiteral("All Cells"), QStringLiteral("SELECT * FROM \"Cells\" ORDER BY \"ID\""));
    }
    void TearDown() override {
        db.Close();
        ChronelTest::TearDown();
    }

    void addQuery(const QString& name, const QString& sql) {
        auto add =
            db.prepare(QStringLiteral("INSERT INTO \"MSysQueries\" (\"Name\", \"SQL\") VALUES (?1, ?2)"));
        add.bindText(1, name);
        add.bindText(2, sql);
        add.exec();
    }

    qint64 addCell(const char* column, const QVariant& value) {
        auto insert = db.prepare(
            QStringLiteral("INSERT INTO \"Cells\" (\"%1\") VALUES (?1)").arg(QString::fromLatin1(column)));
        insert.bind(1, value);
        insert.exec();
        return insert.lastInsertId();
    }

    dao::Database db;
};

// The same kind and the same value; a NULL is an invalid QVariant.
void expectSameCell(const QVariant& actual, const QVariant& expected) {
    if (!expected.isValid()) {
        EXPECT_FALSE(actual.isValid()) << actual.toString().toStdString();
        return;
    }
    ASSERT_EQ(actual.metaType(), expected.metaType()) << actual.typeName() << " for " << expected.typeName();
    EXPECT_EQ(actual, expected);
}

class SnapshotCellTest : public SnapshotTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(SnapshotCellTest, GivesTheValueAsTheFieldsTypeReadsIt) {
    const CellCase& c = GetParam();
    // a row before and after, so that the cell is read among others
    addCell("Short", QStringLiteral("before"));
    addCell(c.column, c.stored);
    addCell("Memo", QStringLiteral("after"));

    std::vector<dao::Recordset> sets;
    sets.push_back(db.OpenRecordset(QStringLiteral("Cells"), dao::dbOpenSnapshot));
    sets.push_back(db.OpenRecordset(QStringLiteral("All Cells"), dao::dbOpenSnapshot));
    sets.push_back(db.OpenRecordset(QStringLiteral("All Cells"), dao::dbOpenSnapshot));
    sets.back().Requery(); // read again into room made for the first reading
    sets.back().setSort(QStringLiteral("[ID] DESC"));
    sets.push_back(sets.back().OpenRecordset(dao::dbOpenSnapshot)); // rows copied from a copy
    for (size_t s = 0; s < sets.size(); ++s) {
        SCOPED_TRACE(s);
        auto& rs = sets[s];
        ASSERT_EQ(rs.RecordCount(), 3);
        const int position = 1;
        for (int f = 0; f < rs.fieldCount(); ++f) {
            const QString name = rs.fieldInfo(f).name;
            SCOPED_TRACE(name.toStdString());
            const QVariant value = rs.valueAt(position, f);
            if (name == QLatin1String(c.column)) {
                expectSameCell(value, c.expected);
                if (c.expected.metaType() == QMetaType::fromType<QString>()) {
                    EXPECT_EQ(rs.textAt(position, f), c.expected.toString().toUtf8());
                }
            } else if (name != QLatin1String("ID")) {
                EXPECT_FALSE(value.isValid()) << "a column not written is NULL";
            }
        }
        // the neighbours' texts are where they were (the sorted copy holds the rows the other way)
        const bool reversed = s == 3;
        const QString firstField = reversed ? QStringLiteral("Memo") : QStringLiteral("Short");
        const QString lastField = reversed ? QStringLiteral("Short") : QStringLiteral("Memo");
        rs.MoveFirst();
        EXPECT_EQ(rs.value(firstField),
                  QVariant(reversed ? QStringLiteral("after") : QStringLiteral("before")));
        rs.MoveLast();
        EXPECT_EQ(rs.value(lastField),
                  QVariant(reversed ? QStringLiteral("before") : QStringLiteral("after")));
        rs.setAbsolutePosition(position);
        expectSameCell(rs.value(QString::fromLatin1(c.column)), c.expected);
    }
}

// A forward reader gives every row's values as the copy of the same rows does (same kinds, same
// values), and its plain getters agree with them.
void expectRowsAsCopied(dao::ForwardReader& reader, const dao::Recordset& copy, int firstRow,
                        const CellCase& c, int cellRow) {
    int row = firstRow;
    while (reader.next()) {
        SCOPED_TRACE(row);
        ASSERT_LT(row, copy.RecordCount());
        ASSERT_EQ(reader.columnCount(), copy.fieldCount());
        for (int f = 0; f < copy.fieldCount(); ++f) {
            SCOPED_TRACE(copy.fieldInfo(f).name.toStdString());
            const QVariant value = reader.value(f);
            expectSameCell(value, copy.valueAt(row, f));
            EXPECT_EQ(reader.isNull(f), !value.isValid());
        }
        if (row == cellRow) {
            const int f = reader.column(QString::fromLatin1(c.column));
            expectSameCell(reader.value(f), c.expected);
            if (c.expected.metaType() == QMetaType::fromType<QString>()) {
                EXPECT_EQ(reader.toString(f), c.expected.toString());
                EXPECT_EQ(QString::fromUtf8(reader.utf8(f)), c.expected.toString());
            } else if (c.expected.metaType() == QMetaType::fromType<double>()) {
                EXPECT_EQ(reader.toDouble(f), c.expected.toDouble());
            } else if (c.expected.metaType() == QMetaType::fromType<int>() ||
                       c.expected.metaType() == QMetaType::fromType<qint64>()) {
                if (qstrcmp(c.column, "Flag") != 0) { // a flag reads as stored
                    EXPECT_EQ(reader.toInt(f), c.expected.toLongLong());
                }
            }
        }
        ++row;
    }
    EXPECT_EQ(row, copy.RecordCount()) << "every row read";
}

TEST_P(SnapshotCellTest, AForwardReaderGivesWhatTheCopyGives) {
    const CellCase& c = GetParam();
    const qint64 first = addCell("Short", QStringLiteral("before"));
    const qint64 cell = addCell(c.column, c.stored);
    addCell("Memo", QStringLiteral("after"));
    auto copy = db.OpenRecordset(QStringLiteral("All Cells"), dao::dbOpenSnapshot);
    ASSERT_EQ(copy.RecordCount(), 3);

    for (const char* source : {"All Cells", "Cells"}) {
        SCOPED_TRACE(source);
        auto reader = db.OpenForwardOnly(QString::fromLatin1(source));
        expectRowsAsCopied(reader, copy, 0, c, 1);
    }
    // A caller's statement run again with other values: its columns are typed afresh each run.
    auto select = db.prepare(QStringLiteral("SELECT * FROM \"Cells\" WHERE \"ID\" >= ?1 ORDER BY \"ID\""));
    for (const qint64 from : {first, cell, first}) {
        SCOPED_TRACE(from);
        select.bindInt(1, from);
        auto reader = select.query();
        const int firstRow = from == first ? 0 : 1;
        expectRowsAsCopied(reader, copy, firstRow, c, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, SnapshotCellTest, ::testing::ValuesIn(kCells));

// A statement is prepared again by SQLite when the schema changed, as a run begins: the reader
// takes the column's new declared type from then on.
TEST_F(SnapshotTest, AForwardReaderTakesTheNewDeclaredTypeWhenTheStatementIsPreparedAgain) {
    db.prepare(QStringLiteral("CREATE TABLE \"Shift\" (\"V\" YESNO)")).exec();
    db.prepare(QStringLiteral("INSERT INTO \"Shift\" VALUES (5)")).exec();
    auto select = db.prepare(QStringLiteral("SELECT \"V\" FROM \"Shift\""));
    auto rows = select.query();
    ASSERT_TRUE(rows.next());
    expectSameCell(rows.value(0), QVariant(-1));
    EXPECT_FALSE(rows.next());

    db.prepare(QStringLiteral("DROP TABLE \"Shift\"")).exec();
    db.prepare(QStringLiteral("CREATE TABLE \"Shift\" (\"V\" INTEGER)")).exec();
    db.prepare(QStringLiteral("INSERT INTO \"Shift\" VALUES (5)")).exec();
    rows = select.query();
    ASSERT_TRUE(rows.next());
    expectSameCell(rows.value(0), QVariant(5));
    EXPECT_FALSE(rows.next());
}

TEST_F(SnapshotTest, AComputedColumnTakesItsFirstValuesTypeInACopyAndEachValuesInAReader) {
    addQuery(QStringLiteral("Computed Cells"),
             QStringLiteral("SELECT \"ID\", \"Whole\" + 0 AS \"Number\", "
                            "CASE WHEN \"Bytes\" IS NOT NULL THEN \"Bytes\" ELSE \"Short\" END AS \"Mixed\" "
                            "FROM \"Cells\" ORDER BY \"ID\""));
    auto insert = db.prepare(
        QStringLiteral("INSERT INTO \"Cells\" (\"Whole\", \"Short\", \"Bytes\") VALUES (?1, ?2, ?3)"));
    const QVariant rows[][3] = {
        {QVariant(), QVariant(), QVariant()},
        {QVariant(5), QVariant(), QVariant(bytes("\x00\x01", 2))},
        {QVariant(qint64{5000000000}), QVariant(QStringLiteral("text")), QVariant()},
        {QVariant(2.5), QVariant(), QVariant()},
        {QVariant(), QVariant(42), QVariant()},
    };
    for (const auto& row : rows) {
        for (int i = 0; i < 3; ++i)
            insert.bind(i + 1, row[i]);
        insert.exec();
    }
    // "Number" is whole from its first value on; "Mixed" is bytes, whatever comes after
    const QVariant number[] = {QVariant(), QVariant(5), QVariant(qint64{5000000000}), QVariant(2.5),
                               QVariant()};
    const QVariant mixed[] = {QVariant(), QVariant(bytes("\x00\x01", 2)), QVariant(QByteArray("text")),
                              QVariant(), QVariant(QByteArray("42"))};
    auto rs = db.OpenRecordset(QStringLiteral("Computed Cells"), dao::dbOpenSnapshot);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "opened" : "read again");
        EXPECT_EQ(rs.fieldInfo(1).type, dao::FieldType::Long);
        EXPECT_EQ(rs.fieldInfo(2).type, dao::FieldType::Binary);
        ASSERT_EQ(rs.RecordCount(), 5);
        for (int row = 0; row < 5; ++row) {
            SCOPED_TRACE(row);
            expectSameCell(rs.valueAt(row, 1), number[row]);
            expectSameCell(rs.valueAt(row, 2), mixed[row]);
        }
        rs.Requery();
    }
    // A forward reader types such a column by each value instead, on every run.
    const QVariant eachNumber[] = {QVariant(), QVariant(5), QVariant(qint64{5000000000}), QVariant(2.5),
                                   QVariant()};
    const QVariant eachMixed[] = {QVariant(), QVariant(bytes("\x00\x01", 2)),
                                  QVariant(QStringLiteral("text")), QVariant(),
                                  QVariant(QStringLiteral("42"))};
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        auto reader = db.OpenForwardOnly(QStringLiteral("Computed Cells"));
        int row = 0;
        for (; reader.next(); ++row) {
            SCOPED_TRACE(row);
            ASSERT_LT(row, 5);
            expectSameCell(reader.value(1), eachNumber[row]);
            expectSameCell(reader.value(2), eachMixed[row]);
        }
        EXPECT_EQ(row, 5);
    }
}

// A snapshot is a copy: writes to its table afterwards, of every kind, leave its rows, their order,
// its positions and its bookmarks as they were, until it is read again.
TEST_F(SnapshotTest, StaysAsItWasWhenTheTableIsWrittenUntilItIsReadAgain) {
    QStringList names;
    for (int i = 0; i < 2000; ++i)
        names << QStringLiteral("%1 Name \u00E9\u6771 %2").arg(i % 7).arg(i, 4, 10, QLatin1Char('0'));
    auto insert = db.prepare(
        QStringLiteral("INSERT INTO \"Names\" (\"NameStr\", \"UnQualName\", \"Type\") VALUES (?1, ?1, 0)"));
    dao::DBEngine::Workspaces(0).BeginTrans();
    for (const QString& name : names) {
        insert.bindText(1, name);
        insert.exec();
    }
    dao::DBEngine::Workspaces(0).CommitTrans();
    auto table = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenSnapshot);
    auto list = db.OpenRecordset(QStringLiteral("Cust:Jobs Name & ID No None"), dao::dbOpenSnapshot);
    const int nameField = 0;
    ASSERT_EQ(list.fieldInfo(nameField).name, QStringLiteral("NameStr"));
    auto readAll = [](dao::Recordset& rs, int field) {
        QStringList texts;
        for (int row = 0; row < rs.RecordCount(); ++row) {
            EXPECT_EQ(rs.textAt(row, field), rs.valueAt(row, field).toString().toUtf8());
            texts << rs.valueAt(row, field).toString();
        }
        return texts;
    };
    const QStringList listBefore = readAll(list, nameField);
    ASSERT_EQ(table.fieldInfo(2).name, QStringLiteral("NameStr"));
    const QStringList tableBefore = readAll(table, 2);
    ASSERT_EQ(listBefore.size(), 2000);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return dao::compareListText(a, b) < 0; });
    EXPECT_EQ(listBefore, sorted);
    EXPECT_EQ(tableBefore, names);
    list.setAbsolutePosition(1234);
    const dao::Bookmark mark = list.bookmark();
    const int markedId = list.value(QStringLiteral("Name ID")).toInt();
    auto clone = list.Clone();

    db.prepare(
          QStringLiteral("UPDATE \"Names\" SET \"NameStr\" = 'Changed ' || \"ID\", \"UnQualName\" = NULL"))
        .exec();
    db.prepare(QStringLiteral("DELETE FROM \"Names\" WHERE \"ID\" % 3 = 0")).exec();
    insert.bindText(1, QStringLiteral("Added"));
    insert.exec();
    auto dynaset = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    dynaset.MoveFirst();
    dynaset.Edit();
    dynaset.setValue(QStringLiteral("NameStr"), QStringLiteral("Edited"));
    dynaset.Update();

    for (auto* rs : {&list, &clone}) {
        EXPECT_EQ(rs->RecordCount(), 2000);
        EXPECT_EQ(readAll(*rs, nameField), listBefore);
    }
    EXPECT_EQ(readAll(table, 2), names);
    list.MoveFirst();
    list.setBookmark(mark);
    EXPECT_EQ(list.AbsolutePosition(), 1234);
    EXPECT_EQ(list.value(QStringLiteral("Name ID")).toInt(), markedId);
    EXPECT_EQ(list.value(QStringLiteral("UnQualName")).toString(), listBefore[1234]);
    list.FindFirst(QStringLiteral("NameStr = '%1'").arg(listBefore[77]));
    ASSERT_FALSE(list.NoMatch());
    EXPECT_EQ(list.AbsolutePosition(), 77);

    list.Requery();
    table.Requery();
    const int left = 2000 - 2000 / 3 + 1;
    EXPECT_EQ(list.RecordCount(), left);
    EXPECT_EQ(table.RecordCount(), left);
    const QStringList listAfter = readAll(list, nameField);
    EXPECT_TRUE(listAfter.contains(QStringLiteral("Added")));
    EXPECT_TRUE(listAfter.contains(QStringLiteral("Edited")));
    EXPECT_FALSE(listAfter.contains(listBefore[0]));
    int emptied = 0;
    for (int row = 0; row < list.RecordCount(); ++row)
        emptied += list.valueAt(row, 2).isValid() ? 0 : 1;
    EXPECT_EQ(emptied, left - 1) << "every shown name but the one added after was emptied";
    EXPECT_EQ(clone.RecordCount(), 2000) << "a clone keeps the rows it had";
}

// A damaged page under a list: its snapshot is refused with SQLite's own message.
TEST_F(SnapshotTest, ADamagedListIsRefusedWithTheEnginesMessage) {
    auto insert =
        db.prepare(QStringLiteral("INSERT INTO \"Classes\" (\"Name\", \"UnQualName\") VALUES (?1, ?1)"));
    dao::DBEngine::Workspaces(0).BeginTrans();
    for (int i = 0; i < 3000; ++i) {
        insert.bindText(1, QStringLiteral("Class %1 with a name long enough to fill pages").arg(i));
        insert.exec();
    }
    dao::DBEngine::Workspaces(0).CommitTrans();
    const QString path = db.Name();
    db.Close();
    for (int page = 2; page <= 8; ++page) // among the list's last table and index pages
        damagePage(path, page);
    db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    try {
        db.OpenRecordset(QStringLiteral("Classes Name & ID No None"), dao::dbOpenSnapshot);
        ADD_FAILURE() << "a damaged list was read";
    } catch (const dao::DbError& e) {
        EXPECT_EQ(e.number(), dao::errUnrecognizedFormat);
        EXPECT_EQ(e.description(), QStringLiteral("database disk image is malformed"));
    }
}

} // namespace

// FindFirst and FindNext by a number on copied rows: every row whose value is that number, in
// row order, whatever kind the cell holds (whole, double, a number written as text with spaces),
// -0 and 0 one value, nulls and words never; from the current row on for FindNext; a miss leaves
// the current row. Checked against the rows themselves compared one by one.
struct NumberFindCase {
    const char* criteria;
    std::vector<int> rows; // every match in order
};

std::ostream& operator<<(std::ostream& os, const NumberFindCase& c) {
    return os << c.criteria;
}

class SnapshotNumbersTest : public SnapshotTest {
protected:
    // Row i holds reals[i] in "Real" and shorts[i] in "Short".
    void addRows() {
        const QVariant reals[] = {
            QVariant(3),   QVariant(-0.0), QVariant(2.5),          QVariant(),
            QVariant(0.0), QVariant(3.0),  QVariant(4294967296.0), QVariant(QStringLiteral("x")),
            QVariant(-7),  QVariant(3)};
        const QVariant shorts[] = {QVariant(QStringLiteral(" 12 ")),
                                   QVariant(QStringLiteral("12")),
                                   QVariant(QStringLiteral("abc")),
                                   QVariant(QStringLiteral("3")),
                                   QVariant(),
                                   QVariant(QStringLiteral("12.0")),
                                   QVariant(QStringLiteral("")),
                                   QVariant(QStringLiteral("-0")),
                                   QVariant(QStringLiteral("4294967296")),
                                   QVariant(QStringLiteral("0"))};
        auto insert =
            db.prepare(QStringLiteral("INSERT INTO \"Cells\" (\"Real\", \"Short\") VALUES (?1, ?2)"));
        for (size_t i = 0; i < std::size(reals); ++i) {
            insert.bind(1, reals[i]);
            insert.bind(2, shorts[i]);
            insert.exec();
        }
    }
};

class SnapshotNumberFindTest : public SnapshotNumbersTest,
                               public ::testing::WithParamInterface<NumberFindCase> {};

TEST_P(SnapshotNumberFindTest, FindsEveryRowOfTheNumberInOrder) {
    addRows();
    const auto& c = GetParam();
    const QString criteria = QString::fromUtf8(c.criteria);
    auto rows = db.OpenRecordset(QStringLiteral("All Cells"), dao::dbOpenSnapshot);
    ASSERT_EQ(rows.RecordCount(), 10);
    // The first searches of a column read it through; many more of the same column use a lookup
    // made for it: both give the same rows.
    for (const bool searchedMuchBefore : {false, true}) {
        SCOPED_TRACE(searchedMuchBefore);
        if (searchedMuchBefore) {
            const QString field =
                criteria.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
            for (int i = 0; i < 80; ++i)
                rows.FindFirst(field + QStringLiteral(" = %1").arg(i % 5));
        }
        rows.setAbsolutePosition(6);
        std::vector<int> found;
        rows.FindFirst(criteria);
        while (!rows.NoMatch() && found.size() <= 10) {
            found.push_back(rows.AbsolutePosition());
            rows.FindNext(criteria);
        }
        EXPECT_EQ(found, c.rows);
        EXPECT_EQ(rows.AbsolutePosition(), c.rows.empty() ? 6 : c.rows.back()) << "a miss leaves the row";

        // FindNext from a row in the middle finds the matches after it, as FindFirst from the
        // start followed by moves would.
        rows.setAbsolutePosition(4);
        rows.FindNext(criteria);
        const auto after = std::find_if(c.rows.begin(), c.rows.end(), [](int row) { return row > 4; });
        if (after == c.rows.end()) {
            EXPECT_TRUE(rows.NoMatch());
            EXPECT_EQ(rows.AbsolutePosition(), 4);
        } else {
            ASSERT_FALSE(rows.NoMatch());
            EXPECT_EQ(rows.AbsolutePosition(), *after);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Criteria, SnapshotNumberFindTest,
    ::testing::Values(NumberFindCase{"Real = 3", {0, 5, 9}}, NumberFindCase{"[Real] = 3.0", {0, 5, 9}},
                      NumberFindCase{"Real = 0", {1, 4}}, NumberFindCase{"Real = -0", {1, 4}},
                      NumberFindCase{"Real = 2.5", {2}}, NumberFindCase{"Real = -7", {8}},
                      NumberFindCase{"Real = 4294967296", {6}}, NumberFindCase{"Real = 4", {}},
                      NumberFindCase{"Short = 12", {0, 1, 5}}, NumberFindCase{"Short = 0", {7, 9}},
                      NumberFindCase{"Short = 3", {3}}, NumberFindCase{"Short = 4294967296", {8}},
                      NumberFindCase{"Short = 'abc'", {2}}, NumberFindCase{"Short = '12'", {1}}));

// The lookup a FindFirst builds belongs to the rows it was built from: after a Requery the rows
// read again are searched, a number added or changed is found at its new row, one gone is not.
TEST_F(SnapshotNumbersTest, ARequeryIsSearchedAsItIsReadAgain) {
    addRows();
    auto rows = db.OpenRecordset(QStringLiteral("All Cells"), dao::dbOpenSnapshot);
    rows.FindFirst(QStringLiteral("Real = 2.5"));
    ASSERT_FALSE(rows.NoMatch());
    EXPECT_EQ(rows.AbsolutePosition(), 2);
    for (int i = 0; i < 80; ++i) // a lookup made for the column
        rows.FindFirst(QStringLiteral("Real = 8"));
    EXPECT_TRUE(rows.NoMatch());

    db.prepare(QStringLiteral("UPDATE \"Cells\" SET \"Real\" = 8 WHERE \"Real\" = 2.5")).exec();
    db.prepare(QStringLiteral("DELETE FROM \"Cells\" WHERE \"Real\" = -7")).exec();
    rows.Requery();
    rows.FindFirst(QStringLiteral("Real = 8"));
    ASSERT_FALSE(rows.NoMatch());
    EXPECT_EQ(rows.AbsolutePosition(), 2);
    rows.FindFirst(QStringLiteral("Real = 2.5"));
    EXPECT_TRUE(rows.NoMatch());
    rows.FindFirst(QStringLiteral("Real = -7"));
    EXPECT_TRUE(rows.NoMatch());
    rows.FindFirst(QStringLiteral("Real = 3"));
    rows.FindNext(QStringLiteral("Real = 3"));
    rows.FindNext(QStringLiteral("Real = 3"));
    ASSERT_FALSE(rows.NoMatch());
    EXPECT_EQ(rows.AbsolutePosition(), 8) << "the last 3 moved up a row";
}

// FindFirst and FindNext by a text on copied rows: every row whose text equals the criterion's
// without regard to case, in row order. Case is compared letter by letter (ß and "SS" differ, as
// do "ﬁ" and "fi", while the Kelvin sign is a K and the capital ß a ß); spaces count, also at the
// end; an empty text is found and a NULL never; a number is compared as its text. The first
// searches of a column read it through, many more of it use a lookup made for it: both give the
// same rows. From the current row on for FindNext; a miss leaves the current row.
struct TextFindCase {
    const char* criteria;
    std::vector<int> rows;   // every match in order
    bool fillersToo = false; // also every text added after the rows (addFillers)
};

std::ostream& operator<<(std::ostream& os, const TextFindCase& c) {
    return os << c.criteria;
}

class SnapshotTextsTest : public SnapshotTest {
protected:
    // Row i holds texts[i] in "Short" (a null pointer for NULL) and wholes[i] in "Whole".
    void addRows() {
        const char* const texts[] = {"Acme",    "ACME",    "acme ",     nullptr, "",     "Straße",
                                     "STRASSE", "Ärger",   "ärger",     "ﬁne",   "fine", "\u212Aelvin",
                                     "kelvin",  "O'Brien", "ÜNÏCØDÉ 😀", "Acme"};
        const int wholes[] = {42, 0, 7, 42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -42};
        auto insert =
            db.prepare(QStringLiteral("INSERT INTO \"Cells\" (\"Short\", \"Whole\") VALUES (?1, ?2)"));
        for (size_t i = 0; i < std::size(texts); ++i) {
            insert.bind(1, texts[i] ? QVariant(QString::fromUtf8(texts[i])) : QVariant());
            insert.bind(2, wholes[i]);
            insert.exec();
        }
    }
    // After the rows above, texts of plain ASCII with no number ("Filler 1" ...).
    void addFillers() {
        auto insert = db.prepare(QStringLiteral("INSERT INTO \"Cells\" (\"Short\") VALUES (?1)"));
        for (int i = 1; i <= kFillers; ++i) {
            insert.bind(1, QStringLiteral("Filler %1").arg(i));
            insert.exec();
        }
    }
    static constexpr int kRows = 16;
    static constexpr int kFillers = 48;
};

class SnapshotTextFindTest : public SnapshotTextsTest, public ::testing::WithParamInterface<TextFindCase> {};

TEST_P(SnapshotTextFindTest, FindsEveryRowOfTheTextInOrder) {
    addRows();
    const auto& c = GetParam();
    const QString criteria = QString::fromUtf8(c.criteria);
    auto rows = db.OpenRecordset(QStringLiteral("All Cells"), dao::dbOpenSnapshot);
    ASSERT_EQ(rows.RecordCount(), kRows);
    for (const bool searchedMuchBefore : {false, true}) {
        SCOPED_TRACE(searchedMuchBefore);
        if (searchedMuchBefore) {
            const QString field = criteria.section(QLatin1Char(' '), 0, 0);
            for (int i = 0; i < 80; ++i)
                rows.FindFirst(field + QStringLiteral(" = 'none %1'").arg(i % 5));
            EXPECT_TRUE(rows.NoMatch());
        }
        rows.setAbsolutePosition(6);
        std::vector<int> found;
        rows.FindFirst(criteria);
        while (!rows.NoMatch() && found.size() <= kRows) {
            found.push_back(rows.AbsolutePosition());
            rows.FindNext(criteria);
        }
        EXPECT_EQ(found, c.rows);
        EXPECT_EQ(rows.AbsolutePosition(), c.rows.empty() ? 6 : c.rows.back()) << "a miss leaves the row";

        rows.setAbsolutePosition(4);
        rows.FindNext(criteria);
        const auto after = std::find_if(c.rows.begin(), c.rows.end(), [](int row) { return row > 4; });
        if (after == c.rows.end()) {
            EXPECT_TRUE(rows.NoMatch());
            EXPECT_EQ(rows.AbsolutePosition(), 4);
        } else {
            ASSERT_FALSE(rows.NoMatch());
            EXPECT_EQ(rows.AbsolutePosition(), *after);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Criteria, SnapshotTextFindTest,
    ::testing::Values(TextFindCase{"Short = 'acme'", {0, 1, 15}}, TextFindCase{"Short = 'ACME'", {0, 1, 15}},
                      TextFindCase{"Short = \"Acme\"", {0, 1, 15}}, TextFindCase{"Short = 'acme '", {2}},
                      TextFindCase{"Short = 'acm'", {}}, TextFindCase{"Short = ''", {4}},
                      TextFindCase{"Short = 'straße'", {5}}, TextFindCase{"Short = 'STRAẞE'", {5}},
                      TextFindCase{"Short = 'strasse'", {6}}, TextFindCase{"Short = 'äRGER'", {7, 8}},
                      TextFindCase{"Short = 'fine'", {10}}, TextFindCase{"Short = 'ﬁne'", {9}},
                      TextFindCase{"Short = 'FINE'", {10}}, TextFindCase{"Short = 'KELVIN'", {11, 12}},
                      TextFindCase{"Short = '\u212Aelvin'", {11, 12}},
                      TextFindCase{"Short = 'o''brien'", {13}}, TextFindCase{"Short = 'ünïcødé 😀'", {14}},
                      TextFindCase{"Short = 'ünïcødé'", {}}, TextFindCase{"Whole = '42'", {0, 3}},
                      TextFindCase{"Whole = '-42'", {15}}, TextFindCase{"Whole = ' 42'", {}}));

// FindFirst and FindNext by a Like pattern on copied rows: every row whose text starts with the
// typed prefix without regard to case (letter by letter, as for equal texts), or matches the
// pattern, in row order; NULLs never; a number as its text. Searched on rows not searched before,
// and again after many searches of the column that compared many of its texts whole.
class SnapshotLikeFindTest : public SnapshotTextsTest, public ::testing::WithParamInterface<TextFindCase> {
protected:
    // The rows found by FindFirst and FindNext from row 6 and by FindNext from row 4, on rows not
    // searched before and after many searches of the column.
    void findEveryRow(dao::Recordset& rows, const QString& criteria, const std::vector<int>& expected);
};

TEST_P(SnapshotLikeFindTest, FindsEveryRowThatMatchesInOrder) {
    addRows();
    const auto& c = GetParam();
    const QString criteria = QString::fromUtf8(c.criteria);
    // The rows alone have many texts outside ASCII; with the fillers after them, few.
    for (const bool fillers : {false, true}) {
        SCOPED_TRACE(fillers);
        if (fillers)
            addFillers();
        auto rows = db.OpenRecordset(QStringLiteral("All Cells"), dao::dbOpenSnapshot);
        ASSERT_EQ(rows.RecordCount(), kRows + (fillers ? kFillers : 0));
        std::vector<int> expected = c.rows;
        if (fillers && c.fillersToo)
            for (int i = 0; i < kFillers; ++i)
                expected.push_back(kRows + i);
        findEveryRow(rows, criteria, expected);
    }
}

void SnapshotLikeFindTest::findEveryRow(dao::Recordset& rows, const QString& criteria,
                                        const std::vector<int>& expected) {
    const int count = rows.RecordCount();
    for (const bool searchedMuchBefore : {false, true}) {
        SCOPED_TRACE(searchedMuchBefore);
        if (searchedMuchBefore) {
            const QString field = criteria.section(QLatin1Char(' '), 0, 0);
            for (int i = 0; i < 80; ++i)
                rows.FindFirst(field + QString::fromUtf8(" Like 'ä%1*'").arg(i % 5));
            EXPECT_TRUE(rows.NoMatch());
        }
        rows.setAbsolutePosition(6);
        std::vector<int> found;
        rows.FindFirst(criteria);
        while (!rows.NoMatch() && found.size() <= static_cast<size_t>(count)) {
            found.push_back(rows.AbsolutePosition());
            rows.FindNext(criteria);
        }
        EXPECT_EQ(found, expected);
        EXPECT_EQ(rows.AbsolutePosition(), expected.empty() ? 6 : expected.back()) << "a miss leaves the row";

        rows.setAbsolutePosition(4);
        rows.FindNext(criteria);
        const auto after = std::find_if(expected.begin(), expected.end(), [](int row) { return row > 4; });
        if (after == expected.end()) {
            EXPECT_TRUE(rows.NoMatch());
            EXPECT_EQ(rows.AbsolutePosition(), 4);
        } else {
            ASSERT_FALSE(rows.NoMatch());
            EXPECT_EQ(rows.AbsolutePosition(), *after);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Criteria, SnapshotLikeFindTest,
    ::testing::Values(
        TextFindCase{"Short Like 'ac*'", {0, 1, 2, 15}}, TextFindCase{"Short Like \"ACME *\"", {2}},
        TextFindCase{"Short Like 'acme*'", {0, 1, 2, 15}}, TextFindCase{"Short Like 'acmes*'", {}},
        TextFindCase{"Short Like 'str*'", {5, 6}}, TextFindCase{"Short Like 'straß*'", {5}},
        TextFindCase{"Short Like 'STRAẞ*'", {5}}, TextFindCase{"Short Like 'strass*'", {6}},
        TextFindCase{"Short Like 'äR*'", {7, 8}}, TextFindCase{"Short Like 'ﬁ*'", {9}},
        TextFindCase{"Short Like 'fi*'", {10}, true}, TextFindCase{"Short Like 'k*'", {11, 12}},
        TextFindCase{"Short Like '\u212A*'", {11, 12}}, TextFindCase{"Short Like 'o''b*'", {13}},
        TextFindCase{"Short Like 'ünïcødé 😀*'", {14}}, TextFindCase{"Short Like 'ü*'", {14}},
        TextFindCase{"Short Like 'x*'", {}},
        TextFindCase{"Short Like '*'", {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, true},
        TextFindCase{"Short Like 'a?me'", {0, 1, 15}}, TextFindCase{"Whole Like '4*'", {0, 3}},
        TextFindCase{"Whole Like '-*'", {15}},
        TextFindCase{"Whole Like '0*'", {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}}));

// A lookup made for a text column belongs to the rows it was made from: after a Requery the rows
// read again are searched, first read through, then through a new lookup.
TEST_F(SnapshotTextsTest, ARequeryIsSearchedAsItIsReadAgain) {
    addRows();
    auto rows = db.OpenRecordset(QStringLiteral("All Cells"), dao::dbOpenSnapshot);
    for (int i = 0; i < 80; ++i) // a lookup made for the column
        rows.FindFirst(QStringLiteral("Short = 'Straße'"));
    ASSERT_FALSE(rows.NoMatch());
    EXPECT_EQ(rows.AbsolutePosition(), 5);

    db.prepare(QStringLiteral("UPDATE \"Cells\" SET \"Short\" = 'Zenith' WHERE \"Short\" = 'Straße'")).exec();
    db.prepare(QStringLiteral("DELETE FROM \"Cells\" WHERE \"Short\" = 'ACME'")).exec();
    rows.Requery();
    for (int round = 0; round < 80; ++round) {
        rows.FindFirst(QStringLiteral("Short = 'zenith'"));
        ASSERT_FALSE(rows.NoMatch()) << round;
        EXPECT_EQ(rows.AbsolutePosition(), 4) << "a row before it is gone";
        rows.FindFirst(QStringLiteral("Short = 'straße'"));
        EXPECT_TRUE(rows.NoMatch()) << round;
        rows.FindFirst(QStringLiteral("Short = 'acme'"));
        rows.FindNext(QStringLiteral("Short = 'acme'"));
        ASSERT_FALSE(rows.NoMatch()) << round;
        EXPECT_EQ(rows.AbsolutePosition(), 14) << round;
    }
}
