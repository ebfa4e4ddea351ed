// The marks an export sets: exactly the rows it wrote, whatever runs their IDs make (rows marked by
// ranges of keys or by a list), the rows marked before left alone and kept out of what a failed
// rename takes back.

#include "export_data.h"
#include "interchange/exportmarks.h"
#include "interchange/timeexport.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <algorithm>
#include <optional>
#include <random>

using namespace testing_support;
using interchange::ExportActivity;
using interchange::ExportWriter;

namespace {

// An activity's "Exported" before the marks: 0, -1 (marked), 1 (a true flag the program does not
// write) or NULL. Only -1 counts as marked: the others are marked and taken back alike.
enum Before { Unmarked, Marked, One, Null };

class ExportMarksTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        const QString path = copyTemplate();
        export_data::fill(path);
        openAsTimerFile(path);
    }

    // Activities with these IDs, each with its "Exported" before.
    void addActivities(const QMap<qint64, Before>& rows) {
        dao::Transaction writes;
        dao::Statement insert = App().TimerDB.prepare(QStringLiteral(
            "INSERT INTO \"Activities\" (\"ID\", \"UserDate\", \"CreateTime\", \"CustJob ID\", \"Name ID\", "
            "\"Service ID\", \"Class ID\", \"Duration\", \"Billable Status\", \"Note\", \"Exported\") "
            "VALUES (?1, 35860, 35860.5, 6, 8, 3, 2, 0.05, -1, 'work', ?2)"));
        for (auto row = rows.begin(); row != rows.end(); ++row) {
            insert.bindInt(1, row.key());
            if (row.value() == Null)
                insert.bindNull(2);
            else
                insert.bindInt(2, row.value() == Marked ? -1 : row.value() == One ? 1 : 0);
            insert.exec();
        }
        insert.close();
        writes.commit();
    }

    // The "Exported" of every row of the table, by ID ("null" for NULL).
    QMap<qint64, QString> exported(const char* table) {
        QMap<qint64, QString> values;
        dao::Statement read =
            App().TimerDB.prepare(QStringLiteral("SELECT \"ID\", ifnull(\"Exported\", 'null') FROM \"%1\"")
                                      .arg(QLatin1String(table)));
        dao::ForwardReader r = read.query();
        while (r.next())
            values.insert(r.toInt(0), r.toString(1));
        r.close();
        read.close();
        return values;
    }
};

// Runs of IDs of every length about the one from which a run is marked as a range of keys (16),
// and a long run, each with marked, true and null rows at its ends (and all through the long one);
// single IDs between them; the IDs given out of order and some twice; IDs of rows that are not
// there.
struct MarkCase {
    const char* name;
    std::vector<std::pair<qint64, qint64>> runs; // the IDs to mark, first to last
    std::vector<qint64> absent;                  // IDs among them that have no row
};

void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << c.name;
}

class ExportMarksOfRunsTest : public ExportMarksTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(ExportMarksOfRunsTest, MarksExactlyTheRowsGivenAndNamesThoseItChanged) {
    const MarkCase& c = GetParam();
    std::mt19937 random(28);
    // Every run has neighbours in the table that are not to be marked, one row before and after.
    QMap<qint64, Before> rows;
    std::vector<qint64> ids;
    int edges = 0; // the four kinds in turn at the ends, and every 1,000 rows
    for (const auto& [first, last] : c.runs) {
        rows.insert(first - 1, Unmarked);
        rows.insert(last + 1, Unmarked);
        for (qint64 id = first; id <= last; ++id) {
            const qint64 at = id - first;
            const bool edge = id == first || id == last || at % 1000 == 0 || at % 1000 == 999;
            rows.insert(id, edge                 ? Before(edges++ % 4)
                            : random() % 10 == 0 ? Before(1 + random() % 3)
                                                 : Unmarked);
            ids.push_back(id);
        }
    }
    for (const qint64 id : c.absent)
        rows.remove(id);
    addActivities(rows);
    const QMap<qint64, QString> before = exported("Activities");
    std::shuffle(ids.begin(), ids.end(), random);
    ids.insert(ids.end(), ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(ids.size() / 3));

