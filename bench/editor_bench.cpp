// The activity editor on a timer file whose four lists hold 65,500 entries each: loading it as
// opening the file does (the editor built, its recordsets opened, its four lists filled behind the
// loading window), showing an activity (each list finds the activity's entry), and finding a
// list's "<None>" entry in a "Names" table of 131,000 rows.

#include "activities/editact.h"
#include "bench_data.h"
#include "platform/oledate.h"
#include "store/shared.h"
#include "store/state.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kListSize = 65500;

class StoppedClock : public TimingSource {
public:
    int timedActivityId() const override { return -1; }
    bool timerIsRunning() const override { return false; }
    double elapsedTime() const override { return 0.0; }
};

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "sqlite error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return statement;
}

void step(sqlite3* db, sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(statement);
}

// The generated name with another first word: "Employee 00001", "Item 00001:Job 1", ...
QString renamed(int index, const QString& word) {
    QString name = bench::generatedName(index);
    name.replace(QStringLiteral("Customer"), word);
    return name;
}

// Employees (Type 1) beside the generated customers and jobs, service items with their info
// rows and classes, each a parent followed by two children; "<None>" entries for items and
// classes; one activity using an entry near the end of every list.
QString makeEditorFile() {
    const QString path = bench::makeNamesFile(QStringLiteral("Editor65500.tdb"), kListSize);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open the generated file");
    exec(db, "BEGIN");
    exec(db, "INSERT INTO \"Items\" (\"Name\", \"UnQualName\") VALUES ('<None>', '<None>')");
    exec(db, "INSERT INTO \"Service Item Info\" (\"Item ID\", \"Parent\", \"Indent Level\") "
             "VALUES (last_insert_rowid(), -1, 0)");
    exec(db, "INSERT INTO \"Classes\" (\"Name\", \"UnQualName\") VALUES ('<None>', '<None>')");

    sqlite3_stmt* employee =
        prepare(db, "INSERT INTO \"Names\" (\"NameStr\", \"UnQualName\", \"Type\") VALUES (?1, ?1, 1)");
    sqlite3_stmt* item = prepare(db, "INSERT INTO \"Items\" (\"Name\", \"UnQualName\") VALUES (?1, ?2)");
    sqlite3_stmt* itemInfo = prepare(
        db,
        "INSERT INTO \"Service Item Info\" (\"Item ID\", \"Parent\", \"Indent Level\") VALUES (?1, ?2, ?3)");
    sqlite3_stmt* klass = prepare(db, "INSERT INTO \"Classes\" (\"Name\", \"UnQualName\", \"Parent\", "
                                      "\"Indent Level\") VALUES (?1, ?2, ?3, ?4)");
    qint64 parentItem = -1;
    qint64 parentClass = -1;
    for (int i = 0; i < kListSize; ++i) {
        const QByteArray employeeName =
            QStringLiteral("Employee %1").arg(i + 1, 5, 10, QLatin1Char('0')).toUtf8();
        sqlite3_bind_text(employee, 1, employeeName.constData(), -1, SQLITE_TRANSIENT);
        step(db, employee);

        const bool child = i % 3 != 0;
        const QString itemName = renamed(i, QStringLiteral("Item"));
        const QByteArray itemFull = itemName.toUtf8();
        const QByteArray itemShown = IndentName(itemName).toUtf8();
        sqlite3_bind_text(item, 1, itemFull.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(item, 2, itemShown.constData(), -1, SQLITE_TRANSIENT);
        step(db, item);
        const qint64 itemId = sqlite3_last_insert_rowid(db);
        if (!child)
            parentItem = itemId;
        sqlite3_bind_int64(itemInfo, 1, itemId);
        sqlite3_bind_int64(itemInfo, 2, child ? parentItem : -1);
        sqlite3_bind_int(itemInfo, 3, child ? 1 : 0);
        step(db, itemInfo);

        const QString className = renamed(i, QStringLiteral("Class"));
        const QByteArray classFull = className.toUtf8();
        const QByteArray classShown = IndentName(className).toUtf8();
        sqlite3_bind_text(klass, 1, classFull.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(klass, 2, classShown.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(klass, 3, child ? parentClass : -1);
        sqlite3_bind_int(klass, 4, child ? 1 : 0);
        step(db, klass);
        if (!child)
            parentClass = sqlite3_last_insert_rowid(db);
    }
    for (sqlite3_stmt* statement : {employee, item, itemInfo, klass})
        sqlite3_finalize(statement);

    // The activity: the last employee, customer, item and class.
    exec(db, "INSERT INTO \"Activities\" (\"Name ID\", \"CustJob ID\", \"Service ID\", \"Class ID\", "
             "\"UserDate\", "
             "\"CreateTime\", \"Duration\", \"Billable Status\", \"Note\") "
             "SELECT (SELECT MAX(\"ID\") FROM \"Names\" WHERE \"Type\" = 1), "
             "(SELECT MAX(\"ID\") FROM \"Names\" WHERE \"Type\" = 0), (SELECT MAX(\"ID\") FROM \"Items\"), "
             "(SELECT MAX(\"ID\") FROM \"Classes\"), 46000, 46000.4, 0.0625, -1, 'Generated'");
    exec(db, "COMMIT");
    sqlite3_close(db);
    return path;
}

// The generated file, open as the program holds it.
struct OpenFile {
    OpenFile() {
        static const QString path = makeEditorFile();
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

// Showing the generated activity: each list finds its entry by ID near the end of the list.
void BM_ShowActivity65500(benchmark::State& state) {
    OpenFile file;
    StoppedClock clock;
    EditActModal editor(clock);
    editor.LoadEditActModalCombos();
    auto* lastName = editor.findChild<QLineEdit*>(QStringLiteral("ComboEdit0"));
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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
