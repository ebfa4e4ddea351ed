// A helper the fault tests run as a child process and kill part-way: it condenses or updates a
// timer file as the program would, answering Yes to every question.
//
//   maintenance_child <settings folder> condense <timer file> <template>
//   maintenance_child <settings folder> update <timer file> <template> <old version> <kill point>
//
// It prints "ready" when it starts the work. The update kills itself (SIGKILL) when its progress
// reaches the kill point: a number of units, or "end-N" for N units before the end of the run.

#include "maintenance/filecommands.h"
#include "maintenance_host.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "store/state.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {

class YesToAll : public platform::MessageService {
public:
    int show(const QString&, int buttons, const QString&) override {
        return (buttons & 7) == platform::vbYesNo ? platform::vbYes : platform::vbOK;
    }
};

class KillAt : public platform::Progress {
public:
    explicit KillAt(QString point) : point_(std::move(point)) {}
    void setRange(qint64 total) override {
        at_ = point_.startsWith(QLatin1String("end-")) ? total - point_.mid(4).toLongLong()
                                                       : point_.toLongLong();
    }
    void setValue(qint64 done) override {
        if (done >= at_)
            std::raise(SIGKILL);
    }
    bool cancelRequested() override { return false; }

private:
    QString point_;
    qint64 at_ = -1;
};

void ready() {
    std::puts("ready");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    platform::setSettingsFolder(args[1]);
    YesToAll yes;
    platform::MessageService::install(&yes);
    App().TemplateFilePath = args[4];
    RecordingHost host;
    if (args[2] == QLatin1String("condense")) {
        SaveSetting(App().AppName, reg::Startup, reg::Database, args[3]);
        OpenTimerFile(host);
        if (!App().TimerFileOpen)
            return 3;
        ready();
        CondenseTimerFile(host);
        return App().TimerFileOpen ? 0 : 4;
    }
    if (args[2] == QLatin1String("update") && args.size() == 7) {
        App().TimerFilePath = args[3];
        KillAt kill(args[6]);
        TimerFileUpdate update(kill);
        update.OldVer = args[5].toInt();
        update.NewVer = 33;
        ready();
        return update.DoUpdate();
    }
    return 2;
}
