// The Customer:Job List over a timer file with 65,500 customers and jobs: opening the window up to
// its first painted frame, scrolling it a page at a time and to either end, and opening the
// contact information of the last name.

#include "bench_data.h"
#include "customers/custlist.h"
#include "customers/editcustjob.h"
#include "platform/settings.h"
#include "store/state.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kNames = 65500;

// The generated file, opened as the program holds it, once for all benchmarks.
void openNamesFile() {
    static bool opened = false;
    if (opened)
        return;
    static QTemporaryDir settings;
    platform::setSettingsFolder(settings.path());
    const QString path = bench::makeNamesFile(QStringLiteral("Customers65500.tdb"), kNames);
    App().TimerFilePath = path;
    App().TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    App().TimerFileOpen = true;
    opened = true;
}

// From the window's construction (the list read from the file) to its first painted frame.
void BM_OpenCustList(benchmark::State& state) {
    openNamesFile();
    int rows = 0;
    for (auto _ : state) {
        CustList list;
        list.show();
        list.grab(); // paints the window with its visible rows
        rows = list.model().rowCount();
        state.PauseTiming();
        list.close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (rows != kNames)
        state.SkipWithError("the list does not hold every customer and job");
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenCustList)->Unit(benchmark::kMillisecond)->Iterations(10);

// The list read alone: the stored query and the one pass over its rows.
void BM_RequeryCustJobs(benchmark::State& state) {
    openNamesFile();
    CustJobListModel model;
    for (auto _ : state)
        model.Requery();
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_RequeryCustJobs)->Unit(benchmark::kMillisecond)->Iterations(10);

// One page down (wrapping at the end), repainted.
void BM_ScrollCustListPage(benchmark::State& state) {
    openNamesFile();
    CustList list;
    list.show();
    list.grab();
    QScrollBar* bar = list.DBList1->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        list.DBList1->viewport()->grab();
    }
}
BENCHMARK(BM_ScrollCustListPage)->Unit(benchmark::kMicrosecond);

// From one end of the list to the other, repainted.
void BM_ScrollCustListEnds(benchmark::State& state) {
    openNamesFile();
    CustList list;
    list.show();
    list.grab();
    QScrollBar* bar = list.DBList1->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() == bar->maximum() ? 0 : bar->maximum());
        list.DBList1->viewport()->grab();
    }
}
BENCHMARK(BM_ScrollCustListEnds)->Unit(benchmark::kMicrosecond);

// The last customer or job of the file. The generated names have no contact rows: the last one
// gets its own, once, however often the benchmarks are repeated.
int lastNameWithContact() {
    static const int last = [] {
        openNamesFile();
        dao::Recordset names = App().TimerDB.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
        names.MoveLast();
        const int id = names.value(QStringLiteral("ID")).toInt();
        names.Close();
        dao::Recordset contact =
            App().TimerDB.OpenRecordset(QStringLiteral("Contact Info"), dao::dbOpenDynaset);
        contact.AddNew();
        contact.setValue(QStringLiteral("Ref ID"), id);
        contact.Update();
        contact.Close();
        return id;
    }();
    return last;
}

// The contact dialog of the last customer: its rows found and the boxes filled and painted.
void BM_OpenContactOfLastName(benchmark::State& state) {
    const int last = lastNameWithContact();
    bool shown = true;
    for (auto _ : state) {
        EditCustJob dialog;
        dialog.CustJobID = last;
        dialog.show();
        dialog.grab();
        shown = shown && dialog.isVisible();
        state.PauseTiming();
        dialog.close();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (!shown)
        state.SkipWithError("the contact dialog did not stay open");
}
BENCHMARK(BM_OpenContactOfLastName)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    App().TimerDB.Close();
    return 0;
}
