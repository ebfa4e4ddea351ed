// chronel-cli on a full disk: at every write the import, the export and the maintenance commands
// make, the command says on standard error what failed and exits with 1, and the timer file is left
// as it was (the import's and the maintenance commands') or with nothing marked (the export's), with
// no journal, temporary file or partial copy beside it.

#include "../../bench/tlx_generator.h"
#include "export_data.h"
#include "oldfiles.h"
#include "resources/strings.h"
#include "store/state.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>

using namespace testing_support;
using ::testing::TestParamInfo;
using ::testing::Values;
using ::testing::WithParamInterface;

namespace {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

QString cli() {
    return binDir() + QStringLiteral("/chronel-cli");
}

// Runs chronel-cli with a disk that is full from the given write on (0: not at all; -1: not at all,
// and the shim tells how many calls there were); a refused write fails with the given errno
// (ENOSPC, which SQLite reports as SQLITE_FULL, or EDQUOT, which it reports as an I/O error).
Outcome run(const QStringList& arguments, long fullAt = 0, int cause = ENOSPC) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (fullAt != 0) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CHRONEL_KILL_SHIM));
        if (fullAt > 0)
            env.insert(QStringLiteral("CHRONEL_FULL_AT"), QString::number(fullAt));
        else
            env.insert(QStringLiteral("CHRONEL_COUNT_CALLS"), QStringLiteral("1"));
        env.insert(QStringLiteral("CHRONEL_FULL_ERRNO"), QString::number(cause));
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

// A full disk is told as one: never as a timer file that could not be read or written (which is
// what a damaged one is told as).
bool saysTheDiskIsFull(const QString& err) {
    return (err.contains(QStringLiteral("full"), Qt::CaseInsensitive) ||
            err.contains(QStringLiteral("space"), Qt::CaseInsensitive)) &&
           !err.contains(QStringLiteral("could not be read or written"));
}

// Once the export has begun (its progress is shown), a full disk is the export's failure: its own
// message, not the one for a timer file that cannot be read or written. Before, the disk filled
// while the file was opened or the export file's name remembered.
void expectTheExportsOwnMessage(const QString& err) {
    if (!err.contains(QStringLiteral("export: 0%")))
        return;
    EXPECT_FALSE(err.contains(QStringLiteral("could not be read or written"))) << err.toStdString();
    EXPECT_TRUE(err.contains(LoadResString(7563) + QString::number(dao::errDiskFull)) ||
                err.contains(LoadResString(2020)))
        << err.toStdString();
    EXPECT_TRUE(err.contains(LoadResString(13523))) << err.toStdString();
}

// The last two lines of standard error: the full disk in the engine's words (after where in the
// list file the import was, when it was reading), then the command's own failure.
void expectAFullDiskThen(const QString& err, int failed) {
    const QStringList lines = err.trimmed().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2) << err.toStdString();
    static const QRegularExpression fullDisk(QStringLiteral(
        "(^|: )Error 3026 - Not enough space on disk\\.( The transaction was rolled back\\.)?$"));
    EXPECT_TRUE(fullDisk.match(lines.at(lines.size() - 2)).hasMatch()) << err.toStdString();
    EXPECT_EQ(lines.last(), LoadResString(failed)) << err.toStdString();
}

// Before the export begins, the disk fills as the export file's name is remembered (outside any
// transaction): the export's failure all the same, with nothing else said.
QString fullBeforeTheExport() {
    return LoadResString(7563) + QStringLiteral("3026 - Not enough space on disk.\n") + LoadResString(13523) +
           QLatin1Char('\n');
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

// The disk's refusal as SQLite reports it: SQLITE_FULL (ENOSPC), or an I/O error whose cause SQLite
// may have lost by the time it reports it (EDQUOT, at a commit): a full disk either way.
class FullDiskCauseTest : public FullDiskCliTest, public WithParamInterface<int> {};

TEST_P(FullDiskCauseTest, AtEveryWriteOfTheImportTheFileIsLeftAsItWas) {
    const int cause = GetParam();
    const QString base = copyTemplate(QStringLiteral("Base.tdb"));
    const QString list = tempPath(QStringLiteral("lists.tlx"));
    bench::writeListFile(list, 15);
    long write = 1;
    for (;; ++write) {
        SCOPED_TRACE(write);
        const QString timer = tempPath(QStringLiteral("Import%1.tdb").arg(write));
        ASSERT_TRUE(QFile::copy(base, timer));
        const QByteArray before = fileBytes(timer);
        const Outcome r = run({cli(), "import", timer, list}, write, cause);
        if (r.status == 0)
            break; // the disk filled only after the last write
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(saysTheDiskIsFull(r.err)) << r.err.toStdString();
        expectAFullDiskThen(r.err, 7584);
        EXPECT_TRUE(fileBytes(timer) == before) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(timer + QStringLiteral("-journal")));
    }
    std::printf("a full disk at each of %ld writes of the import\n", write - 1);
    EXPECT_GT(write, 10);
}

