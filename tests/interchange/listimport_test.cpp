// The run of a list import on real timer files: the reading pass, the reconciliation and the one
// transaction around them.

#include "full_disk_vfs.h"
#include "import_support.h"
#include "interchange/listimport.h"
#include "platform/programend.h"
#include "platform/progress.h"
#include "resources/strings.h"
#include "store/state.h"
#include "test_support.h"

#include <QFile>

#include <cerrno>
#include <deque>

using namespace testing_support;
using interchange::ImportQuestions;
using interchange::ListImport;
using Result = ListImport::Result;

namespace {

// Answers the reconciliation's questions from a queue and records them; an unexpected question
// fails the test and cancels.
class ScriptedQuestions : public ImportQuestions {
public:
    // One recorded question: the list, the entry asked about, and how many candidates were
    // offered.
    struct Asked {
        QString list;
        QString name;
        int candidates = 0;
    };
    struct Answer {
        MergeAnswer answer;
        QString replacement; // the candidate's name, for Replace
    };
    // Consumed from the front, one entry per askUnseenEntry call, in the order the import asks.
    std::deque<Answer> merges;
    std::deque<QString> replacements; // a candidate's name, or "" for Cancel
    std::vector<Asked> asked;
    std::vector<Asked> askedReplacement;
    // Counts importCommitted calls.
    int committedCalls = 0;

