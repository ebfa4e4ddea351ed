// The import's preview: what it reports against what the tables hold before and after the
// commit, and what a cancel or a discard at the preview leaves.

#include "import_support.h"
#include "interchange/importpreview.h"
#include "interchange/listimport.h"
#include "resources/strings.h"
#include "store/state.h"
#include "test_support.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>
#include <set>

using namespace testing_support;
using interchange::ImportPreview;
using interchange::ImportQuestions;
using interchange::ListImport;
using Result = ListImport::Result;

namespace {

// Answers the clean-up by the entry's name (Keep, or Replace with a named candidate) and the
// preview as told, keeping a copy of what the preview said.
class PreviewQuestions : public ImportQuestions {
public:
    // Maps an entry's name to the name of the candidate that replaces it. askUnseenEntry answers
    // Keep for any entry not found here.
    std::map<QString, QString> replaceWith; // entry -> candidate; an entry not here is kept
    // Returned by previewImport. previews counts its calls, and seen holds the summaries of the
    // latest call only.
    PreviewAnswer answer = CommitImport;
    bool preview = true;
    int previews = 0;
    std::array<ImportPreview::ListSummary, ImportPreview::ListCount> seen{};

    // Picks the ID and name columns by list: "Item ID"/"Name" for Service Items, "ID"/"Name" for
    // Classes, otherwise "Name ID"/"NameStr". For example, {"K3", "K1"} asked for Classes finds
    // the candidate whose "Name" is K1 and writes its "ID" as the replacement.
    MergeAnswer askUnseenEntry(const QString& listName, const QString& itemName, qint32,
                               const dao::Recordset& candidates, qint32* replacementId) override {
        const auto at = replaceWith.find(itemName);
        if (at == replaceWith.end())
            return Keep;
        const QString idColumn = listName == QLatin1String("Service Items") ? "Item ID"
                                 : listName == QLatin1String("Classes")     ? "ID"
                                                                            : "Name ID";
        const QString nameColumn = idColumn == QLatin1String("Name ID") ? "NameStr" : "Name";
        // The candidates arrive as a const reference, so a copy is used to move through them.
        dao::Recordset c = candidates;
        for (c.MoveFirst(); !c.eof(); c.MoveNext())
            if (c.value(nameColumn).toString() == at->second) {
                *replacementId = c.value(idColumn).toInt();
                return Replace;
            }
        // A named candidate that is not among those offered fails the test and cancels the import.
        ADD_FAILURE() << "no candidate " << at->second.toStdString();
        return Cancel;
    }
    // No test here expects this question, so any call fails the test.
    qint32 askReplacementName(int, const QString& name, const dao::Recordset&) override {
        ADD_FAILURE() << "unexpected replacement question about " << name.toStdString();
        return -1;
    }
    bool wantsPreview() override { return preview; }
    // Copies each list's summary so that the test can read them after RunImport returns.
    PreviewAnswer previewImport(const ImportPreview& p) override {
        ++previews;
        for (int l = 0; l < ImportPreview::ListCount; ++l)
            seen[static_cast<size_t>(l)] = p.list(static_cast<ImportPreview::List>(l));
        return answer;
    }
};

// ---------------------------------------------------------------------------------------------
// An independent reading of the lists: every entry with every field of its rows, straight from
// the tables, so that the preview can be checked against the tables themselves.

struct DumpedEntry {
    // Holds an ImportPreview::List value; it stays -1 until the dump sets it.
    int list = -1;
    QString name;
    std::map<QString, QString> fields;
};
using Dump = std::map<std::pair<int, qint64>, DumpedEntry>; // (0 names, 1 items, 2 classes; ID)

// IDs, links, flags and the name columns are left out of the comparison. A rename or a move
// therefore shows only in the entry's name or list, and never as a changed field.
const std::set<QString> kNotCompared{
    "ID",         "Old ID",     "Name ID", "Cust ID",      "Ref ID", "Item ID",  "SeenOnImport", "WasOther",
    "WasCustJob", "UnQualName", "Parent",  "Indent Level", "Type",   "Exported", "NameStr",      "Name"};

// Reads every row of a table as a column-to-value map. A NULL becomes an invalid QVariant, whose
// toString() is empty, so NULL and an empty string compare as equal.
std::vector<std::map<QString, QVariant>> tableRows(const char* table) {
    std::vector<std::map<QString, QVariant>> out;
    dao::ForwardReader rows = App().TimerDB.OpenForwardOnly(QString::fromLatin1(table));
    while (rows.next()) {
        std::map<QString, QVariant> r;
        for (int i = 0; i < rows.columnCount(); ++i)
            r[rows.columnName(i)] = rows.isNull(i) ? QVariant() : rows.value(i);
        out.push_back(std::move(r));
    }
    return out;
}

void addFields(DumpedEntry& e, const std::map<QString, QVariant>& r) {
    for (const auto& [column, value] : r)
        if (!kNotCompared.count(column))
            e.fields[column] = value.toString();
}

// Entries are keyed by (table group, ID), not by name. A rename keeps its key, and a move between
// the name lists keeps its Names ID, so expectedLines sees both as one entry whose name or list
// differs.
Dump dumpLists() {
    Dump d;
    // Indexed by the Names "Type" column: 0 customers and jobs, 1 employees, 2 vendors, 3 other
    // names.
    const int listOfType[] = {ImportPreview::CustJobs, ImportPreview::Employees, ImportPreview::Vendors,
                              ImportPreview::OtherNames};
    for (const auto& r : tableRows("Names")) {
        if (r.at("NameStr").toString() == "<None>")
            continue;
        DumpedEntry e;
        e.list = listOfType[r.at("Type").toInt()];
        e.name = r.at("NameStr").toString();
        addFields(e, r);
        d[{0, r.at("ID").toLongLong()}] = e;
    }
    // "Job Info" points at a Customer Info ID through "Cust ID". This map turns that ID into the
    // owning Name ID, so job fields land on that name's entry. Customer Info must come first in
    // the list below so the map is filled before any job row is read.
    std::map<qint64, qint64> custOwner; // Customer Info ID -> Name ID
    for (const auto& [table, key] :
         std::vector<std::pair<const char*, const char*>>{{"Customer Info", "Name ID"},
                                                          {"Contact Info", "Ref ID"},
                                                          {"Vendor Info", "Name ID"},
                                                          {"Other Name Info", "Name ID"},
                                                          {"Employee Info", "Name ID"},
                                                          {"Job Info", "Cust ID"}}) {
        for (const auto& r : tableRows(table)) {
            qint64 owner = r.at(key).toLongLong();
            if (QLatin1String(table) == QLatin1String("Customer Info"))
                custOwner[r.at("ID").toLongLong()] = owner;
            if (QLatin1String(table) == QLatin1String("Job Info"))
                owner = custOwner[owner];
            // Info rows whose owner is not a dumped entry, such as the "<None>" name, are dropped.
            // When two info tables share a column, the later table's value overwrites the earlier
            // one.
            const auto at = d.find({0, owner});
            if (at != d.end())
                addFields(at->second, r);
        }
    }
    // Items and classes get their own key groups, 1 and 2, so their IDs cannot collide with Names
    // IDs.
    for (const auto& r : tableRows("Items"))
        if (r.at("Name").toString() != "<None>") {
            DumpedEntry e{ImportPreview::ServiceItems, r.at("Name").toString(), {}};
            addFields(e, r);
            d[{1, r.at("ID").toLongLong()}] = e;
        }
    for (const auto& r : tableRows("Classes"))
        if (r.at("Name").toString() != "<None>") {
            DumpedEntry e{ImportPreview::Classes, r.at("Name").toString(), {}};
            addFields(e, r);
            d[{2, r.at("ID").toLongLong()}] = e;
        }
    return d;
}

// One line per entry the preview should report, from the two dumps (kept names given).
std::set<QString> expectedLines(const Dump& before, const Dump& after, const std::set<QString>& kept) {
    std::set<QString> lines;
    auto line = [&](int list, const QString& kind, const QString& text) {
        lines.insert(QString::number(list) + QLatin1Char('|') + kind + QLatin1Char('|') + text);
    };
    // A key present only before is removed, and a key present only after is added.
    for (const auto& [key, b] : before)
        if (!after.count(key))
            line(b.list, "removed", b.name);
    for (const auto& [key, a] : after) {
        const auto was = before.find(key);
        if (was == before.end()) {
            line(a.list, "added", a.name);
            continue;
        }
        const DumpedEntry& b = was->second;
        // Compares the union of both entries' columns; a column one side lacks counts as a null
        // QString there. The names of the differing columns are sorted so they match previewLines'
        // sorted field list.
        QStringList changed;
        std::set<QString> columns;
        for (const auto& f : a.fields)
            columns.insert(f.first);
        for (const auto& f : b.fields)
            columns.insert(f.first);
        for (const QString& c : columns) {
            const auto x = a.fields.find(c);
            const auto y = b.fields.find(c);
            const QString nowValue = x == a.fields.end() ? QString() : x->second;
            const QString thenValue = y == b.fields.end() ? QString() : y->second;
            if (nowValue != thenValue)
                changed << c;
        }
        changed.sort();
        const QString fields = changed.join(',');
        // Precedence runs moved, then kept, then renamed, then changed; an entry with none of
        // these gives no line. Eve, whose ID 3 goes from Employees to OtherNames, gives
        // "<OtherNames>|moved|Eve>Eve|<Employees>|<fields>".
        if (a.list != b.list)
            line(a.list, "moved", b.name + ">" + a.name + "|" + QString::number(b.list) + "|" + fields);
        else if (kept.count(a.name))
            line(a.list, "kept", a.name);
        else if (a.name != b.name)
            line(a.list, "renamed", b.name + ">" + a.name + "|" + fields);
        else if (!changed.isEmpty())
            line(a.list, "changed", a.name + "|" + fields);
    }
    return lines;
}

// Writes the preview's entries in the same line format as expectedLines, so the two sets compare
// directly. Any kind other than the six handled below is skipped.
std::set<QString> previewLines(const PreviewQuestions& q) {
    std::set<QString> lines;
    for (int l = 0; l < ImportPreview::ListCount; ++l)
        for (const ImportPreview::Entry& e : q.seen[static_cast<size_t>(l)].entries) {
            // The sets can only match if fieldNames yields the same column names that the table
            // dumps compare.
            QStringList fields = ImportPreview::fieldNames(e.fields);
            fields.sort();
            const QString f = fields.join(',');
            QString text;
            switch (e.kind) {
            case ImportPreview::Added:
            case ImportPreview::Removed:
            case ImportPreview::Kept:
                text = e.name;
                break;
            case ImportPreview::Changed:
                text = e.name + "|" + f;
                break;
            case ImportPreview::Renamed:
                text = e.oldName + ">" + e.name + "|" + f;
                break;
            // A move without an old name uses the current name on both sides, matching
            // expectedLines' b.name>a.name when the name stayed the same.
            case ImportPreview::Moved:
                text = (e.oldName.isNull() ? e.name : e.oldName) + ">" + e.name + "|" +
                       QString::number(e.fromList) + "|" + f;
                break;
            default:
                continue;
            }
            // The prefix is the index of the summary the entry came from. kindKey must give the
            // same words that expectedLines writes.
            lines.insert(QString::number(l) + QLatin1Char('|') + ImportPreview::kindKey(e.kind) +
                         QLatin1Char('|') + text);
        }
    return lines;
}

// Each test works on a fresh copy of the template, opened as the timer file.
class ImportPreviewTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        openAsTimerFile(copyTemplate());
    }
    // Each call writes a new file (lists1.tlx, lists2.tlx, ...) and runs one import with the
    // shared questions.
    Result import(const std::vector<ListRow>& rows) {
        const QString listPath = tempPath(QStringLiteral("lists%1.tlx").arg(++files_));
        writeFile(listPath, listFile(rows));
        ListImport run(questions, nullptr);
        return run.RunImport(listPath);
    }
    // Returns -1 when no row has that name. The table and column go into the SQL as quoted
    // identifiers, and the name is bound as a parameter.
    qint64 id(const char* table, const char* nameColumn, const QString& name) {
        dao::Statement s =
            App().TimerDB.prepare(QStringLiteral("SELECT \"ID\" FROM \"%1\" WHERE \"%2\" = ?1")
                                      .arg(QString::fromLatin1(table), QString::fromLatin1(nameColumn)));
        s.bindText(1, name);
        dao::ForwardReader r = s.query();
        return r.next() ? r.toInt(0) : -1;
    }
    // An empty name is stored as 0 in that column, meaning no customer or job, item or class.
    void addActivity(const QString& person, const QString& custJob, const QString& item,
                     const QString& klass) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
        rs.AddNew();
        rs.setValue("Name ID", id("Names", "NameStr", person));
        rs.setValue("CustJob ID", custJob.isEmpty() ? 0 : id("Names", "NameStr", custJob));
        rs.setValue("Service ID", item.isEmpty() ? 0 : id("Items", "Name", item));
        rs.setValue("Class ID", klass.isEmpty() ? 0 : id("Classes", "Name", klass));
        rs.setValue("UserDate", 46000.0);
        rs.Update();
        rs.Close();
    }
    // Lists with entries of every kind, and activities that the second import moves.
    void fillFirst() {
        // The first fill runs without a preview. Every committing import in these tests first
        // queues an OK for message 7578.
        questions.preview = false;
        messages.answerNext(platform::vbOK, LoadResString(7578));
        ASSERT_EQ(import(first()), Result::Committed);
        // These activities use entries that the second file drops (A, S3, K3, D, S5), so the
        // second import must ask whether to keep or replace them.
        addActivity("Ann", "A", "S3", "K3");
        addActivity("Bob", "D", "S5", "K1");
        addActivity("O3", "B", "", "");
        questions.preview = true;
    }
    static std::vector<ListRow> first() {
        using namespace tlx;
        return {row(EMP, "Ann", 1),       row(EMP, "Bob", 2),       row(EMP, "Eve", 3),
                row(EMP, "Gus", 5),       row(CUST, "A", 10),       row(CUST, "A:x", 11),
                row(CUST, "B", 12),       row(CUST, "C", 13),       row(CUST, "D", 14),
                row(VEND, "V1", 40),      row(VEND, "V2", 41),      row(VEND, "V3", 42),
                row(VEND, "V5", 44),      row(OTHERNAME, "O1", 30), row(OTHERNAME, "O2", 31),
                row(OTHERNAME, "O3", 32), row(OTHERNAME, "O4", 33), row(INVITEM, "S1", 70, {{DESC, "d1"}}),
                row(INVITEM, "S2", 71),   row(INVITEM, "S3", 72),   row(INVITEM, "S3:sub", 73),
                row(INVITEM, "S5", 75),   row(CLASS, "K1", 80),     row(CLASS, "K2", 81),
                row(CLASS, "K3", 82),     row(CLASS, "K4", 83)};
    }
    // Adds, changes, renames, moves and removes entries in every list.
    static std::vector<ListRow> second() {
        using namespace tlx;
        // The record numbers tie entries across the files. Ref 2 renamed to Robert is a rename,
        // and ref 30, 40 or 3 under another type is a move. Refs absent here, such as Gus, A, A:x,
        // S3:sub or K4, are removals.
        return {row(EMP, "Ann", 1, {{FIRSTNAME, "Anne"}}),
                row(EMP, "Robert", 2),
                row(EMP, "Finn", 4),
                row(EMP, "O1", 30), // was an other name
                row(CUST, "B", 12, {{PHONE1, "555-1"}}),
                row(CUST, "C2", 13),
                row(CUST, "E", 15),
                row(CUST, "V1", 40), // was a vendor
                row(VEND, "V2", 41, {{TAXID, "12-3"}}),
                row(VEND, "V3b", 42),
                row(VEND, "V4", 43),
                row(OTHERNAME, "O2", 31, {{PHONE1, "555-2"}}),
                row(OTHERNAME, "O3b", 32),
                row(OTHERNAME, "O5", 34),
                row(OTHERNAME, "Eve", 3), // was an employee
                row(INVITEM, "S1", 70, {{DESC, "d2"}}),
                row(INVITEM, "S2b", 71),
                row(INVITEM, "S4", 74),
                row(CLASS, "K1", 80, {{TIMESTAMP, "99"}}),
                row(CLASS, "K2b", 81),
                row(CLASS, "K5", 84)};
    }

    PreviewQuestions questions;

