// chronel-cli report and list: the totals of the summary as an aligned table, as CSV parsed back
// by a reader of RFC 4180, and as JSON parsed back; the list names that completion offers.

#include "../activities/summary_data.h"
#include "cli_run.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace testing_support;
using cli_run::run;

namespace {

// RFC 4180: fields separated by commas, lines by CR LF, a quoted field may hold commas, line
// breaks and doubled quotes.
std::vector<QStringList> parseCsv(const QString& text, bool* wellFormed) {
    // A quote opens a quoted field only when nothing has been read into the field yet. Inside it,
    // a doubled quote stands for one quote, and a single quote closes the field.
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    *wellFormed = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            // A field opens quoted only at its start. A quote anywhere else in an unquoted field
            // is caught by the malformed branch below.
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            row << field;
            field.clear();
            rows.push_back(row);
            row.clear();
            ++i;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('"')) {
            *wellFormed = false;
            field += c;
        } else {
            field += c;
        }
    }
    // Any text after the last CR LF is dropped from the returned rows and marks the text
    // malformed.
    if (!field.isEmpty() || !row.isEmpty())
        *wellFormed = false; // the last line has no CR LF
    return rows;
}

class ReportCliTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        timerFile = copyTemplate();
        // The added row is 15 minutes, since 15/1440 of a day, on customer 15. It is unbillable,
        // so it adds 15 to minutes but nothing to billable_minutes.
        summary_data::fill(timerFile);
        // A customer whose name needs quoting in CSV, with 15 minutes on March 2.
        summary_data::exec(timerFile, R"SQL(
INSERT INTO "Names" ("ID", "NameStr", "UnQualName", "Type") VALUES (15, 'Dunn, "Ace" Ltd', 'Dunn, "Ace" Ltd', 0);
INSERT INTO "Activities" ("ID", "UserDate", "Duration", "CustJob ID", "Service ID", "Name ID", "Class ID",
  "Billable Status") VALUES (8, 46083, 15 / 1440.0, 15, 2, 20, 2, 0);
)SQL");
    }
    QStringList march(const QStringList& more) {
        // The range mixes the M/D/YYYY and ISO forms. The JSON test checks that both come back as
        // ISO dates.
        return QStringList{"report", timerFile, "--from", "3/1/2026", "--to", "2026-03-31"} + more;
    }
    QString timerFile;
};