    std::vector<qint64> changed;
    {
        dao::Transaction marks;
        interchange::exportmarks::markExported("Activities", ids, changed);
        marks.commit();
    }

    const QMap<qint64, QString> after = exported("Activities");
    std::vector<qint64> expectedChanged;
    QMap<qint64, QString> expectedAfter = before;
    for (const qint64 id : ids) {
        if (!before.contains(id) || before[id] == QLatin1String("-1"))
            continue;
        expectedAfter[id] = QStringLiteral("-1");
        expectedChanged.push_back(id);
    }
    std::sort(expectedChanged.begin(), expectedChanged.end());
    expectedChanged.erase(std::unique(expectedChanged.begin(), expectedChanged.end()), expectedChanged.end());
    ASSERT_GT(expectedChanged.size(), 0u);
    EXPECT_EQ(after, expectedAfter) << "no row left out, none beside the ones given";
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, expectedChanged) << "each row this run marked, once, and only those";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ExportMarksOfRunsTest,
    ::testing::Values(MarkCase{"singles", {{100, 100}, {102, 102}, {104, 104}, {106, 106}, {108, 108}}, {}},
                      MarkCase{"runs about the range length",
                               {{100, 114}, {200, 215}, {300, 316}, {400, 400}, {402, 431}},
                               {}},
                      MarkCase{"a long run", {{1000, 6200}}, {}},
                      MarkCase{"IDs without a row", {{100, 140}, {200, 203}}, {100, 117, 140, 201}}),
    [](const ::testing::TestParamInfo<MarkCase>& info) {
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

// The names of the customers:jobs lie scattered: the list of IDs, each once however often given,
// the names marked before kept out of what this run changed.
TEST_F(ExportMarksTest, ScatteredNamesAreMarkedOnceAndOnlyTheUnmarkedNamed) {
    dao::Statement mark = App().TimerDB.prepare(
        QStringLiteral("UPDATE \"Names\" SET \"Exported\" = CASE \"ID\" WHEN 6 THEN -1 WHEN 7 THEN 1 WHEN 9 "
                       "THEN NULL ELSE 0 END"));
    mark.exec();
    mark.close();
    std::vector<qint64> changed;
    {
        dao::Transaction marks;
        interchange::exportmarks::markExported("Names", {9, 7, 6, 5, 7, 999, 5}, changed);
        marks.commit();
    }
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (std::vector<qint64>{5, 7, 9}));
    const QMap<qint64, QString> after = exported("Names");
    for (const qint64 id : {5, 6, 7, 9})
        EXPECT_EQ(after.value(id), QStringLiteral("-1")) << id;
    for (const qint64 id : {1, 2, 3, 4, 8, 10})
        EXPECT_EQ(after.value(id), QStringLiteral("0")) << id;
    EXPECT_FALSE(after.contains(999));
}