private:
    int files_ = 0;
};

TEST_F(ImportPreviewTest, ReportsWhatTheCommitChangedInEveryList) {
    fillFirst();
    // Replacing A, S3 and K3 moves their activities to B, S2b and K1. D and S5 are answered Keep.
    questions.replaceWith = {{"A", "B"}, {"S3", "S2b"}, {"K3", "K1"}}; // D and S5 are kept
    const Dump before = dumpLists();
    messages.answerNext(platform::vbOK, LoadResString(7578));
    ASSERT_EQ(import(second()), Result::Committed);
    ASSERT_EQ(questions.previews, 1);
    const Dump after = dumpLists();

    // Entry by entry, as the tables before and after the commit tell it.
    EXPECT_EQ(previewLines(questions), expectedLines(before, after, {"D", "S5"}));

    // The counts, list by list: added, changed, renamed, moved, removed, kept, activities replaced.
    using Counts = std::array<qint64, ImportPreview::KindCount>;
    // CustJobs traced: E added, B changed, C to C2 renamed, V1 moved in, A and A:x removed (2), D
    // kept, and A's activity replaced by B. Service items likewise remove S3 and S3:sub and keep
    // S5.
    const std::map<ImportPreview::List, Counts> expected{{ImportPreview::CustJobs, {1, 1, 1, 1, 2, 1, 1}},
                                                         {ImportPreview::Vendors, {1, 1, 1, 0, 1, 0, 0}},
                                                         {ImportPreview::OtherNames, {1, 1, 1, 1, 1, 0, 0}},
                                                         {ImportPreview::Employees, {1, 1, 1, 1, 1, 0, 0}},
                                                         {ImportPreview::ServiceItems, {1, 1, 1, 0, 2, 1, 1}},
                                                         {ImportPreview::Classes, {1, 1, 1, 0, 2, 0, 1}}};
    for (const auto& [list, counts] : expected)
        EXPECT_EQ(questions.seen[list].counts, counts) << ImportPreview::listName(list).toStdString();

    // A few entries as the user reads them.
    std::set<QString> described;
    for (const auto& summary : questions.seen)
        for (const auto& e : summary.entries)
            described.insert(ImportPreview::describe(e));
    // describe writes a change as "name [fields]", a rename with an arrow, a move with its source
    // list, and a replacement with its activity count.
    for (const char* text : {"B [Phone]", "Ann [First]", "C \u2192 C2", "Eve (from Employees)", "S1 [Desc]",
                             "A \u2192 B: 1 activity", "K3 \u2192 K1: 1 activity"})
        EXPECT_TRUE(described.count(QString::fromUtf8(text))) << text;
}

