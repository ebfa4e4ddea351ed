// The main window's start-up up to the shown window (the activity editor's lists filled), beside a
// bare Qt program doing the same work in the same run:
// - a timer file whose four lists hold 65,500 entries each;
// - the same lists with 100,000 activities over five years up to today (the current-activity
//   list then holds the recent days' some 1,700 entries), beside a bare program that runs the
//   same stored queries with plain SQLite and fills the same list boxes with plain combo boxes;
// - the practice file, beside a bare Qt window.
// Wall time ("Time") and the main thread's processor time ("CPU"): on a shared machine the first
// stretches, the second hardly; the machine's load is printed first.

#include "activities/activityrules.h"
#include "app/currentjob.h"
#include "bench_data.h"
#include "platform/oledate.h"
#include "platform/settings.h"
#include "store/state.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kListEntries = 65500;
constexpr int kActivities = 100000;
constexpr int kDays = 1826;

const QString& fullListsFile() {
    static const QString path = bench::makeFullListsFile(QStringLiteral("Start65500.tdb"), kListEntries);
    return path;
}

const QString& activitiesFile() {
    static const QString path = [] {
        const QString p = bench::makeFullListsFile(QStringLiteral("Start100000.tdb"), kListEntries);
        bench::addActivities(p, kActivities, kDays);
        return p;
    }();
    return path;
}

const QString& practiceFile() {
    static const QString path = [] {
        const QString p = bench::workDir().filePath(QStringLiteral("Practice.tdb"));
        QFile::copy(QStringLiteral(CHRONEL_BIN_DIR "/Sample.tdb"), p);
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner);
        return p;
    }();
    return path;
}

// The program's start-up on path, up to the main window shown and painted; the entries of its
// current-activity list, or -1 when the file did not open.
int showMainWindow(const QString& path) {
    QTemporaryDir settings;
    platform::setSettingsFolder(settings.path());
    SaveSetting(App().AppName, reg::Startup, reg::Database, path);
    App().TemplateFilePath = bench::templatePath();
    int entries = -1;
    {
        CurrentJob window;
        if (window.Load(QString()) && App().TimerFileOpen && window.editor()) {
            window.show();
            QCoreApplication::processEvents();
            window.grab();
            entries = window.findChild<QComboBox*>(QStringLiteral("Combo1"))->count();
        }
        window.close();
    }
    App().reset();
    Prefs() = Preferences{};
    return entries;
}

void startProgram(benchmark::State& state, const QString& path) {
    for (auto _ : state) {
        const int entries = showMainWindow(path);
        if (entries < 0)
            state.SkipWithError("the file did not open");
        state.counters["list_entries"] = entries;
    }
}

void BM_StartWithFullLists(benchmark::State& state) {
    startProgram(state, fullListsFile());
}
BENCHMARK(BM_StartWithFullLists)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StartWith100000Activities(benchmark::State& state) {
    startProgram(state, activitiesFile());
}
BENCHMARK(BM_StartWith100000Activities)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartWithPracticeFile(benchmark::State& state) {
    startProgram(state, practiceFile());
}
BENCHMARK(BM_StartWithPracticeFile)->Unit(benchmark::kMillisecond)->Iterations(10);

// The bare program: the stored queries' own text run with plain SQLite, their rows put in plain
// combo boxes of a plain window.
void todayFunction(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_double(context, platform::oleToday());
}

