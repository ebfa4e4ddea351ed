// The export's sets on lists with levels whose entries are stored out of order, and the marks of
// customers:jobs some of which an earlier export marked.

#include "export_data.h"
#include "interchange/timeexport.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"
#include "test_support.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>
#include <random>

using namespace testing_support;
using interchange::ExportActivity;
using interchange::ExportWriter;

namespace {

class ExportSetsTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        const QString path = copyTemplate();
        export_data::fill(path);
        openAsTimerFile(path);
    }

    void run(const QString& sql) {
        dao::Statement statement = App().TimerDB.prepare(sql);
        statement.exec();
        statement.close();
    }

    // The "Exported" of each of these names, in the order given ("null" for NULL).
    QStringList exportedOf(std::initializer_list<int> ids) {
        QStringList values;
        for (const int id : ids) {
            dao::Statement read = App().TimerDB.prepare(
                QStringLiteral("SELECT ifnull(\"Exported\", 'null') FROM \"Names\" WHERE \"ID\" = ?1"));
            read.bindInt(1, id);
            dao::ForwardReader r = read.query();
            values << (r.next() ? r.toString(0) : QStringLiteral("no row"));
            r.close();
            read.close();
        }
        return values;
    }
};

// ---------------------------------------------------------------------------------------------
// The sets

// An entry of a generated list: its parent's key and its indent level.
struct Node {
    qint64 parent;
    int level;
};

// The lists with levels, as the test fills them.
enum class List { CustJobs, Classes, Items };