    // Records the question, then answers with the next scripted entry. For Replace it writes the
    // ID of the candidate with the scripted name. The ID column depends on the list: "Item ID" for
    // Service Items, "ID" for Classes, "Name ID" otherwise. For example, Replace "B" in
    // Customer:Jobs returns B's Name ID.
    MergeAnswer askUnseenEntry(const QString& listName, const QString& itemName, qint32,
                               const dao::Recordset& c, qint32* replacementId) override {
        asked.push_back({listName, itemName, c.RecordCount()});
        if (merges.empty()) {
            ADD_FAILURE() << "unexpected question about " << itemName.toStdString();
            // Answering Cancel ends the import instead of letting it go on with a guessed answer.
            return Cancel;
        }
        const Answer a = merges.front();
        merges.pop_front();
        if (a.answer == Replace)
            *replacementId = idOf(c, a.replacement,
                                  listName == QLatin1String("Service Items") ? "Item ID"
                                  : listName == QLatin1String("Classes")     ? "ID"
                                                                             : "Name ID");
        return a.answer;
    }
    qint32 askReplacementName(int, const QString& name, const dao::Recordset& c) override {
        askedReplacement.push_back({QString(), name, c.RecordCount()});
        if (replacements.empty()) {
            ADD_FAILURE() << "unexpected replacement question about " << name.toStdString();
            return -1;
        }
        const QString choice = replacements.front();
        replacements.pop_front();
        // -1 is returned both for Cancel and when the named candidate is not found.
        return choice.isEmpty() ? -1 : idOf(c, choice, "Name ID");
    }
    void importCommitted() override { ++committedCalls; }

private:
    // Finds the candidate by name and returns its ID from idColumn. Name-based candidates are
    // matched on NameStr and the others on Name; -1 and a test failure mean no candidate matched.
    static qint32 idOf(const dao::Recordset& candidates, const QString& name, const char* idColumn) {
        dao::Recordset c = candidates;
        const QString nameColumn =
            QString::fromLatin1(idColumn) == QLatin1String("Name ID") ? "NameStr" : "Name";
        for (c.MoveFirst(); !c.eof(); c.MoveNext())
            if (c.value(nameColumn).toString() == name)
                return c.value(QString::fromLatin1(idColumn)).toInt();
        ADD_FAILURE() << "no candidate " << name.toStdString();
        return -1;
    }
};

// Cancels once the reader has reported the given number of rows.
class CancelAfter : public platform::Progress {
public:
    // rows_ is the progress value at which cancelRequested starts returning true.
    explicit CancelAfter(qint64 rows) : rows_(rows) {}
    void setRange(qint64 total) override { range = total; }
    void setValue(qint64 done) override { last = done; }
    bool cancelRequested() override { return last >= rows_; }
    // Stays -1 until the reader calls setRange.
    qint64 range = -1;
    qint64 last = 0;

private:
    qint64 rows_;
};

// SetUp copies the template but does not open it. This leaves a test free to change the file with
// runSql before calling open().
class ListImportTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        path = copyTemplate();
    }
    void open() { openAsTimerFile(path); }

    // Each call writes to a new numbered file and runs a fresh ListImport with the shared scripted
    // questions. acceptedCount is saved for checks made after the run.
    Result import(const QByteArray& bytes, platform::Progress* progress = nullptr) {
        const QString listPath = tempPath(QStringLiteral("lists%1.tlx").arg(++files_));
        writeFile(listPath, bytes);
        ListImport run(questions, progress);
        const Result r = run.RunImport(listPath);
        accepted = run.acceptedCount();
        return r;
    }
    // Imports with the success message expected (and the other messages before it).
    void importOk(const QByteArray& bytes, const QStringList& before = {}) {
        // The messages are queued in the order the import shows them, with the final message
        // queued last.
        for (const QString& m : before)
            messages.answerNext(platform::vbOK, m);
        messages.answerNext(platform::vbOK, LoadResString(7578));
        const QStringList schemaBefore = schema();
        ASSERT_EQ(import(bytes), Result::Committed);
        // (indexes set aside while the lists fill are all back, as they were)
        EXPECT_EQ(schema(), schemaBefore);
    }
    QStringList schema() {
        QStringList rows;
        for (const QString& row : dumpTables(App().TimerDB))
            if (row.startsWith(QLatin1String("schema:")))
                rows << row;
        return rows;
    }
    // A linear scan that returns the first matching row's value, or a null QVariant when no row
    // matches.
    QVariant field(const QString& table, const QString& keyField, const QVariant& key, const QString& f) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(table, dao::dbOpenSnapshot);
        for (; !rs.eof(); rs.MoveNext())
            if (rs.value(keyField) == key)
                return rs.value(f);
        return {};
    }
    int count(const QString& table, const QString& keyField, const QVariant& key) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(table, dao::dbOpenSnapshot);
        int n = 0;
        // The comparison's bool adds 1 for each match.
        for (; !rs.eof(); rs.MoveNext())
            n += rs.value(keyField) == key;
        return n;
    }
    int rows(const QString& table) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(table, dao::dbOpenTable);
        return rs.RecordCount();
    }
    int nameId(const QString& name) { return field("Names", "NameStr", name, "ID").toInt(); }
    bool hasName(const QString& name) { return count("Names", "NameStr", name) > 0; }
    // An activity using the entries (0 leaves a field at the table's default).
    void addActivity(int nameId, int custJobId = 0, int serviceId = 0, int classId = 0) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
        rs.AddNew();
        rs.setValue("Name ID", nameId);
        rs.setValue("CustJob ID", custJobId);
        rs.setValue("Service ID", serviceId);
        rs.setValue("Class ID", classId);
        rs.setValue("UserDate", 46000.0);
        rs.Update();
    }
    int activitiesWith(const char* fieldName, int id) { return count("Activities", fieldName, id); }

    // Imports the same failing or cancelled file and checks that no table changed.
    void expectUnchanged(const QByteArray& bytes, const QStringList& expectedMessages, Result expected,
                         platform::Progress* progress = nullptr) {
        const QStringList before = dumpTables(App().TimerDB);
        for (const QString& m : expectedMessages)
            messages.answerNext(platform::vbOK, m);
        EXPECT_EQ(import(bytes, progress), expected);
        EXPECT_EQ(dumpTables(App().TimerDB), before);
    }

    QString path;
    ScriptedQuestions questions;
    int accepted = 0;

