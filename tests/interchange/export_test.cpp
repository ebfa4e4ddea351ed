// The time export without windows: the rows written, the marks, the selection's questions, and
// what remains after a cancel or a full disk.

#include "export_data.h"
#include "full_disk_vfs.h"
#include "interchange/exporttemp.h"
#include "interchange/timeexport.h"
#include "interchange/tlxio.h"
#include "platform/oledate.h"
#include "platform/programend.h"
#include "platform/progress.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/pendingexport.h"
#include "store/state.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <limits>
#include <random>
#include <sys/stat.h>
#include <thread>

using namespace testing_support;
using interchange::ExportActivity;
using interchange::ExportWriter;

namespace {

QString res(int n) {
    return LoadResString(n);
}

QString fixture(const char* name) {
    return QStringLiteral(CHRONEL_FIXTURES "/") + QString::fromLatin1(name);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// Lets a number of bytes through to the real file, then fails as a full disk does.
class FullDiskSink : public interchange::TlxSink {
public:
    FullDiskSink(std::unique_ptr<interchange::TlxSink> inner, qint64 capacity)
        : inner_(std::move(inner)), capacity_(capacity) {}
    bool write(const char* data, qint64 size) override {
        if (written_ + size > capacity_) {
            inner_->write(data, capacity_ - written_);
            written_ = capacity_;
            return false;
        }
        written_ += size;
        return inner_->write(data, size);
    }
    bool diskFull() const override { return true; }
    QString errorString() const override { return QString::fromLocal8Bit(std::strerror(ENOSPC)); }

private:
    std::unique_ptr<interchange::TlxSink> inner_;
    qint64 capacity_;
    qint64 written_ = 0;
};

// Asks to stop once the run has come as far as a given value, and records how far it came.
class CancelAt : public platform::Progress {
public:
    explicit CancelAt(qint64 at) : at_(at) {}
    void setRange(qint64 total) override { total_ = total; }
    void setValue(qint64 done) override { highest_ = std::max(highest_, done); }
    bool cancelRequested() override { return highest_ >= at_; }
    qint64 total_ = 0;
    qint64 highest_ = 0;

private:
    qint64 at_;
};

class ExportTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        freshFile();
    }

    // A new timer file with the test data, and an empty folder for the export files.
    void freshFile() {
        App().TimerDB.Close();
        const QString path = copyTemplate();
        export_data::fill(path);
        openAsTimerFile(path);
        QDir(outDir()).removeRecursively();
        QDir().mkpath(outDir());
        messages.clear();
    }
    QString outDir() { return tempPath(QStringLiteral("out")); }
    QString outFile() { return outDir() + QStringLiteral("/out.tlx"); }

    // The IDs of a table's rows whose "Exported" is set.
    QSet<qint64> marked(const char* table) {
        QSet<qint64> ids;
        dao::ForwardReader rows = App().TimerDB.OpenForwardOnly(QString::fromLatin1(table));
        const int id = rows.column(QStringLiteral("ID"));
        const int exported = rows.column(QStringLiteral("Exported"));
        while (rows.next())
            if (rows.toInt(exported) != 0)
                ids.insert(rows.toInt(id));
        return ids;
    }