TEST_P(FullDiskCauseTest, AtEveryWriteOfTheExportNothingIsMarkedAndNoFileLeft) {
    const int cause = GetParam();
    const QString base = copyTemplate(QStringLiteral("Base.tdb"));
    export_data::fill(base);
    const QStringList unmarked = marked(base);
    const QByteArray baseBytes = fileBytes(base);
    long write = 1;
    long beforeTheExport = 0;
    for (;; ++write) {
        SCOPED_TRACE(write);
        const QString folder = tempPath(QStringLiteral("export%1").arg(write));
        QDir().mkpath(folder);
        const QString timer = folder + QStringLiteral("/Firm.tdb");
        ASSERT_TRUE(QFile::copy(base, timer));
        const Outcome r =
            run({cli(), "export", timer, folder + "/out.tlx", "--through", "3/8/1998"}, write, cause);
        if (r.status == 0)
            break;
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(saysTheDiskIsFull(r.err)) << r.err.toStdString();
        expectTheExportsOwnMessage(r.err);
        if (!r.err.contains(QStringLiteral("export: 0%"))) {
            ++beforeTheExport;
            EXPECT_EQ(r.err, fullBeforeTheExport());
            EXPECT_TRUE(fileBytes(timer) == baseBytes) << "the name is not remembered";
        }
        EXPECT_EQ(marked(timer), unmarked);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Firm.tdb"});
    }
    std::printf("a full disk at each of %ld writes of the export, %ld of them before it began\n", write - 1,
                beforeTheExport);
    EXPECT_GT(write, 10);
    EXPECT_GT(beforeTheExport, 0);
}

INSTANTIATE_TEST_SUITE_P(Causes, FullDiskCauseTest, Values(ENOSPC, EDQUOT),
                         [](const TestParamInfo<int>& info) {
                             return std::string(info.param == ENOSPC ? "no_space" : "over_quota");
                         });

// An export large enough that the marks no longer fit in the timer file's page cache: SQLite
// writes some of them to the file (and the pages they replace to the journal) while the marking
// statement runs, so a full disk shows there, not only at the commit. The same outcome as above
// wherever the disk fills: the export says so, exits with 1, and leaves nothing marked.
constexpr long kLargeRuns = 12;