private:
    int files_ = 0;
};

const QString emp = tlx::EMP;

// A file with one employee, so that the import has a name.
std::vector<ListRow> base() {
    return {row(tlx::EMP, "Ann Baker", 1)};
}

TEST_F(ListImportTest, RefusedFilesChangeNothing) {
    open();
    // Fills the lists before the refusals are tried.
    importOk(listFile(base())); // a filled file, so that every refusal has something to keep
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList messages;
    };
    // Each case pairs a file with the messages it must show, in order. Every case ends with the
    // same resource string and must leave all tables as they were.
    const std::vector<Case> cases{
        {"exported by this program",
         listFile(base(), timerHeader("Acme Ltd", "1234567", "Y")),
         {LoadResString(7595) + "\r" + LoadResString(7596), LoadResString(7584)}},
        {"first row not the timer header",
         "!CUST\tNAME\r\n" + listFile(base()),
         {LoadResString(7540) + "\r" + LoadResString(7541), LoadResString(7584)}},
        {"another company",
         listFile(base(), timerHeader("Other Co", "999")),
         {"contains lists from company 'Acme Ltd'.\rYou are attempting to import lists from company 'Other "
          "Co'.",
          LoadResString(7584)}},
        {"creation time not a number",
         listFile(base(), timerHeader("Acme Ltd", "soon")),
         {"Error 13 - Type mismatch", LoadResString(7584)}},
        {"empty file", QByteArray(), {LoadResString(7563) + "62", LoadResString(7584)}},
        {"a record that cannot be written",
         listFile({row(tlx::EMP, "Carl", 2), row(tlx::VEND, "Bad", 1, {{tlx::DELCOUNT, "x"}})}),
         {"Bad" + LoadResString(7530), LoadResString(7584)}},
        {"a missing column",
         timerHeader() + "!EMP\tNAME\tHIDDEN\r\nEMP\tDora\tN\r\n",
         {"Fatal error", LoadResString(7584)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectUnchanged(c.bytes, c.messages, Result::Failed);
    }
    // Of all the prompts, the company mismatch must carry the critical icon.
    const auto& p = messages.prompts();
    auto critical =
        std::find_if(p.begin(), p.end(), [](const Prompt& x) { return x.text.contains("Other Co"); });
    ASSERT_NE(critical, p.end());
    EXPECT_EQ(critical->buttons, platform::vbCritical);
}

// The timer file's journal cannot grow from the import's first write on: for want of room
// (SQLITE_FULL, or an I/O error caused by ENOSPC or EDQUOT) that is the import's own failure, told
// as a full disk, with nothing kept; another I/O error is a damaged file, for its handler.
TEST_F(ListImportTest, AFullDiskIsTheImportsOwnFailure) {
    const QByteArray list = listFile(base());
    // Each refusal has a name, a cause and a damaged flag. A damaged case ends the program; the
    // others fail with a full-disk message.
    for (const auto& c : testing_support::WriteRefusals) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // The file's bytes are taken before opening, to prove afterwards that the file is byte for
        // byte unchanged.
        const QByteArray before = fileBytes(path);
        {
            // The refusing layer is scoped to the open() call, so the connection is made under it.
            FullDiskVfs journalFull(".tdb-journal", c.cause);
            open();
        }
        if (c.damaged) {
            // A damaged file ends the program through ProgramEnded, and no prompt is shown.
            EXPECT_THROW(import(list), platform::ProgramEnded);
            EXPECT_TRUE(messages.prompts().empty());
        } else {
            // The full-disk case shows exactly these two prompts and returns Failed.
            messages.answerNext(platform::vbOK, LoadResString(7563) + "3026 - Not enough space on disk.");
            messages.answerNext(platform::vbOK, LoadResString(7584));
            EXPECT_EQ(import(list), Result::Failed);
            EXPECT_EQ(messages.prompts().size(), 2u);
        }
        // No transaction may be left open, and no journal file may remain after the connection
        // closes.
        EXPECT_EQ(dao::DBEngine::Workspaces(0).transactionDepth(), 0);
        App().TimerDB.Close();
        EXPECT_TRUE(fileBytes(path) == before);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    }
}

