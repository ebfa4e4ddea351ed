// The main window's start-up up to the shown window (the activity editor's lists filled), beside a
// bare Qt program doing the same work in the same run:
// - a timer file whose four lists hold 65,500 entries each;
// - the same lists with 100,000 activities over five years up to today (the current-activity
//   list then holds the recent days' some 1,700 entries), beside a bare program that runs the
//   same stored queries with plain SQLite and fills the same list boxes with plain combo boxes;
// - the practice file, beside a bare Qt window: in this process, and as whole processes (chronel
//   itself beside bare_window, see BM_ProcessStartPracticeFile), which is the user's start;
// - the current-activity list's first drop-down after such a start (BM_FirstDropDown...): at once,
//   and after the user's first second with the shown window (...AfterASecond), in which the window
//   fits the list's rows in the background.
// Wall time ("Time") and the main thread's processor time ("CPU"): on a shared machine the first
// stretches, the second hardly; the machine's load is printed first. The process runs report the
// children's own medians (child_wall_ms, child_cpu_ms).

#include "activities/activityrules.h"
#include "app/currentjob.h"
#include "bare_window.h"
#include "bench_data.h"
#include "platform/oledate.h"
#include "platform/settings.h"
#include "store/state.h"
#include "ui/fittedentry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// The entries of the list not fitted yet.
int unmadeEntries(const QComboBox* list) {
    const auto* model = qobject_cast<const QStandardItemModel*>(list->model());
    int count = 0;
    for (int row = 0; model && row < model->rowCount(); ++row)
        if (const auto* item = dynamic_cast<const FittedEntryItem*>(model->item(row));
            item && !item->textMade())
            ++count;
    return count;
}

// The current-activity list dropped down for the first time after the start-up above: the list as
// the user first sees it whole (its entries are fitted to their columns by then at the latest),
// from the click on the arrow to the list painted, at once or after waitMs with the shown window
// (its event loop running, as a user looking at the window leaves it). Only the drop-down is timed;
// unmade_entries counts the entries it found still to fit.
void dropDownList(benchmark::State& state, const QString& path, int waitMs) {
    for (auto _ : state) {
        state.PauseTiming();
        int entries = -1;
        {
            QTemporaryDir settings;
            platform::setSettingsFolder(settings.path());
            SaveSetting(App().AppName, reg::Startup, reg::Database, path);
            App().TemplateFilePath = bench::templatePath();
            CurrentJob window;
            if (window.Load(QString()) && App().TimerFileOpen && window.editor()) {
                window.show();
                QCoreApplication::processEvents();
                window.grab();
                auto* list = window.findChild<QComboBox*>(QStringLiteral("Combo1"));
                if (waitMs > 0) {
                    QEventLoop idle;
                    QTimer::singleShot(waitMs, &idle, &QEventLoop::quit);
                    idle.exec();
                }
                state.counters["unmade_entries"] = unmadeEntries(list);
                state.ResumeTiming();
                list->showPopup();
                QCoreApplication::processEvents();
                list->view()->window()->grab();
                state.PauseTiming();
                entries = list->count();
                list->hidePopup();
            }
            window.close();
        }
        App().reset();
        Prefs() = Preferences{};
        if (entries < 0)
            state.SkipWithError("the file did not open");
        state.counters["list_entries"] = entries;
        state.ResumeTiming();
    }
}

void BM_FirstDropDownWith100000Activities(benchmark::State& state) {
    dropDownList(state, activitiesFile(), 0);
}
BENCHMARK(BM_FirstDropDownWith100000Activities)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstDropDownAfterASecondWith100000Activities(benchmark::State& state) {
    dropDownList(state, activitiesFile(), 1000);
}
BENCHMARK(BM_FirstDropDownAfterASecondWith100000Activities)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstDropDownWithPracticeFile(benchmark::State& state) {
    dropDownList(state, practiceFile(), 0);
}
BENCHMARK(BM_FirstDropDownWithPracticeFile)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FirstDropDownAfterASecondWithPracticeFile(benchmark::State& state) {
    dropDownList(state, practiceFile(), 1000);
}
BENCHMARK(BM_FirstDropDownAfterASecondWithPracticeFile)->Unit(benchmark::kMillisecond)->Iterations(10);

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
    QComboBox* current = bench::buildBareWindow(window);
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
    bench::buildBareWindow(window);
    window.show();
    QCoreApplication::processEvents();
    window.grab();
}

