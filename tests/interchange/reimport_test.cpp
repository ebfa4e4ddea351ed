// A re-import with changes, held to a recorded outcome: the later list file of
// the benchmark's generator (entries renamed, hidden, gone and moved to another
// list; activities using many of them) imported into a timer file that holds
// the earlier one. Every question the reconciliation asks, in order, every
// message, and every row of every table afterwards must be the ones the
// reference records. The references were written by the reconciliation that
// opened the whole list for every entry it kept; a faster one must ask and
// leave exactly the same.
//
// To write the references again (only when the outcome is meant to change):
//   CHRONEL_WRITE_REFERENCE=1 ctest -R listimport

#include "earlier_queries.h"
#include "import_support.h"
#include "interchange/entrykeeper.h"
#include "interchange/listimport.h"
#include "reimport_data.h"
#include "store/state.h"
#include "test_support.h"

#include <QFile>

using namespace testing_support;

namespace {

// Records every message and answers it with its default button.
class RecordingMessages : public platform::MessageService {
public:
    int show(const QString& prompt, int buttons, const QString&) override {
        shown << QStringLiteral("message|") + QString(prompt).replace(QLatin1Char('\r'), QLatin1Char('/'));
        return platform::defaultAnswer(buttons);
    }
    QStringList shown;
};

struct ReimportCase {
    const char* reference; // under tests/fixtures
    int keepAllAfter;
};

class ReimportTest : public ChronelTest, public ::testing::WithParamInterface<ReimportCase> {
protected:
    void importFile(const QString& listPath, bench::RecordingQuestions& questions, RecordingMessages& shown) {
        interchange::ListImport run(questions, nullptr);
        const auto result = run.RunImport(listPath);
        shown.shown << QStringLiteral("result|%1").arg(static_cast<int>(result));
    }
    // The service item list, read through the index over the copies of the names it is ordered by,
    // gives the rows of the earlier union, in its order: the import's writers, renames, moves and
    // clean-up leave the copies right.
    static void expectTheServiceListOfTheUnion(const char* when) {
        auto rowsOf = [](dao::ForwardReader rows) {
            QStringList all;
            while (rows.next()) {
                QStringList row;
                for (int c = 0; c < 6; ++c)
                    row << rows.toString(c);
                all << row.join(QLatin1Char('|'));
            }
            rows.close();
            return all;
        };
        dao::Statement earlier =
            App().TimerDB.prepare(QString::fromUtf8(earlier_queries::kServiceItemsNameAndIdNoNone));
        const QStringList expected = rowsOf(earlier.query());
        earlier.close();
        dao::QueryDef list = App().TimerDB.QueryDefs(QStringLiteral("Service Items Name & ID No None"));
        const QStringList actual = rowsOf(list.OpenForwardOnly());
        list.Close();
        EXPECT_GT(expected.size(), 20) << when;
        EXPECT_EQ(actual, expected) << when;
    }
};

TEST_P(ReimportTest, AsksAndLeavesWhatTheReferenceRecords) {
    const bench::ReimportShape shape = bench::smallShape();
    const QString earlier = tempPath(QStringLiteral("earlier.tlx"));
    const QString later = tempPath(QStringLiteral("later.tlx"));
    bench::writeEarlierFile(earlier, shape);
    bench::writeLaterFile(later, shape);
    openAsTimerFile(copyTemplate());

    RecordingMessages shown;
    platform::MessageService::install(&shown);
    bench::RecordingQuestions first;
    importFile(earlier, first, shown);
    expectTheServiceListOfTheUnion("after the first import");
    bench::addActivities(shape);
    bench::RecordingQuestions questions;
    questions.keepAllAfter = GetParam().keepAllAfter;
    importFile(later, questions, shown);
    expectTheServiceListOfTheUnion("after the re-import");
    platform::MessageService::install(&messages);

    QStringList outcome = questions.transcript + shown.shown;
    const QString folder = tempPath(QString());
    for (const QString& row : dumpTables(App().TimerDB))
        outcome << QString(row).replace(folder, QStringLiteral("<folder>/"));
    const QString reference = QStringLiteral(CHRONEL_FIXTURES "/") + QLatin1String(GetParam().reference);
    const QByteArray text = outcome.join(QLatin1Char('\n')).toUtf8() + '\n';
    if (qEnvironmentVariableIsSet("CHRONEL_WRITE_REFERENCE")) {
        QFile out(reference);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
        GTEST_SKIP() << "reference written";
    }
    // (a reference that asks nothing or keeps nothing would not hold the
    // reconciliation to much)
    EXPECT_GT(questions.asked, 5);
    const QList<QByteArray> expected = fileBytes(reference).split('\n');
    const QList<QByteArray> actual = text.split('\n');
    ASSERT_FALSE(expected.size() <= 1) << "no reference at " << reference.toStdString();
    for (qsizetype i = 0; i < std::min(expected.size(), actual.size()); ++i)
        ASSERT_EQ(actual[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
    EXPECT_EQ(actual.size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(Answers, ReimportTest,
                         ::testing::Values(ReimportCase{"reimport_one_by_one.txt", 11},
                                           ReimportCase{"reimport_keep_all_early.txt", 2}),
                         [](const auto& info) {
                             return std::string(info.param.keepAllAfter > 5 ? "OneByOne" : "KeepAllEarly");
                         });

// A keep finds its entry and the entry's ancestors by ID, in every list,
// through an index: its cost does not grow with the list.
TEST_F(ReimportTest, KeepsFindEntriesThroughAnIndex) {
    openAsTimerFile(copyTemplate());
    struct List {
        const char* name;
        const char* idColumn;
        bool hierarchical;
    };
    const List lists[] = {{"Customer:Jobs", "Name ID", true}, {"Employees", "Name ID", false},
                          {"Vendors", "Name ID", false},      {"Other Names", "Name ID", false},
                          {"Service Items", "Item ID", true}, {"Classes", "ID", true}};
    for (const List& list : lists) {
        const QString sql = interchange::EntryKeeper::lookupSql(
            QString::fromLatin1(list.name), QString::fromLatin1(list.idColumn), list.hierarchical);
        dao::ForwardReader plan = App().TimerDB.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql).query();
        QStringList steps;
        while (plan.next())
            steps << plan.toString(3);
        // Every table is searched, the list's own by its key; the order the list query asks for
        // then sorts the one row found.
        EXPECT_FALSE(steps.join(QLatin1Char('\n')).contains(QLatin1String("SCAN")))
            << list.name << ":\n"
            << steps.join('\n').toStdString();
        EXPECT_TRUE(steps.join(QLatin1Char('\n')).contains(QLatin1String("(rowid=?)")))
            << list.name << ":\n"
            << steps.join('\n').toStdString();
    }
}

} // namespace