// Names whose own rows stay as they were while only their info rows come, change or go: a job's
// dates, a customer's ship-to address and type, a contact, a vendor's type.
TEST_F(ImportPreviewTest, ChangesOnlyInInfoRowsAreReportedAsTheTablesTellThem) {
    using namespace tlx;
    // The first import creates the entries. The second changes only info fields such as contact,
    // type and job description, and the third clears or changes them again, while each name's own
    // row stays the same.
    const std::vector<std::vector<ListRow>> imports = {
        {row(CUST, "P", 10), row(CUST, "P:j", 11, {{JOBDESC, "first"}}), row(VEND, "W", 20),
         row(OTHERNAME, "Q", 30, {{CONT1, "Quinn"}})},
        {row(CUST, "P", 10, {{CONT1, "Pat"}, {CTYPE, "Retail"}}), row(CUST, "P:j", 11, {{JOBDESC, "second"}}),
         row(VEND, "W", 20, {{VTYPE, "Supplies"}}), row(OTHERNAME, "Q", 30)},
        {row(CUST, "P", 10), row(CUST, "P:j", 11), row(VEND, "W", 20),
         row(OTHERNAME, "Q", 30, {{CONT1, "Q"}})},
    };
    for (size_t i = 0; i < imports.size(); ++i) {
        SCOPED_TRACE(i);
        const Dump before = dumpLists();
        messages.answerNext(platform::vbOK, LoadResString(7578));
        ASSERT_EQ(import(imports[i]), Result::Committed);
        const Dump after = dumpLists();
        const std::set<QString> lines = previewLines(questions);
        EXPECT_EQ(lines, expectedLines(before, after, {}));
        // After the first import, info-only changes must still be reported.
        if (i > 0) {
            EXPECT_FALSE(lines.empty());
        }
        // The counts, taken before the entries are read, agree with them.
        for (const ImportPreview::ListSummary& summary : questions.seen)
            for (int k = 0; k < ImportPreview::ActivitiesReplaced; ++k)
                EXPECT_EQ(summary.counts[static_cast<size_t>(k)],
                          std::count_if(summary.entries.begin(), summary.entries.end(),
                                        [k](const ImportPreview::Entry& e) { return e.kind == k; }));
    }
}