    QStringList folderEntries() {
        QStringList names = QDir(outDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    void expectSuccessMessage() { messages.answerNext(platform::vbOK, res(13520)); }
};

// ---------------------------------------------------------------------------------------------
// The rows written

struct WriteCase {
    const char* name;
    std::vector<qint32> chosen; // empty: all unexported through 8 March 1998
    const char* expected;
    QSet<qint64> activities;
    QSet<qint64> names;
};

TEST_F(ExportTest, WritesTheBlocksAndRowsAndMarksWhatItWrote) {
    const WriteCase cases[] = {
        // Smith:Kitchen twice, Smith:Bath later: Smith, Smith:Kitchen, Smith:Bath once each, in this
        // order, the "<None>" customer skipped; one person on each name list; a "<None>" class
        // and item skipped; the 00:00 activity left out by the query.
        {"all unexported", {}, "export_all.tlx", {1, 2, 3, 4}, {5, 6, 7}},
        // Only employees: no vendor or other-name block; only the "<None>" class: its header alone.
        {"employees and no class", {1, 2}, "export_employees_only.tlx", {1, 2}, {5, 6}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshFile();
        const std::vector<ExportActivity> rows =
            c.chosen.empty() ? interchange::ReadUnexportedThrough(export_data::k8March1998)
                             : interchange::ReadActivitiesById(c.chosen);
        const QString out = outFile();
        ExportWriter writer;
        ASSERT_TRUE(writer.OpenFile(out));
        ASSERT_TRUE(writer.WriteHeader());
        expectSuccessMessage();
        EXPECT_TRUE(writer.Run(rows, nullptr));
        EXPECT_EQ(readAll(out), readAll(fixture(c.expected)));
        EXPECT_EQ(marked("Activities"), c.activities);
        EXPECT_EQ(marked("Names"), c.names);
        EXPECT_EQ(folderEntries(), QStringList({"out.tlx"})) << "no temporary file remains";
        ASSERT_EQ(messages.prompts().size(), 1u);
        EXPECT_EQ(messages.prompts()[0].text, res(13520) + "\r\r" + res(13521) + "\r" + res(13522));
    }
}

TEST_F(ExportTest, ReplacesAnExistingFileOnlyWhenComplete) {
    const QString out = outFile();
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old file\r\n");
    old.close();
    ExportWriter writer;
    ASSERT_TRUE(writer.OpenFile(out));
    writer.WriteHeader();
    EXPECT_EQ(readAll(out), QByteArray("old file\r\n")) << "written beside it, not over it";
    expectSuccessMessage();
    EXPECT_TRUE(writer.Run(interchange::ReadUnexportedThrough(export_data::k8March1998), nullptr));
    EXPECT_EQ(readAll(out), readAll(fixture("export_all.tlx")));
}

TEST_F(ExportTest, ProgressCountsHeadersMembersAndActivities) {
    // Sets: 4 customers (with "<None>"), 1 employee, 1 other name, 1 vendor, 2 classes, 3 items;
    // 4 activities. Each non-empty set and the activities count one more for the header.
    ExportWriter writer;
    EXPECT_EQ(writer.BuildExportSets(interchange::ReadUnexportedThrough(export_data::k8March1998)),
              (4 + 1) + (1 + 1) * 3 + (2 + 1) + (3 + 1) + (4 + 1));
    EXPECT_EQ(writer.set(ExportWriter::CustJobs).Count(), 4);
    EXPECT_EQ(writer.set(ExportWriter::Vendors).Count(), 1);
    EXPECT_EQ(writer.BuildExportSets({}), 0) << "sets are emptied before they are built";
}

// ---------------------------------------------------------------------------------------------
// The sets

// Keys of a set in its order.
std::vector<qint64> keysOf(const interchange::ExportSet& set) {
    std::vector<qint64> keys;
    for (int i = 1; i <= set.Count(); ++i)
        keys.push_back(set.Key(i));
    return keys;
}

// An entry read for a set: its key, parent and level.
struct Entry {
    qint64 key, parent;
    int level;
};

TEST(ExportSetTest, AncestorsComeFirstAndEveryEntryOnce) {
    // The tree of most cases:   1 ── 2 ── 3        10 (alone)
    //                                └─── 4
    const std::vector<Entry> tree = {{1, -1, 0}, {2, 1, 1}, {3, 2, 2}, {4, 2, 2}, {10, -1, 0}};
    const struct {
        const char* name;
        std::vector<Entry> rows;
        std::vector<qint64> used;
        bool withAncestors;
        std::vector<qint64> expected;
    } cases[] = {
        {"a flat list keeps the order of first use", tree, {10, 3, 10, 1}, false, {10, 3, 1}},
        {"a key that was not read is left out", tree, {99, 10}, false, {10}},
        {"ancestors top first, then the entry", tree, {3}, true, {1, 2, 3}},
        {"siblings share their ancestors", tree, {3, 4, 10}, true, {1, 2, 3, 4, 10}},
        {"an entry already there as an ancestor", tree, {3, 2, 1}, true, {1, 2, 3}},
        {"a missing parent ends the walk", {{1, -1, 0}, {3, 2, 2}}, {3}, true, {3}},
        {"the ancestors found below a gap stay", {{2, 1, 1}, {3, 2, 2}}, {3}, true, {2, 3}},
        {"the walk stops at the entry's level", {{1, -1, 0}, {2, 1, 1}, {3, 2, 1}}, {3}, true, {2, 3}},
        {"a level below zero is the top", {{1, -1, 0}, {3, 1, -2}}, {3}, true, {3}},
        {"parents in a circle end at the level", {{5, 6, 3}, {6, 5, 3}}, {5}, true, {6, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<interchange::ExportSet::Member> rows;
        for (const Entry& e : c.rows) {
            interchange::ExportSet::Member m;
            m.key = e.key;
            m.parent = e.parent;
            m.level = e.level;
            m.cells = {QVariant(QString::number(e.key))};
            rows.push_back(m);
        }
        interchange::ExportSet set;
        set.AddItems(c.used, std::move(rows), c.withAncestors);
        EXPECT_EQ(keysOf(set), c.expected);
        // Each member keeps the cells read for it.
        for (int i = 1; i <= set.Count(); ++i)
            EXPECT_EQ(set.Item(i).cells.at(0).toString(), QString::number(set.Key(i)));
    }
}

TEST_F(ExportTest, SetsFollowTheStoredChainsAndSkipWhatIsMissing) {
    // Jones:Attic:Floor (22) lost its middle level's row; Lee:Den:Shelf (25) says level 1 though
    // its name has three; 26 and 27 are each other's parent; item 30 has no "Items" row.
    for (
        const char* sql : {
            R"SQL(INSERT INTO "Names" ("ID", "NameStr", "UnQualName", "Type", "Exported") VALUES
  (20, 'Jones', 'Jones', 0, 0), (21, 'Jones:Attic', 'Attic', 0, 0), (22, 'Jones:Attic:Floor', 'Floor', 0, 0),
  (23, 'Lee', 'Lee', 0, 0), (24, 'Lee:Den', 'Den', 0, 0), (25, 'Lee:Den:Shelf', 'Shelf', 0, 0),
  (26, 'Loop A', 'Loop A', 0, 0), (27, 'Loop B', 'Loop B', 0, 0))SQL",
            R"SQL(INSERT INTO "Customer Info" ("Name ID", "Parent", "Indent Level") VALUES
  (20, -1, 0), (22, 21, 2), (23, -1, 0), (24, 23, 1), (25, 24, 1), (26, 27, 3), (27, 26, 3))SQL",
            R"SQL(INSERT INTO "Service Item Info" ("Item ID", "Parent", "Indent Level") VALUES (30, -1, 0))SQL"})
        App().TimerDB.prepare(QString::fromUtf8(sql)).exec();
    auto activity = [](qint32 id, qint32 custJob, qint32 name, qint32 item) {
        ExportActivity a;
        a.activityId = id;
        a.userDate = export_data::k5March1998;
        a.duration = a.roundedDuration = 1.0 / 24;
        a.custJobId = custJob;
        a.nameId = name;
        a.serviceId = item;
        a.classId = 2;
        return a;
    };
    // Smith (5) is a customer: as an activity's person it is on no name list.
    const std::vector<ExportActivity> rows = {activity(1, 22, 5, 30), activity(2, 25, 9, 3),
                                              activity(3, 26, 8, 3), activity(4, 6, 8, 30)};
    ExportWriter writer;
    writer.BuildExportSets(rows);
    EXPECT_EQ(keysOf(writer.set(ExportWriter::CustJobs)), (std::vector<qint64>{22, 24, 25, 27, 26, 5, 6}));
    EXPECT_EQ(keysOf(writer.set(ExportWriter::Employees)), (std::vector<qint64>{8}));
    EXPECT_EQ(keysOf(writer.set(ExportWriter::Vendors)), (std::vector<qint64>{9}));
    EXPECT_EQ(keysOf(writer.set(ExportWriter::OtherNames)), (std::vector<qint64>{}));
    EXPECT_EQ(keysOf(writer.set(ExportWriter::Classes)), (std::vector<qint64>{2}));
    EXPECT_EQ(keysOf(writer.set(ExportWriter::Items)), (std::vector<qint64>{30, 2, 3}));

    // The item without its row is in the set but not in the file; the customers written are
    // marked, the activities too.
    const QString out = outFile();
    ASSERT_TRUE(writer.OpenFile(out));
    writer.WriteHeader();
    expectSuccessMessage();
    ASSERT_TRUE(writer.Run(rows, nullptr));
    QStringList items;
    for (const QByteArray& line : readAll(out).split('\n'))
        if (line.startsWith("INVITEM\t"))
            items << QString::fromLatin1(line.split('\t').at(1));
    EXPECT_EQ(items, QStringList({"Labor", "Labor:Tiling"}));
    EXPECT_EQ(marked("Names"), (QSet<qint64>{22, 24, 25, 27, 26, 5, 6}));
    EXPECT_EQ(marked("Activities"), (QSet<qint64>{1, 2, 3, 4}));
}

// ---------------------------------------------------------------------------------------------
// Texts of fields

TEST(ExportTextTest, NotesKeepTheirLinesOnTheActivitysRow) {
    const struct {
        QVariant note;
        QString written;
    } cases[] = {
        {QVariant(), ""},
        {QVariant(42), ""},
        {QString("First\r\n\r\nSecond"), "First\n\nSecond"},
        {QString("\r\nedge\r\n"), "\nedge\n"},
        {QString("\r\n\r\n\r\n"), "\n\n\n"},
        {QString("lone\rCR and lone\nLF"), "lone\rCR and lone\nLF"},
        {QString("\r\r\n\n"), "\r\n\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(interchange::NoteToExportText(c.note), c.written) << c.note.toString().toStdString();
}

TEST(ExportTextTest, DatesAndDurations) {
    const double day0 = 0;
    EXPECT_EQ(interchange::ExportDateText(platform::toOleDate(QDate(1998, 3, 5))), "3/5/98");
    EXPECT_EQ(interchange::ExportDateText(platform::toOleDate(QDate(2005, 12, 31))), "12/31/05");
    EXPECT_EQ(interchange::ExportDateText(platform::toOleDate(QDate(2000, 1, 1)) + 0.75), "1/1/00");
    const struct {
        double minutes;
        const char* text;
    } durations[] = {{90, "01:30"}, {0, "00:00"}, {1, "00:01"}, {1439, "23:59"}, {1440, "24:00"}};
    for (const auto& d : durations)
        EXPECT_EQ(interchange::ExportDurationText(d.minutes / 1440.0), d.text) << d.minutes;
    EXPECT_EQ(interchange::ExportJobDate(day0).toString(), "0/0/0");
    EXPECT_EQ(interchange::ExportJobDate(platform::toOleDate(QDate(2004, 1, 7))).toString(), "01/07/04");
    EXPECT_TRUE(interchange::ExportJobDate(QVariant()).isNull());
}

// ---------------------------------------------------------------------------------------------
// Selection

TEST_F(ExportTest, UnexportedThroughADateLeavesOutExportedAndZeroDurations) {
    interchange::ExportSelection selection;
    EXPECT_TRUE(selection.SelectUnexportedThrough(export_data::k5March1998));
    ASSERT_EQ(selection.SelectedRows.size(), 1u);
    EXPECT_EQ(selection.SelectedRows[0].activityId, 1);

    dao::QueryDef mark = GetQueryDef(res(13513));
    for (int id : {1, 2, 3, 4}) {
        mark.setParameter(QStringLiteral("PID"), id);
        ExecuteQuery(mark);
    }
    // Only activity 5 (00:00) is left: the four-line message.
    messages.answerNext(platform::vbOK, res(6519));
    EXPECT_FALSE(selection.SelectUnexportedThrough(export_data::k8March1998 + 365));
    EXPECT_FALSE(selection.ReturnVal);
    EXPECT_EQ(messages.prompts().back().title, res(6520));
    EXPECT_EQ(messages.prompts().back().text,
              res(6516) + "\r" + res(6517) + "\r" + res(6518) + "\r" + res(6519));
}

TEST_F(ExportTest, ChosenActivitiesAskOnceAndWarnOnce) {
    interchange::ExportSelection selection;
    auto chosen = interchange::ReadActivitiesById({3, 5, 1, 999});
    ASSERT_EQ(chosen.size(), 3u) << "an unknown ID is left out";
    EXPECT_EQ(chosen[0].activityId, 3) << "in the order given";
    chosen[0].exported = true;

    // Declined: nothing selected, no warning.
    messages.answerNext(platform::vbNo, res(6521));
    EXPECT_FALSE(selection.SelectChosenActivities(chosen));
    EXPECT_TRUE(selection.SelectedRows.empty());
    EXPECT_EQ(messages.prompts().back().buttons,
              platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton2);

    // Again: not asked again; the 00:00 activity left out with one warning.
    messages.answerNext(platform::vbOK, res(6523));
    EXPECT_TRUE(selection.SelectChosenActivities(chosen));
    ASSERT_EQ(selection.SelectedRows.size(), 2u);
    EXPECT_EQ(selection.SelectedRows[0].activityId, 3);
    EXPECT_EQ(selection.SelectedRows[1].activityId, 1);
    EXPECT_TRUE(selection.SelectChosenActivities(chosen)) << "the warning is not given twice";
    EXPECT_EQ(messages.prompts().size(), 2u);

    // Only 00:00: nothing to export.
    messages.answerNext(platform::vbOK, res(6525));
    EXPECT_FALSE(selection.SelectChosenActivities(interchange::ReadActivitiesById({5})));
}

// ---------------------------------------------------------------------------------------------
// Failures: nothing marked, no partial file, an existing file untouched

struct FailureCase {
    const char* name;
    bool cancel;               // Cancel during the activity block; otherwise the disk fills
    std::vector<int> messages; // in order
};

TEST_F(ExportTest, ACancelOrAFullDiskLeavesNothingBehind) {
    const FailureCase cases[] = {
        {"cancel in the activity block", true, {13519, 13523}},
        {"full disk", false, {2020, 13523}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        freshFile();
        const QString out = outFile();
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the export of last week\r\n");
        old.close();

        ExportWriter writer;
        ASSERT_TRUE(writer.OpenFile(out, [&c](const QString& temp, QString* error) {
            auto sink = interchange::openFileSink(temp, error);
            if (c.cancel)
                return sink;
            return std::unique_ptr<interchange::TlxSink>(
                std::make_unique<FullDiskSink>(std::move(sink), 1500));
        }));
        writer.WriteHeader();
        for (int m : c.messages)
            messages.answerNext(platform::vbOK, res(m));
        // The bar's steps: customers 1 + 3, the three name blocks 2 each, classes 1 + 1, items
        // 1 + 2, activities 1 + 4 ("<None>" rows of customers, classes and items do not count).
        // Cancel once two of the four activity rows are written.
        constexpr qint64 kActivityBlockDone = 20;
        CancelAt progress(c.cancel ? kActivityBlockDone - 2 : std::numeric_limits<qint64>::max());
        EXPECT_FALSE(writer.Run(interchange::ReadUnexportedThrough(export_data::k8March1998), &progress));
        if (c.cancel) {
            EXPECT_EQ(progress.highest_, kActivityBlockDone) << "the activity block is finished";
        } else {
            EXPECT_EQ(messages.prompts().front().text, res(2019) + "\r" + res(2020));
        }
        EXPECT_EQ(messages.prompts().size(), c.messages.size());
        EXPECT_TRUE(marked("Activities").isEmpty());
        EXPECT_TRUE(marked("Names").isEmpty());
        EXPECT_EQ(readAll(out), QByteArray("the export of last week\r\n"));
        EXPECT_EQ(folderEntries(), QStringList({"out.tlx"})) << "no partial file remains";
    }
}

// The timer file's journal cannot grow, so the marking statements fail: for want of room
// (SQLITE_FULL, or an I/O error caused by ENOSPC or EDQUOT) the export says so as at a full disk at the
// commit and leaves nothing marked; another I/O error is a damaged file, for its handler.
TEST_F(ExportTest, AFailedWriteWhileMarkingIsAFullDiskOrADamagedFile) {
    for (const auto& c : testing_support::WriteRefusals) {
        SCOPED_TRACE(c.name);
        freshFile();
        const QString timer = App().TimerFilePath;
        App().TimerDB.Close();
        {
            testing_support::FullDiskVfs journalFull(".tdb-journal", c.cause);
            openAsTimerFile(timer);
        }
        const QString out = outFile();
        ExportWriter writer;
        ASSERT_TRUE(writer.OpenFile(out));
        writer.WriteHeader();
        if (c.damaged) {
            EXPECT_THROW(writer.Run(interchange::ReadUnexportedThrough(export_data::k8March1998), nullptr),
                         platform::ProgramEnded);
            EXPECT_TRUE(messages.prompts().empty()) << "no export message for a damaged file";
        } else {
            messages.answerNext(platform::vbOK,
                                res(7563) + QStringLiteral("3026 - Not enough space on disk."));
            messages.answerNext(platform::vbOK, res(13523));
            EXPECT_FALSE(writer.Run(interchange::ReadUnexportedThrough(export_data::k8March1998), nullptr));
            EXPECT_EQ(messages.prompts().size(), 2u);
            EXPECT_EQ(folderEntries(), QStringList()) << "no partial file remains";
        }
        EXPECT_EQ(dao::DBEngine::Workspaces(0).transactionDepth(), 0);
        App().TimerDB.Close();
        openAsTimerFile(timer);
        EXPECT_TRUE(marked("Activities").isEmpty());
        EXPECT_TRUE(marked("Names").isEmpty());
        EXPECT_FALSE(QFile::exists(timer + QStringLiteral("-journal")));
    }
}

// The complete file is put on the disk on a thread of its own while the activities are marked,
// and the marks commit only once it is there: a sync that fails (the disk full, over quota,
// another I/O error) leaves the timer file as it was, no file, and says so as a failed rename does.
TEST_F(ExportTest, AFailedSyncOfTheCompleteFileLeavesTheTimerFileAsItWas) {
    const struct {
        const char* name;
        int error;
        int message;
    } cases[] = {{"full disk", ENOSPC, 2020}, {"over quota", EDQUOT, 2020}, {"I/O error", EIO, 2021}};
    const QString section = QStringLiteral("Prefs - Startup");
    const QString key = QStringLiteral("ExportFile");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshFile();
        const QString out = outFile();
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the export of last week\r\n");
        old.close();
        CPrefs::SaveStrSetting(section, key, out);
        const QByteArray timerBefore = readAll(App().TimerFilePath);

        ExportWriter writer;
        ASSERT_TRUE(writer.OpenFile(out));
        writer.WriteHeader();
        std::thread::id syncedOn;
        QByteArray synced;
        writer.setFileSync([&](const QString& path, qint64* inode, qint64* size) {
            syncedOn = std::this_thread::get_id();
            synced = readAll(path);
            interchange::SyncFile(path, inode, size);
            return c.error;
        });
        messages.answerNext(platform::vbOK, res(2019) + "\r" + res(c.message));
        messages.answerNext(platform::vbOK, res(13523));
        EXPECT_FALSE(writer.Run(interchange::ReadUnexportedThrough(export_data::k8March1998), nullptr));
        EXPECT_EQ(messages.prompts().size(), 2u);
        EXPECT_NE(syncedOn, std::this_thread::get_id()) << "synced beside the marks";
        EXPECT_EQ(synced, readAll(fixture("export_all.tlx"))) << "the file was complete when synced";
        EXPECT_EQ(dao::DBEngine::Workspaces(0).transactionDepth(), 0);
        EXPECT_TRUE(marked("Activities").isEmpty());
        EXPECT_TRUE(marked("Names").isEmpty());
        EXPECT_EQ(CPrefs::GetStrSetting(section, key, QString()), out);
        EXPECT_EQ(readAll(App().TimerFilePath), timerBefore);
        EXPECT_EQ(readAll(out), QByteArray("the export of last week\r\n"));
        EXPECT_EQ(folderEntries(), QStringList({"out.tlx"})) << "no temporary file remains";
    }
}

// The marks are committed before the file takes its name: when it then cannot, they are taken
// back, with the record of the rename.
TEST_F(ExportTest, AFileThatCannotTakeItsNameLeavesNothingMarked) {
    const QString out = outFile();
    ExportWriter writer;
    ASSERT_TRUE(writer.OpenFile(out));
    writer.WriteHeader();
    ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/in the way"))); // a folder took the name meanwhile
    messages.answerNext(platform::vbOK, res(2019) + "\r" + res(2021));
    messages.answerNext(platform::vbOK, res(13523));
    EXPECT_FALSE(writer.Run(interchange::ReadUnexportedThrough(export_data::k8March1998), nullptr));
    EXPECT_TRUE(marked("Activities").isEmpty());
    EXPECT_TRUE(marked("Names").isEmpty());
    EXPECT_EQ(
        CPrefs::GetStrSetting(QStringLiteral("Prefs - Startup"), QStringLiteral("ExportFile"), QString()),
        out);
    EXPECT_EQ(folderEntries(), QStringList()) << "no temporary file remains";
}

// What opening a timer file does with the record an export left between its marks and its rename.
TEST_F(ExportTest, OpeningFinishesAnExportLeftBetweenItsMarksAndItsRename) {
    enum Files { TemporaryOnly, RenamedAlready, NeitherThere, PlainPath };
    const struct {
        const char* name;
        Files files;
        bool told; // the user is told the file is missing
    } cases[] = {
        {"killed before the rename", TemporaryOnly, false},
        {"killed after the rename", RenamedAlready, false},
        {"the file was removed meanwhile", NeitherThere, true},
        {"no export pending", PlainPath, false},
    };
    const QString section = QStringLiteral("Prefs - Startup");
    const QString key = QStringLiteral("ExportFile");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshFile();
        const QString out = outFile();
        const QString temp = out + QStringLiteral(".0123abcd.tmp");
        {
            QFile f(c.files == RenamedAlready ? out : temp);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("TIMERHDR\r\n");
        }
        PendingExport record{out, temp, 0, 0};
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(c.files == RenamedAlready ? out : temp).constData(), &info), 0);
        record.inode = static_cast<qint64>(info.st_ino);
        record.size = static_cast<qint64>(info.st_size);
        if (c.files == NeitherThere)
            QFile::remove(temp);
        CPrefs::SaveStrSetting(section, key, c.files == PlainPath ? out : record.toSetting());

        const QString told = CompletePendingExport();
        EXPECT_EQ(!told.isEmpty(), c.told) << told.toStdString();
        EXPECT_EQ(CPrefs::GetStrSetting(section, key, QString()), out);
        EXPECT_EQ(folderEntries(), c.files == NeitherThere ? QStringList()
                                   : c.files == PlainPath
                                       ? QStringList{QStringLiteral("out.tlx.0123abcd.tmp")}
                                       : QStringList{QStringLiteral("out.tlx")});
        if (c.files != NeitherThere && c.files != PlainPath) {
            EXPECT_EQ(readAll(out), QByteArray("TIMERHDR\r\n"));
        }
    }
}

TEST_F(ExportTest, AFileThatCannotBeCreatedSaysWhy) {
    ExportWriter writer;
    EXPECT_FALSE(writer.OpenFile(outDir() + QStringLiteral("/no such folder/out.tlx")));
    EXPECT_FALSE(writer.GetLastErrorStr().isEmpty());
    EXPECT_FALSE(writer.OpenFile(outDir()));
    EXPECT_EQ(writer.GetLastErrorStr(), QString::fromLocal8Bit(std::strerror(EISDIR)));
    EXPECT_EQ(folderEntries(), QStringList());
}

// ---------------------------------------------------------------------------------------------
// Reading an export back

TEST_F(ExportTest, TheReaderReadsBackTheTimerHeaderAndEveryName) {
    const QString out = outFile();
    {
        ExportWriter writer;
        ASSERT_TRUE(writer.OpenFile(out));
        writer.WriteHeader();
        expectSuccessMessage();
        ASSERT_TRUE(writer.Run(interchange::ReadUnexportedThrough(export_data::k8March1998), nullptr));
    }
    interchange::CTLXFile file;
    ASSERT_TRUE(file.OpenFile(out, true));
    file.MoveFirst();
    ASSERT_TRUE(file.isHeaderRow());
    file.ParseHeader();
    QStringList fromTimer;
    QStringList names;
    QStringList people;
    while (file.MoveNext() == 0) {
        if (file.isHeaderRow()) {
            file.ParseHeader();
            continue;
        }
        const QString type = file.GetCol(0).toString();
        if (type == QLatin1String("TIMERHDR"))
            fromTimer << file.GetColByName(QStringLiteral("FROMTIMER"));
        else if (type == QLatin1String("TIMEACT"))
            people << file.GetColByName(QStringLiteral("EMP"));
        else
            names << file.GetColByName(QStringLiteral("NAME"));
    }
    // What the list import refuses a file on: it came from this program.
    EXPECT_EQ(fromTimer, QStringList({"Y"}));
    EXPECT_EQ(names, QStringList({"Smith", "Smith:Kitchen", "Smith:Bath", "Ann Écrivain", "Café Müller",
                                  "Bob Plumbing", "Renovation", "Labor", "Labor:Tiling"}));
    EXPECT_EQ(people, QStringList({"Ann Écrivain", "Ann Écrivain", "Bob Plumbing", "Café Müller"}));
}

// ---------------------------------------------------------------------------------------------
// Reading the unexported activities

// An activity as "Activities Unexported By Date Range" gives it, every field the export uses.
QString storedQueryRow(const dao::ForwardReader& r) {
    QStringList fields;
    for (const char* column : {"ActivityID", "UserDate", "Customer/Job", "Name", "Service Item", "Class",
                               "RoundedDuration", "Duration", "Note", "Billable Y/N", "Exported",
                               "CustJob ID", "Name ID", "Service ID", "Class ID"}) {
        const int at = r.column(QString::fromLatin1(column));
        // keys, flags and numbers read as the export always read them: a null one as 0
        if (QLatin1String(column).endsWith(QLatin1String("ID")))
            fields << QString::number(static_cast<qint32>(r.toInt(at)));
        else if (QLatin1String(column) == QLatin1String("Billable Y/N") ||
                 QLatin1String(column) == QLatin1String("Exported"))
            fields << (r.toInt(at) != 0 ? QStringLiteral("yes") : QStringLiteral("no"));
        else if (r.isNull(at))
            fields << QStringLiteral("<null>");
        else if (QLatin1String(column).contains(QLatin1String("Date")) ||
                 QLatin1String(column).contains(QLatin1String("Duration")))
            fields << QString::number(r.toDouble(at), 'g', 17);
        else
            fields << r.toString(at);
    }
    return fields.join(QLatin1Char('|'));
}

QString readRow(const ExportActivity& a) {
    auto text = [](const QVariant& v) { return v.isNull() ? QStringLiteral("<null>") : v.toString(); };
    auto key = [](qint32 id) { return QString::number(id); };
    return QStringList({QString::number(a.activityId), QString::number(a.userDate, 'g', 17), text(a.custJob),
                        text(a.name), text(a.serviceItem), text(a.className),
                        QString::number(a.roundedDuration, 'g', 17), QString::number(a.duration, 'g', 17),
                        text(a.note), a.billable ? QStringLiteral("yes") : QStringLiteral("no"),
                        a.exported ? QStringLiteral("yes") : QStringLiteral("no"), key(a.custJobId),
                        key(a.nameId), key(a.serviceId), key(a.classId)})
        .join(QLatin1Char('|'));
}

// The export reads the activities the stored query gives, in its order, with the same names: on a
// file whose activities are stored out of order, with dates and creation times shared, creation
// times of every kind SQLite orders (none, whole and fractional numbers, texts, blobs), marks of
// every kind, durations about the 00:00 rounding, entries that are gone or not named, and notes of
// every kind.
TEST_F(ExportTest, TheUnexportedActivitiesAreTheStoredQuerysRowsInItsOrder) {
    std::mt19937 random(28);
    auto pick = [&](std::initializer_list<const char*> values) {
        return QString::fromLatin1(*(values.begin() + random() % values.size()));
    };
    std::vector<int> ids(400);
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = 100 + static_cast<int>(i);
    std::shuffle(ids.begin(), ids.end(), random);
    {
        dao::Transaction writes;
        for (const int id : ids) {
            const QString sql =
                QStringLiteral(
                    "INSERT INTO \"Activities\" (\"ID\", \"UserDate\", \"CreateTime\", \"CustJob ID\", "
                    "\"Name ID\", \"Service ID\", \"Class ID\", \"Duration\", \"Billable Status\", "
                    "\"Note\", \"Exported\") VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11)")
                    .arg(id)
                    .arg(pick(
                        {"35855", "35856", "35857", "35857.5", "35858", "35859", "35860", "35861", "35862"}))
                    .arg(
                        pick({"35855.5", "35856.25", "35858.75", "35858.75", "35860.1", "35858", "NULL",
                              "'35858.75'", "'later'", "'Later'", "'later on'", "x'01'", "x'0102'", "35858"}))
                    .arg(pick({"5", "6", "7", "1", "999", "NULL", "0"}))
                    .arg(pick({"8", "9", "10", "2", "998", "NULL"}))
                    .arg(pick({"2", "3", "1", "997", "NULL"}))
                    .arg(pick({"1", "2", "996", "NULL"}))
                    .arg(pick({"0", "10.0 / 86400", "29.0 / 86400", "30.0 / 86400", "29.999 / 86400",
                               "90.0 / 1440", "25.0 / 24", "NULL", "-1.0 / 1440"}))
                    .arg(pick({"-1", "0", "1", "NULL"}))
                    .arg(pick({"NULL", "''", "'two' || char(13, 10) || 'lines'", "42", "'Fitted'"}))
                    .arg(pick({"0", "0", "-1", "NULL", "1"}));
            dao::Statement insert = App().TimerDB.prepare(sql);
            insert.exec();
            insert.close();
        }
        writes.commit();
    }
    for (const double through : {export_data::k8March1998, 35857.0, 35900.0}) {
        SCOPED_TRACE(through);
        QStringList expected;
        dao::QueryDef query = App().TimerDB.QueryDefs(res(6515));
        query.setParameter(QStringLiteral("PStartDate"), 0.0);
        query.setParameter(QStringLiteral("PEndDate"), through);
        for (dao::ForwardReader rows = query.OpenForwardOnly(); rows.next();)
            expected << storedQueryRow(rows);
        query.Close();
        QStringList actual;
        for (const ExportActivity& a : interchange::ReadUnexportedThrough(through + 0.75))
            actual << readRow(a);
        // (the fixture leaves plenty to read and plenty out)
        ASSERT_GT(expected.size(), 20);
        ASSERT_LT(expected.size(), 300);
        for (qsizetype i = 0; i < std::min(expected.size(), actual.size()); ++i)
            ASSERT_EQ(actual[i].toStdString(), expected[i].toStdString()) << "row " << i;
        EXPECT_EQ(actual.size(), expected.size());
    }
}

} // namespace