QString text(sqlite3_stmt* stmt, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

sqlite3_stmt* storedQuery(sqlite3* db, const char* name) {
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(db, R"(SELECT "SQL" FROM "MSysQueries" WHERE "Name" = ?1)", -1, &find, nullptr);
    sqlite3_bind_text(find, 1, name, -1, SQLITE_STATIC);
    sqlite3_stmt* query = nullptr;
    if (sqlite3_step(find) == SQLITE_ROW)
        sqlite3_prepare_v2(db, reinterpret_cast<const char*>(sqlite3_column_text(find, 0)), -1, &query,
                           nullptr);
    sqlite3_finalize(find);
    return query;
}

int column(sqlite3_stmt* stmt, const char* name) {
    for (int i = 0; i < sqlite3_column_count(stmt); ++i)
        if (qstrcmp(sqlite3_column_name(stmt, i), name) == 0)
            return i;
    return 0;
}

int bareStart(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_create_function(db, "Today", 0, SQLITE_UTF8, nullptr, todayFunction, nullptr, nullptr);
    QMainWindow window;
    auto* current = new QComboBox(&window);
    window.setCentralWidget(current);
    window.resize(520, 120);
    current->addItem(QStringLiteral("Today's Activities"));
    if (sqlite3_stmt* today = storedQuery(db, "Todays Activities")) {
        const int job = column(today, "Customer/Job"), item = column(today, "Service Item");
        while (sqlite3_step(today) == SQLITE_ROW)
            current->addItem(text(today, job) + QLatin1Char(' ') + text(today, item));
        sqlite3_finalize(today);
    }
    current->addItem(QStringLiteral("Recent Activities"));
    if (sqlite3_stmt* recent = storedQuery(db, "Recent Activities By Num Days")) {
        sqlite3_bind_int(recent, sqlite3_bind_parameter_index(recent, ":PNumDays"), 30);
        const int job = column(recent, "Customer/Job"), item = column(recent, "Service Item");
        while (sqlite3_step(recent) == SQLITE_ROW)
            current->addItem(text(recent, job) + QLatin1Char(' ') + text(recent, item));
        sqlite3_finalize(recent);
    }
    // The activity editor's four list boxes, in a window of their own as the editor has.
    QWidget editor;
    std::array<QComboBox*, 4> lists{};
    for (int i = 0; i < 4; ++i) {
        lists[i] = new QComboBox(&editor);
        const activityrules::ListSource& source = activityrules::listSource(i);
        if (sqlite3_stmt* rows = storedQuery(db, source.query)) {
            const int name = column(rows, source.nameField);
            QStringList texts;
            while (sqlite3_step(rows) == SQLITE_ROW)
                texts.append(text(rows, name));
            sqlite3_finalize(rows);
            lists[i]->addItems(texts);
        }
    }
    window.show();
    QCoreApplication::processEvents();
    window.grab();
    const int entries = current->count();
    sqlite3_close(db);
    return entries;
}

void BM_BareStartWith100000Activities(benchmark::State& state) {
    const QString& path = activitiesFile();
    for (auto _ : state)
        state.counters["list_entries"] = bareStart(path);
}
BENCHMARK(BM_BareStartWith100000Activities)->Unit(benchmark::kMillisecond)->Iterations(5);

// A bare Qt window with one list box, shown and painted: what a start-up cannot do with less.
void showBareWindow() {
    QMainWindow window;
    auto* current = new QComboBox(&window);
    window.setCentralWidget(current);
    window.resize(520, 120);
    current->addItem(QStringLiteral("Today's Activities"));
    window.show();
    QCoreApplication::processEvents();
    window.grab();
}

void BM_BareWindow(benchmark::State& state) {
    for (auto _ : state)
        showBareWindow();
}
BENCHMARK(BM_BareWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

// Whole processes, from their start to the window shown: this benchmark program started again to
// show the main window on the practice file, or a bare window. CPU is the child's processor time.
const char* self = nullptr;

double childrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void runChild(benchmark::State& state, const char* role, const QString& path) {
    const QByteArray file = path.toUtf8();
    const double cpuBefore = childrenCpuMs();
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            execl(self, self, role, file.constData(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("the child failed");
    }
    state.counters["child_cpu_ms"] = (childrenCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
}

void BM_ProcessStartPracticeFile(benchmark::State& state) {
    runChild(state, "--child-start", practiceFile());
}
BENCHMARK(BM_ProcessStartPracticeFile)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ProcessBareWindow(benchmark::State& state) {
    runChild(state, "--child-bare", QString());
}
BENCHMARK(BM_ProcessBareWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    self = argv[0];
    if (argc == 3 && std::strcmp(argv[1], "--child-start") == 0) {
        QApplication app(argc, argv);
        return showMainWindow(QString::fromUtf8(argv[2])) >= 0 ? 0 : 1;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--child-bare") == 0) {
        QApplication app(argc, argv);
        showBareWindow();
        return 0;
    }
    QApplication app(argc, argv);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("machine load (1, 5, 15 min): %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