TEST_F(ImportPreviewTest, CancelOrDiscardAtThePreviewLeavesEveryTableAsBefore) {
    fillFirst();
    struct Case {
        ImportQuestions::PreviewAnswer answer;
        Result result;
        QStringList messages;
    };
    // Cancelling is followed by message 7583; discarding shows no message.
    for (const Case& c : {Case{ImportQuestions::CancelImport, Result::Cancelled, {LoadResString(7583)}},
                          Case{ImportQuestions::DiscardImport, Result::Discarded, {}}}) {
        SCOPED_TRACE(c.answer);
        questions.answer = c.answer;
        // Compares the schema and every row of every table, not just the lists.
        const QStringList before = dumpTables(App().TimerDB);
        for (const QString& m : c.messages)
            messages.answerNext(platform::vbOK, m);
        EXPECT_EQ(import(second()), c.result);
        EXPECT_EQ(dumpTables(App().TimerDB), before);
        // The copies the preview compared with are gone with the transaction.
        dao::ForwardReader temp =
            App().TimerDB.prepare(QStringLiteral("SELECT name FROM sqlite_temp_master")).query();
        EXPECT_FALSE(temp.next());
        temp.close();
        dao::ForwardReader databases =
            App().TimerDB.prepare(QStringLiteral("SELECT name FROM pragma_database_list")).query();
        QStringList names;
        while (databases.next())
            names << databases.toString(0);
        EXPECT_FALSE(names.contains("pv"))
            << names.join(",").toStdString() << ": the copies' own database is detached";
    }
}

