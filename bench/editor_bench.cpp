// The activity editor on a timer file whose four lists hold 65,500 entries each: loading it as
// opening the file does (the editor built, its recordsets opened, its four lists filled behind the
// loading window), showing an activity (each list finds the activity's entry), and finding a
// list's "<None>" entry in a "Names" table of 131,000 rows. Also the editor's lists refilled after
// a whole list import (six lists of 65,500 records) into a new file, as the import window asks
// once the import has committed. And the four lists opened beside a bare program running the
// same four list queries with plain SQLite.

#include "activities/editact.h"
#include "bench_data.h"
#include "import_questions.h"
#include "interchange/listimport.h"
#include "platform/messages.h"
#include "platform/oledate.h"
#include "store/engine/collation.h"
#include "store/shared.h"
#include "store/state.h"
#include "tlx_generator.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLineEdit>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kListSize = 65500;

class StoppedClock : public TimingSource {
public:
    int timedActivityId() const override { return -1; }
    bool timerIsRunning() const override { return false; }
    double elapsedTime() const override { return 0.0; }
};

// The generated file, open as the program holds it.
struct OpenFile {
    OpenFile() {
        static const QString path = bench::makeFullListsFile(QStringLiteral("Editor65500.tdb"), kListSize);
        App().TimerFilePath = path;
        App().TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
        App().TimerFileOpen = true;
    }
    ~OpenFile() {
        App().TimerFileOpen = false;
        App().TimerDB.Close();
    }
};

bool listsFull(EditActModal& editor) {
    for (int i = 0; i < 4; ++i) {
        auto* combo = editor.findChild<QComboBox*>(QStringLiteral("Combo%1").arg(i));
        if (!combo || combo->count() != kListSize)
            return false;
    }
    return true;
}

