// Timer file engine: Seek and FindFirst on lists of 65,500 entries, bulk AddNew/Update against
// plain prepared SQLite inserts of the same rows, write-then-read loops at the lists' ceiling
// against plain prepared statements, and opening and reading the editor's list queries.
//
// The write-then-read loops take their number of steps from CHRONEL_BENCH_STEPS (default: every
// row), so that an engine that slows down with the table's size can still be measured in part.

#include "bench_data.h"
#include "store/engine/dao.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <ctime>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <vector>

// The forward reader came with the list collation.
#if __has_include("store/engine/collation.h")
#define BENCH_HAS_FORWARD_READER 1
#endif

namespace {

// The row count of each list file built below, and the range the benchmarks draw names from.
constexpr int kListSize = 65500;

// The function-local static builds the file once per process, on the first call; every later call
// reopens that same file.
dao::Database openList() {
    static const QString path = bench::makeNamesFile(QStringLiteral("Names65500.tdb"), kListSize);
    return dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
}

// Each iteration seeks one name drawn uniformly from 0..65,499 with a fixed seed, so every run
// looks up the same sequence. A miss marks the benchmark as failed.
void BM_SeekNameStr(benchmark::State& state) {
    auto db = openList();
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenTable);
    names.setIndex(QStringLiteral("NameStr"));
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(0, kListSize - 1);
    for (auto _ : state) {
        names.Seek(QStringLiteral("="), bench::generatedName(pick(random)));
        if (names.NoMatch())
            state.SkipWithError("no match");
        benchmark::DoNotOptimize(names.value(QStringLiteral("ID")));
    }
    db.Close();
}
BENCHMARK(BM_SeekNameStr)->Unit(benchmark::kMicrosecond);

// One type-ahead key: a Like search from the start of the list for a typed prefix.
void findLike(benchmark::State& state, const QString& source) {
    auto db = openList();
    auto list = db.OpenRecordset(source, dao::dbOpenDynaset);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, kListSize - 1);
    list.FindFirst(QStringLiteral("NameStr Like \"Customer 0*\"")); // warm the column
    for (auto _ : state) {
        // The typed prefix is the first 13 characters of a name drawn with a fixed seed, so every
        // run types the same keys. The pattern then matches any name that begins with it.
        const QString typed = bench::generatedName(pick(random)).left(13);
        list.FindFirst(QStringLiteral("NameStr Like \"") + typed + QStringLiteral("*\""));
        if (list.NoMatch())
            state.SkipWithError("no match");
    }
    db.Close();
}