TEST_F(ImportPreviewTest, TheSameFileAgainReportsOnlyWhatIsKeptAndNoPreviewIsAsked) {
    fillFirst();
    questions.replaceWith = {{"A", "B"}, {"S3", "S2b"}, {"K3", "K1"}};
    messages.answerNext(platform::vbOK, LoadResString(7578));
    // The first of these imports makes the replacements and removals. The second repeats the same
    // file, so only D and S5 remain to report, kept again.
    ASSERT_EQ(import(second()), Result::Committed);
    messages.answerNext(platform::vbOK, LoadResString(7578));
    ASSERT_EQ(import(second()), Result::Committed);
    // Only what the file still lacks and activities still use is reported: kept again.
    QStringList reported;
    for (const auto& summary : questions.seen)
        for (const auto& e : summary.entries)
            reported << ImportPreview::kindKey(e.kind) + ':' + e.name;
    // Entries come in list order, then in each list's entry order.
    EXPECT_EQ(reported, QStringList({"kept:D", "kept:S5"}));

    // With wantsPreview false, previewImport is not called, so the count stays at 2.
    questions.preview = false;
    messages.answerNext(platform::vbOK, LoadResString(7578));
    ASSERT_EQ(import(second()), Result::Committed);
    EXPECT_EQ(questions.previews, 2);
}

// A default preview still names all six record kinds, each with all seven counts, and QJsonObject
// gives the keys in sorted order.
TEST(ImportPreviewText, JsonHasAMemberPerRecordKindWithEveryCount) {
    ImportPreview empty;
    const QJsonObject json = QJsonDocument::fromJson(empty.toJson()).object();
    EXPECT_EQ(json.keys(), QStringList({"CLASS", "CUST", "EMP", "INVITEM", "OTHERNAME", "VEND"}));
    for (const QString& kind : json.keys())
        EXPECT_EQ(json[kind].toObject().keys(), QStringList({"activitiesReplaced", "added", "changed", "kept",
                                                             "moved", "removed", "renamed"}));
    EXPECT_TRUE(empty.isEmpty());
}

} // namespace