struct ListCase {
    const char* name;
    List list;
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class ExportSetsOfListsTest : public ExportSetsTest, public ::testing::WithParamInterface<ListCase> {};

// The entries a set should hold, in its order: for each key in the order of use, its ancestors up
// to its level (as far as they are on the list), top first, then the entry; each entry once.
std::vector<qint64> expectedSet(const QHash<qint64, Node>& list, const std::vector<qint64>& used) {
    std::vector<qint64> order;
    QSet<qint64> added;
    auto append = [&](qint64 key) {
        if (!added.contains(key)) {
            added.insert(key);
            order.push_back(key);
        }
    };
    for (const qint64 key : used) {
        if (!list.contains(key))
            continue;
        std::vector<std::optional<qint64>> ancestors(static_cast<size_t>(std::max(0, list[key].level)));
        qint64 parent = list[key].parent;
        for (size_t i = ancestors.size(); i-- > 0 && list.contains(parent);) {
            ancestors[i] = parent;
            parent = list[parent].parent;
        }
        for (const auto& ancestor : ancestors)
            if (ancestor)
                append(*ancestor);
        append(key);
    }
    return order;
}

// Trees up to five levels deep whose keys are dealt out at random, so that a parent's key lies as
// often above its children's as below; some parents are not on the list, two entries are each
// other's parent, some levels say more or less than the tree. Each set holds every ancestor it
// needs, each once, in the order of use, with the parent and level the list gives.
TEST_P(ExportSetsOfListsTest, ShuffledTreesGiveEveryAncestorOnce) {
    const ListCase& c = GetParam();
    std::mt19937 random(2028);
    constexpr int kEntries = 400;
    std::vector<qint64> keys(kEntries);
    for (int i = 0; i < kEntries; ++i)
        keys[static_cast<size_t>(i)] = 1000 + 3 * i; // gaps: keys that are no entry
    std::shuffle(keys.begin(), keys.end(), random);
    QHash<qint64, Node> list;
    std::vector<int> depth(kEntries, 0);
    for (int i = 0; i < kEntries; ++i) {
        const qint64 key = keys[static_cast<size_t>(i)];
        Node node{-1, 0};
        if (i > 10 && random() % 5 != 0) {
            // A parent made before it, within five levels.
            int p = static_cast<int>(random() % static_cast<unsigned>(i));
            while (depth[static_cast<size_t>(p)] >= 4)
                p = static_cast<int>(random() % static_cast<unsigned>(i));
            node.parent = keys[static_cast<size_t>(p)];
            depth[static_cast<size_t>(i)] = depth[static_cast<size_t>(p)] + 1;
            node.level = depth[static_cast<size_t>(i)];
        }
        if (i % 37 == 5)
            node.parent = 1001 + 3 * i; // no entry has this key
        if (i % 41 == 7)
            node.level += 1 + static_cast<int>(random() % 2); // more than the tree
        if (i % 43 == 9 && node.level > 1)
            node.level -= 1; // less
        list.insert(key, node);
    }
    // A circle.
    list[keys[20]] = Node{keys[21], 3};
    list[keys[21]] = Node{keys[20], 3};

    {
        dao::Transaction writes;
        for (auto it = list.cbegin(); it != list.cend(); ++it) {
            const QString key = QString::number(it.key());
            const QString parent = QString::number(it.value().parent);
            const QString level = QString::number(it.value().level);
            switch (c.list) {
            case List::CustJobs:
                run(QStringLiteral("INSERT INTO \"Names\" (\"ID\", \"NameStr\", \"UnQualName\", \"Type\", "
                                   "\"Exported\") VALUES (%1, 'C%1', 'C%1', 0, 0)")
                        .arg(key));
                run(QStringLiteral(
                        "INSERT INTO \"Customer Info\" (\"Name ID\", \"Parent\", \"Indent Level\") "
                        "VALUES (%1, %2, %3)")
                        .arg(key, parent, level));
                break;
            case List::Classes:
                run(QStringLiteral("INSERT INTO \"Classes\" (\"ID\", \"Name\", \"UnQualName\", \"Parent\", "
                                   "\"Indent Level\") VALUES (%1, 'K%1', 'K%1', %2, %3)")
                        .arg(key, parent, level));
                break;
            case List::Items:
                run(QStringLiteral("INSERT INTO \"Items\" (\"ID\", \"Name\", \"UnQualName\") VALUES "
                                   "(%1, 'I%1', 'I%1')")
                        .arg(key));
                run(QStringLiteral("INSERT INTO \"Service Item Info\" (\"Item ID\", \"Parent\", "
                                   "\"Indent Level\") VALUES (%1, %2, %3)")
                        .arg(key, parent, level));
                break;
            }
        }
        writes.commit();
    }

    // Used: 300 picks, most among the entries, some in the gaps between them, with repeats.
    std::vector<qint64> used;
    std::vector<ExportActivity> rows;
    QSet<qint64> usedOnList;
    for (int n = 0; n < 300; ++n) {
        const qint64 key = random() % 4 != 0 ? keys[random() % keys.size()]
                                             : 1000 + 3 * static_cast<qint64>(random() % kEntries) + 2;
        used.push_back(key);
        if (list.contains(key))
            usedOnList.insert(key);
        ExportActivity a;
        a.activityId = n + 1;
        a.custJobId = c.list == List::CustJobs ? static_cast<qint32>(key) : 5;
        a.nameId = 8;
        a.classId = c.list == List::Classes ? static_cast<qint32>(key) : 2;
        a.serviceId = c.list == List::Items ? static_cast<qint32>(key) : 2;
        rows.push_back(a);
    }
    ExportWriter writer;
    writer.BuildExportSets(rows);
    const interchange::ExportSet& set = writer.set(c.list == List::CustJobs  ? ExportWriter::CustJobs
                                                   : c.list == List::Classes ? ExportWriter::Classes
                                                                             : ExportWriter::Items);
    std::vector<qint64> actual;
    for (int i = 1; i <= set.Count(); ++i) {
        const interchange::ExportSet::Member& m = set.Item(i);
        actual.push_back(m.key);
        ASSERT_TRUE(list.contains(m.key)) << m.key;
        EXPECT_EQ(m.parent, list[m.key].parent) << m.key;
        EXPECT_EQ(m.level, list[m.key].level) << m.key;
        EXPECT_TRUE(m.found) << m.key;
        EXPECT_FALSE(m.marked) << m.key;
    }
    const std::vector<qint64> expected = expectedSet(list, used);
    // (the trees give ancestors to walk to: far more entries than the picks that are on the list)
    ASSERT_GT(expected.size(), static_cast<size_t>(usedOnList.size()) + 60);
    EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Lists, ExportSetsOfListsTest,
                         ::testing::Values(ListCase{"customers_jobs", List::CustJobs},
                                           ListCase{"classes", List::Classes},
                                           ListCase{"service_items", List::Items}),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// The marks

// Smith (5) unmarked, Smith:Kitchen (6) marked by an earlier export, Smith:Bath (7) with a mark of
// another value: Kitchen is left as it is, Smith and Bath are marked; when the file then cannot
// take its name, only the marks of this export are taken back.
TEST_F(ExportSetsTest, OnlyTheCustomersNotMarkedBeforeAreMarkedAndTakenBack) {
    run(QStringLiteral("UPDATE \"Names\" SET \"Exported\" = -1 WHERE \"ID\" = 6"));
    run(QStringLiteral("UPDATE \"Names\" SET \"Exported\" = 1 WHERE \"ID\" = 7"));
    const struct {
        const char* name;
        bool renameFails;
        QStringList after; // "Exported" of 5, 6, 7
    } cases[] = {
        {"written", false, {"-1", "-1", "-1"}},
        {"the file cannot take its name", true, {"0", "-1", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(QStringLiteral("UPDATE \"Names\" SET \"Exported\" = CASE \"ID\" WHEN 6 THEN -1 WHEN 7 THEN 1 "
                           "ELSE 0 END WHERE \"ID\" IN (5, 6, 7)"));
        run(QStringLiteral("UPDATE \"Activities\" SET \"Exported\" = 0"));
        const QString folder = tempPath(QStringLiteral("out-%1").arg(c.renameFails));
        QDir().mkpath(folder);
        const QString out = folder + QStringLiteral("/out.tlx");
        ExportWriter writer;
        ASSERT_TRUE(writer.OpenFile(out));
        writer.WriteHeader();
        const std::vector<ExportActivity> rows = interchange::ReadUnexportedThrough(export_data::k8March1998);
        writer.BuildExportSets(rows);
        const interchange::ExportSet& custJobs = writer.set(ExportWriter::CustJobs);
        QSet<qint64> markedWhenRead;
        for (int i = 1; i <= custJobs.Count(); ++i)
            if (custJobs.Item(i).marked)
                markedWhenRead.insert(custJobs.Key(i));
        EXPECT_EQ(markedWhenRead, QSet<qint64>{6});
        if (c.renameFails) {
            ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/in the way")));
            messages.answerNext(platform::vbOK, LoadResString(2019) + "\r" + LoadResString(2021));
            messages.answerNext(platform::vbOK, LoadResString(13523));
        } else {
            messages.answerNext(platform::vbOK, LoadResString(13520));
        }
        EXPECT_EQ(writer.Run(rows, nullptr), !c.renameFails);
        EXPECT_EQ(exportedOf({5, 6, 7}), c.after);
    }
}

} // namespace
