// The Time Activity Log over a timer file of 100,000 activities spread over five years, with lists
// of 65,500 entries each: the first showing on "All", a sort by another column, the total, Select
// All, and the memory the loaded log holds. A plain program printing its figures.

#include "activities/activitylogmodel.h"
#include "activities/allacts.h"
#include "activities/daterange.h"
#include "bench_data.h"
#include "platform/settings.h"
#include "store/access.h"
#include "store/engine/collation.h"
#include "store/engine/dao.h"
#include "store/state.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <numeric>
#include <optional>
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

// Wall time and processor time together: on a shared machine the first stretches, the second not.
struct Stopwatch {
    QElapsedTimer wall;
    double cpuStart = 0;
    Stopwatch() { restart(); }
    void restart() {
        wall.restart();
        cpuStart = bench::processCpuMs();
    }
    struct Lap {
        double wall;
        double cpu;
    };
    Lap lap() const {
        return {static_cast<double>(wall.nsecsElapsed()) / 1e6, bench::processCpuMs() - cpuStart};
    }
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

// The bare baseline of the three figures of a choice of "All": the same stored query run with plain
// SQLite, its rows kept in plain vectors and totalled; the first screen of them shown in a plain
// table; the rows' order by customer:job. Sorted by customer:job, a plain program shows its first
// screen once it has read every row and sorted them (sortedFirstScreen, from the same start).
struct Bare {
    int rows = 0;
    qint64 totalMinutes = 0;
    Stopwatch::Lap firstScreen{}, allRead{}, sortedFirstScreen{}, resort{};
};

Bare bareLog(const QString& path) {
    Bare bare;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    dao::registerListCollation(db); // the file's indexes of names are in list order
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(db, R"(SELECT "SQL" FROM "MSysQueries" WHERE "Name" = 'Activities By Date Range')", -1,
                       &find, nullptr);
    sqlite3_step(find);
    const QByteArray sql(reinterpret_cast<const char*>(sqlite3_column_text(find, 0)));
    sqlite3_finalize(find);
    Stopwatch watch;
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &query, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "the bare query: %s\n", sqlite3_errmsg(db));
    // Every activity of the file, as "All" shows them.
    sqlite3_bind_double(query, sqlite3_bind_parameter_index(query, ":PStartDate"), 1.0);
    sqlite3_bind_double(query, sqlite3_bind_parameter_index(query, ":PEndDate"), 2958465.0);
    int custJob = 0, duration = 0;
    for (int i = 0; i < sqlite3_column_count(query); ++i) {
        if (qstrcmp(sqlite3_column_name(query, i), "Customer/Job") == 0)
            custJob = i;
        if (qstrcmp(sqlite3_column_name(query, i), "RoundedDuration") == 0)
            duration = i;
    }
    const int columns = sqlite3_column_count(query);
    std::vector<QString> jobs;
    std::vector<std::vector<QString>> texts;
    QStandardItemModel screen(0, columns);
    QTableView table;
    table.setModel(&screen);
    table.resize(640, 480);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(query)) == SQLITE_ROW) {
        std::vector<QString> row;
        for (int c = 0; c < columns; ++c)
            row.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, c))));
        jobs.push_back(row[static_cast<size_t>(custJob)]);
        bare.totalMinutes += std::llround(sqlite3_column_double(query, duration) * 1440.0);
        if (texts.size() < 40) {
            QList<QStandardItem*> items;
            for (const QString& t : row)
                items.append(new QStandardItem(t));
            screen.appendRow(items);
        }
        texts.push_back(std::move(row));
        if (texts.size() == 40) {
            table.show();
            table.viewport()->repaint();
            bare.firstScreen = watch.lap();
        }
    }
    if (step != SQLITE_DONE)
        std::fprintf(stderr, "the bare query: %s\n", sqlite3_errmsg(db));
    bare.allRead = watch.lap();
    bare.rows = static_cast<int>(texts.size());
    sqlite3_finalize(query);
    sqlite3_close(db);
    {
        std::vector<int> order(jobs.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return dao::compareListText(jobs[static_cast<size_t>(a)], jobs[static_cast<size_t>(b)]) < 0;
        });
        QStandardItemModel sorted(0, columns);
        for (size_t i = 0; i < order.size() && i < 40; ++i) {
            QList<QStandardItem*> items;
            for (const QString& t : texts[static_cast<size_t>(order[i])])
                items.append(new QStandardItem(t));
            sorted.appendRow(items);
        }
        table.setModel(&sorted);
        table.viewport()->repaint();
        bare.sortedFirstScreen = watch.lap();
        table.setModel(&screen);
    }
    watch.restart();
    std::vector<int> order(jobs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return dao::compareListText(jobs[static_cast<size_t>(a)], jobs[static_cast<size_t>(b)]) < 0;
    });
    table.viewport()->repaint();
    bare.resort = watch.lap();
    return bare;
}