// An export of chosen activities, some exported before, whose IDs make runs long enough to be
// marked as ranges: when the file cannot take its name, exactly the marks this export set are taken
// back (a true or null flag comes back as 0); the earlier export's stay.
TEST_F(ExportMarksTest, AFailedRenameTakesBackOnlyThisExportsMarks) {
    QMap<qint64, Before> rows;
    for (qint64 id = 100; id < 140; ++id)
        rows.insert(id, id == 100 || id == 120 || id == 139 ? Marked : Unmarked);
    rows[121] = One;
    rows[122] = Null;
    rows[150] = Marked;
    rows[152] = Unmarked;
    addActivities(rows);
    std::vector<qint32> chosen;
    for (qint32 id = 100; id < 140; ++id)
        chosen.push_back(id);
    chosen.push_back(150);
    chosen.push_back(152);

    for (const bool renameFails : {true, false}) {
        SCOPED_TRACE(renameFails ? "the file cannot take its name" : "written");
        const QString folder = tempPath(QStringLiteral("out-%1").arg(renameFails));
        QDir().mkpath(folder);
        const QString out = folder + QStringLiteral("/out.tlx");
        ExportWriter writer;
        ASSERT_TRUE(writer.OpenFile(out));
        writer.WriteHeader();
        if (renameFails) {
            ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/in the way")));
            messages.answerNext(platform::vbOK, LoadResString(2019) + "\r" + LoadResString(2021));
            messages.answerNext(platform::vbOK, LoadResString(13523));
        } else {
            messages.answerNext(platform::vbOK, LoadResString(13520));
        }
        EXPECT_EQ(writer.Run(interchange::ReadActivitiesById(chosen), nullptr), !renameFails);
        const QMap<qint64, QString> after = exported("Activities");
        for (const qint32 id : chosen) {
            const Before was = rows[id];
            EXPECT_EQ(after.value(id), renameFails
                                           ? (was == Marked ? QStringLiteral("-1") : QStringLiteral("0"))
                                           : QStringLiteral("-1"))
                << id;
        }
        for (const qint64 id : {1, 2, 3, 4, 5})
            EXPECT_EQ(after.value(id), QStringLiteral("0")) << "the fixture's own activity " << id;
    }
}

// While the export's guard lives, the pages its transaction changes stay in memory until the
// commit although the page cache holds far fewer: the timer file's bytes are untouched until then,
// and after a rollback. Without the guard the same change reaches the file before the commit. The
// connection's setting comes back as it was.
TEST_F(ExportMarksTest, ChangedPagesStayInMemoryUntilTheCommit) {
    QMap<qint64, Before> rows;
    for (qint64 id = 1000; id < 4000; ++id)
        rows.insert(id, Unmarked);
    addActivities(rows);
    auto setting = [](const char* pragma) {
        dao::Statement s = App().TimerDB.prepare(QString::fromLatin1(pragma));
        dao::ForwardReader r = s.query();
        const qint64 value = r.next() ? r.toInt(0) : -1;
        r.close();
        s.close();
        return value;
    };
    dao::Statement small = App().TimerDB.prepare(QStringLiteral("PRAGMA cache_size = 10"));
    small.exec();
    small.close();
    const qint64 spillBefore = setting("PRAGMA cache_spill");
    auto fileBytes = [] {
        QFile f(App().TimerFilePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    std::vector<qint64> ids;
    for (qint64 id = 1000; id < 4000; ++id)
        ids.push_back(id);

    for (const bool kept : {true, false}) {
        for (const bool commit : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1, %2")
                             .arg(kept ? "kept" : "not kept", commit ? "committed" : "rolled back")
                             .toStdString());
            const QByteArray before = fileBytes();
            std::vector<qint64> changed;
            {
                std::optional<interchange::exportmarks::ChangedPagesKept> guard;
                if (kept) {
                    guard.emplace();
                    EXPECT_GT(setting("PRAGMA cache_spill"), spillBefore);
                }
                dao::Transaction marks;
                interchange::exportmarks::markExported("Activities", ids, changed);
                EXPECT_EQ(fileBytes() == before, kept) << "the file before the commit";
                if (commit)
                    marks.commit();
            }
            EXPECT_EQ(setting("PRAGMA cache_spill"), spillBefore);
            EXPECT_EQ(changed.size(), ids.size());
            const QMap<qint64, QString> after = exported("Activities");
            EXPECT_EQ(after.value(1000), commit ? QStringLiteral("-1") : QStringLiteral("0"));
            EXPECT_EQ(after.value(3999), commit ? QStringLiteral("-1") : QStringLiteral("0"));
            if (commit) {
                EXPECT_NE(fileBytes(), before);
                dao::Statement unmark =
                    App().TimerDB.prepare(QStringLiteral("UPDATE \"Activities\" SET \"Exported\" = 0"));
                unmark.exec();
                unmark.close();
            } else if (kept) {
                EXPECT_EQ(fileBytes(), before) << "a rollback leaves the file as it was";
            }
        }
    }
}

} // namespace