TEST_F(ListImportTest, CompanyIsStoredAndCheckedByCreationTime) {
    open();
    // The header's creation time, 1234567, becomes the CompanyID, and the name is stored under it.
    importOk(listFile(base(), timerHeader("Acme Ltd", "1234567")));
    EXPECT_EQ(field("Company Info", "CompanyID", 1234567, "CompanyName").toString(), "Acme Ltd");
    // The same company renamed is accepted; the stored name stays.
    importOk(listFile(base(), timerHeader("Acme Limited", "1234567")));
    EXPECT_EQ(rows("Company Info"), 1);
    // A file without a timer header row is imported without the check and leaves the company.
    importOk(QByteArray("!TIMERHDR\tVER\r\n") + listFile(base(), QByteArray()));
    EXPECT_EQ(field("Company Info", "CompanyID", 1234567, "CompanyName").toString(), "Acme Ltd");
}

TEST_F(ListImportTest, OnlyVisibleRecordsAreImportedAndCounted) {
    open();
    importOk(listFile(
        {row(emp, "Ann", 1), row(emp, "Hidden Y", 2, {{tlx::HIDDEN, "Y"}}),
         row(emp, "Hidden empty", 3, {{tlx::HIDDEN, ""}}), row(emp, "Hidden n", 4, {{tlx::HIDDEN, "n"}}),
         row(tlx::INVITEM, "Group", 10, {{tlx::INVITEMTYPE, tlx::GRP}}), row(tlx::INVITEM, "In group", 11),
         ListRow{tlx::ENDGRP, {}}, row(tlx::INVITEM, "After group", 12),
         row(tlx::INVITEM, "Part", 13, {{tlx::INVITEMTYPE, "PART"}})}));
    EXPECT_TRUE(hasName("Ann"));
    // All three HIDDEN values tried here keep the name out, including the empty one and "n".
    for (const char* hidden : {"Hidden Y", "Hidden empty", "Hidden n"})
        EXPECT_FALSE(hasName(hidden)) << hidden;
    EXPECT_EQ(count("Items", "Name", "In group"), 0);
    EXPECT_EQ(count("Items", "Name", "Group"), 0);
    EXPECT_EQ(count("Items", "Name", "Part"), 0);
    EXPECT_EQ(count("Items", "Name", "After group"), 1);
    // Ann and the item after the group: hidden ones, grouped ones and other item types do not count.
    EXPECT_EQ(accepted, 2);
    // The placeholder rows are there, each once.
    EXPECT_EQ(count("Names", "NameStr", "<None>"), 4);
    EXPECT_EQ(count("Items", "Name", "<None>"), 1);
    EXPECT_EQ(count("Classes", "Name", "<None>"), 1);
}

TEST_F(ListImportTest, HeadersWithoutRecords) {
    // A header plus one hidden employee, so the file has no visible record at all.
    const QByteArray empty = timerHeader() + listRecord(tlx::EMP, {{tlx::HIDDEN, "Y"}, {tlx::NAME, "X"}});
    open();
    // A new file: nothing to record time with.
    expectUnchanged(empty, {LoadResString(7562), LoadResString(7577).left(40), LoadResString(7584)},
                    Result::Failed);
    // A filled file takes it.
    importOk(listFile(base()));
    importOk(empty, {LoadResString(7562)});
    // No employee was seen, so the employees are left as they were.
    EXPECT_TRUE(hasName("Ann Baker"));
}