void BM_BareWindow(benchmark::State& state) {
    for (auto _ : state)
        showBareWindow();
}
BENCHMARK(BM_BareWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

// Whole processes, from their start to the window shown: chronel itself on a copy of the practice
// file, beside bare_window, both started here with the same environment (Qt's offscreen platform,
// settings and data folders of their own, a session bus) and ended by startup_probe the first
// time their event loop waits with the main window shown and painted and no other window up.
// Chronel's run includes everything its start does before that: the single-instance lock, the
// settings, the file, the bus, the tray (where there is one) and the reminder. CPU is the child's
// processor time (user and system), wall the time from the fork to its end.
// CHRONEL_BENCH_BIN names another build's folder of programs to start instead (an earlier build's
// copy, to measure a baseline in the same run).
QString binDir() {
    const QString other = qEnvironmentVariable("CHRONEL_BENCH_BIN");
    return other.isEmpty() ? QStringLiteral(CHRONEL_BIN_DIR) : other;
}

// A session bus for the children: the one this program runs under, or a private one started
// here for the run (killed at the end), so that chronel's start meets a bus as a user's does.
class SessionBus {
public:
    SessionBus() {
        if (!qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty())
            return;
        FILE* out =
            popen("dbus-daemon --session --fork --nosyslog --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!out)
            return;
        char address[512] = {};
        char pid[32] = {};
        if (std::fgets(address, sizeof address, out) && std::fgets(pid, sizeof pid, out)) {
            address_ = QByteArray(address).trimmed();
            pid_ = static_cast<pid_t>(std::atoi(pid));
        }
        pclose(out);
    }
    ~SessionBus() {
        if (pid_ > 0)
            kill(pid_, SIGTERM);
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    // The address to give the children, or empty to leave theirs as it is.
    QByteArray address() const { return address_; }

private:
    QByteArray address_;
    pid_t pid_ = -1;
};

struct ChildRun {
    double wallMs = 0;
    double cpuMs = 0;
    bool ok = false;
};

double childrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Starts program with arguments under environment and waits for its end (at most 60 s).
ChildRun runProcess(const QByteArray& program, const QList<QByteArray>& arguments,
                    const QList<QByteArray>& environment) {
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (const QByteArray& a : arguments)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const QByteArray& e : environment)
        envp.push_back(const_cast<char*>(e.constData()));
    envp.push_back(nullptr);
    ChildRun run;
    const double cpuBefore = childrenCpuMs();
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // Silence the programs' own warnings; they would only mix into the results.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited > 60000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return run;
        }
        usleep(1000);
    }
    run.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    run.cpuMs = childrenCpuMs() - cpuBefore;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

class ProcessStarts {
public:
    ProcessStarts() {
        home_ = QDir(workDir_.path()).filePath(QStringLiteral("home"));
        runtime_ = QDir(workDir_.path()).filePath(QStringLiteral("runtime"));
        QDir().mkpath(home_);
        QDir().mkpath(runtime_);
        QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (char** e = environ; *e; ++e) {
            const QByteArray entry(*e);
            const QByteArray name = entry.left(entry.indexOf('='));
            if (name != "QT_QPA_PLATFORM" && name != "XDG_CONFIG_HOME" && name != "XDG_DATA_HOME" &&
                name != "XDG_RUNTIME_DIR" && name != "LD_PRELOAD" &&
                (name != "DBUS_SESSION_BUS_ADDRESS" || bus_.address().isEmpty()))
                environment_.append(entry);
        }
        environment_.append("QT_QPA_PLATFORM=offscreen");
        environment_.append("XDG_CONFIG_HOME=" + QFile::encodeName(home_ + QStringLiteral("/.config")));
        environment_.append("XDG_DATA_HOME=" + QFile::encodeName(home_ + QStringLiteral("/.local/share")));
        environment_.append("XDG_RUNTIME_DIR=" + QFile::encodeName(runtime_));
        environment_.append("LD_PRELOAD=" +
                            QFile::encodeName(binDir() + QStringLiteral("/libstartup_probe.so")));
        if (!bus_.address().isEmpty())
            environment_.append("DBUS_SESSION_BUS_ADDRESS=" + bus_.address());
        file_ = QDir(workDir_.path()).filePath(QStringLiteral("Practice.tdb"));
        QFile::copy(binDir() + QStringLiteral("/Sample.tdb"), file_);
        QFile::setPermissions(file_, QFile::ReadOwner | QFile::WriteOwner);
    }

    bool hasBus() const {
        return !bus_.address().isEmpty() || !qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty();
    }

    ChildRun chronel() {
        // The probe ends the program without its shut-down: its instance lock stays behind. A
        // user's start finds none, so none is left for the next run either.
        QFile::remove(home_ + QStringLiteral("/.config/vttimer/vttimer.lock"));
        return runProcess(QFile::encodeName(binDir() + QStringLiteral("/chronel")),
                          {QFile::encodeName(file_)}, environment_);
    }
    ChildRun bare() {
        return runProcess(QFile::encodeName(binDir() + QStringLiteral("/bare_window")), {}, environment_);
    }

private:
    QTemporaryDir workDir_;
    SessionBus bus_;
    QString home_;
    QString runtime_;
    QString file_;
    QList<QByteArray> environment_;
};

ProcessStarts& processStarts() {
    static ProcessStarts starts;
    return starts;
}

void reportChildren(benchmark::State& state, const std::vector<ChildRun>& runs) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const ChildRun& r : runs) {
        wall.push_back(r.wallMs);
        cpu.push_back(r.cpuMs);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["child_wall_ms"] = median(wall);
    state.counters["child_cpu_ms"] = median(cpu);
    state.counters["bus"] = processStarts().hasBus() ? 1 : 0;
}

void processStart(benchmark::State& state, ChildRun (ProcessStarts::*start)()) {
    ProcessStarts& starts = processStarts();
    (starts.*start)(); // a first run fills the caches; not counted
    std::vector<ChildRun> runs;
    for (auto _ : state) {
        const ChildRun run = (starts.*start)();
        if (!run.ok) {
            state.SkipWithError("the child failed");
            break;
        }
        runs.push_back(run);
    }
    reportChildren(state, runs);
}

void BM_ProcessStartPracticeFile(benchmark::State& state) {
    processStart(state, &ProcessStarts::chronel);
}
BENCHMARK(BM_ProcessStartPracticeFile)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ProcessBareWindow(benchmark::State& state) {
    processStart(state, &ProcessStarts::bare);
}
BENCHMARK(BM_ProcessBareWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("machine load (1, 5, 15 min): %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