TEST_F(ReportCliTest, CsvParsesBackToTheTotalsOfEveryGroup) {
    const cli_run::Outcome r = run(march({"--format", "csv"}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    bool wellFormed = false;
    const std::vector<QStringList> rows = parseCsv(r.out, &wellFormed);
    EXPECT_TRUE(wellFormed) << r.out.toStdString();
    ASSERT_FALSE(rows.empty());
    // Only the first three columns are compared. Rows also carry share and level, as the header
    // checked in WithoutARangeEveryActivityCounts shows.
    EXPECT_EQ(rows[0].mid(0, 3), (QStringList{"group", "minutes", "billable_minutes"}));
    std::vector<QStringList> groups;
    for (size_t i = 1; i < rows.size(); ++i)
        groups.push_back(rows[i].mid(0, 3));
    // Parent totals include their jobs. Acme's 1800 contains Roof's 1200, and Roof's contains
    // Gutters' 600. The top-level rows sum to 45+1800+90+15 = 1950.
    const std::vector<QStringList> expected{
        {"<None>", "45", "0"},           {"Acme", "1800", "1200"},
        {"Acme:Roof", "1200", "600"},    {"Acme:Roof:Gutters", "600", "0"},
        {"Baker", "90", "90"},           {"Baker:Kitchen", "90", "90"},
        {"Dunn, \"Ace\" Ltd", "15", "0"}};
    EXPECT_EQ(groups, expected);
}

TEST_F(ReportCliTest, JsonParsesBackWithTheRangeAndTheGrouping) {
    // Only billable time counts here: 1200+90 = 1290. Weeks with no billable minutes are left out.
    // Each group's "from" is the first day of its week, and 3/1, 3/8 and 3/29 all fall on the same
    // weekday.
    const cli_run::Outcome r = run(march({"--by", "week", "--billable", "--format", "json"}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    EXPECT_EQ(root.value("from").toString(), "2026-03-01");
    EXPECT_EQ(root.value("to").toString(), "2026-03-31");
    EXPECT_EQ(root.value("by").toString(), "week");
    EXPECT_TRUE(root.value("billable_only").toBool());
    EXPECT_EQ(root.value("total_minutes").toInteger(), 1290);
    std::vector<std::tuple<QString, qint64, QString>> weeks;
    for (const QJsonValue& g : root.value("groups").toArray())
        weeks.emplace_back(g.toObject().value("group").toString(), g.toObject().value("minutes").toInteger(),
                           g.toObject().value("from").toString());
    EXPECT_EQ(weeks,
              (std::vector<std::tuple<QString, qint64, QString>>{{"Week of 3/1/2026", 600, "2026-03-01"},
                                                                 {"Week of 3/8/2026", 90, "2026-03-08"},
                                                                 {"Week of 3/29/2026", 600, "2026-03-29"}}));
}

TEST_F(ReportCliTest, JsonQuotesNamesAndHasTheTree) {
    const cli_run::Outcome r = run(march({"--format", "json"}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    QStringList groups;
    for (const QJsonValue& g : root.value("groups").toArray())
        groups << QStringLiteral("%1 %2 %3")
                      .arg(g.toObject().value("group").toString())
                      .arg(g.toObject().value("level").toInt())
                      .arg(g.toObject().value("billable_minutes").toInteger());
    // level is the depth in the customer:job tree, 0 for a customer and 1 and 2 for nested jobs.
    // The quoted name must survive the JSON round trip intact.
    EXPECT_EQ(groups, (QStringList{"<None> 0 0", "Acme 0 1200", "Acme:Roof 1 600", "Acme:Roof:Gutters 2 0",
                                   "Baker 0 90", "Baker:Kitchen 1 90", "Dunn, \"Ace\" Ltd 0 0"}));
    EXPECT_EQ(root.value("total_minutes").toInteger(), 1950);
    EXPECT_FALSE(root.value("billable_only").toBool());
}

TEST_F(ReportCliTest, TextIsAnAlignedTableWithJobsUnderTheirCustomer) {
    const cli_run::Outcome r = run(march({}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 9); // header, seven groups, total
    for (const QString& line : lines)
        EXPECT_EQ(line.size(), lines[0].size()) << line.toStdString();
    // The Time column is right-aligned to the end of its header. So the last five characters
    // before timeEnd hold each row's time, for example 20:00 for Roof's 1200 minutes.
    const qsizetype timeEnd = lines[0].indexOf("Time") + 4;
    EXPECT_TRUE(lines[3].startsWith("  Roof ")) << lines[3].toStdString();
    EXPECT_EQ(lines[3].mid(timeEnd - 5, 5), "20:00");
    EXPECT_TRUE(lines[4].startsWith("    Gutters "));
    EXPECT_TRUE(lines[8].startsWith("Total "));
    EXPECT_EQ(lines[8].mid(timeEnd - 5, 5), "32:30"); // 1935 + 15 minutes: past a day, in hours
}

TEST_F(ReportCliTest, WithoutARangeEveryActivityCounts) {
    const cli_run::Outcome r = run({"report", timerFile, "--by", "month", "--format", "csv"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // share is each month's minutes divided by all minutes, 300+1950+300 = 2550. So 300/2550 gives
    // 0.1176 and 1950/2550 gives 0.7647, both to four places.
    EXPECT_EQ(r.out, "group,minutes,billable_minutes,share,level\r\n"
                     "February 2026,300,300,0.1176,0\r\n"
                     "March 2026,1950,1290,0.7647,0\r\n"
                     "April 2026,300,300,0.1176,0\r\n");
}

TEST_F(ReportCliTest, WrongCommandLinesAreRefusedWithUsage) {
    // In order: no file given, unknown grouping, unknown format, an impossible date, a year the
    // command refuses, a range that ends before it starts, and an unknown option. Each must give
    // status 2 and print nothing on standard output.
    const QStringList cases[] = {
        {"report"},
        {"report", timerFile, "--by", "customers"},
        {"report", timerFile, "--format", "xml"},
        {"report", timerFile, "--from", "2/30/2026"},
        {"report", timerFile, "--from", "1/1/2070"},
        {"report", timerFile, "--from", "3/2/2026", "--to", "3/1/2026"},
        {"report", timerFile, "--weekly"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const cli_run::Outcome r = run(arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
}

TEST_F(ReportCliTest, AMissingFileFailsAndSaysSo) {
    // A file that cannot be opened is a failure with status 1, not a usage error with status 2,
    // and the message names the file.
    const cli_run::Outcome r = run({"report", tempPath("Nowhere.tdb")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("Nowhere.tdb")) << r.err.toStdString();
}

struct ListCase {
    const char* list;
    QStringList names;
};

TEST_F(ReportCliTest, ListsGiveTheEditorsEntriesInListOrder) {
    const ListCase cases[] = {
        {"customers",
         {"Acme", "Acme:Roof", "Acme:Roof:Gutters", "Baker", "Baker:Kitchen", "Dunn, \"Ace\" Ltd"}},
        {"items", {"Design", "Labor"}},
        {"people", {"Ann Lee", "Bob Ray"}},
        {"classes", {"Admin", "Field"}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.list);
        const cli_run::Outcome r = run({"list", timerFile, c.list});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.split('\n', Qt::SkipEmptyParts), c.names);
    }
    // "jobs" is not a list name, so it counts as a wrong command line and gives status 2.
    EXPECT_EQ(run({"list", timerFile, "jobs"}).status, 2);
}

} // namespace