void BM_FindFirstLikeQuery(benchmark::State& state) {
    // Searches through a saved list query; BM_FindFirstLikeTable runs the same keys on the table
    // itself.
    findLike(state, QStringLiteral("Cust:Jobs Name & ID No None"));
}
// Five repetitions, reporting only their aggregates (mean, median and standard deviation).
BENCHMARK(BM_FindFirstLikeQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FindFirstLikeTable(benchmark::State& state) {
    findLike(state, QStringLiteral("Names"));
}
BENCHMARK(BM_FindFirstLikeTable)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Opening a 65,500-row list query as a recordset (the cost of filling a list box's source).
void BM_OpenListQuery(benchmark::State& state) {
    auto db = openList();
    for (auto _ : state) {
        auto list = db.OpenRecordset(QStringLiteral("Cust:Jobs Name & ID No None"), dao::dbOpenDynaset);
        // Reading RecordCount keeps the open from being optimized away.
        benchmark::DoNotOptimize(list.RecordCount());
        list.Close();
    }
    db.Close();
}
BENCHMARK(BM_OpenListQuery)->Unit(benchmark::kMillisecond);

// Rows inserted by each side of the bulk comparison.
constexpr int kBulkRows = 400000;

// The clock covers the transaction, the recordset's open, every AddNew/Update and the commit, but
// not opening or closing the database; rawInsert times the same span.
double engineInsert(const QString& path) {
    auto& ws = dao::DBEngine::Workspaces(0);
    auto db = ws.OpenDatabase(path, true);
    const auto start = std::chrono::steady_clock::now();
    ws.BeginTrans();
    auto acts = db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
    for (int i = 0; i < kBulkRows; ++i) {
        acts.AddNew();
        acts.setValue(QStringLiteral("Name ID"), 5 + i % 7);
        acts.setValue(QStringLiteral("CustJob ID"), 10 + i % 100);
        acts.setValue(QStringLiteral("Service ID"), 3);
        acts.setValue(QStringLiteral("Class ID"), 1);
        acts.setValue(QStringLiteral("Payroll Item ID"), 2);
        // Integer division puts 50 rows on each day: i = 0..49 give 46000 and i = 120 gives 46002.
        // "Duration" cycles through 600 values, from 0 to 599/1440.
        acts.setValue(QStringLiteral("UserDate"), 46000.0 + i / 50);
        acts.setValue(QStringLiteral("Duration"), (i % 600) / 1440.0);
        acts.setValue(QStringLiteral("Note"), QStringLiteral("Activity note"));
        acts.Update();
    }
    ws.CommitTrans();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    db.Close();
    return seconds;
}

// Inserts the same 400,000 rows with the same values in the same order, through one prepared
// statement that is bound and reset for each row.
double rawInsert(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const auto start = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO \"Activities\" (\"Name ID\", \"CustJob ID\", \"Service ID\", \"Class ID\", "
        "\"Payroll Item ID\", \"UserDate\", \"Duration\", \"Note\") VALUES (?1,?2,?3,?4,?5,?6,?7,?8)",
        -1, &insert, nullptr);
    for (int i = 0; i < kBulkRows; ++i) {
        sqlite3_bind_int(insert, 1, 5 + i % 7);
        sqlite3_bind_int(insert, 2, 10 + i % 100);
        sqlite3_bind_int(insert, 3, 3);
        sqlite3_bind_int(insert, 4, 1);
        sqlite3_bind_int(insert, 5, 2);
        sqlite3_bind_double(insert, 6, 46000.0 + i / 50);
        sqlite3_bind_double(insert, 7, (i % 600) / 1440.0);
        // SQLITE_STATIC is enough because the string literal outlives the statement.
        sqlite3_bind_text(insert, 8, "Activity note", -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sqlite3_close(db);
    return seconds;
}

// Both ways in the same run, on fresh copies of the template; the ratio is what matters.
void BM_BulkAddNewVersusRawInsert(benchmark::State& state) {
    for (auto _ : state) {
        // Each iteration uses fresh copies, so neither side inserts into a table that the other
        // side, or an earlier run, already filled.
        const QString a = bench::workDir().filePath(QStringLiteral("BulkEngine.tdb"));
        const QString b = bench::workDir().filePath(QStringLiteral("BulkRaw.tdb"));
        QFile::remove(a);
        QFile::remove(b);
        QFile::copy(bench::templatePath(), a);
        QFile::copy(bench::templatePath(), b);
        QFile::setPermissions(a, QFile::ReadOwner | QFile::WriteOwner);
        QFile::setPermissions(b, QFile::ReadOwner | QFile::WriteOwner);
        const double raw = rawInsert(b);
        const double engine = engineInsert(a);
        // With UseManualTime the reported time is the engine's. The raw time and engine / raw go
        // to counters, so 12 s against 3 s shows a ratio of 4.
        state.SetIterationTime(engine);
        state.counters["engine_s"] = engine;
        state.counters["raw_s"] = raw;
        state.counters["ratio"] = engine / raw;
    }
}
BENCHMARK(BM_BulkAddNewVersusRawInsert)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---------------------------------------------------------------------------------------------
// Write-then-read loops: each engine figure beside a bare SQLite baseline measured in the same run.

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A CHRONEL_BENCH_STEPS value above zero caps the steps at rows; unset, zero, negative or
// non-numeric values give every row. For example, 5000 gives 5,000 steps and 100000 gives 65,500.
int stepsFor(int rows) {
    const int asked = qEnvironmentVariableIntValue("CHRONEL_BENCH_STEPS");
    return asked > 0 ? std::min(asked, rows) : rows;
}

// A fresh copy of a names file of the given size, one per measurement.
QString namesCopy(int rows, const QString& tag) {
    // Each size's source file is generated once per process. Every call then hands out its own
    // copy, named by size and tag, so one measurement's changes never reach another.
    static QHash<int, QString> made;
    if (!made.contains(rows))
        made.insert(rows, bench::makeNamesFile(QStringLiteral("Names%1.tdb").arg(rows), rows));
    const QString path = bench::workDir().filePath(QStringLiteral("Copy%1-%2.tdb").arg(rows).arg(tag));
    QFile::remove(path);
    QFile::copy(made.value(rows), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Returns 0..rows-1 in an order fixed by seed 11, so the engine and raw loops visit the same names
// in the same order.
std::vector<int> shuffled(int rows) {
    std::vector<int> order(static_cast<size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    return order;
}

// Seek on "NameStr", Edit, change RefNum, Update: per step, in microseconds.
double engineSeekEditUpdate(int rows, int steps) {
    // Returns microseconds per step. The clock starts after the transaction and recordset are open
    // and stops before the commit. steps must lie in 1..rows, since order holds rows entries and
    // the result divides by steps.
    auto& ws = dao::DBEngine::Workspaces(0);
    auto db = ws.OpenDatabase(namesCopy(rows, QStringLiteral("seek")), true);
    const auto order = shuffled(rows);
    ws.BeginTrans();
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenTable);
    names.setIndex(QStringLiteral("NameStr"));
    const auto start = Clock::now();
    for (int i = 0; i < steps; ++i) {
        names.Seek(QStringLiteral("="), bench::generatedName(order[static_cast<size_t>(i)]));
        names.Edit();
        // Each step writes a distinct RefNum, 500000 + i.
        names.setValue(QStringLiteral("RefNum"), 500000 + i);
        names.Update();
    }
    const double seconds = secondsSince(start);
    ws.CommitTrans();
    db.Close();
    return seconds * 1e6 / steps;
}

// The same change by a plain prepared UPDATE on the name.
double rawUpdateByName(int rows, int steps) {
    sqlite3* db = nullptr;
    sqlite3_open(namesCopy(rows, QStringLiteral("raw")).toUtf8().constData(), &db);
    const auto order = shuffled(rows);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    // One prepared UPDATE keyed on "NameStr", rebound on each step, timed over the same span as
    // engineSeekEditUpdate.
    sqlite3_prepare_v2(db, "UPDATE \"Names\" SET \"RefNum\" = ?1 WHERE \"NameStr\" = ?2", -1, &update,
                       nullptr);
    const auto start = Clock::now();
    for (int i = 0; i < steps; ++i) {
        const QByteArray name = bench::generatedName(order[static_cast<size_t>(i)]).toUtf8();
        sqlite3_bind_int(update, 1, 500000 + i);
        // SQLITE_TRANSIENT makes SQLite copy the name, because the byte array is destroyed at the
        // end of each step.
        sqlite3_bind_text(update, 2, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_step(update);
        sqlite3_reset(update);
    }
    const double seconds = secondsSince(start);
    sqlite3_finalize(update);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return seconds * 1e6 / steps;
}

void BM_SeekEditUpdateAtTheCeiling(benchmark::State& state) {
    for (auto _ : state) {
        // The 1,000-row run always takes all its steps and the raw run always takes all 65,500, so
        // only the engine's large run is shortened. All three figures are per step: vs_1000 shows
        // how much a step slows with the table's size, and vs_raw shows the cost over plain
        // SQLite.
        const double small = engineSeekEditUpdate(1000, 1000);
        const int steps = stepsFor(kListSize);
        const double large = engineSeekEditUpdate(kListSize, steps);
        const double raw = rawUpdateByName(kListSize, kListSize);
        // Manual time is the large run's total: for example, 40 µs a step over 65,500 steps
        // reports 2.62 s.
        state.SetIterationTime(large * steps / 1e6);
        state.counters["steps"] = steps;
        state.counters["us_step_1000"] = small;
        state.counters["us_step_65500"] = large;
        state.counters["raw_us_step_65500"] = raw;
        state.counters["vs_1000"] = large / small;
        state.counters["vs_raw"] = large / raw;
    }
}
BENCHMARK(BM_SeekEditUpdateAtTheCeiling)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// FindFirst "[ID] = n" on a dynaset over "Names", each followed by a change of the found row.
double engineFindAndWrite(int rows, int steps, double* cpu = nullptr) {
    auto& ws = dao::DBEngine::Workspaces(0);
    auto db = ws.OpenDatabase(namesCopy(rows, QStringLiteral("find")), true);
    // IDs are read through a snapshot that closes at the end of this block, before the transaction
    // opens. They are then shuffled with seed 5, the seed rawFindAndWrite uses.
    std::vector<int> ids;
    {
        auto all = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenSnapshot);
        while (!all.eof()) {
            ids.push_back(all.value(QStringLiteral("ID")).toInt());
            all.MoveNext();
        }
    }
    std::shuffle(ids.begin(), ids.end(), std::mt19937(5));
    ws.BeginTrans();
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    // Unlike engineSeekEditUpdate, this returns total seconds rather than a per-step time. When
    // cpu is given, it receives the process CPU seconds spent over the same span.
    const auto start = Clock::now();
    const double cpuStart = bench::processCpuMs() / 1e3;
    for (int i = 0; i < steps; ++i) {
        // Each step passes a new criterion string, such as "[ID] = 417".
        names.FindFirst(QStringLiteral("[ID] = ") + QString::number(ids[static_cast<size_t>(i)]));
        names.Edit();
        names.setValue(QStringLiteral("RefNum"), 700000 + i);
        names.Update();
    }
    const double seconds = secondsSince(start);
    if (cpu)
        *cpu = bench::processCpuMs() / 1e3 - cpuStart;
    ws.CommitTrans();
    db.Close();
    return seconds;
}

double rawFindAndWrite(int rows, double* cpu = nullptr) {
    sqlite3* db = nullptr;
    // Always walks every ID, whatever CHRONEL_BENCH_STEPS says. Each step steps the lookup,
    // discarding its row, and then runs the update by key.
    sqlite3_open(namesCopy(rows, QStringLiteral("rawfind")).toUtf8().constData(), &db);
    std::vector<int> ids;
    sqlite3_stmt* all = nullptr;
    sqlite3_prepare_v2(db, "SELECT \"ID\" FROM \"Names\"", -1, &all, nullptr);
    while (sqlite3_step(all) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int(all, 0));
    sqlite3_finalize(all);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(5));
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM \"Names\" WHERE \"ID\" = ?1", -1, &find, nullptr);
    sqlite3_prepare_v2(db, "UPDATE \"Names\" SET \"RefNum\" = ?1 WHERE \"ID\" = ?2", -1, &update, nullptr);
    const auto start = Clock::now();
    const double cpuStart = bench::processCpuMs() / 1e3;
    for (size_t i = 0; i < ids.size(); ++i) {
        sqlite3_bind_int(find, 1, ids[i]);
        sqlite3_step(find);
        sqlite3_reset(find);
        sqlite3_bind_int(update, 1, 700000 + static_cast<int>(i));
        sqlite3_bind_int(update, 2, ids[i]);
        sqlite3_step(update);
        sqlite3_reset(update);
    }
    const double seconds = secondsSince(start);
    if (cpu)
        *cpu = bench::processCpuMs() / 1e3 - cpuStart;
    sqlite3_finalize(find);
    sqlite3_finalize(update);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return seconds;
}

void BM_FindFirstBetweenWritesAtTheCeiling(benchmark::State& state) {
    for (auto _ : state) {
        const int steps = stepsFor(kListSize);
        double engineCpu = 0, rawCpu = 0;
        const double engine = engineFindAndWrite(kListSize, steps, &engineCpu);
        const double raw = rawFindAndWrite(kListSize, &rawCpu);
        state.SetIterationTime(engine);
        state.counters["steps"] = steps;
        state.counters["engine_s"] = engine;
        // Scales the engine's partial run linearly to the whole list: 5,000 steps in 2 s give 2 ×
        // 65,500 / 5,000 = 26.2 s. raw_s_for_65500 is measured over every row.
        state.counters["engine_s_for_65500"] = engine * kListSize / steps;
        state.counters["raw_s_for_65500"] = raw;
        state.counters["engine_cpu_s"] = engineCpu;
        state.counters["raw_cpu_s"] = rawCpu;
    }
}
BENCHMARK(BM_FindFirstBetweenWritesAtTheCeiling)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---------------------------------------------------------------------------------------------
// The editor's four list queries at 65,500 entries a list: open and read every row's shown name
// and key, as filling a list does; beside the same SQL stepped by plain SQLite.

const char* const kListQueries[] = {"Employees Vendors And Other Names", "Cust:Jobs Name & ID No None",
                                    "Service Items Name & ID No None", "Classes Name & ID No None"};

const QString& fullListsFile() {
    // The function-local static builds the file once per process, and all the list-query
    // benchmarks share it.
    static const QString path = bench::makeFullListsFile(QStringLiteral("FullLists.tdb"), kListSize);
    return path;
}

void BM_ListQueryOpenAndRead(benchmark::State& state) {
    // DenseRange(0, 3) runs this once per entry of kListQueries, with state.range(0) as the index.
    const QString query = QString::fromLatin1(kListQueries[state.range(0)]);
    auto db = dao::DBEngine::Workspaces(0).OpenDatabase(fullListsFile(), true);
    qint64 rows = 0;
    for (auto _ : state) {
        auto list = db.OpenRecordset(query, dao::dbOpenDynaset);
        // The two field objects are taken once per open and then read on every row.
        auto shown = list.Fields(0);
        auto key = list.Fields(1);
        // rows is reset on each pass, so the counter reports the rows of the last pass.
        rows = 0;
        while (!list.eof()) {
            benchmark::DoNotOptimize(shown.Value());
            benchmark::DoNotOptimize(key.Value());
            ++rows;
            list.MoveNext();
        }
        list.Close();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetLabel(query.toStdString());
    db.Close();
}
BENCHMARK(BM_ListQueryOpenAndRead)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

#ifdef BENCH_HAS_FORWARD_READER
void BM_ListQueryForwardReader(benchmark::State& state) {
    // The same reading done through the forward-only reader, compiled only when collation.h is
    // present.
    const QString query = QString::fromLatin1(kListQueries[state.range(0)]);
    auto db = dao::DBEngine::Workspaces(0).OpenDatabase(fullListsFile(), true);
    qint64 rows = 0;
    for (auto _ : state) {
        auto reader = db.OpenForwardOnly(query);
        rows = 0;
        while (reader.next()) {
            benchmark::DoNotOptimize(reader.toString(0));
            benchmark::DoNotOptimize(reader.toInt(1));
            ++rows;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetLabel(query.toStdString());
    db.Close();
}
BENCHMARK(BM_ListQueryForwardReader)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
#endif

// The bare baseline: the query's own SQL, prepared and stepped by SQLite on a copy of the file.
void BM_ListQueryBareSqlite(benchmark::State& state) {
    const QString copy = bench::workDir().filePath(QStringLiteral("FullListsRaw.tdb"));
    // The copy is made only when absent, so a copy from an earlier run is reused as it is.
    // SQLite's own connection never opens the file the engine benchmarks use.
    if (!QFile::exists(copy)) {
        QFile::copy(fullListsFile(), copy);
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    }
    sqlite3* db = nullptr;
    sqlite3_open(copy.toUtf8().constData(), &db);
    sqlite3_stmt* text = nullptr;
    // The query's SQL text is fetched by name from "MSysQueries" once, outside the timed loop.
    sqlite3_prepare_v2(db, "SELECT \"SQL\" FROM \"MSysQueries\" WHERE \"Name\" = ?1", -1, &text, nullptr);
    sqlite3_bind_text(text, 1, kListQueries[state.range(0)], -1, SQLITE_STATIC);
    sqlite3_step(text);
    const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(text, 0));
    sqlite3_finalize(text);
    qint64 rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* query = nullptr;
        // Preparing inside the loop puts the statement's compile into each timed pass, as opening
        // the recordset does on the engine side.
        sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr);
        rows = 0;
        while (sqlite3_step(query) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(query, 0));
            benchmark::DoNotOptimize(sqlite3_column_int(query, 1));
            ++rows;
        }
        sqlite3_finalize(query);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetLabel(kListQueries[state.range(0)]);
    sqlite3_close(db);
}
BENCHMARK(BM_ListQueryBareSqlite)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Initialize takes the benchmark library's own flags from argv before any benchmark runs.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