// The time the log's grid first starts painting rows, and the activities of the rows it paints.
class FirstRowsPainted : public QObject {
public:
    FirstRowsPainted(AllActs& log, const Stopwatch& watch) : log_(log), watch_(watch) {}
    std::optional<Stopwatch::Lap> seen;
    std::vector<qint32> ids;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen && log_.model().rowCount() > 0) {
            seen = watch_.lap();
            for (int row = 0; row < log_.model().rowCount() && row < 60; ++row)
                ids.push_back(log_.model().activityId(row));
        }
        return false;
    }

private:
    AllActs& log_;
    const Stopwatch& watch_;
};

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

    constexpr int kRuns = 5;
    {
        // The parts on their own, without a window, each the median of kRuns runs taken in turn:
        // the log's own statement read alone (the activities' numbers, no names), and beside it the
        // stored joined query "Activities By Date Range" the log read before (names and all); then
        // the model filled as the log fills it (that statement, the names per list, the rows), and
        // sorted.
        std::vector<Stopwatch::Lap> read, stored, load, sortText, sortNumber;
        int logRows = 0, storedRows = 0;
        for (int run = 0; run < kRuns; ++run) {
            Stopwatch watch;
            {
                dao::Statement statement = ActivityLogModel::rowsQuery(App().TimerDB, 44197.0, 46000.0);
                dao::ForwardReader rows = statement.query();
                for (logRows = 0; rows.next();)
                    ++logRows;
            }
            read.push_back(watch.lap());
            watch.restart();
            {
                dao::QueryDef query = GetQueryDef(QStringLiteral("Activities By Date Range"));
                query.setParameter(QStringLiteral("PStartDate"), 44197.0);
                query.setParameter(QStringLiteral("PEndDate"), 46000.0);
                dao::ForwardReader rows = query.OpenForwardOnly();
                for (storedRows = 0; rows.next();)
                    ++storedRows;
            }
            stored.push_back(watch.lap());
            watch.restart();
            ActivityLogModel model;
            model.load(App().TimerDB, 44197.0, 46000.0);
            load.push_back(watch.lap());
            watch.restart();
            model.sortByColumn(1);
            sortText.push_back(watch.lap());
            watch.restart();
            model.sortByColumn(4);
            sortNumber.push_back(watch.lap());
        }
        if (logRows != storedRows)
            std::fprintf(stderr, "the log's statement gave %d rows, the stored query %d\n", logRows,
                         storedRows);
        std::printf("parts (median wall / processor ms, %d rows):\n", logRows);
        std::printf("  the log's own statement read alone %.1f / %.1f; the stored query \"Activities By Date "
                    "Range\" (joined, names and all: what the log read before) read alone %.1f / %.1f\n",
                    median(read).wall, median(read).cpu, median(stored).wall, median(stored).cpu);
        std::printf("  read into the model (the statement, the names, the rows) %.1f / %.1f; model sort by "
                    "text %.1f / %.1f, by number %.1f / %.1f\n",
                    median(load).wall, median(load).cpu, median(sortText).wall, median(sortText).cpu,
                    median(sortNumber).wall, median(sortNumber).cpu);
    }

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
    // The choice of "All" on a shown log (opened on today's activities, of which there are none):
    // from the choice to the first rows painted, to the whole range read and totalled, and a re-sort;
    // beside the bare baseline, every run measuring both.
    std::vector<Stopwatch::Lap> firstRows, allRead, sortAgain, bareFirst, bareAll, bareSort;
    bool exact = true;
    // The program holds its file locked: the bare baseline reads a copy.
    const QString barePath = path + QStringLiteral(".bare");
    QFile::remove(barePath);
    QFile::copy(path, barePath);
    for (int run = 0; run < kRuns; ++run) {
        const Bare bare = bareLog(barePath);
        bareFirst.push_back(bare.firstScreen);
        bareAll.push_back(bare.allRead);
        bareSort.push_back(bare.resort);
        auto log = std::make_unique<AllActs>();
        log->show();
        log->grab();
        QApplication::processEvents();
        auto* dates = log->findChild<QComboBox*>(QStringLiteral("Combo1"));
        auto* total = log->findChild<QLineEdit*>(QStringLiteral("Text3"));
        Stopwatch watch;
        FirstRowsPainted painted(*log, watch);
        log->grid()->viewport()->installEventFilter(&painted);
        watch.restart();
        dates->setCurrentIndex(0);
        emit dates->activated(0);
        while (log->model().rowCount() < bare.rows && watch.lap().wall < 10000)
            QApplication::processEvents(); // rows still coming
        allRead.push_back(watch.lap());
        if (!painted.seen)
            log->grid()->viewport()->repaint();
        firstRows.push_back(painted.seen ? *painted.seen : watch.lap());
        log->grid()->viewport()->removeEventFilter(&painted);
        if (log->model().rowCount() != bare.rows ||
            total->text() != activitylog::totalTimeText(static_cast<double>(bare.totalMinutes) / 1440.0)) {
            std::fprintf(stderr, "the log shows %d rows, total %s; the bare read %d rows\n",
                         log->model().rowCount(), qPrintable(total->text()), bare.rows);
            exact = false;
        }
        watch.restart();
        emit log->grid()->horizontalHeader()->sectionClicked(1);
        log->grid()->viewport()->repaint();
        sortAgain.push_back(watch.lap());
        for (int row = 1; row < log->model().rowCount(); ++row)
            if (dao::compareListText(log->model().custJob(row - 1), log->model().custJob(row)) > 0) {
                std::fprintf(stderr, "rows %d and %d out of order\n", row - 1, row);
                exact = false;
                break;
            }
        log->hide();
        log.reset();
        QApplication::processEvents();
    }
    std::printf("choosing All on a shown log (median wall / processor ms, beside the bare baseline):\n");
    auto beside = [](const char* what, const std::vector<Stopwatch::Lap>& laps,
                     const std::vector<Stopwatch::Lap>& bareLaps, const char* goal) {
        const auto m = median(laps);
        const auto b = median(bareLaps);
        std::printf("  %s: %.1f / %.1f ms (goal %s); bare %.1f / %.1f ms\n", what, m.wall, m.cpu, goal,
                    b.wall, b.cpu);
    };
    beside("first rows painted", firstRows, bareFirst, "100");
    beside("whole range read and totalled", allRead, bareAll, "250");
    beside("re-sort by customer:job", sortAgain, bareSort, "60");
    std::printf("  total and order exact: %s\n", exact ? "yes" : "NO");

    // The same on a log sorted by customer:job (a header click before the choice): the first
    // screen is the top of that order, which a plain program shows only once it has read and sorted
    // every row; then the rest in order, and a re-sort by service item.
    std::vector<Stopwatch::Lap> sortedFirst, sortedAll, sortedResort, bareSortedFirst, bareAll2, bareSort2;
    bool sortedExact = true;
    for (int run = 0; run < kRuns; ++run) {
        const Bare bare = bareLog(barePath);
        bareSortedFirst.push_back(bare.sortedFirstScreen);
        bareAll2.push_back(bare.allRead);
        bareSort2.push_back(bare.resort);
        auto log = std::make_unique<AllActs>();
        log->show();
        log->grab();
        emit log->grid()->horizontalHeader()->sectionClicked(1);
        QApplication::processEvents();
        auto* dates = log->findChild<QComboBox*>(QStringLiteral("Combo1"));
        auto* total = log->findChild<QLineEdit*>(QStringLiteral("Text3"));
        Stopwatch watch;
        FirstRowsPainted painted(*log, watch);
        log->grid()->viewport()->installEventFilter(&painted);
        watch.restart();
        dates->setCurrentIndex(0);
        emit dates->activated(0);
        while ((log->model().loading() || log->model().rowCount() < bare.rows) && watch.lap().wall < 10000)
            QApplication::processEvents(); // rows still coming
        sortedAll.push_back(watch.lap());
        if (!painted.seen)
            log->grid()->viewport()->repaint();
        sortedFirst.push_back(painted.seen ? *painted.seen : watch.lap());
        log->grid()->viewport()->removeEventFilter(&painted);
        ActivityLogModel& model = log->model();
        if (model.rowCount() != bare.rows ||
            total->text() != activitylog::totalTimeText(static_cast<double>(bare.totalMinutes) / 1440.0)) {
            std::fprintf(stderr, "sorted, the log shows %d rows, total %s; the bare read %d rows\n",
                         model.rowCount(), qPrintable(total->text()), bare.rows);
            sortedExact = false;
        }
        for (size_t row = 0; row < painted.ids.size(); ++row)
            if (model.activityId(static_cast<int>(row)) != painted.ids[row]) {
                std::fprintf(stderr, "row %zu painted first is not the sorted row\n", row);
                sortedExact = false;
                break;
            }
        for (int row = 1; row < model.rowCount(); ++row)
            if (dao::compareListText(model.custJob(row - 1), model.custJob(row)) > 0) {
                std::fprintf(stderr, "sorted, rows %d and %d out of order\n", row - 1, row);
                sortedExact = false;
                break;
            }
        watch.restart();
        emit log->grid()->horizontalHeader()->sectionClicked(2);
        log->grid()->viewport()->repaint();
        sortedResort.push_back(watch.lap());
        for (int row = 1; row < model.rowCount(); ++row)
            if (dao::compareListText(model.index(row - 1, 2).data().toString(),
                                     model.index(row, 2).data().toString()) > 0) {
                std::fprintf(stderr, "by service, rows %d and %d out of order\n", row - 1, row);
                sortedExact = false;
                break;
            }
        log->hide();
        log.reset();
        QApplication::processEvents();
    }
    std::printf("choosing All on a shown log sorted by customer:job (median wall / processor ms, beside the "
                "bare baseline):\n");
    beside("first rows painted (the top of the order)", sortedFirst, bareSortedFirst, "100");
    beside("whole range read, totalled and in order", sortedAll, bareAll2, "250");
    beside("re-sort by service item", sortedResort, bareSort2, "60");
    std::printf("  total, first screen and order exact: %s\n", sortedExact ? "yes" : "NO");
    std::printf("memory of the open log: %.1f MB resident growth, %.1f MB in the model's rows and texts\n",
                static_cast<double>(memoryKb) / 1024.0, static_cast<double>(modelBytes) / 1048576.0);
    App().TimerDB.Close();
    return 0;
}
