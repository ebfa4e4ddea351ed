// chronel-cli on a full disk: at every write the import and the export make, the command says on
// standard error what failed and exits with 1, and the timer file is left as it was (the import's)
// or with nothing marked (the export's), with no journal or temporary file beside it.

#include "../../bench/tlx_generator.h"
#include "export_data.h"
#include "resources/strings.h"
#include "store/state.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace testing_support;

namespace {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

QString cli() {
    return binDir() + QStringLiteral("/chronel-cli");
}

// Runs chronel-cli with a disk that is full from the given write on (0: not at all).
Outcome run(const QStringList& arguments, long fullAt = 0) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (fullAt > 0) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CHRONEL_KILL_SHIM));
        env.insert(QStringLiteral("CHRONEL_FULL_AT"), QString::number(fullAt));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    }
    process.setProcessEnvironment(env);
    process.start(arguments.first(), arguments.mid(1));
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

bool saysTheDiskIsFull(const QString& err) {
    return err.contains(QStringLiteral("full"), Qt::CaseInsensitive) ||
           err.contains(QStringLiteral("space"), Qt::CaseInsensitive);
}

class FullDiskCliTest : public ChronelTest {
protected:
    QStringList marked(const QString& timer) {
        openAsTimerFile(timer);
        QStringList ids;
        for (const char* table : {"Activities", "Names"}) {
            dao::ForwardReader rows = App().TimerDB.OpenForwardOnly(QString::fromLatin1(table));
            while (rows.next())
                if (rows.toInt(rows.column(QStringLiteral("Exported"))) != 0)
                    ids << QStringLiteral("%1 %2").arg(table).arg(
                        rows.toInt(rows.column(QStringLiteral("ID"))));
            rows.close();
        }
        App().TimerDB.Close();
        App().TimerFileOpen = false;
        return ids;
    }
};

TEST_F(FullDiskCliTest, AtEveryWriteOfTheImportTheFileIsLeftAsItWas) {
    const QString base = copyTemplate(QStringLiteral("Base.tdb"));
    const QString list = tempPath(QStringLiteral("lists.tlx"));
    bench::writeListFile(list, 15);
    long write = 1;
    for (;; ++write) {
        SCOPED_TRACE(write);
        const QString timer = tempPath(QStringLiteral("Import%1.tdb").arg(write));
        ASSERT_TRUE(QFile::copy(base, timer));
        const QByteArray before = fileBytes(timer);
        const Outcome r = run({cli(), "import", timer, list}, write);
        if (r.status == 0)
            break; // the disk filled only after the last write
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(saysTheDiskIsFull(r.err)) << r.err.toStdString();
        EXPECT_TRUE(fileBytes(timer) == before) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(timer + QStringLiteral("-journal")));
    }
    std::printf("a full disk at each of %ld writes of the import\n", write - 1);
    EXPECT_GT(write, 10);
}

TEST_F(FullDiskCliTest, AtEveryWriteOfTheExportNothingIsMarkedAndNoFileLeft) {
    const QString base = copyTemplate(QStringLiteral("Base.tdb"));
    export_data::fill(base);
    const QStringList unmarked = marked(base);
    long write = 1;
    for (;; ++write) {
        SCOPED_TRACE(write);
        const QString folder = tempPath(QStringLiteral("export%1").arg(write));
        QDir().mkpath(folder);
        const QString timer = folder + QStringLiteral("/Firm.tdb");
        ASSERT_TRUE(QFile::copy(base, timer));
        const Outcome r = run({cli(), "export", timer, folder + "/out.tlx", "--through", "3/8/1998"}, write);
        if (r.status == 0)
            break;
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(saysTheDiskIsFull(r.err)) << r.err.toStdString();
        EXPECT_EQ(marked(timer), unmarked);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Firm.tdb"});
    }
    std::printf("a full disk at each of %ld writes of the export\n", write - 1);
    EXPECT_GT(write, 10);
}

// A real full disk: a small tmpfs in a private mount namespace (as the export's test makes one),
// filled by the import part of the way through. The file is back at its old size, with no journal,
// before the program ends; standard output is the folder's listing afterwards.
TEST_F(FullDiskCliTest, AnImportOnAFullTmpfsLeavesTheFileAtItsOldSize) {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        GTEST_SKIP() << "no unshare here";
    const QString timer = copyTemplate();
    // The small list file with 40,000 more customers: they fit, and the disk fills when the
    // indexes put off while reading are built.
    const QString list = tempPath(QStringLiteral("lists.tlx"));
    {
        QByteArray bytes;
        for (const QByteArray& line :
             fileBytes(QStringLiteral(CHRONEL_FIXTURES "/lists_small.tlx")).split('\n')) {
            bytes += line + '\n';
            if (!line.startsWith("!CUST"))
                continue;
            const QList<QByteArray> header = line.trimmed().split('\t');
            for (int i = 0; i < 40000; ++i) {
                QList<QByteArray> fields(header.size());
                fields[0] = "CUST";
                fields[header.indexOf("NAME")] =
                    "Customer number " + QByteArray::number(i) + " with a long name";
                fields[header.indexOf("REFNUM")] = QByteArray::number(1000 + i);
                fields[header.indexOf("TIMESTAMP")] = QByteArray::number(900000 + i);
                fields[header.indexOf("BADDR1")] = QByteArray::number(i) + " Main Street, Some Town";
                fields[header.indexOf("HIDDEN")] = "N";
                fields[header.indexOf("DELCOUNT")] = "0";
                bytes += fields.join('\t') + "\r\n";
            }
        }
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const qint64 size = QFile(timer).size();
    const QString script = QStringLiteral("mount -t tmpfs -o size=%1k tmpfs \"$1\" || exit 77\n"
                                          "cp \"$3\" \"$1/Firm.tdb\" || exit 77\n"
                                          "\"$2\" import \"$1/Firm.tdb\" \"$4\"\n"
                                          "status=$?\n"
                                          "ls -l \"$1\" | tail -n +2 | awk '{print $9, $5}'\n"
                                          "cmp -s \"$3\" \"$1/Firm.tdb\" && echo same\n"
                                          "exit $status\n")
                               .arg(12 * 1024);
    const QString mountPoint = tempPath(QStringLiteral("full"));
    QDir().mkpath(mountPoint);
    const Outcome r = run({unshare, "-rm", "sh", "-c", script, "sh", mountPoint, cli(), timer, list});
    if (r.status == 77 || r.err.contains(QStringLiteral("unshare:")))
        GTEST_SKIP() << "no private mounts here: " << r.err.toStdString();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(saysTheDiskIsFull(r.err)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(LoadResString(7584))) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Firm.tdb %1\nsame\n").arg(size));
}

} // namespace
