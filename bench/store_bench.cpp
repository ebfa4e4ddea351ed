// Timer file engine: Seek and FindFirst on lists of 65,500 entries, and bulk AddNew/Update
// against plain prepared SQLite inserts of the same rows.

#include "bench_data.h"
#include "store/engine/dao.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <random>

namespace {

constexpr int kListSize = 65500;

dao::Database openList() {
    static const QString path = bench::makeNamesFile(QStringLiteral("Names65500.tdb"), kListSize);
    return dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
}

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
        const QString typed = bench::generatedName(pick(random)).left(13);
        list.FindFirst(QStringLiteral("NameStr Like \"") + typed + QStringLiteral("*\""));
        if (list.NoMatch())
            state.SkipWithError("no match");
    }
    db.Close();
}

void BM_FindFirstLikeQuery(benchmark::State& state) { findLike(state, QStringLiteral("Cust:Jobs Name & ID No None")); }
BENCHMARK(BM_FindFirstLikeQuery)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FindFirstLikeTable(benchmark::State& state) { findLike(state, QStringLiteral("Names")); }
BENCHMARK(BM_FindFirstLikeTable)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Opening a 65,500-row list query as a recordset (the cost of filling a list box's source).
void BM_OpenListQuery(benchmark::State& state) {
    auto db = openList();
    for (auto _ : state) {
        auto list = db.OpenRecordset(QStringLiteral("Cust:Jobs Name & ID No None"), dao::dbOpenDynaset);
        benchmark::DoNotOptimize(list.RecordCount());
        list.Close();
    }
    db.Close();
}
BENCHMARK(BM_OpenListQuery)->Unit(benchmark::kMillisecond);

constexpr int kBulkRows = 400000;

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

double rawInsert(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const auto start = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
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
        state.SetIterationTime(engine);
        state.counters["engine_s"] = engine;
        state.counters["raw_s"] = raw;
        state.counters["ratio"] = engine / raw;
    }
}
BENCHMARK(BM_BulkAddNewVersusRawInsert)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
