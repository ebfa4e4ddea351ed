// The caller's own statements: the keys a writing statement names, and values typed as the
// columns declare them, run after run.

#include "store/engine/dao.h"
#include "test_support.h"

#include <algorithm>
#include <vector>

using namespace testing_support;

namespace {

class StatementTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        db = dao::DBEngine::Workspaces(0).OpenDatabase(copyTemplate(), true);
        auto insert = db.prepare(QStringLiteral(
            "INSERT INTO Activities (UserDate, Duration, Note, Exported) VALUES (?1, 0.5, ?2, ?3)"));
        for (int i = 0; i < 4; ++i) {
            insert.bindDouble(1, 45000 + i);
            insert.bindText(2, QStringLiteral("note %1").arg(i));
            insert.bindInt(3, i == 2 ? -1 : 0); // the third is marked already
            insert.exec();
            ids.push_back(insert.lastInsertId());
        }
    }
    void TearDown() override {
        while (dao::DBEngine::Workspaces(0).transactionDepth() > 0)
            dao::DBEngine::Workspaces(0).Rollback();
        db.Close();
        ChronelTest::TearDown();
    }
    dao::Database db;
    std::vector<qint64> ids;
};

TEST_F(StatementTest, AnUpdateNamesTheRowsItChangedAndOnlyThose) {
    auto mark = db.prepare(QStringLiteral("UPDATE Activities SET Exported = -1 WHERE ID IN "
                                          "(SELECT value FROM json_each(?1)) AND Exported IS NOT -1 "
                                          "RETURNING ID"));
    const QString wanted = QStringLiteral("[%1,%2,%3]").arg(ids[0]).arg(ids[2]).arg(ids[3]);
    mark.bindText(1, wanted);
    std::vector<qint64> changed{99}; // appended to, not replaced
    EXPECT_EQ(mark.exec(changed), 2);
    std::sort(changed.begin() + 1, changed.end());
    EXPECT_EQ(changed, (std::vector<qint64>{99, ids[0], ids[3]}));

    // Run again: nothing is left to change, and nothing is named.
    std::vector<qint64> again;
    EXPECT_EQ(mark.exec(again), 0);
    EXPECT_TRUE(again.empty());

    // What it wrote is there, and a statement without RETURNING names nothing.
    auto unmarked = db.prepare(QStringLiteral("SELECT ID FROM Activities WHERE Exported = 0"));
    auto rows = unmarked.query();
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.toInt(0), ids[1]);
    EXPECT_FALSE(rows.next());
    auto clear = db.prepare(QStringLiteral("UPDATE Activities SET Exported = 0"));
    std::vector<qint64> none;
    EXPECT_EQ(clear.exec(none), 4);
    EXPECT_TRUE(none.empty());
}

// KeptKey(key, value) in an UPDATE's SET names the rows it changed as RETURNING does, each once,
// to the run of exec(keys) only: a run without a list, or a selection, gets the value alone.
TEST_F(StatementTest, KeptKeyNamesTheRowsAnUpdateChangedToItsOwnRun) {
    auto mark = db.prepare(QStringLiteral("UPDATE Activities SET Exported = KeptKey(ID, -1) WHERE ID IN "
                                          "(SELECT value FROM json_each(?1)) AND Exported IS NOT -1"));
    mark.bindText(1, QStringLiteral("[%1,%2,%3,%3]").arg(ids[0]).arg(ids[2]).arg(ids[3]));
    std::vector<qint64> changed{99};
    EXPECT_EQ(mark.exec(changed), 2);
    std::sort(changed.begin() + 1, changed.end());
    EXPECT_EQ(changed, (std::vector<qint64>{99, ids[0], ids[3]}));

    auto exported = db.prepare(QStringLiteral("SELECT ID, Exported FROM Activities ORDER BY ID"));
    std::vector<qint64> values;
    for (auto rows = exported.query(); rows.next();)
        values.push_back(rows.toInt(1));
    EXPECT_EQ(values, (std::vector<qint64>{-1, 0, -1, -1})) << "the value is what is set";

    // Runs without a list keep nothing, and leave nothing for the next run that has one.
    auto unmark = db.prepare(QStringLiteral("UPDATE Activities SET Exported = KeptKey(ID, 0) WHERE ID = ?1"));
    unmark.bindInt(1, ids[0]);
    EXPECT_EQ(unmark.exec(), 1);
    auto select = db.prepare(QStringLiteral("SELECT KeptKey(ID, 'seen') FROM Activities WHERE ID = ?1"));
    select.bindInt(1, ids[1]);
    auto row = select.query();
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.toString(0), QStringLiteral("seen"));
    row.close();
    std::vector<qint64> again;
    mark.bindText(1, QStringLiteral("[%1]").arg(ids[1]));
    EXPECT_EQ(mark.exec(again), 1);
    EXPECT_EQ(again, (std::vector<qint64>{ids[1]}));
}

// A column's declared type decides its values' type on every row and every run; a column without
// one (an expression) is typed by each value.
TEST_F(StatementTest, ValuesKeepTheirDeclaredTypesAcrossRowsAndRuns) {
    auto select =
        db.prepare(QStringLiteral("SELECT UserDate, Exported, CASE WHEN ID = ?1 THEN 'text' ELSE ID END "
                                  "FROM Activities WHERE ID >= ?1 ORDER BY ID"));
    for (const size_t first : {size_t{0}, size_t{2}}) {
        select.bindInt(1, ids[first]);
        auto rows = select.query();
        size_t row = first;
        while (rows.next()) {
            const QVariant date = rows.value(0);
            EXPECT_EQ(date.typeId(), QMetaType::Double);
            EXPECT_EQ(date.toDouble(), 45000.0 + static_cast<double>(row));
            const QVariant exported = rows.value(1);
            EXPECT_EQ(exported.typeId(), QMetaType::Int);
            EXPECT_EQ(exported.toInt(), row == 2 ? -1 : 0);
            const QVariant mixed = rows.value(2);
            if (row == first) {
                EXPECT_EQ(mixed, QVariant(QStringLiteral("text")));
            } else {
                EXPECT_EQ(mixed.typeId(), QMetaType::Int);
                EXPECT_EQ(mixed.toLongLong(), ids[row]);
            }
            ++row;
        }
        EXPECT_EQ(row, size_t{4});
    }
}

} // namespace
