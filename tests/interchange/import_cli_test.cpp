// chronel-cli import, run as its own process: exit statuses, messages, a file left as it was, and
// a process killed at any point leaving either the old rows or the new ones.

#include "../../bench/tlx_generator.h"
#include "cli_run.h"
#include "import_support.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <csignal>

using namespace testing_support;

namespace {

using cli_run::Outcome;
using cli_run::program;
using cli_run::run;

class ImportCliTest : public ChronelTest {
protected:
    QStringList dump(const QString& path) {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
        QStringList rows = dumpTables(db);
        db.Close();
        return rows;
    }
    QString list(const char* name, const std::vector<ListRow>& rows,
                 const QByteArray& header = timerHeader()) {
        const QString p = tempPath(QString::fromLatin1(name));
        writeFile(p, listFile(rows, header));
        return p;
    }
};

TEST_F(ImportCliTest, ImportsRefusesAndStopsOnAMovedNameInUse) {
    const QString timer = copyTemplate();
    const std::vector<ListRow> first{row(tlx::EMP, "Ann", 1), row(tlx::CUST, "C", 13),
                                     row(tlx::OTHERNAME, "Otto", 30), row(tlx::VEND, "Old vendor", 40)};
    Outcome r = run({"import", timer, list("first.tlx", first)});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Data imported successfully.")) << r.err.toStdString();
    QStringList rows = dump(timer);
    EXPECT_TRUE(rows.filter("Names:").filter("|Otto|").size() == 1);

    // An activity of Ann for C, and one for the vendor that the next file drops (kept unasked).
    ASSERT_TRUE(runSql(timer, "INSERT INTO \"Activities\"(\"Name ID\", \"CustJob ID\", \"UserDate\") "
                              "SELECT (SELECT \"ID\" FROM \"Names\" WHERE \"RefNum\" = 1 AND \"Type\" = 1), "
                              "(SELECT \"ID\" FROM \"Names\" WHERE \"RefNum\" = 13 AND \"Type\" = 0), 46000;"
                              "INSERT INTO \"Activities\"(\"Name ID\", \"UserDate\") "
                              "SELECT (SELECT \"ID\" FROM \"Names\" WHERE \"RefNum\" = 40), 46000;"));
    const QStringList before = dump(timer);

    struct Case {
        const char* what;
        QString file;
        QString message;
    };
    const std::vector<Case> refused{
        {"exported by this program", list("own.tlx", first, timerHeader("Acme Ltd", "1234567", "Y")),
         "reimport a Chronel file"},
        {"another company", list("other.tlx", first, timerHeader("Other Co", "5")), "company 'Other Co'"},
        {"C became an other name while in use",
         list("moved.tlx", {row(tlx::EMP, "Ann", 1), row(tlx::OTHERNAME, "C", 13), row(tlx::CUST, "D", 14)}),
         "'C'"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        r = run({"import", timer, c.file});
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_EQ(dump(timer), before);
    }

    // Entries in use that the file lacks are kept without a question.
    r = run({"import", timer,
             list("second.tlx",
                  {row(tlx::EMP, "Ann", 1), row(tlx::CUST, "C", 13), row(tlx::OTHERNAME, "Olga", 31)})});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(dump(timer).filter("|Old vendor|").size(), 1);
    EXPECT_EQ(dump(timer).filter("|Otto|").size(), 0);

    // The command line itself.
    r = run({"import", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.contains("TIMERFILE")) << r.out.toStdString();
    EXPECT_EQ(run({"import", timer}).status, 2);
    EXPECT_EQ(run({"import", timer, tempPath("absent.tlx")}).status, 1);
}

// The three lists with levels, each entry as "name < parent's name, level", read straight from the
// file (the top-level "<None>" rows left out).
QStringList levels(const QString& path) {
    static const char* const sql =
        "SELECT 'C ' || n.NameStr || ' < ' || ifnull(p.NameStr, '-') || ', ' || i.\"Indent Level\" "
        "FROM Names n JOIN \"Customer Info\" i ON i.\"Name ID\" = n.ID LEFT JOIN Names p ON p.ID = i.Parent "
        "WHERE n.NameStr <> '<None>' "
        "UNION ALL SELECT 'I ' || t.Name || ' < ' || ifnull(p.Name, '-') || ', ' || i.\"Indent Level\" "
        "FROM Items t JOIN \"Service Item Info\" i ON i.\"Item ID\" = t.ID LEFT JOIN Items p ON p.ID = "
        "i.Parent "
        "WHERE t.Name <> '<None>' "
        "UNION ALL SELECT 'K ' || c.Name || ' < ' || ifnull(p.Name, '-') || ', ' || c.\"Indent Level\" "
        "FROM Classes c LEFT JOIN Classes p ON p.ID = c.Parent WHERE c.Name <> '<None>' ORDER BY 1";
    QStringList rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK) {
        while (sqlite3_step(q) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    return rows;
}

// A name that ends in a quote (Acme, "Ltd") is the same text as the first level of its children's
// names: every level links under its parent, on a first import, a re-import, and a re-import into
// a file whose entry an earlier reader stored without its closing quote.
TEST_F(ImportCliTest, NamesEndingInAQuoteLinkTheirChildren) {
    const QString top = QStringLiteral("Acme, \"Ltd\"");
    const QString mid = top + QStringLiteral(":Roof");
    const QString deep = mid + QStringLiteral(":Tiles, \"A\"");
    std::vector<ListRow> rows{row(tlx::EMP, "Ann", 1)};
    int ref = 10;
    for (const QString& type : {tlx::CUST, tlx::INVITEM, tlx::CLASS})
        for (const QString& name : {top, mid, deep})
            rows.push_back(row(type, name, ref++));
    const QString file = list("quotes.tlx", rows);
    QStringList expected;
    for (const char* list : {"C ", "I ", "K "}) {
        expected << list + top + QStringLiteral(" < -, 0");
        expected << list + mid + QStringLiteral(" < ") + top + QStringLiteral(", 1");
        expected << list + deep + QStringLiteral(" < ") + mid + QStringLiteral(", 2");
    }
    expected.sort();

    const QString timer = copyTemplate();
    for (const char* step : {"first import", "re-import", "re-import over names without their quote"}) {
        SCOPED_TRACE(step);
        if (QByteArray(step).endsWith("quote")) {
            ASSERT_TRUE(runSql(timer, "UPDATE Names SET NameStr = 'Acme, \"Ltd' WHERE RefNum = 10;"
                                      "UPDATE Items SET Name = 'Acme, \"Ltd' WHERE RefNum = 13;"
                                      "UPDATE Classes SET Name = 'Acme, \"Ltd' WHERE RefNum = 16;"
                                      "UPDATE \"Customer Info\" SET Parent = -1, \"Indent Level\" = 0;"));
        }
        const Outcome r = run({"import", timer, file});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("Error"))) << r.err.toStdString();
        EXPECT_EQ(levels(timer), expected);
    }
}

// Messages about a malformed list file say where in it the fault lies, and quote a value from it in
// at most 80 characters; the timer file is left as it was.
TEST_F(ImportCliTest, MalformedFileMessagesNameTheLineAndColumnAndCutLongValues) {
    const QList<QByteArray> good = fileBytes(QStringLiteral(CHRONEL_FIXTURES "/lists_small.tlx")).split('\n');
    // Fields of line `line` (counting from 1) replaced.
    auto changed = [&](const char* name, int line, const std::vector<std::pair<int, QByteArray>>& values) {
        QList<QByteArray> lines = good;
        QList<QByteArray> fields = lines[line - 1].chopped(1).split('\t'); // without its CR
        for (const auto& [field, value] : values)
            fields[field] = value;
        lines[line - 1] = fields.join('\t') + '\r';
        const QString path = tempPath(QString::fromLatin1(name));
        writeFile(path, lines.join('\n'));
        return path;
    };
    const QByteArray huge(1000000, 'N');
    const QString timer = copyTemplate();
    ASSERT_EQ(run({"import", timer, QStringLiteral(CHRONEL_FIXTURES "/lists_small.tlx")}).status, 0);
    const QStringList before = dump(timer);
    const struct {
        const char* what;
        QString file;
        QString where;   // what the message begins with, after the file's name
        QString message; // and what it then says
    } cases[] = {
        {"a reference number that is no number", changed("refnum.tlx", 7, {{2, "x7"}}),
         "line 7, column REFNUM", "Error 13 - Type mismatch"},
        {"a lone LF in a number", changed("lf.tlx", 6, {{32, "0\n1"}}), "line 6, column DELCOUNT",
         "Error 13 - Type mismatch"},
        {"a name of a million characters", changed("name.tlx", 6, {{1, huge}, {2, "1 2"}}),
         "line 6, column REFNUM", QString::fromLatin1(huge.left(80)) + QStringLiteral("\u2026: Error 13")},
        {"another company's name of a million characters", changed("company.tlx", 2, {{3, huge}, {6, "99"}}),
         "line 2, column COMPANYCREATETIME",
         QStringLiteral("company '") + QString::fromLatin1(huge.left(80)) + QStringLiteral("\u2026'.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString& file = c.file;
        const Outcome r = run({"import", timer, file});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.contains(file + QStringLiteral(", ") + c.where + QStringLiteral(": ")))
            << r.err.left(2000).toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.left(2000).toStdString();
        for (const QString& line : r.err.split(QLatin1Char('\n')))
            EXPECT_LT(line.size(), 400) << line.left(400).toStdString();
        EXPECT_EQ(dump(timer), before);
    }
}

// An entry whose parent the timer file lacks is imported with a message that names its line but no
// column: linking it reads no column of the row. A value at fault in a later row still names its
// column.
TEST_F(ImportCliTest, ParentChainMessagesNameTheLineButNoColumn) {
    const std::vector<ListRow> rows{
        row(tlx::EMP, "Ann", 1),                                   // data on line 6
        row(tlx::CUST, "Acme", 2),                                 // 8
        row(tlx::CUST, "Nobody:Kitchen", 3),                       // 10
        row(tlx::CUST, "Acme:Roof:Tiles", 4),                      // 12: Acme is there, Acme:Roof is not
        row(tlx::INVITEM, "Tools:Saw", 5, {{tlx::DESC, "Blade"}}), // 14
        row(tlx::CLASS, "East:Pier", 6),                           // 16
    };
    const QString timer = copyTemplate();
    const QString file = list("chain.tlx", rows);
    const QString chainMessages[] = {
        file + QStringLiteral(", line 10: Nobody:Kitchen: Error 3021 - No current record."),
        file + QStringLiteral(", line 12: Acme:Roof:Tiles: Error 3021 - No current record."),
        file + QStringLiteral(", line 14: Tools:Saw: Error 3021 - No current record."),
        file + QStringLiteral(", line 16: East:Pier: Error 3021 - No current record."),
    };
    Outcome r = run({"import", timer, file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.err.split(QLatin1Char('\n'));
    for (const QString& message : chainMessages)
        EXPECT_TRUE(lines.contains(message)) << message.toStdString() << "\n" << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("column"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Data imported successfully."))) << r.err.toStdString();

    // The same rows with a deletion count that is no number after them: the chain's message is as
    // before, the number's names its column, and nothing is kept.
    std::vector<ListRow> bad = rows;
    bad.push_back(row(tlx::VEND, "Supplies", 7, {{tlx::DELCOUNT, "x1"}})); // 18
    const QStringList before = dump(timer);
    r = run({"import", timer, list("bad.tlx", bad)});
    EXPECT_EQ(r.status, 1);
    const QString badFile = tempPath(QStringLiteral("bad.tlx"));
    EXPECT_TRUE(
        r.err.split(QLatin1Char('\n'))
            .contains(badFile + QStringLiteral(", line 10: Nobody:Kitchen: Error 3021 - No current record.")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(
        badFile + QStringLiteral(", line 18, column DELCOUNT: Supplies: Error 13 - Type mismatch")))
        << r.err.toStdString();
    EXPECT_EQ(dump(timer), before);
}

// Kills the import at points through reading, reconciliation and commit. Each time the file must
// open as it is and hold exactly the rows before the import or exactly those after it.
TEST_F(ImportCliTest, KilledImportLeavesOldOrNewRows) {
    const QString base = copyTemplate(QStringLiteral("base.tdb"));
    const QString small = tempPath("small.tlx");
    const QString large = tempPath("large.tlx");
    bench::writeListFile(small, 200);
    bench::writeListFile(large, 1500);
    Outcome r = run({"import", base, small});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList oldRows = dump(base);
    const QString full = tempPath("full.tdb");
    ASSERT_TRUE(QFile::copy(base, full));
    r = run({"import", full, large});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList newRows = dump(full);
    ASSERT_NE(oldRows, newRows);

    struct Point {
        const char* progressLine; // killed once this line is seen ...
        int delayMs;              // ... and this much later
    };
    // Reading ends a little after the 90% line; the clean-up and the commit follow within tens of ms.
    std::vector<Point> points{{"import: 10%", 0}, {"import: 50%", 0}};
    for (int ms = 0; ms <= 120; ms += 10)
        points.push_back({"import: 90%", ms});
    int old = 0;
    int fresh = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const QString timer = tempPath(QStringLiteral("kill%1.tdb").arg(i));
        ASSERT_TRUE(QFile::copy(base, timer));
        QProcess p;
        p.start(program(), {"import", timer, large});
        ASSERT_TRUE(p.waitForStarted());
        QByteArray err;
        QElapsedTimer waited;
        waited.start();
        while (!err.contains(points[i].progressLine) && p.state() == QProcess::Running &&
               waited.elapsed() < 60000) {
            p.waitForReadyRead(20);
            err += p.readAllStandardError();
        }
        if (points[i].delayMs > 0)
            p.waitForFinished(points[i].delayMs);
        const bool finishedFirst = p.state() != QProcess::Running;
        if (!finishedFirst)
            ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished();

        // Sound as it lies on the disk (SQLite rolls back a hot journal), and opened exclusively.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(timer.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(db);
        const QStringList rows = dump(timer);
        const bool isOld = rows == oldRows;
        const bool isNew = rows == newRows;
        EXPECT_TRUE(isOld || isNew) << "kill point " << i;
        old += isOld;
        fresh += isNew;
        std::printf("kill at '%s' + %d ms: %s%s\n", points[i].progressLine, points[i].delayMs,
                    isOld   ? "old rows"
                    : isNew ? "new rows"
                            : "NEITHER",
                    finishedFirst ? " (finished before the kill)" : "");
    }
    std::printf("%zu trials: %d old, %d new\n", points.size(), old, fresh);
}

} // namespace
