// chronel-cli export ended by SIGKILL at every call that changes a file (an LD_PRELOAD shim counts
// them): after the next open, the export file is there with every one of its activities marked,
// or there is none and nothing is marked; and the next export to the folder leaves no temporary
// file behind.

#include "export_data.h"
#include "store/state.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/file.h>

using namespace testing_support;

namespace {

struct Outcome {
    int status = -1; // -1 when killed
    QString err;
};

QString cli() {
    return binDir() + QStringLiteral("/chronel-cli");
}

Outcome run(const QStringList& arguments, long killAt = -1) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (killAt > 0) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CHRONEL_KILL_SHIM));
        env.insert(QStringLiteral("CHRONEL_KILL_AT"), QString::number(killAt));
        // The shim comes before the sanitizers' runtime.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    }
    process.setProcessEnvironment(env);
    process.start(cli(), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

class ExportKillTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        base = copyTemplate(QStringLiteral("Base.tdb"));
        export_data::fill(base);
    }

    // Activities and names marked exported, read after the program has ended.
    QStringList marks(const QString& timer) {
        openAsTimerFile(timer);
        QStringList marked;
        for (const char* table : {"Activities", "Names"}) {
            dao::ForwardReader rows = App().TimerDB.OpenForwardOnly(QString::fromLatin1(table));
            while (rows.next())
                if (rows.toInt(rows.column(QStringLiteral("Exported"))) != 0)
                    marked << QStringLiteral("%1 %2").arg(table).arg(
                        rows.toInt(rows.column(QStringLiteral("ID"))));
            rows.close();
        }
        App().TimerDB.Close();
        App().TimerFileOpen = false;
        return marked;
    }

    QStringList temporaryFiles(const QString& folder) {
        return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
    }

    QString base;
};

TEST_F(ExportKillTest, AKillAtAnyCallLeavesTheFileWithItsMarksOrNeither) {
    // What an export that is not killed leaves.
    const QString cleanFolder = tempPath(QStringLiteral("clean"));
    QDir().mkpath(cleanFolder);
    const QString cleanTimer = cleanFolder + QStringLiteral("/Firm.tdb");
    ASSERT_TRUE(QFile::copy(base, cleanTimer));
    const QStringList unmarked = marks(cleanTimer);
    ASSERT_EQ(run({"export", cleanTimer, cleanFolder + "/out.tlx", "--through", "3/8/1998"}).status, 0);
    const QByteArray wholeFile = fileBytes(cleanFolder + QStringLiteral("/out.tlx"));
    const QStringList allMarked = marks(cleanTimer);
    ASSERT_NE(allMarked, unmarked);

    int whole = 0;
    int none = 0;
    int completedOnOpen = 0;
    long call = 1;
    for (;; ++call) {
        SCOPED_TRACE(call);
        const QString folder = tempPath(QStringLiteral("kill%1").arg(call));
        QDir().mkpath(folder);
        const QString timer = folder + QStringLiteral("/Firm.tdb");
        const QString out = folder + QStringLiteral("/out.tlx");
        ASSERT_TRUE(QFile::copy(base, timer));
        const Outcome killed = run({"export", timer, out, "--through", "3/8/1998"}, call);
        if (killed.status == 0)
            break; // the export made fewer calls than this: every one has been tried
        ASSERT_EQ(killed.status, -1) << killed.err.toStdString();
        const QString where = killed.err.section(QStringLiteral("killed before call "), 1).trimmed();
        const bool tempLeft = !temporaryFiles(folder).isEmpty();

        // The next open: nothing to export through that date, but the file is opened all the same.
        const Outcome reopened = run({"export", timer, folder + "/none.tlx", "--through", "1/1/1990"});
        EXPECT_EQ(reopened.status, 1) << reopened.err.toStdString();
        EXPECT_FALSE(reopened.err.contains(QStringLiteral("missing"))) << reopened.err.toStdString();
        const QStringList marked = marks(timer);
        const bool fileThere = QFile::exists(out);
        if (fileThere) {
            EXPECT_EQ(fileBytes(out), wholeFile);
            EXPECT_EQ(marked, allMarked);
            ++whole;
            completedOnOpen += tempLeft && temporaryFiles(folder).isEmpty();
        } else {
            EXPECT_EQ(marked, unmarked);
            ++none;
        }
        std::printf("kill before call %s: %s%s\n", qPrintable(where),
                    fileThere ? "file, every activity marked" : "no file, nothing marked",
                    tempLeft ? " (a temporary file was left)" : "");

        // The next export to the folder takes what is left and leaves no temporary file.
        const Outcome next = run({"export", timer, folder + "/next.tlx", "--through", "3/8/1998"});
        EXPECT_EQ(next.status, fileThere ? 1 : 0) << next.err.toStdString();
        EXPECT_EQ(temporaryFiles(folder), QStringList());
        EXPECT_EQ(marks(timer), allMarked);
    }
    std::printf("%ld kill points: %d left the whole file and its marks (%d finished on the next open), "
                "%d neither\n",
                call - 1, whole, completedOnOpen, none);
    EXPECT_GT(whole, 0);
    EXPECT_GT(none, 0);
    EXPECT_GT(completedOnOpen, 0) << "no kill fell between the marks and the rename";
}

// Only this timer file's temporary export files are removed, and only when no process holds them.
TEST_F(ExportKillTest, StaleTemporaryFilesGoUnlessHeldOrNotTheExportsOwn) {
    const QString folder = tempPath(QStringLiteral("out"));
    QDir().mkpath(folder);
    const QString timer = folder + QStringLiteral("/Firm.tdb");
    ASSERT_TRUE(QFile::copy(base, timer));
    // Killed at its first write: the temporary file is left, named as this timer file names them.
    ASSERT_EQ(run({"export", timer, folder + "/a.tlx", "--through", "3/5/1998"}, 1).status, -1);
    const QStringList left = temporaryFiles(folder);
    ASSERT_EQ(left.size(), 1);
    const QString tag = left.first().section(QLatin1Char('.'), -2, -2);
    ASSERT_EQ(tag.size(), 8);

    auto make = [&](const QString& name) {
        QFile f(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("partial");
    };
    const QString held = QStringLiteral("b.tlx.") + tag + QStringLiteral(".tmp");
    const QStringList others{QStringLiteral("c.tlx.0badcafe.tmp"), QStringLiteral("c.tlx.") + tag,
                             QStringLiteral("notes.tmp")};
    make(held);
    for (const QString& name : others)
        make(name);
    QFile holder(folder + QLatin1Char('/') + held);
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);

    ASSERT_EQ(run({"export", timer, folder + "/d.tlx", "--through", "3/5/1998"}).status, 0);
    QStringList expected = others.filter(QStringLiteral(".tmp")) << held;
    expected.sort();
    EXPECT_EQ(temporaryFiles(folder), expected);

    holder.close();
    ASSERT_EQ(run({"export", timer, folder + "/e.tlx", "--through", "3/8/1998"}).status, 0);
    expected.removeOne(held);
    EXPECT_EQ(temporaryFiles(folder), expected);
}

} // namespace
