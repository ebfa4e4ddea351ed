// The program as the kill test runs it: the real main window times one of today's activities on a
// timer file, with a clock that runs fast, until the test kills it (SIGKILL).
//
//   clock_child <settings folder> <timer file> <start moment, ISO> <speed> <list entry>
//
// The clock starts at the given moment and runs speed times as fast as real time. The child prints
// "started" once timing, "tick <seconds>" with the run's elapsed whole seconds on every tick, and
// "checkpoint <seconds>" whenever the file's open-run record shows a new write. Message boxes are
// printed and answered with their default button.

#include "activities/timingstore.h"
#include "app/currentjob.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/oledate.h"
#include "platform/settings.h"
#include "store/state.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>

namespace {

class FastClock : public platform::Clock {
public:
    FastClock(QDateTime start, double speed) : start_(std::move(start)), speed_(speed) { real_.start(); }
    QDateTime now() const override {
        return start_.addMSecs(static_cast<qint64>(static_cast<double>(real_.elapsed()) * speed_));
    }

private:
    QDateTime start_;
    double speed_;
    QElapsedTimer real_;
};

class PrintedMessages : public platform::MessageService {
public:
    int show(const QString& prompt, int buttons, const QString&) override {
        std::printf("message %s\n", qPrintable(QString(prompt).replace(QLatin1Char('\r'), QLatin1Char('|'))));
        std::fflush(stdout);
        return (buttons & 7) == platform::vbYesNo ? platform::vbNo : platform::vbOK;
    }
};

void say(const char* what, qint64 seconds) {
    std::printf("%s %lld\n", what, static_cast<long long>(seconds));
    std::fflush(stdout);
}

qint64 seconds(double duration) {
    return std::llround(duration * platform::kSecondsPerDay);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 2;
    platform::setSettingsFolder(args[1]);
    FastClock clock(QDateTime::fromString(args[3], Qt::ISODate), args[4].toDouble());
    platform::Clock::install(&clock);
    PrintedMessages messages;
    platform::MessageService::install(&messages);

    App().AppPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    SaveSetting(App().AppName, reg::Startup, reg::Database, args[2]);
    CurrentJob window;
    if (!window.Load(QString()) || !App().TimerFileOpen)
        return 3;
    window.setListIndex(args[5].toInt());
    window.StartClock(true);
    if (!window.TimerIsRunning())
        return 4;
    std::puts("started");
    std::fflush(stdout);

    // the start wrote the first record
    const std::optional<OpenRun> first = TimerFileTiming().openRun();
    double lastWrite = first ? first->lastWrite : 0;
    say("checkpoint", seconds(window.CurrentDuration()));
    QObject::connect(&window.timer(), &ActivityTimer::elapsedTicked, &window, [&](double elapsed) {
        const std::optional<OpenRun> run = TimerFileTiming().openRun();
        if (run && run->lastWrite != lastWrite) {
            lastWrite = run->lastWrite;
            say("checkpoint", seconds(elapsed));
        }
        say("tick", seconds(elapsed));
    });
    return QApplication::exec();
}
