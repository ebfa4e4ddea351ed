// The real program killed (SIGKILL) while timing, at several moments, and started again: the
// activity holds its time up to the last checkpoint, and the next start tells of the run.

#include "timing_fixture.h"

#include <QDir>
#include <QProcess>
#include <QThread>

#include <iostream>
#include <memory>

using namespace testing_support;
using namespace timing_fixture;

namespace {

constexpr double kSpeed = 30; // a second of real time is half a minute of the child's clock

struct ChildRun {
    std::vector<qint64> checkpoints; // the durations the child saw written, in seconds
    qint64 lastTick = -1;            // the run's elapsed seconds at the last tick it printed
};

class KilledWhileTiming : public TimingTest {
protected:
    // Starts the child on today's Acme entry (01:10) and waits until it times.
    std::unique_ptr<QProcess> startChild() {
        QDir(tempPath(QString())).mkdir(QStringLiteral("child-settings"));
        auto child = std::make_unique<QProcess>();
        child->setProgram(binDir() + QStringLiteral("/clock_child"));
        child->setArguments({tempPath(QStringLiteral("child-settings")), path,
                             QDateTime(kToday, QTime(9, 0)).toString(Qt::ISODate), QString::number(kSpeed),
                             QStringLiteral("2")});
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start();
        EXPECT_TRUE(child->waitForStarted(20000));
        while (!seen_.contains(QStringLiteral("started\n"))) {
            if (!child->waitForReadyRead(60000)) {
                ADD_FAILURE() << "the child did not start timing: " << seen_.toStdString();
                break;
            }
            seen_ += QString::fromUtf8(child->readAllStandardOutput());
        }
        return child;
    }

    // Waits for the child's n-th checkpoint after the first one.
    void waitForCheckpoints(QProcess& child, int n) {
        while (seen_.count(QStringLiteral("checkpoint ")) < n + 1 && child.waitForReadyRead(30000))
            seen_ += QString::fromUtf8(child.readAllStandardOutput());
    }

    ChildRun kill(QProcess& child) {
        child.kill(); // SIGKILL
        EXPECT_TRUE(child.waitForFinished(20000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        seen_ += QString::fromUtf8(child.readAllStandardOutput());
        ChildRun run;
        for (const QString& line : seen_.split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("checkpoint ")))
                run.checkpoints.push_back(line.mid(11).toLongLong());
            else if (line.startsWith(QStringLiteral("tick ")))
                run.lastTick = line.mid(5).toLongLong();
        }
        seen_.clear();
        return run;
    }

    QString seen_;
};

TEST_F(KilledWhileTiming, TheActivityKeepsItsTimeUpToTheLastCheckpoint) {
    build(kDay);
    const qint64 stored = 70 * 60;
    // Killed before the first tick, after a few ticks at odd moments, and just after a checkpoint.
    const std::vector<int> killAfterMs = {0, 2300, 4100, 6700, -2};
    qint64 kept = stored; // what the activity holds before each trial
    for (int trial = 0; trial < static_cast<int>(killAfterMs.size()); ++trial) {
        const int delay = killAfterMs[static_cast<size_t>(trial)];
        SCOPED_TRACE(delay);
        std::unique_ptr<QProcess> child = startChild();
        if (delay >= 0)
            QThread::msleep(static_cast<unsigned long>(delay));
        else
            waitForCheckpoints(*child, -delay);
        const ChildRun run = kill(*child);
        ASSERT_FALSE(run.checkpoints.empty());
        EXPECT_EQ(run.checkpoints.front(), kept) << "each run starts from what the last one kept";

        openAsTimerFile(path);
        const qint64 inFile = std::llround(storedDuration(ids[0]) * 86400);
        const std::optional<OpenRun> record = TimerFileTiming().openRun();
        App().TimerDB.Close();
        App().reset();
        ASSERT_TRUE(record) << "the open run is recorded";
        EXPECT_EQ(record->activityId, ids[0]);
        // The last checkpoint the child printed is in the file, or one it wrote just before the
        // kill without printing it, less than a minute (and a tick) later.
        const qint64 printed = run.checkpoints.back();
        EXPECT_GE(inFile, printed);
        EXPECT_LE(inFile - printed, 60 + 2 * static_cast<qint64>(kSpeed));
        // Nothing is lost beyond the last minute: the last tick seen was at most a minute after it.
        const qint64 seen = std::max(run.lastTick, run.checkpoints.front());
        EXPECT_LT(seen - inFile, 60);
        std::cout << "[ trial " << trial << " ] killed " << (delay >= 0 ? "after " : "just after checkpoint ")
                  << std::abs(delay) << (delay >= 0 ? " ms" : "") << ": " << run.checkpoints.size()
                  << " checkpoints, last tick " << run.lastTick << " s, file holds " << inFile << " s (lost "
                  << std::max<qint64>(0, seen - inFile) << " s of the ticks seen)\n";

        // The next start tells of the run; not resumed, the time is rounded to the minute.
        App().AppPath = binDir() + QLatin1Char('/');
        App().TemplateFilePath = tempPath(QStringLiteral("NewTimer.tdb"));
        App().SampleFilePath = tempPath(QStringLiteral("Sample.tdb"));
        messages.answerNext(platform::vbNo, QStringLiteral("Do you want to resume timing it?"));
        start();
        ASSERT_EQ(messages.prompts().size(), 1u);
        const qint64 minutes = (inFile + 30) / 60;
        const QString holds = QStringLiteral("holds %1:%2")
                                  .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                  .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        EXPECT_TRUE(messages.prompts()[0].text.contains(holds)) << messages.prompts()[0].text.toStdString();
        EXPECT_TRUE(messages.prompts()[0].text.contains(QStringLiteral("Acme, Consulting")));
        EXPECT_DOUBLE_EQ(storedDuration(ids[0]), static_cast<double>(minutes) / 1440.0);
        kept = minutes * 60;
        window->close();
        delete window;
        window = nullptr;
        messages.clear();
        App().TimerDB.Close();
        dao::DBEngine::Workspaces(0).Close();
        App().reset();
    }
}

} // namespace