TEST_F(ListImportTest, VendorLimitKeepsOutOnlyNewEntries) {
    // 65,499 vendors' info rows, so that one more vendor fits.
    ASSERT_TRUE(runSql(path,
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65499) "
                       "INSERT INTO \"Vendor Info\"(\"Name ID\") SELECT 1000000 + i FROM n;"));
    open();
    // V1 fills the last place; V2 and V3 are refused, yet the limit message appears only once.
    importOk(listFile({row(emp, "Ann", 1), row(tlx::VEND, "V1", 11), row(tlx::VEND, "V2", 12),
                       row(tlx::VEND, "V3", 13)}),
             {LoadResString(7620)});
    EXPECT_TRUE(hasName("V1"));
    EXPECT_FALSE(hasName("V2"));
    EXPECT_FALSE(hasName("V3"));
    const auto& p = messages.prompts();
    EXPECT_EQ(
        std::count_if(p.begin(), p.end(), [](const Prompt& x) { return x.text == LoadResString(7620); }), 1);
    // The full list imported again from the same records keeps its entry and takes no new one.
    const int full = rows("Vendor Info");
    messages.clear();
    // Record 11 again updates the existing V1 entry under its new name. V2 is still refused, so
    // the row count stays the same.
    importOk(listFile({row(emp, "Ann", 1), row(tlx::VEND, "V1 renamed", 11), row(tlx::VEND, "V2", 12)}),
             {LoadResString(7620)});
    EXPECT_TRUE(hasName("V1 renamed"));
    EXPECT_FALSE(hasName("V2"));
    EXPECT_EQ(rows("Vendor Info"), full);
}

TEST_F(ListImportTest, FullListReimportedFromSameRecordsKeepsEveryEntry) {
    std::vector<ListRow> records{row(emp, "Ann", 1)};
    for (int i = 0; i < 20; ++i)
        records.push_back(row(tlx::CLASS, QStringLiteral("Class %1").arg(i), 100 + i));
    open();
    importOk(listFile(records));
    // The list at its limit, the imported classes among its entries.
    App().TimerDB.Close();
    ASSERT_TRUE(runSql(path,
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 65479) "
                       "INSERT INTO \"Classes\"(\"RefNum\", \"DelCount\") SELECT 900000 + i, 0 FROM n;"));
    open();
    // 20 imported classes plus 65,479 added rows make 65,499; the single "<None>" class row brings
    // the total to 65,500.
    ASSERT_EQ(rows("Classes"), 65500);
    // Read the same records again, renamed; every one is found, written and marked seen, so
    // that the clean-up after reading would keep them all.
    for (int i = 0; i < 20; ++i)
        records[static_cast<size_t>(i) + 1].values[tlx::NAME] = QStringLiteral("Renamed %1").arg(i);
    records.push_back(row(tlx::CLASS, "One too many", 999));
    const QString listPath = tempPath("again.tlx");
    writeFile(listPath, listFile(records));
    messages.answerNext(platform::vbOK, LoadResString(7624));
    // Calls ReadImportFile by itself, inside a transaction and after clearing the seen marks, so
    // the read pass can be checked before any clean-up.
    dao::Transaction transaction;
    App().TimerDB.QueryDefs("Classes Seen On Import = No").Execute();
    ListImport run(questions, nullptr);
    ASSERT_TRUE(run.ReadImportFile(listPath));
    EXPECT_TRUE(run.limitReached(ListImport::Classes));
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("Renamed %1").arg(i);
        EXPECT_EQ(count("Classes", "Name", name), 1) << i;
        // -1 is the Yes value of the DAO-style boolean.
        EXPECT_EQ(field("Classes", "Name", name, "SeenOnImport").toInt(), -1) << i;
    }
    // The extra class is refused and the count stays at 65,500.
    EXPECT_EQ(count("Classes", "Name", "One too many"), 0);
    EXPECT_EQ(rows("Classes"), 65500);
}

