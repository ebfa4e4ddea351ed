// The Time Activity Log over a timer file of 100,000 activities spread over five years, with lists
// of 65,500 entries each: the first showing on "All", a sort by another column, the total, Select
// All, and the memory the loaded log holds. A plain program printing its figures.

#include "activities/allacts.h"
#include "bench_data.h"
#include "platform/settings.h"
#include "store/access.h"
#include "store/state.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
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

// Processor time of the process so far, which a busy machine does not stretch.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Wall time and processor time together: on a shared machine the first stretches, the second not.
struct Stopwatch {
    QElapsedTimer wall;
    double cpuStart = 0;
    Stopwatch() { restart(); }
    void restart() {
        wall.restart();
        cpuStart = cpuMs();
    }
    struct Lap {
        double wall;
        double cpu;
    };
    Lap lap() const { return {static_cast<double>(wall.nsecsElapsed()) / 1e6, cpuMs() - cpuStart}; }
};

Stopwatch::Lap median(std::vector<Stopwatch::Lap> laps) {
    std::vector<double> wall, cpu;
    for (const auto& lap : laps) {
        wall.push_back(lap.wall);
        cpu.push_back(lap.cpu);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings;
    platform::setSettingsFolder(settings.path());

    std::printf("generating %d activities with lists of %d entries...\n", kActivities, kListEntries);
    const QString path =
        bench::makeActivitiesFile(QStringLiteral("Log100000.tdb"), kListEntries, kActivities);
    if (qEnvironmentVariableIsSet("LOG_BENCH_KEEP")) // a copy to look at the file's queries by hand
        QFile::copy(path, qEnvironmentVariable("LOG_BENCH_KEEP"));
    App().TimerFilePath = path;
    App().TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    App().TimerFileOpen = true;

    {
        // The parts on their own, without a window: the query read, the model filled, sorted.
        dao::QueryDef query = GetQueryDef(QStringLiteral("Activities By Date Range"));
        query.setParameter(QStringLiteral("PStartDate"), 44197.0);
        query.setParameter(QStringLiteral("PEndDate"), 46000.0);
        Stopwatch watch;
        {
            dao::ForwardReader rows = query.OpenForwardOnly();
            int n = 0;
            while (rows.next())
                ++n;
        }
        const auto read = watch.lap();
        watch.restart();
        ActivityLogModel model;
        dao::ForwardReader rows = query.OpenForwardOnly();
        model.load(rows);
        const auto load = watch.lap();
        watch.restart();
        model.sortByColumn(1);
        const auto sortText = watch.lap();
        watch.restart();
        model.sortByColumn(4);
        const auto sortNumber = watch.lap();
        std::printf(
            "parts (wall / processor ms): query read alone %.0f / %.0f, read into the model %.0f / %.0f, "
            "model sort by text %.0f / %.0f, by number %.0f / %.0f\n",
            read.wall, read.cpu, load.wall, load.cpu, sortText.wall, sortText.cpu, sortNumber.wall,
            sortNumber.cpu);
    }

    constexpr int kRuns = 5;
    std::vector<Stopwatch::Lap> firstShow, chooseAll, resort, total, selectAll;
    long memoryKb = 0;
    size_t modelBytes = 0;
    int rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        const long before = residentKb();
        Stopwatch watch;
        auto log = std::make_unique<AllActs>();
        Stopwatch allWatch;
        auto* dates = log->findChild<QComboBox*>(QStringLiteral("Combo1"));
        dates->setCurrentIndex(0);
        emit dates->activated(0);
        chooseAll.push_back(allWatch.lap());
        log->show();
        log->grab(); // the first painted frame
        firstShow.push_back(watch.lap());
        rows = log->model().rowCount();
        memoryKb = residentKb() - before;
        modelBytes = log->model().memoryUsed();

        watch.restart();
        emit log->grid()->horizontalHeader()->sectionClicked(run % 2 ? 5 : 1);
        log->grid()->viewport()->repaint();
        resort.push_back(watch.lap());

        watch.restart();
        log->ShowTotalTime();
        total.push_back(watch.lap());

        watch.restart();
        log->previewClicked(6);
        log->grid()->viewport()->repaint();
        selectAll.push_back(watch.lap());
        if (log->SelectedRows.size() != static_cast<size_t>(rows))
            std::fprintf(stderr, "Select All chose %zu of %d rows\n", log->SelectedRows.size(), rows);

        log->hide();
        log.reset();
        QApplication::processEvents();
    }
    auto report = [](const char* what, const std::vector<Stopwatch::Lap>& laps, const char* limit) {
        const auto m = median(laps);
        std::printf("%s: median %.1f ms wall, %.1f ms processor (limit %s)\n", what, m.wall, m.cpu, limit);
    };
    std::printf("rows shown on All: %d\n", rows);
    report("first show on All (load, query, paint)", firstShow, "1000");
    report("  of which choosing All (dates, query, total)", chooseAll, "-");
    report("re-sort by another column", resort, "150");
    report("total", total, "20");
    report("Select All", selectAll, "100");
    std::printf("memory of the open log: %.1f MB resident growth, %.1f MB in the model's rows and texts\n",
                static_cast<double>(memoryKb) / 1024.0, static_cast<double>(modelBytes) / 1048576.0);
    App().TimerDB.Close();
    return 0;
}
