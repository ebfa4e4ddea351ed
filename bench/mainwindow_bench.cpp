// Opening a timer file whose four lists hold 65,500 entries each, from the main window's start-up
// up to the shown window with the activity editor's lists filled.

#include "app/currentjob.h"
#include "bench_data.h"
#include "platform/settings.h"
#include "store/state.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_StartWithFullLists(benchmark::State& state) {
    static const QString path = bench::makeFullListsFile(QStringLiteral("Start65500.tdb"), 65500);
    for (auto _ : state) {
        QTemporaryDir settings;
        platform::setSettingsFolder(settings.path());
        SaveSetting(App().AppName, reg::Startup, reg::Database, path);
        App().TemplateFilePath = bench::templatePath();
        CurrentJob window;
        if (!window.Load(QString()) || !App().TimerFileOpen || !window.editor())
            state.SkipWithError("the file did not open");
        state.PauseTiming();
        window.close();
        App().reset();
        Prefs() = Preferences{};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartWithFullLists)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