TEST_F(ListImportTest, CancelWhileReadingChangesNothing) {
    open();
    importOk(listFile(base()));
    std::vector<ListRow> records;
    for (int i = 0; i < 50; ++i)
        records.push_back(row(tlx::CUST, QStringLiteral("Cust %1").arg(i), 100 + i));
    // Cancels after 30 of the 50 customers have been reported; the reported range must be over
    // 100.
    CancelAfter cancel(30);
    expectUnchanged(listFile(records), {LoadResString(7583)}, Result::Cancelled, &cancel);
    EXPECT_GT(cancel.range, 100);
}

TEST_F(ListImportTest, SlowImportAddsTheAdviceLines) {
    open();
    struct SlowProgress : platform::Progress {
        TestClock* clock;
        qint64 seconds;
        void setRange(qint64) override {}
        // Each progress step moves the test clock by seconds. With 100 the import counts as slow
        // and the advice lines must appear; with 0 they must not. The closing two lines are
        // required either way.
        void setValue(qint64) override { clock->advanceSeconds(seconds); }
        bool cancelRequested() override { return false; }
    };
    for (const qint64 perRow : {0, 100}) {
        SlowProgress slow;
        slow.clock = &clock;
        slow.seconds = perRow;
        messages.clear();
        messages.answerNext(platform::vbOK, LoadResString(7578));
        ASSERT_EQ(import(listFile(base()), &slow), Result::Committed);
        const QString text = messages.prompts().back().text;
        EXPECT_EQ(text.contains(LoadResString(7579) + "\r" + LoadResString(7580)), perRow > 0);
        EXPECT_TRUE(text.endsWith(LoadResString(7581) + "\r" + LoadResString(7582)));
    }
}

// ---------------------------------------------------------------------------------------------
// Reconciliation

class ReconcileTest : public ListImportTest {
protected:
    // Baseline lists: Ann and Bob, customers A, A:x, B and C, class K1 and other name Otto. The
    // tests reuse these record numbers.
    void SetUp() override {
        ListImportTest::SetUp();
        open();
        importOk(listFile({row(emp, "Ann", 1), row(emp, "Bob", 2), row(tlx::CUST, "A", 10),
                           row(tlx::CUST, "A:x", 11), row(tlx::CUST, "B", 12), row(tlx::CUST, "C", 13),
                           row(tlx::CLASS, "K1", 20), row(tlx::OTHERNAME, "Otto", 30)}));
    }
};

TEST_F(ReconcileTest, UnusedEntriesGoSilentlyUsedOnesAreAskedAbout) {
    addActivity(nameId("Ann"), nameId("A"));
    // The new file lacks A, A:x and C and all classes; A is in use.
    questions.merges.push_back({ImportQuestions::Keep, {}});
    importOk(listFile(
        {row(emp, "Ann", 1), row(emp, "Bob", 2), row(tlx::CUST, "B", 12), row(tlx::OTHERNAME, "Otto", 30)}));
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0].list, "Customer:Jobs");
    EXPECT_EQ(questions.asked[0].name, "A");
    EXPECT_EQ(questions.asked[0].candidates, 1); // B
    EXPECT_TRUE(hasName("A"));
    EXPECT_FALSE(hasName("A:x"));
    EXPECT_FALSE(hasName("C"));
    // No class in the file: no class asked about or deleted.
    EXPECT_EQ(count("Classes", "Name", "K1"), 1);
}

TEST_F(ReconcileTest, KeepingAJobKeepsItsCustomerCreatingItWhenMissing) {
    // The kept job's parent must point to a customer A, which is created if missing.
    addActivity(nameId("Ann"), nameId("A:x"));
    questions.merges.push_back({ImportQuestions::Keep, {}});
    importOk(listFile({row(emp, "Ann", 1), row(tlx::CUST, "B", 12)}));
    EXPECT_TRUE(hasName("A:x"));
    EXPECT_TRUE(hasName("A"));
    EXPECT_EQ(field("Customer Info", "Name ID", nameId("A:x"), "Parent").toInt(), nameId("A"));
    // Now A is deleted under the job: keeping the job again re-creates it.
    questions.merges.push_back({ImportQuestions::Keep, {}});
    importOk(listFile({row(emp, "Ann", 1), row(tlx::CUST, "B", 12)}));
    ASSERT_TRUE(hasName("A"));
    EXPECT_EQ(field("Customer Info", "Name ID", nameId("A:x"), "Parent").toInt(), nameId("A"));
}