// Resident memory of the process, in MiB.
double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What the four lists cost in memory once the editor holds them, beside a bare program that holds
// the same names and shown texts in plain vectors. Runs first, in a process that has held nothing
// yet, and gives memory back between the two.
void BM_ListsMemory(benchmark::State& state) {
    static const char* const sources[] = {"Employees Vendors And Other Names", "Cust:Jobs Name & ID No None",
                                          "Service Items Name & ID No None", "Classes Name & ID No None"};
    static const char* const nameFields[] = {"NameStr", "NameStr", "Name", "Name"};
    OpenFile file;
    StoppedClock clock;
    for (auto _ : state) {
        malloc_trim(0);
        double before = residentMiB();
        {
            std::vector<std::vector<QString>> bare(8);
            for (int i = 0; i < 4; ++i) {
                dao::QueryDef query = App().TimerDB.QueryDefs(QString::fromLatin1(sources[i]));
                dao::ForwardReader rows = query.OpenForwardOnly();
                const int name = rows.column(QString::fromLatin1(nameFields[i]));
                const int shown = rows.column(QStringLiteral("UnQualName"));
                while (rows.next()) {
                    bare[2 * i].push_back(rows.toString(name));
                    bare[2 * i + 1].push_back(rows.toString(shown));
                }
            }
            state.counters["bare_MiB"] = residentMiB() - before;
        }
        malloc_trim(0);
        before = residentMiB();
        auto editor = std::make_unique<EditActModal>(clock);
        editor->LoadEditActModalCombos();
        if (!listsFull(*editor))
            state.SkipWithError("a list is not full");
        state.counters["editor_lists_MiB"] = residentMiB() - before;
    }
}
BENCHMARK(BM_ListsMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Loading the editor as opening a timer file does: built, then its lists filled.
void BM_LoadEditor65500(benchmark::State& state) {
    OpenFile file;
    StoppedClock clock;
    std::vector<double> fillMs;
    for (auto _ : state) {
        auto editor = std::make_unique<EditActModal>(clock);
        const auto start = std::chrono::steady_clock::now();
        editor->LoadEditActModalCombos();
        fillMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!listsFull(*editor))
            state.SkipWithError("a list is not full");
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    double total = 0;
    for (double ms : fillMs)
        total += ms;
    if (!fillMs.empty())
        state.counters["fill_ms"] = total / static_cast<double>(fillMs.size());
}
BENCHMARK(BM_LoadEditor65500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The first showing of an editor loaded as opening a file does: what the first New or Edit after
// a start waits for, including what the editor leaves to its first showing (the duration's large
// font). Meaningful as the process's first showing: run it on its own
// (--benchmark_filter=BM_FirstShowAfterLoad65500); later runs find the font loaded already.
void BM_FirstShowAfterLoad65500(benchmark::State& state) {
    OpenFile file;
    StoppedClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<EditActModal>(clock);
        editor->LoadEditActModalCombos();
        auto* lastName = editor->findChild<QLineEdit*>(QStringLiteral("ComboEdit0"));
        editor->ActivityID = 1;
        state.ResumeTiming();
        editor->show();
        QCoreApplication::processEvents(); // painted
        state.PauseTiming();
        if (lastName->text() != QLatin1String("Employee 65500"))
            state.SkipWithError("the activity's name is not shown");
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstShowAfterLoad65500)->Unit(benchmark::kMillisecond)->Iterations(1);

// Showing the generated activity again: each list finds its entry by ID near the end of the list.
// The first showing (BM_FirstShowAfterLoad65500) comes before the timing, so that what it alone
// does is not spread over the later ones.
void BM_ShowActivity65500(benchmark::State& state) {
    OpenFile file;
    StoppedClock clock;
    EditActModal editor(clock);
    editor.LoadEditActModalCombos();
    auto* lastName = editor.findChild<QLineEdit*>(QStringLiteral("ComboEdit0"));
    editor.ActivityID = 1;
    editor.show();
    editor.hide();
    for (auto _ : state) {
        editor.ActivityID = 1;
        editor.show();
        if (lastName->text() != QLatin1String("Employee 65500"))
            state.SkipWithError("the activity's name is not shown");
        state.PauseTiming();
        editor.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowActivity65500)->Unit(benchmark::kMillisecond)->Iterations(20);

// New activities shown one after another on an editor loaded as opening a file does, with the
// default name set or not. With it, each New selects that name in the name list by a text search
// (the last of 65,500 names, so that a search read row by row goes through the whole list); the
// first New is the first text search of the list's rows, the ones after it search again. Without
// it, the same showings with no text search: the baseline. The first show of an existing activity
// comes before (unmeasured), so that what only a first showing does is not counted here. Wall and
// CPU ms, medians over fresh editors: the 1st, 2nd, 33rd, 34th and 100th New.
void BM_NewWithDefaultName65500(benchmark::State& state) {
    const bool withDefault = state.range(0) != 0;
    const QString defaultName = QStringLiteral("Employee 65500");
    OpenFile file;
    StoppedClock clock;
    const QString kept = Prefs().DefaultName;
    Prefs().DefaultName = withDefault ? defaultName : QString();
    constexpr int kShowings = 100;
    const int measured[] = {1, 2, 33, 34, 100};
    std::vector<std::vector<double>> wall(std::size(measured)), cpu(std::size(measured));
    for (auto _ : state) {
        auto editor = std::make_unique<EditActModal>(clock);
        editor->LoadEditActModalCombos();
        auto* name = editor->findChild<QLineEdit*>(QStringLiteral("ComboEdit0"));
        editor->ActivityID = 1;
        editor->show();
        QCoreApplication::processEvents();
        static_cast<QDialog&>(*editor).reject();
        for (int showing = 1; showing <= kShowings; ++showing) {
            editor->ActivityID = -1;
            const double w = bench::steadyWallMs(), c = bench::processCpuMs();
            editor->show();
            QCoreApplication::processEvents(); // painted
            const double wallTaken = bench::steadyWallMs() - w, cpuTaken = bench::processCpuMs() - c;
            for (size_t m = 0; m < std::size(measured); ++m) {
                if (measured[m] == showing) {
                    wall[m].push_back(wallTaken);
                    cpu[m].push_back(cpuTaken);
                }
            }
            if (name->text() != (withDefault ? defaultName : QString()))
                state.SkipWithError("the default name is not selected");
            static_cast<QDialog&>(*editor).reject();
        }
        editor.reset();
    }
    Prefs().DefaultName = kept;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    for (size_t m = 0; m < std::size(measured); ++m) {
        const std::string label = "new" + std::to_string(measured[m]);
        state.counters[label + "_ms"] = median(wall[m]);
        state.counters[label + "_cpu_ms"] = median(cpu[m]);
    }
    state.SetLabel(withDefault ? "default name set" : "no default name");
}
BENCHMARK(BM_NewWithDefaultName65500)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A bare program's work for one list: the stored query's own SQL, prepared and stepped by plain
// SQLite, every row's full name and shown text copied out.
void bareList(sqlite3* db, const char* source, const char* nameField, std::vector<std::string>& names,
              std::vector<std::string>& shown) {
    sqlite3_stmt* text = nullptr;
    sqlite3_prepare_v2(db, "SELECT \"SQL\" FROM \"MSysQueries\" WHERE \"Name\" = ?1", -1, &text, nullptr);
    sqlite3_bind_text(text, 1, source, -1, SQLITE_STATIC);
    if (sqlite3_step(text) != SQLITE_ROW)
        throw std::runtime_error("no such stored query");
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, reinterpret_cast<const char*>(sqlite3_column_text(text, 0)), -1, &query,
                           nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_finalize(text);
    int name = -1, unqualified = -1;
    for (int c = 0; c < sqlite3_column_count(query); ++c) {
        if (std::string(sqlite3_column_name(query, c)) == nameField)
            name = c;
        if (std::string(sqlite3_column_name(query, c)) == "UnQualName")
            unqualified = c;
    }
    names.clear();
    shown.clear();
    while (sqlite3_step(query) == SQLITE_ROW) {
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, name)));
        shown.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, unqualified)));
    }
    sqlite3_finalize(query);
}