TEST_F(FullDiskCliTest, AFullDiskWhileALargeExportMarksLeavesNothingMarked) {
    const QString base = copyTemplate(QStringLiteral("Large.tdb"));
    export_data::fill(base);
    {
        // Activities with long notes on the entries of the small file, all before its last date:
        // a few thousand of them fill more pages than the cache holds.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(base).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(db,
                               "INSERT INTO \"Activities\" (\"UserDate\", \"CreateTime\", \"CustJob ID\", "
                               "\"Name ID\", \"Service ID\", \"Class ID\", \"Duration\", "
                               "\"Billable Status\", \"Note\", \"Exported\") VALUES "
                               "(35000 + ?1 % 800, 35000 + ?1 % 800 + 0.5, 6, 8, 3, 2, 0.05, -1, "
                               "printf('%d %.900c', ?1, 'x'), 0)",
                               -1, &insert, nullptr),
            SQLITE_OK);
        for (int i = 0; i < 3000; ++i) {
            sqlite3_bind_int(insert, 1, i);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const QStringList unmarked = marked(base);
    auto exportIn = [&](const QString& folder, long fullAt) {
        QDir().mkpath(folder);
        const QString timer = folder + QStringLiteral("/Firm.tdb");
        EXPECT_TRUE(QFile::copy(base, timer));
        return run({cli(), "export", timer, folder + "/out.tlx", "--through", "3/8/1998"}, fullAt);
    };
    const Outcome whole = exportIn(tempPath(QStringLiteral("whole")), -1);
    ASSERT_EQ(whole.status, 0) << whole.err.toStdString();
    const qsizetype at = whole.err.lastIndexOf(QStringLiteral("calls: "));
    ASSERT_GE(at, 0) << whole.err.toStdString();
    const long writes = whole.err.mid(at + 7).trimmed().toLong();
    ASSERT_GT(writes, kLargeRuns);
    long failed = 0;
    long marking = 0;
    for (long write = 1; write <= writes; write += writes / kLargeRuns) {
        SCOPED_TRACE(write);
        const QString folder = tempPath(QStringLiteral("large%1").arg(write));
        const Outcome r = exportIn(folder, write);
        if (r.status == 0)
            continue; // the disk filled only after the last write that makes a file longer
        ++failed;
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(saysTheDiskIsFull(r.err)) << r.err.toStdString();
        expectTheExportsOwnMessage(r.err);
        if (!r.err.contains(QStringLiteral("export: 0%"))) {
            EXPECT_EQ(r.err, fullBeforeTheExport());
        }
        if (r.err.contains(QStringLiteral("export: 0%")) &&
            r.err.contains(LoadResString(7563) + QString::number(dao::errDiskFull)))
            ++marking;
        EXPECT_EQ(marked(folder + QStringLiteral("/Firm.tdb")), unmarked);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Firm.tdb"});
    }
    std::printf("a full disk at %ld of %ld writes of a large export: %ld failed, %ld of them in the timer "
                "file's transaction\n",
                kLargeRuns, writes, failed, marking);
    EXPECT_GE(marking, kLargeRuns / 2) << "most of the writes are the timer file's";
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

// ---------------------------------------------------------------------------------------------
// The maintenance commands

// The activities of a sound timer file; -1 when it does not open as one or is not sound.
qint64 soundActivities(const QString& path) {
    sqlite3* db = nullptr;
    qint64 count = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW &&
            qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), "ok") == 0) {
            sqlite3_finalize(q);
            q = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM \"Activities\"", -1, &q, nullptr) == SQLITE_OK &&
                sqlite3_step(q) == SQLITE_ROW)
                count = sqlite3_column_int64(q, 0);
        }
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return count;
}

enum class Source { Sound, Damaged, Old };

struct MaintenanceCase {
    const char* name;
    Source source;                      // what Firm.tdb is
    bool withBackup;                    // a backup of the sound file lies beside it as Firm.bdb
    std::vector<const char*> arguments; // names with a dot are files in the folder
};

void PrintTo(const MaintenanceCase& c, std::ostream* os) {
    *os << c.name;
}

class FullDiskMaintenanceTest : public FullDiskCliTest, public WithParamInterface<MaintenanceCase> {};

// A command of up to kEveryWrite writes is tried at each; one of more at about kRuns of them, evenly
// spread (each command here has more than kEveryWrite: from about 85 for restore to 470 for a repair).
constexpr long kEveryWrite = 60;
constexpr long kRuns = 30;