TEST_F(ReconcileTest, KeepAllAsksNoMoreInThatListOnly) {
    // After the first vendor question, KeepAll keeps V1 to V4 without asking. The class questions
    // for K1 and K2, both in use, are still asked, which makes three questions in all.
    std::vector<ListRow> records{row(emp, "Ann", 1), row(tlx::CUST, "B", 12), row(tlx::CLASS, "K1", 20),
                                 row(tlx::CLASS, "K2", 21)};
    std::vector<ListRow> withVendors = records;
    for (int i = 0; i < 5; ++i)
        withVendors.push_back(row(tlx::VEND, QStringLiteral("V%1").arg(i), 40 + i));
    withVendors.push_back(row(tlx::VEND, "Vkeep", 50));
    importOk(listFile(withVendors));
    for (int i = 0; i < 5; ++i)
        addActivity(nameId(QStringLiteral("V%1").arg(i)));
    addActivity(nameId("Ann"), 0, 0, field("Classes", "Name", "K1", "ID").toInt());
    addActivity(nameId("Ann"), 0, 0, field("Classes", "Name", "K2", "ID").toInt());
    questions.merges = {
        {ImportQuestions::KeepAll, {}}, {ImportQuestions::Keep, {}}, {ImportQuestions::Keep, {}}};
    std::vector<ListRow> next{row(emp, "Ann", 1), row(tlx::CUST, "B", 12), row(tlx::VEND, "Vkeep", 50),
                              row(tlx::CLASS, "K3", 22)};
    importOk(listFile(next));
    ASSERT_EQ(questions.asked.size(), 3u);
    EXPECT_EQ(questions.asked[0].list, "Vendors");
    EXPECT_EQ(questions.asked[0].name, "V0");
    EXPECT_EQ(questions.asked[1].list, "Classes");
    EXPECT_EQ(questions.asked[2].list, "Classes");
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(hasName(QStringLiteral("V%1").arg(i))) << i;
}

TEST_F(ReconcileTest, ReplaceMovesActivitiesAndRenamesJobs) {
    addActivity(nameId("Ann"), nameId("A"));
    addActivity(nameId("Ann"), nameId("A"));
    const int a = nameId("A");
    // Read before the import, because A's customer info row is deleted by the replacement.
    const int custInfo = field("Customer Info", "Name ID", a, "ID").toInt();
    questions.merges.push_back({ImportQuestions::Replace, "B"});
    importOk(listFile({row(emp, "Ann", 1), row(tlx::CUST, "B", 12), row(tlx::CUST, "B:x", 11)}));
    EXPECT_EQ(activitiesWith("CustJob ID", nameId("B")), 2);
    EXPECT_EQ(activitiesWith("CustJob ID", a), 0);
    EXPECT_FALSE(hasName("A"));
    EXPECT_EQ(count("Customer Info", "Name ID", a), 0);
    EXPECT_EQ(count("Contact Info", "Ref ID", a), 0);
    EXPECT_EQ(count("Job Info", "Cust ID", custInfo), 0);
}

TEST_F(ReconcileTest, ReplaceRenamesTheOldCustomersJobs) {
    // The job stays (in use, kept) while its customer is replaced.
    addActivity(nameId("Ann"), nameId("A"));
    addActivity(nameId("Ann"), nameId("A:x"));
    questions.merges = {{ImportQuestions::Replace, "B"}, {ImportQuestions::Keep, {}}};
    importOk(listFile({row(emp, "Ann", 1), row(tlx::CUST, "B", 12)}));
    EXPECT_TRUE(hasName("B:x"));
    EXPECT_FALSE(hasName("A:x"));
}