// Opening the four lists as opening the file does (the editor's four list boxes filled from their
// stored queries), beside a bare program running the same four queries on the same file in the same
// iteration; then each list's query on its own, through the engine (its recordset opened as a list
// box opens it) and bare, so that the service item list is seen beside the fastest of the others.
// Wall and CPU time, medians over the iterations.
void BM_OpenFourListsBesideBare(benchmark::State& state) {
    static const char* const sources[] = {"Employees Vendors And Other Names", "Cust:Jobs Name & ID No None",
                                          "Service Items Name & ID No None", "Classes Name & ID No None"};
    static const char* const nameFields[] = {"NameStr", "NameStr", "Name", "Name"};
    OpenFile file;
    StoppedClock clock;
    // The bare program reads a copy: the program holds its file locked.
    const QString copy = bench::workDir().filePath(QStringLiteral("Editor65500Bare.tdb"));
    QFile::remove(copy);
    QFile::copy(App().TimerFilePath, copy);
    sqlite3* bare = nullptr;
    if (sqlite3_open_v2(copy.toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the generated file");
    dao::registerListCollation(bare);
    std::vector<double> engineWall, engineCpu, bareWall, bareCpu;
    std::vector<std::vector<double>> listEngine(4), listBare(4);
    std::vector<std::string> names, shown;
    auto editor = std::make_unique<EditActModal>(clock);
    for (auto _ : state) {
        double w = bench::steadyWallMs(), c = bench::processCpuMs();
        editor->LoadEditActModalCombos();
        engineWall.push_back(bench::steadyWallMs() - w);
        engineCpu.push_back(bench::processCpuMs() - c);
        if (!listsFull(*editor))
            state.SkipWithError("a list is not full");
        w = bench::steadyWallMs();
        c = bench::processCpuMs();
        for (int i = 0; i < 4; ++i)
            bareList(bare, sources[i], nameFields[i], names, shown);
        bareWall.push_back(bench::steadyWallMs() - w);
        bareCpu.push_back(bench::processCpuMs() - c);
        for (int i = 0; i < 4; ++i) {
            c = bench::processCpuMs();
            dao::Recordset rs =
                App().TimerDB.OpenRecordset(QString::fromLatin1(sources[i]), dao::dbOpenSnapshot);
            if (rs.RecordCount() != kListSize)
                state.SkipWithError("a list is not complete");
            rs.Close();
            listEngine[static_cast<size_t>(i)].push_back(bench::processCpuMs() - c);
            c = bench::processCpuMs();
            bareList(bare, sources[i], nameFields[i], names, shown);
            listBare[static_cast<size_t>(i)].push_back(bench::processCpuMs() - c);
        }
    }
    sqlite3_close(bare);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["four_ms"] = median(engineWall);
    state.counters["four_cpu_ms"] = median(engineCpu);
    state.counters["bare_ms"] = median(bareWall);
    state.counters["bare_cpu_ms"] = median(bareCpu);
    state.counters["x_bare_cpu"] = median(engineCpu) / median(bareCpu);
    const char* const labels[] = {"names", "custjobs", "items", "classes"};
    double fastestOther = 1e300, fastestOtherBare = 1e300;
    for (size_t i = 0; i < 4; ++i) {
        state.counters[std::string(labels[i]) + "_cpu_ms"] = median(listEngine[i]);
        state.counters[std::string(labels[i]) + "_bare_cpu_ms"] = median(listBare[i]);
        if (i != 2) {
            fastestOther = std::min(fastestOther, median(listEngine[i]));
            fastestOtherBare = std::min(fastestOtherBare, median(listBare[i]));
        }
    }
    state.counters["items_x_fastest"] = median(listEngine[2]) / fastestOther;
    state.counters["items_bare_x_fastest"] = median(listBare[2]) / fastestOtherBare;
}
BENCHMARK(BM_OpenFourListsBesideBare)->Unit(benchmark::kMillisecond)->Iterations(7);

// One list's recordset opened as the editor opens it (the query run and its rows copied).
void BM_OpenListSnapshot(benchmark::State& state) {
    static const char* const sources[] = {"Employees Vendors And Other Names", "Cust:Jobs Name & ID No None",
                                          "Service Items Name & ID No None", "Classes Name & ID No None"};
    OpenFile file;
    const QString source = QString::fromLatin1(sources[state.range(0)]);
    for (auto _ : state) {
        dao::Recordset rs = App().TimerDB.OpenRecordset(source, dao::dbOpenSnapshot);
        if (rs.RecordCount() != kListSize)
            state.SkipWithError("the list is not complete");
        rs.Close();
    }
    state.SetLabel(source.toStdString());
}
BENCHMARK(BM_OpenListSnapshot)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(5);

// The "<None>" entry of the customer:job list, searched in all 131,000 names.
void BM_FindNoneIDNames(benchmark::State& state) {
    OpenFile file;
    StoppedClock clock;
    EditActModal editor(clock);
    for (auto _ : state) {
        if (editor.FindNoneID(1) < 0)
            state.SkipWithError("no <None> entry");
    }
}
BENCHMARK(BM_FindNoneIDNames)->Unit(benchmark::kMillisecond)->Iterations(20);

// The test opening makes for a new file: does "Employees Vendors And Other Names" give a row?
void BM_NewFileTest65500(benchmark::State& state) {
    OpenFile file;
    for (auto _ : state) {
        dao::QueryDef query = App().TimerDB.QueryDefs(QStringLiteral("Employees Vendors And Other Names"));
        dao::ForwardReader names = query.OpenForwardOnly();
        if (!names.next())
            state.SkipWithError("the file has no names");
        names.close();
        query.Close();
    }
}
BENCHMARK(BM_NewFileTest65500)->Unit(benchmark::kMillisecond)->Iterations(20);

class SilentMessages : public platform::MessageService {
public:
    int show(const QString&, int buttons, const QString&) override {
        return platform::defaultAnswer(buttons);
    }
};

// A new timer file into which the generated list file has been imported, made once.
QString importedFile() {
    static const QString path = [] {
        const QString listFile = bench::workDir().filePath(QStringLiteral("lists65500.tlx"));
        bench::writeListFile(listFile, kListSize);
        const QString target = bench::workDir().filePath(QStringLiteral("Imported65500.tdb"));
        if (!QFile::copy(bench::templatePath(), target))
            throw std::runtime_error("cannot copy the template");
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        App().TimerFilePath = target;
        App().TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(target, true);
        App().TimerFileOpen = true;
        SilentMessages messages;
        platform::MessageService::install(&messages);
        bench::NoQuestions questions;
        interchange::ListImport run(questions, nullptr);
        const bool committed = run.RunImport(listFile) == interchange::ListImport::Result::Committed;
        platform::MessageService::install(nullptr);
        App().TimerFileOpen = false;
        App().TimerDB.Close();
        if (!committed)
            throw std::runtime_error("the import failed");
        return target;
    }();
    return path;
}

// The editor's four lists refilled from the file an import has just filled (196,500 names in the
// first list, 65,500 entries in each of the others), as the import's reload does.
void BM_ReloadEditorListsAfterImport(benchmark::State& state) {
    const QString path = importedFile();
    App().TimerFilePath = path;
    App().TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    App().TimerFileOpen = true;
    {
        StoppedClock clock;
        EditActModal editor(clock);
        for (auto _ : state) {
            editor.LoadEditActModalCombos();
            auto* names = editor.findChild<QComboBox*>(QStringLiteral("Combo0"));
            if (!names || names->count() < 3 * kListSize)
                state.SkipWithError("the names are not all in the list");
        }
    }
    App().TimerFileOpen = false;
    App().TimerDB.Close();
}
BENCHMARK(BM_ReloadEditorListsAfterImport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
