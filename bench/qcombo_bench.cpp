// The type-ahead list box on a list of 65,500 customers and jobs: filling it (goal: under 150 ms),
// one typed key (goal: median under 5 ms), the first key outside ASCII, and opening its drop-down
// list.

#include "bench_data.h"
#include "store/engine/collation.h"
#include "store/engine/dao.h"
#include "ui/qcombo.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <time.h>
#include <vector>

namespace {

constexpr int kListSize = 65500;

// A window with one pair over the customer:job list of a generated timer file, filled once.
struct ListWindow {
    explicit ListWindow(const QString& file = QString()) {
        static const QString generated = bench::makeNamesFile(QStringLiteral("QCombo65500.tdb"), kListSize);
        const QString& path = file.isEmpty() ? generated : file;
        db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
        rs = db.OpenRecordset(QStringLiteral("Cust:Jobs Name & ID No None"), dao::dbOpenSnapshot);
        window.resize(320, 80);
        combo = new QComboBox(&window);
        combo->setGeometry(10, 10, 260, 26);
        edit = new QLineEdit(&window);
        list.setCombo(combo);
        list.setEdit(edit);
        list.setParentHwnd(&window);
        list.setNameStr(QStringLiteral("NameStr"));
        list.setIDStr(QStringLiteral("Name ID"));
        list.setRecordSet(rs);
        QObject::connect(combo, &QComboBox::currentIndexChanged, &list, [this] { list.Click(); });
        window.show();
        list.AlignEditControl();
        list.ReFill();
        QApplication::processEvents();
    }
    ~ListWindow() {
        window.close();
        rs.Close();
        db.Close();
    }

    dao::Database db;
    dao::Recordset rs;
    QWidget window;
    QComboBox* combo = nullptr;
    QLineEdit* edit = nullptr;
    CQCombo list;
};

void BM_ReFill65500(benchmark::State& state) {
    ListWindow w;
    for (auto _ : state) {
        w.list.ReFill();
        QApplication::processEvents(); // the box repaints with its new rows
        if (w.combo->count() != kListSize)
            state.SkipWithError("the list is not full");
    }
}
BENCHMARK(BM_ReFill65500)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// Each iteration types a random name's first 13 characters into the overlay unmeasured (a fresh
// search), then measures the 14th key, which searches the list from its start for the longer prefix.
void BM_TypeAheadKey65500(benchmark::State& state) {
    ListWindow w;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, kListSize - 1);
    std::vector<double> keyMs;
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = bench::generatedName(pick(random));
        w.edit->selectAll();
        for (int i = 0; i < 13 && i < name.size(); ++i) {
            int key = name.at(i).unicode();
            w.list.KeyPress(key);
        }
        int last = name.size() > 13 ? name.at(13).unicode() : ' ';
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        w.list.KeyPress(last);
        keyMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (!keyMs.empty()) {
        std::sort(keyMs.begin(), keyMs.end());
        state.counters["median_ms"] = keyMs[keyMs.size() / 2];
        state.counters["max_ms"] = keyMs.back();
    }
}
BENCHMARK(BM_TypeAheadKey65500)->Unit(benchmark::kMillisecond)->Iterations(300);