TEST_F(ReconcileTest, CancelInTheThirdListChangesNothing) {
    addActivity(nameId("Ann"), nameId("C"));
    addActivity(nameId("Bob"));
    std::vector<ListRow> records{row(emp, "Ann", 1), row(tlx::CUST, "B", 12),
                                 row(tlx::OTHERNAME, "Otto", 30)};
    importOk(
        listFile({row(emp, "Ann", 1), row(emp, "Bob", 2), row(tlx::CUST, "A", 10), row(tlx::CUST, "B", 12),
                  row(tlx::CUST, "C", 13), row(tlx::VEND, "Vera", 60), row(tlx::OTHERNAME, "Otto", 30)}));
    addActivity(nameId("Vera"));
    // The first two answers keep entries. The third, about a vendor, cancels, and all tables must
    // match their earlier state.
    questions.merges = {
        {ImportQuestions::Keep, {}}, {ImportQuestions::Keep, {}}, {ImportQuestions::Cancel, {}}};
    expectUnchanged(listFile({row(emp, "Ann", 1), row(tlx::CUST, "B", 12), row(tlx::VEND, "Wim", 61),
                              row(tlx::OTHERNAME, "Otto", 30)}),
                    {LoadResString(7583)}, Result::Cancelled);
    ASSERT_EQ(questions.asked.size(), 3u);
    EXPECT_EQ(questions.asked[2].list, "Vendors");
}

TEST_F(ReconcileTest, PersonWhoBecameACustomerIsReplaced) {
    // Otto's record 30 comes back as a customer. His activity must move to the chosen replacement,
    // and the default name naming him is cleared.
    addActivity(nameId("Otto"), nameId("B"));
    Prefs().DefaultName = "Otto";
    questions.replacements.push_back("Bob");
    // Otto is now a customer (same record number), so activities may not name him as the person.
    importOk(listFile(
        {row(emp, "Ann", 1), row(emp, "Bob", 2), row(tlx::CUST, "B", 12), row(tlx::CUST, "Otto", 30)}));
    ASSERT_EQ(questions.askedReplacement.size(), 1u);
    EXPECT_EQ(questions.askedReplacement[0].name, "Otto");
    EXPECT_EQ(activitiesWith("Name ID", nameId("Bob")), 1);
    EXPECT_TRUE(Prefs().DefaultName.isEmpty());
}

TEST_F(ReconcileTest, CustomerWhoBecameAnOtherNameInUseCancelsWhenNotReplaced) {
    addActivity(nameId("Ann"), nameId("C"));
    // C's record 13 comes back as an other name while C is in use as a customer; an empty choice
    // cancels the whole import.
    questions.replacements.push_back(QString());
    expectUnchanged(listFile({row(emp, "Ann", 1), row(tlx::CUST, "B", 12), row(tlx::OTHERNAME, "C", 13)}),
                    {LoadResString(7583)}, Result::Cancelled);
    ASSERT_EQ(questions.askedReplacement.size(), 1u);
}

TEST(ReplaceWindowTexts, ItemTypeOfEveryList) {
    const std::pair<const char*, const char*> cases[] = {
        {"Customer:Jobs", "Customer:Job"}, {"Employees", "Employee"},         {"Vendors", "Vendor"},
        {"Other Names", "Other Name"},     {"Service Items", "Service Item"}, {"Classes", "Class"}};
    for (const auto& [list, type] : cases)
        EXPECT_EQ(interchange::listItemType(list), type);
    EXPECT_EQ(interchange::mergeTitle("Class"), "Replace Class");
    EXPECT_TRUE(interchange::replacementExplanation(100, "Otto").contains("performed by Otto. This name"));
    // No title is returned for type 7.
    EXPECT_TRUE(interchange::replacementTitle(7).isEmpty());
}

} // namespace
