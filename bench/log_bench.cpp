// The Time Activity Log over a timer file of 100,000 activities spread over five years, with lists
// of 65,500 entries each: the first showing on "All", a sort by another column, the total, Select
// All, and the memory the loaded log holds. A plain program printing its figures.

#include "activities/allacts.h"
#include "bench_data.h"
#include "platform/settings.h"
#include "store/state.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kListEntries = 65500;
constexpr int kActivities = 100000;

// Resident memory of the process in kB.
long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

QString makeLogFile() {
    const QString path = bench::makeFullListsFile(QStringLiteral("Log100000.tdb"), kListEntries);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open the generated file");
    // Five years from 1 January 2021 (day 44197); entries picked across each whole list.
    const char* sql = R"(
        BEGIN;
        WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999),
        b AS (SELECT (SELECT MIN("ID") FROM "Names" WHERE "Type" = 0 AND "NameStr" <> '<None>') AS cj,
                     (SELECT MIN("ID") FROM "Names" WHERE "Type" = 1) AS nm,
                     (SELECT MIN("ID") FROM "Items") AS it,
                     (SELECT MIN("ID") FROM "Classes") AS cl)
        INSERT INTO "Activities" ("Name ID", "CustJob ID", "Service ID", "Class ID", "UserDate",
                                  "CreateTime", "Duration", "Billable Status", "Note", "Exported")
        SELECT b.nm + (i * 31) % 65500, b.cj + (i * 7919) % 65500, b.it + (i * 104729) % 65500,
               b.cl + (i * 613) % 65500, 44197 + (i % 1826), 44197 + (i % 1826) + 0.4,
               ((i * 37) % 480 + 1) / 1440.0, -(i % 2), 'note ' || i, CASE WHEN i % 3 = 0 THEN -1 ELSE 0 END
        FROM n, b;
        COMMIT;)";
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error ? error : "?");
        throw std::runtime_error("cannot fill the activities");
    }
    sqlite3_close(db);
    return path;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings;
    platform::setSettingsFolder(settings.path());

    std::printf("generating %d activities with lists of %d entries...\n", kActivities, kListEntries);
    const QString path = makeLogFile();
    App().TimerFilePath = path;
    App().TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    App().TimerFileOpen = true;

    constexpr int kRuns = 5;
    std::vector<double> firstShow, chooseAll, resort, total, selectAll;
    long memoryKb = 0;
    size_t modelBytes = 0;
    int rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        const long before = residentKb();
        QElapsedTimer timer;
        timer.start();
        auto log = std::make_unique<AllActs>();
        QElapsedTimer allTimer;
        allTimer.start();
        auto* dates = log->findChild<QComboBox*>(QStringLiteral("Combo1"));
        dates->setCurrentIndex(0);
        emit dates->activated(0);
        chooseAll.push_back(static_cast<double>(allTimer.nsecsElapsed()) / 1e6);
        log->show();
        log->grab(); // the first painted frame
        firstShow.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        rows = log->model().rowCount();
        memoryKb = residentKb() - before;
        modelBytes = log->model().memoryUsed();

        timer.restart();
        emit log->grid()->horizontalHeader()->sectionClicked(run % 2 ? 5 : 1);
        log->grid()->viewport()->repaint();
        resort.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);

        timer.restart();
        log->ShowTotalTime();
        total.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);

        timer.restart();
        log->previewClicked(6);
        log->grid()->viewport()->repaint();
        selectAll.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (log->SelectedRows.size() != static_cast<size_t>(rows))
            std::fprintf(stderr, "Select All chose %zu of %d rows\n", log->SelectedRows.size(), rows);

        log->hide();
        log.reset();
        QApplication::processEvents();
    }
    std::printf("rows shown on All: %d\n", rows);
    std::printf("first show on All (load, query, paint): median %.1f ms (limit 1000)\n", median(firstShow));
    std::printf("  of which choosing All (dates, query, total): median %.1f ms\n", median(chooseAll));
    std::printf("re-sort by another column: median %.1f ms (limit 150)\n", median(resort));
    std::printf("total: median %.2f ms (limit 20)\n", median(total));
    std::printf("Select All: median %.2f ms (limit 100)\n", median(selectAll));
    std::printf("memory of the open log: %.1f MB resident growth, %.1f MB in the model's rows and texts\n",
                static_cast<double>(memoryKb) / 1024.0, static_cast<double>(modelBytes) / 1048576.0);
    App().TimerDB.Close();
    return 0;
}