// A full disk at each write of the command (or every n-th write of one with many, as the output
// says): exit 1, a message that names the command and the full disk, every file that was in the
// folder as it was, and no new file but a complete one (a kept original byte for byte, or a sound
// copy of the sound file's activities).
TEST_P(FullDiskMaintenanceTest, AtEveryWriteTheFilesAreLeftAsTheyWere) {
    const MaintenanceCase& c = GetParam();
    const QString sound = copyTemplate(QStringLiteral("Sound.tdb"));
    export_data::fill(sound);
    const qint64 activities = soundActivities(sound);
    ASSERT_GT(activities, 0);
    QString source = sound;
    if (c.source == Source::Damaged) {
        source = copyTemplate(QStringLiteral("Damaged.tdb"));
        oldfiles::addActivities(source, 3000);
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(f.size() - 3 * 4096);
        f.write(QByteArray(4096, '\xA5'));
    } else if (c.source == Source::Old) {
        source = tempPath(QStringLiteral("Old.tdb"));
        oldfiles::makeOldFile(templatePath(), source, 24);
    }
    const QString backup = tempPath(QStringLiteral("Sound.bdb"));
    if (c.withBackup) {
        ASSERT_EQ(run({cli(), "backup", sound, backup}).status, 0);
    }

    int trial = 0;
    auto prepare = [&](QStringList* arguments) {
        const QString folder =
            tempPath(QStringLiteral("%1-%2").arg(QString::fromLatin1(c.name)).arg(++trial));
        QDir().mkpath(folder);
        EXPECT_TRUE(QFile::copy(source, folder + QStringLiteral("/Firm.tdb")));
        if (c.withBackup) {
            EXPECT_TRUE(QFile::copy(backup, folder + QStringLiteral("/Firm.bdb")));
        }
        *arguments = {cli()};
        for (const char* a : c.arguments)
            *arguments << (QByteArray(a).contains('.') ? folder + QLatin1Char('/') + QString::fromLatin1(a)
                                                       : QString::fromLatin1(a));
        return folder;
    };

    // The writes of a run on a disk that does not fill.
    QStringList arguments;
    prepare(&arguments);
    const Outcome whole = run(arguments, -1);
    ASSERT_EQ(whole.status, 0) << whole.err.toStdString();
    const qsizetype at = whole.err.lastIndexOf(QStringLiteral("calls: "));
    ASSERT_GE(at, 0) << whole.err.toStdString();
    const long writes = whole.err.mid(at + 7).trimmed().toLong();
    ASSERT_GT(writes, 0);
    const long stride = writes <= kEveryWrite ? 1 : writes / kRuns;

    long runs = 0;
    long succeeded = 0;
    for (long write = 1; write <= writes; write += stride) {
        SCOPED_TRACE(write);
        const QString folder = prepare(&arguments);
        const QDir dir(folder);
        QMap<QString, QByteArray> before;
        for (const QString& name : dir.entryList(QDir::Files))
            before.insert(name, fileBytes(dir.filePath(name)));
        const Outcome r = run(arguments, write);
        ++runs;
        if (r.status == 0) { // no write after this one made a file longer
            ++succeeded;
            EXPECT_FALSE(r.err.contains(QStringLiteral("could not be read or written")))
                << r.err.toStdString();
            // A backup made when the disk then has no room to remember its path stands, and says so;
            // the timer file is as it was.
            if (r.err.contains(QStringLiteral("Not enough space"))) {
                EXPECT_EQ(QString::fromLatin1(c.name), QStringLiteral("backup")) << r.err.toStdString();
                EXPECT_EQ(r.err,
                          QStringLiteral("backup: %1 (%2)\nbackup: %3\n")
                              .arg(LoadResString(3554), arguments.last(),
                                   LoadResString(7563) +
                                       QStringLiteral("3026 - Not enough space on disk. Its path is "
                                                      "not kept to be proposed for the next backup.")));
                EXPECT_TRUE(fileBytes(dir.filePath(QStringLiteral("Firm.tdb"))) == before.value("Firm.tdb"));
                EXPECT_EQ(soundActivities(arguments.last()), activities);
            }
            continue;
        }
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.arguments.front()) + QStringLiteral(": ")))
            << r.err.toStdString();
        EXPECT_TRUE(saysTheDiskIsFull(r.err)) << r.err.toStdString();
        for (const QString& name : dir.entryList(QDir::Files)) {
            SCOPED_TRACE(name.toStdString());
            const QByteArray bytes = fileBytes(dir.filePath(name));
            if (before.contains(name)) {
                EXPECT_TRUE(bytes == before.value(name)) << r.err.toStdString();
                continue;
            }
            const bool aKeptFile = std::find(before.begin(), before.end(), bytes) != before.end();
            const bool aSoundCopy =
                c.source == Source::Sound && soundActivities(dir.filePath(name)) == activities;
            EXPECT_TRUE(aKeptFile || aSoundCopy)
                << "a new file that is no complete copy; " << r.err.toStdString();
        }
    }
    std::printf("%s: a full disk at %ld of %ld writes (every %ld); %ld of them did not fail\n", c.name, runs,
                writes, stride, succeeded);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FullDiskMaintenanceTest,
    Values(MaintenanceCase{"backup", Source::Sound, false, {"backup", "Firm.tdb", "Copy.bdb"}},
           MaintenanceCase{"restore", Source::Sound, true, {"restore", "Firm.bdb", "Firm.tdb", "--force"}},
           MaintenanceCase{"condense", Source::Sound, false, {"condense", "Firm.tdb"}},
           MaintenanceCase{"rebuild", Source::Damaged, false, {"rebuild", "Firm.tdb"}},
           MaintenanceCase{"update", Source::Old, false, {"update", "Firm.tdb"}},
           MaintenanceCase{"check_repair", Source::Damaged, false, {"check", "Firm.tdb", "--repair"}}),
    [](const TestParamInfo<MaintenanceCase>& info) { return std::string(info.param.name); });

} // namespace
