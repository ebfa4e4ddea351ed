// Where the time went, over a timer file of 100,000 activities spread over five years with lists
// of 65,500 entries each (every customer:job, item, person and class in use): the summary of every
// grouping over all the activities and over one month, the summary window shown with its tree and
// chart, and chronel-cli report as a whole process (start to exit) in each format. Beside them, in
// the same run, the baselines: the same customer:job totals by one plain SQLite query in this
// process, and as a tiny program of its own (report_baseline) started the same way.
// A plain program printing its figures: median of the repeats, wall time and processor time.

#include "activities/daterange.h"
#include "activities/summarywindow.h"
#include "activities/timesummary.h"
#include "bench_data.h"
#include "platform/settings.h"
#include "store/state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kListEntries = 65500;
constexpr int kActivities = 100000;
constexpr int kRepeats = 7;

double cpuMs(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    return (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Figure {
    double wallMs;
    double cpuMs;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs work kRepeats times (after one warm-up run); the medians of wall and processor time.
Figure measure(const std::function<void()>& work, int cpuOf = RUSAGE_SELF) {
    work();
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int i = 0; i < kRepeats; ++i) {
        const double cpu = cpuMs(cpuOf);
        QElapsedTimer timer;
        timer.start();
        work();
        walls.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        cpus.push_back(cpuMs(cpuOf) - cpu);
    }
    return {median(walls), median(cpus)};
}

void print(const char* what, const Figure& f, double limitMs = 0) {
    std::printf("%-58s %8.1f ms wall %8.1f ms cpu", what, f.wallMs, f.cpuMs);
    if (limitMs > 0)
        std::printf("   (goal %.0f ms: %s)", limitMs, f.cpuMs <= limitMs ? "met" : "MISSED");
    std::printf("\n");
}

// The plain query's customer:job totals, read into rows as the summary reads its own.
void baselineQuery(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, R"(SELECT n."NameStr", g.m, g.b FROM (SELECT a."CustJob ID" AS k,
        sum((CAST(round(a."Duration" * 86400) AS INTEGER) + 30) / 60) AS m,
        sum(CASE WHEN a."Billable Status" <> 0 THEN (CAST(round(a."Duration" * 86400) AS INTEGER) + 30) / 60
            ELSE 0 END) AS b
        FROM "Activities" AS a GROUP BY a."CustJob ID") AS g LEFT JOIN "Names" AS n ON n."ID" = g.k)",
                       -1, &query, nullptr);
    std::vector<std::pair<QString, long long>> rows;
    while (sqlite3_step(query) == SQLITE_ROW)
        rows.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 0))),
                          sqlite3_column_int64(query, 1));
    sqlite3_finalize(query);
    sqlite3_close(db);
    if (rows.empty())
        throw std::runtime_error("the baseline read nothing");
}

void runProcess(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        throw std::runtime_error("a process failed");
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication application(argc, argv);
    QTemporaryDir settings;
    platform::setSettingsFolder(settings.path());
    auto& app = App();
    app.AppPath = QStringLiteral(CHRONEL_BIN_DIR "/");
    app.TemplateFilePath = bench::templatePath();

    std::printf("making a file of %d activities on lists of %d entries...\n", kActivities, kListEntries);
    const QString path =
        bench::makeActivitiesFile(QStringLiteral("Summary100000.tdb"), kListEntries, kActivities);
    if (qEnvironmentVariableIsSet("SUMMARY_BENCH_KEEP")) // a copy to try the queries by hand
        QFile::copy(path, qEnvironmentVariable("SUMMARY_BENCH_KEEP"));
    // The baseline reads the file before the program holds it open (exclusively).
    std::printf("\nin process\n");
    print("baseline: plain SQLite query, customer:job, all", measure([&] { baselineQuery(path); }));
    app.TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    app.TimerFilePath = path;
    app.TimerFileOpen = true;

    const QDate first(2021, 1, 1);
    const QDate last(2025, 12, 31);
    const QDate monthFrom(2024, 3, 1);
    const QDate monthTo(2024, 3, 31);

    for (summary::Grouping grouping : summary::allGroupings()) {
        size_t groups = 0;
        const Figure all = measure([&] { groups = summary::summarize(grouping, first, last).groups.size(); });
        const QString label =
            QStringLiteral("summary by %1, all (%2 groups)").arg(summary::groupingName(grouping)).arg(groups);
        print(label.toUtf8().constData(), all, 100);
        const Figure month = measure([&] { summary::summarize(grouping, monthFrom, monthTo); });
        print(QStringLiteral("summary by %1, one month")
                  .arg(summary::groupingName(grouping))
                  .toUtf8()
                  .constData(),
              month, 100);
    }
    print("summary window shown, customer:job tree and chart, all", measure([&] {
              ActivitySummary window(activitylog::All, first, last);
              window.show();
              QApplication::processEvents();
          }));
    print("summary window shown, customer:job, one month", measure([&] {
              ActivitySummary window(activitylog::Custom, monthFrom, monthTo);
              window.show();
              QApplication::processEvents();
          }));
    app.TimerDB.Close();
    app.TimerFileOpen = false;

    std::printf("\nwhole processes, start to exit (cpu: the child's)\n");
    const QString cli = QStringLiteral(CHRONEL_BIN_DIR "/chronel-cli");
    const QString baseline = QStringLiteral(CHRONEL_BIN_DIR "/report_baseline");
    const Figure base = measure([&] { runProcess(baseline, {path}); }, RUSAGE_CHILDREN);
    print("baseline: report_baseline (one plain query, CSV)", base);
    for (const char* format : {"csv", "text", "json"}) {
        const Figure f = measure(
            [&] {
                runProcess(cli, {QStringLiteral("report"), path, QStringLiteral("--format"),
                                 QString::fromLatin1(format)});
            },
            RUSAGE_CHILDREN);
        print(QStringLiteral("chronel-cli report --format %1, all")
                  .arg(QString::fromLatin1(format))
                  .toUtf8()
                  .constData(),
              f, 250);
        std::printf("%58s ratio to the baseline: %.2f wall, %.2f cpu\n", "", f.wallMs / base.wallMs,
                    f.cpuMs / base.cpuMs);
    }
    const Figure month = measure(
        [&] {
            runProcess(cli, {QStringLiteral("report"), path, QStringLiteral("--from"),
                             QStringLiteral("3/1/2024"), QStringLiteral("--to"), QStringLiteral("3/31/2024"),
                             QStringLiteral("--by"), QStringLiteral("week")});
        },
        RUSAGE_CHILDREN);
    print("chronel-cli report --by week, one month", month, 250);
    return 0;
}
