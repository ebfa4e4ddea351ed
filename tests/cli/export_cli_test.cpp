// chronel-cli export, run as the program it is: the file and marks it leaves, its statuses, and
// what a full disk leaves behind.

#include "export_data.h"
#include "resources/strings.h"
#include "store/state.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sqlite3.h>

using namespace testing_support;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

Outcome run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

QString cli() {
    return binDir() + QStringLiteral("/chronel-cli");
}

class ExportCliTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        timerFile = copyTemplate();
        export_data::fill(timerFile);
    }

    // The activities marked exported, read after the program has ended.
    QList<qint64> markedActivities() {
        openAsTimerFile(timerFile);
        QList<qint64> ids;
        dao::ForwardReader rows = App().TimerDB.OpenForwardOnly(QStringLiteral("Activities"));
        while (rows.next())
            if (rows.toInt(rows.column(QStringLiteral("Exported"))) != 0)
                ids << rows.toInt(rows.column(QStringLiteral("ID")));
        rows.close();
        App().TimerDB.Close();
        return ids;
    }

    QString timerFile;
};

TEST_F(ExportCliTest, WritesTheFileAndMarksWhatItExported) {
    // The second run takes only what the first left.
    const struct {
        const char* through;
        const char* file;
        int rows;
        QList<qint64> marked;
    } cases[] = {{"1998-03-05", "first.tlx", 1, {1}}, {"3/8/1998", "second.tlx", 3, {1, 2, 3, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.through);
        const QString out = tempPath(QString::fromLatin1(c.file));
        const Outcome r = run(cli(), {"export", timerFile, out, "--through", c.through});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(readAll(out).count("\r\nTIMEACT\t"), c.rows);
        EXPECT_EQ(markedActivities(), c.marked);
    }
    const QByteArray all = readAll(QStringLiteral(CHRONEL_FIXTURES "/export_all.tlx"));
    EXPECT_TRUE(readAll(tempPath("second.tlx")).endsWith(all.mid(all.indexOf("TIMEACT\t3/6/98"))));
}

TEST_F(ExportCliTest, NothingToExportWritesNoFile) {
    const QString out = tempPath(QStringLiteral("none.tlx"));
    const Outcome r = run(cli(), {"export", timerFile, out, "--through", "1/1/1990"});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains(LoadResString(6516))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(ExportCliTest, AnExistingFileIsReplacedOnlyWithForce) {
    const QString out = tempPath(QStringLiteral("old.tlx"));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("last week");
    f.close();
    Outcome r = run(cli(), {"export", timerFile, out, "--through", "3/8/1998"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(readAll(out), QByteArray("last week"));
    EXPECT_TRUE(markedActivities().isEmpty());
    r = run(cli(), {"export", timerFile, out, "--through", "3/8/1998", "--force"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(readAll(out), readAll(QStringLiteral(CHRONEL_FIXTURES "/export_all.tlx")));
}

// The template is only read, beside whoever else reads it at the same time (another command, a
// program starting); the timer file stays the command's alone.
TEST_F(ExportCliTest, ReadsTheTemplateBesideOthersButNotTheTimerFile) {
    const struct {
        const char* held;
        QString path;
        bool runs;
    } cases[] = {{"timer file", timerFile, false}, {"template", templatePath(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open_v2(c.path.toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        // a read in progress holds the file shared until it ends
        EXPECT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM \"Version\";", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        const QString out = tempPath(QStringLiteral("beside.tlx"));
        const Outcome r = run(cli(), {"export", timerFile, out, "--through", "3/8/1998"});
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
        if (c.runs) {
            EXPECT_EQ(r.status, 0) << r.err.toStdString();
            EXPECT_EQ(readAll(out), readAll(QStringLiteral(CHRONEL_FIXTURES "/export_all.tlx")));
        } else {
            EXPECT_EQ(r.status, 1) << r.err.toStdString();
            EXPECT_FALSE(QFile::exists(out));
            EXPECT_TRUE(markedActivities().isEmpty());
        }
    }
}

TEST_F(ExportCliTest, BadCommandLinesAreRefused) {
    const QStringList cases[] = {
        {"export", timerFile},
        {"export", timerFile, tempPath("x.tlx"), "--through", "2/30/1998"},
        {"export", timerFile, tempPath("x.tlx"), "--through", "1/1/2070"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        EXPECT_EQ(run(cli(), arguments).status, 2);
    }
    EXPECT_FALSE(QFile::exists(tempPath("x.tlx")));
}

// The export file goes to a tmpfs that is already full, mounted in a private mount namespace of
// an unprivileged user namespace, so nothing outside the test sees it. The listing of that folder
// after the run is the program's standard output.
TEST_F(ExportCliTest, AFullDiskLeavesNoFileAndNoMarks) {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        GTEST_SKIP() << "no unshare here";
    const QString script = QStringLiteral("mount -t tmpfs -o size=4k tmpfs \"$1\" || exit 77\n"
                                          "head -c 4096 /dev/zero > \"$1/filler\" 2>/dev/null\n"
                                          "echo 'old export' > \"$1/out.tlx\" 2>/dev/null\n"
                                          "\"$2\" export \"$3\" \"$1/out.tlx\" --through 3/8/1998 --force\n"
                                          "status=$?\n"
                                          "ls -A \"$1\"\n"
                                          "cat \"$1/out.tlx\"\n"
                                          "exit $status\n");
    const QString mountPoint = tempPath(QStringLiteral("full"));
    QDir().mkpath(mountPoint);
    const Outcome r = run(unshare, {"-rm", "sh", "-c", script, "sh", mountPoint, cli(), timerFile});
    if (r.status == 77 || r.err.contains(QStringLiteral("unshare:")))
        GTEST_SKIP() << "no private mounts here: " << r.err.toStdString();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(LoadResString(2020))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(LoadResString(13523)));
    EXPECT_TRUE(markedActivities().isEmpty());
    // Only what was there before: no temporary file, and the old file as it was (empty, when the
    // full disk had no room for it either).
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "filler");
    EXPECT_EQ(lines[1], "out.tlx");
    EXPECT_TRUE(lines.size() == 2 || lines[2] == "old export");
}

} // namespace