// A key outside ASCII typed into a freshly filled list: such a prefix is searched through the list's
// rows rather than in the list's order, the first time on rows not searched before. The same key
// again (a fresh search, the whole text selected) searches them a second time. The generated names
// are plain ASCII, so both searches go through the whole list and the key is refused. Wall and CPU
// ms, medians over fresh windows.
void BM_FirstKeyOutsideAscii65500(benchmark::State& state) {
    std::vector<double> firstWall, firstCpu, againWall, againCpu;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<ListWindow>();
        state.ResumeTiming();
        for (int round = 0; round < 2; ++round) {
            w->edit->selectAll();
            int key = 0xC9; // É
            const double wall = bench::steadyWallMs(), cpu = bench::processCpuMs();
            w->list.KeyPress(key);
            (round == 0 ? firstWall : againWall).push_back(bench::steadyWallMs() - wall);
            (round == 0 ? firstCpu : againCpu).push_back(bench::processCpuMs() - cpu);
            if (key != 0 || !w->edit->text().isEmpty())
                state.SkipWithError("the key was not refused");
        }
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["first_ms"] = median(firstWall);
    state.counters["first_cpu_ms"] = median(firstCpu);
    state.counters["again_ms"] = median(againWall);
    state.counters["again_cpu_ms"] = median(againCpu);
}
BENCHMARK(BM_FirstKeyOutsideAscii65500)->Unit(benchmark::kMillisecond)->Iterations(5);

// The generated file with every name but "<None>" begun with "Ö": a list whose names are all
// outside ASCII.
QString namesOutsideAsciiFile() {
    static const QString path = [] {
        const QString copy = bench::workDir().filePath(QStringLiteral("QComboOutsideAscii65500.tdb"));
        QFile::copy(bench::makeNamesFile(QStringLiteral("QCombo65500.tdb"), kListSize), copy);
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        sqlite3* db = nullptr;
        sqlite3_open(copy.toUtf8().constData(), &db);
        dao::registerListCollation(db);
        sqlite3_exec(db,
                     "UPDATE \"Names\" SET \"NameStr\" = 'Ö' || \"NameStr\", \"UnQualName\" = 'Ö' || "
                     "\"UnQualName\" WHERE \"NameStr\" <> '<None>'",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return copy;
    }();
    return path;
}

// Typing into a freshly filled list whose names are all outside ASCII: "ö" (found at once), then
// "x" (no name goes on so: the whole list searched), then "x" again after "ö" (a fresh search).
// Wall and CPU ms per key, medians over fresh windows.
void BM_KeysOnNamesOutsideAscii65500(benchmark::State& state) {
    const QString path = namesOutsideAsciiFile();
    std::vector<std::vector<double>> wall(3), cpu(3);
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<ListWindow>(path);
        state.ResumeTiming();
        const int keys[] = {0xF6, 'x', 0xF6, 'x'};
        for (size_t k = 0; k < std::size(keys); ++k) {
            if (k == 0 || k == 2)
                w->edit->selectAll();
            int key = keys[k];
            const double wallStart = bench::steadyWallMs(), cpuStart = bench::processCpuMs();
            w->list.KeyPress(key);
            const size_t slot = k == 0 ? 0 : k == 1 ? 1 : 2;
            if (k != 2) {
                wall[slot].push_back(bench::steadyWallMs() - wallStart);
                cpu[slot].push_back(bench::processCpuMs() - cpuStart);
            }
            if (!w->edit->text().startsWith(QStringLiteral("Ö")))
                state.SkipWithError("the first name is not shown");
        }
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const char* const labels[] = {"first_o", "then_x", "again_x"};
    for (size_t k = 0; k < 3; ++k) {
        state.counters[std::string(labels[k]) + "_ms"] = median(wall[k]);
        state.counters[std::string(labels[k]) + "_cpu_ms"] = median(cpu[k]);
    }
}
BENCHMARK(BM_KeysOnNamesOutsideAscii65500)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening and closing the drop-down list of 65,500 rows.
void BM_OpenList65500(benchmark::State& state) {
    ListWindow w;
    w.combo->setCurrentIndex(kListSize / 2);
    for (auto _ : state) {
        w.combo->showPopup();
        QApplication::processEvents();
        w.combo->hidePopup();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_OpenList65500)->Unit(benchmark::kMillisecond);

// The offscreen platform warns on every popup that it cannot grab the keyboard.
QtMessageHandler defaultHandler = nullptr;
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!message.startsWith(QLatin1String("This plugin does not support")))
        defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultHandler = qInstallMessageHandler(quietOffscreen);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
