// The time export at scale: 10,000 activities that use 1,000 customers:jobs on three levels and
// entries of every list, in a timer file whose lists hold 65,500 entries each. Prints the time of
// the whole export (reading the activities, the sets, the file, the marks, the commit) beside a
// bare program's work (plain SQLite reading the same activities and their names, the same rows
// written as plain text), as wall time and as CPU time (on a machine busy with other work the wall
// time mostly measures the wait for the processor and the disk). Beside
// them, the check of the same activities before an export (nothing exported yet) and after it
// (every activity then lies on or before the latest exported date: each one is listed).
//
// Two files: the first export of a file (no customer:job marked yet), and the export a user makes
// every month, after an earlier one (most customers:jobs marked, the earlier activities exported).
//
// Build with -DCMAKE_BUILD_TYPE=Release and run build/<dir>/bin/export_bench.

#include "interchange/exportcheck.h"
#include "interchange/timeexport.h"
#include "platform/messages.h"
#include "platform/oledate.h"
#include "store/engine/collation.h"
#include "store/engine/dao.h"
#include "store/shared.h"
#include "store/state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kListSize = 65500;
constexpr int kActivities = 10000;
constexpr int kUsedEntries = 1000;
// Runs per file; EXPORT_BENCH_RUNS sets another number (more runs for steadier medians on a busy
// machine).
int runCount() {
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("EXPORT_BENCH_RUNS", &ok);
    return ok && runs > 0 ? runs : 5;
}

QString templatePath() {
    return QStringLiteral(CHRONEL_BIN_DIR "/NewTimer.tdb");
}

class Db {
public:
    explicit Db(const QString& path) {
        if (sqlite3_open(QFile::encodeName(path).constData(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open the generated file");
        dao::registerListCollation(db_);
    }
    ~Db() {
        for (sqlite3_stmt* s : statements_)
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    void exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "sqlite error";
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        statements_.push_back(s);
        return s;
    }
    // Binds the values in order (text, integers, doubles) and runs the statement; the new row's ID.
    template <typename... Values> qint64 run(sqlite3_stmt* s, const Values&... values) {
        int i = 0;
        (bind(s, ++i, values), ...);
        if (sqlite3_step(s) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(s);
        return sqlite3_last_insert_rowid(db_);
    }

private:
    static void bind(sqlite3_stmt* s, int i, const QString& v) {
        const QByteArray utf8 = v.toUtf8();
        sqlite3_bind_text(s, i, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    static void bind(sqlite3_stmt* s, int i, qint64 v) { sqlite3_bind_int64(s, i, v); }
    static void bind(sqlite3_stmt* s, int i, int v) { sqlite3_bind_int64(s, i, v); }
    static void bind(sqlite3_stmt* s, int i, double v) { sqlite3_bind_double(s, i, v); }

    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// Entry i of a three-level list: every group of 7 is a top entry, two children and four
// grandchildren. Answers the full name and the index of the parent (-1 at the top).
std::pair<QString, int> treeEntry(const QString& word, int i) {
    const int group = i / 7;
    const int k = i % 7;
    const QString top = QStringLiteral("%1 %2").arg(word).arg(group + 1, 5, 10, QLatin1Char('0'));
    if (k == 0)
        return {top, -1};
    if (k == 1 || k == 4) {
        return {top + QStringLiteral(":Part %1").arg(k == 1 ? 1 : 2), group * 7};
    }
    const int child = k < 4 ? 1 : 4;
    return {top + QStringLiteral(":Part %1:Step %2").arg(child == 1 ? 1 : 2).arg(k - child),
            group * 7 + child};
}

int levelOf(int i) {
    const int k = i % 7;
    return k == 0 ? 0 : (k == 1 || k == 4) ? 1 : 2;
}

// The entries the activities use: spread over the whole list, all three levels among them.
int usedEntry(int n) {
    return (n * 65 + n % 7) % kListSize;
}

QString makeFile(const QString& path) {
    QFile::remove(path);
    if (!QFile::copy(templatePath(), path))
        throw std::runtime_error("cannot copy the template; build the timer_files target first");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    Db db(path);
    db.exec("BEGIN");
    db.exec("INSERT INTO \"Company Info\" (\"CompanyName\", \"CompanyID\") VALUES ('Bench Co', 1)");
    auto* name =
        db.prepare("INSERT INTO \"Names\" (\"NameStr\", \"UnQualName\", \"Type\", \"RefNum\", \"TimeStamp\", "
                   "\"DelCount\", \"Exported\", \"First\", \"Last\", \"Addr1\", \"Phone\") "
                   "VALUES (?1, ?2, ?3, ?4, ?5, 0, 0, 'Pat', 'Lee', '1 Main St', '555-0100')");
    auto* custInfo = db.prepare("INSERT INTO \"Customer Info\" (\"Name ID\", \"Parent\", \"Indent Level\", "
                                "\"CustType\") VALUES (?1, ?2, ?3, 'Commercial')");
    auto* jobInfo =
        db.prepare("INSERT INTO \"Job Info\" (\"Cust ID\", \"JobDesc\", \"JobStart\") VALUES (?1, ?2, ?3)");
    auto* contact = db.prepare(
        "INSERT INTO \"Contact Info\" (\"Ref ID\", \"CompanyName\", \"Contact\") VALUES (?1, ?2, 'Sam')");
    auto* empInfo =
        db.prepare("INSERT INTO \"Employee Info\" (\"Name ID\", \"SSN\") VALUES (?1, '000-00-0000')");
    auto* vendInfo =
        db.prepare("INSERT INTO \"Vendor Info\" (\"Name ID\", \"VendType\") VALUES (?1, 'Supplies')");
    auto* otherInfo = db.prepare("INSERT INTO \"Other Name Info\" (\"Name ID\") VALUES (?1)");
    auto* item =
        db.prepare("INSERT INTO \"Items\" (\"Name\", \"UnQualName\", \"RefNum\", \"Desc\", \"DelCount\") "
                   "VALUES (?1, ?2, ?3, 'Work by the hour', 0)");
    auto* itemInfo = db.prepare(
        "INSERT INTO \"Service Item Info\" (\"Item ID\", \"Parent\", \"Indent Level\") VALUES (?1, ?2, ?3)");
    auto* klass = db.prepare("INSERT INTO \"Classes\" (\"Name\", \"UnQualName\", \"RefNum\", \"Parent\", "
                             "\"Indent Level\", \"DelCount\") VALUES (?1, ?2, ?3, ?4, ?5, 0)");
    auto* activity = db.prepare("INSERT INTO \"Activities\" (\"UserDate\", \"CreateTime\", \"CustJob ID\", "
                                "\"Name ID\", \"Service ID\", "
                                "\"Class ID\", \"Duration\", \"Billable Status\", \"Note\", \"Exported\") "
                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0)");

    // Each list: "<None>" and 65,499 more.
    std::vector<qint64> cust(kListSize), people[3], items(kListSize), classes(kListSize);
    for (auto& p : people)
        p.resize(kListSize);
    const QString none = QStringLiteral("<None>");
    cust[0] = db.run(name, none, none, 0, 0, QString());
    db.run(custInfo, cust[0], -1, 0);
    for (int type = 1; type <= 3; ++type)
        people[type - 1][0] = db.run(name, none, none, type, 0, QString());
    items[0] = db.run(item, none, none, 0);
    db.run(itemInfo, items[0], -1, 0);
    classes[0] = db.run(klass, none, none, 0, -1, 0);
    for (int i = 1; i < kListSize; ++i) {
        const auto [full, parent] = treeEntry(QStringLiteral("Customer"), i - 1);
        const int level = levelOf(i - 1);
        cust[i] = db.run(name, full, IndentName(full), 0, 1000 + i, QStringLiteral("93300%1").arg(i));
        const qint64 infoId = db.run(custInfo, cust[i], parent < 0 ? -1 : cust[parent + 1], level);
        db.run(jobInfo, infoId, QStringLiteral("Job of %1").arg(i), level == 0 ? 0.0 : 45000.0 + i % 300);
        db.run(contact, cust[i], QStringLiteral("Company %1").arg(i));
        const QString words[3] = {QStringLiteral("Employee"), QStringLiteral("Vendor"),
                                  QStringLiteral("Other")};
        for (int type = 1; type <= 3; ++type) {
            const QString person =
                QStringLiteral("%1 %2").arg(words[type - 1]).arg(i, 5, 10, QLatin1Char('0'));
            people[type - 1][i] = db.run(name, person, person, type, 2000 + i, QStringLiteral("t%1").arg(i));
        }
        db.run(empInfo, people[0][i]);
        db.run(vendInfo, people[1][i]);
        db.run(contact, people[1][i], QStringLiteral("Vendor Co %1").arg(i));
        db.run(otherInfo, people[2][i]);
        const auto [itemName, itemParent] = treeEntry(QStringLiteral("Item"), i - 1);
        items[i] = db.run(item, itemName, IndentName(itemName), 3000 + i);
        db.run(itemInfo, items[i], itemParent < 0 ? -1 : items[itemParent + 1], level);
        const auto [className, classParent] = treeEntry(QStringLiteral("Class"), i - 1);
        classes[i] = db.run(klass, className, IndentName(className), 4000 + i,
                            classParent < 0 ? qint64(-1) : classes[classParent + 1], level);
    }
    for (int n = 0; n < kActivities; ++n) {
        const int used = usedEntry(n % kUsedEntries) + 1 < kListSize ? usedEntry(n % kUsedEntries) + 1 : 1;
        const double day = 45000 + n / 40;
        db.run(activity, day, day + 0.3, cust[used], people[n % 3][used], items[used], classes[used],
               (15 + n % 465) / 1440.0, n % 2 ? -1 : 0,
               n % 5 ? QStringLiteral("Fitted the units") : QStringLiteral("Two lines\r\nof note"));
    }
    db.exec("COMMIT");
    return path;
}

class Silent : public platform::MessageService {
public:
    int show(const QString&, int buttons, const QString&) override {
        return platform::defaultAnswer(buttons);
    }
};

void openTimerFile(const QString& path) {
    App().TimerFilePath = path;
    App().TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    App().TimerFileOpen = true;
}

void closeTimerFile() {
    App().TimerDB.Close();
    App().TimerFileOpen = false;
}

// The process's CPU time in ms: beside the wall time, a figure that others' builds on the same
// machine hardly move (it leaves out the waits for the disk).
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Keeps a value the bare read fetched from being optimised away.
void benchmark_keep(const unsigned char* text) {
    static volatile unsigned char sink = 0;
    if (text)
        sink = sink + text[0];
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The file a user has a month later: the activities of the first file exported (which marked the
// customers:jobs they use), then as many new ones dated after them. One in twenty of the new ones
// uses entries seven places further down each list, mostly entries no earlier export wrote: their
// customers:jobs are still to be marked.
void makeRepeatFile(const QString& first, const QString& path, const QTemporaryDir& dir) {
    QFile::remove(path);
    if (!QFile::copy(first, path))
        throw std::runtime_error("cannot copy the generated file");
    openTimerFile(path);
    {
        const std::vector<interchange::ExportActivity> rows = interchange::ReadUnexportedThrough(1e6);
        interchange::ExportWriter writer;
        writer.OpenFile(dir.filePath(QStringLiteral("earlier.tlx")));
        writer.WriteHeader();
        if (!writer.Run(rows, nullptr))
            throw std::runtime_error("the earlier export failed");
    }
    closeTimerFile();
    Db db(path);
    db.exec("BEGIN");
    // Names are made four to an entry (a customer:job and one of each other name type), the other
    // lists one: seven entries on is 28 names or 7 rows further.
    db.exec("INSERT INTO \"Activities\" (\"UserDate\", \"CreateTime\", \"CustJob ID\", \"Name ID\", "
            "\"Service ID\", \"Class ID\", \"Duration\", \"Billable Status\", \"Note\", \"Exported\") "
            "SELECT \"UserDate\" + 300, \"CreateTime\" + 300, "
            "\"CustJob ID\" + CASE WHEN \"ID\" % 20 = 0 THEN 28 ELSE 0 END, "
            "\"Name ID\" + CASE WHEN \"ID\" % 20 = 0 THEN 28 ELSE 0 END, "
            "\"Service ID\" + CASE WHEN \"ID\" % 20 = 0 THEN 7 ELSE 0 END, "
            "\"Class ID\" + CASE WHEN \"ID\" % 20 = 0 THEN 7 ELSE 0 END, "
            "\"Duration\", \"Billable Status\", \"Note\", 0 FROM \"Activities\" ORDER BY \"ID\"");
    db.exec("COMMIT");
}

// The figures of one file's runs.
struct Figures {
    std::vector<double> exportMs, plainMs, exportCpu, plainCpu, checkMs, checkCpu, listedMs, listedCpu;
    size_t listedBefore = 0, listedAfter = 0;
    qint64 activities = 0;
    qint64 bytes = 0;
};

// Exports all unexported activities of master runCount() times, each from a fresh copy, and after each
// export the bare program's work on the same copy unmarked; with parts, the first run also prints
// the reading and the sets on their own.
Figures measure(const QString& master, const QString& tag, const QTemporaryDir& dir, bool parts) {
    Figures f;
    QElapsedTimer clock;
    // The check of rows as the export dialog runs it, into the given figures; answers how many it listed.
    auto timeCheck = [&](const std::vector<interchange::ExportActivity>& rows, std::vector<double>& ms,
                         std::vector<double>& cpuFigures) {
        QElapsedTimer t;
        t.start();
        const double c = cpuMs();
        interchange::ExportCheck check(10, platform::oleToday());
        check.Run(rows);
        ms.push_back(t.nsecsElapsed() / 1e6);
        cpuFigures.push_back(cpuMs() - c);
        return check.flagged().size();
    };
    for (int run = 0, runs = runCount(); run < runs; ++run) {
        // Each run exports from its own copy: the previous run marked everything.
        const QString copy = dir.filePath(QStringLiteral("%1-run%2.tdb").arg(tag).arg(run));
        QFile::copy(master, copy);
        openTimerFile(copy);
        const QString out = dir.filePath(QStringLiteral("%1-run%2.tlx").arg(tag).arg(run));

        // (the activities read once more for the check, outside the export's figures)
        f.listedBefore = timeCheck(interchange::ReadUnexportedThrough(1e6), f.checkMs, f.checkCpu);

        clock.restart();
        double cpu = cpuMs();
        const std::vector<interchange::ExportActivity> rows = interchange::ReadUnexportedThrough(1e6);
        if (run == 0 && parts) {
            std::printf("  reading the activities: %.1f ms\n", clock.nsecsElapsed() / 1e6);
            QElapsedTimer part;
            part.start();
            interchange::ExportWriter sets;
            sets.BuildExportSets(rows);
            std::printf("  building the sets: %.1f ms\n", part.nsecsElapsed() / 1e6);
            clock.restart();
            cpu = cpuMs();
        }
        interchange::ExportWriter writer;
        writer.OpenFile(out);
        writer.WriteHeader();
        const bool ok = writer.Run(rows, nullptr);
        f.exportMs.push_back(clock.nsecsElapsed() / 1e6);
        f.exportCpu.push_back(cpuMs() - cpu);
        if (!ok)
            throw std::runtime_error("the export failed");
        f.activities = static_cast<qint64>(rows.size());
        if (run == 0 && qEnvironmentVariableIsSet("EXPORT_BENCH_KEEP"))
            QFile::copy(out, qEnvironmentVariable("EXPORT_BENCH_KEEP") + tag);
        f.listedAfter = timeCheck(rows, f.listedMs, f.listedCpu);

        // The same rows as plain text, as a bare program does it: plain SQLite reading the same
        // activities with a straightforward query (the date index, each list's name joined by its
        // key), then the file's rows (held as fields in memory beforehand) written tab-separated and
        // synced. The baseline no longer reads through the export's own code, which would make it
        // faster together with the export.
        QFile written(out);
        written.open(QIODevice::ReadOnly);
        const QByteArray content = written.readAll();
        f.bytes = content.size();
        std::vector<QStringList> fields;
        for (const QByteArray& line : content.split('\n'))
            fields.push_back(QString::fromLatin1(line).split(QLatin1Char('\t')));
        // Unmark, so that the baseline's query finds the same activities.
        closeTimerFile();
        QFile::remove(copy);
        QFile::copy(master, copy);

        clock.restart();
        cpu = cpuMs();
        size_t again = 0;
        {
            Db bare(copy);
            sqlite3_stmt* read = bare.prepare(
                "SELECT a.\"ID\", a.\"UserDate\", cj.\"NameStr\", nm.\"NameStr\", it.\"Name\", cl.\"Name\", "
                "a.\"Duration\", a.\"Note\", a.\"Billable Status\" FROM \"Activities\" AS a "
                "LEFT JOIN \"Names\" AS cj ON cj.\"ID\" = a.\"CustJob ID\" "
                "LEFT JOIN \"Names\" AS nm ON nm.\"ID\" = a.\"Name ID\" "
                "LEFT JOIN \"Items\" AS it ON it.\"ID\" = a.\"Service ID\" "
                "LEFT JOIN \"Classes\" AS cl ON cl.\"ID\" = a.\"Class ID\" "
                "WHERE a.\"Exported\" = 0 AND a.\"UserDate\" < 1e6 AND a.\"Duration\" > 0 "
                "ORDER BY a.\"UserDate\", a.\"CreateTime\", a.\"ID\"");
            while (sqlite3_step(read) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(read); ++c)
                    benchmark_keep(sqlite3_column_text(read, c));
                ++again;
            }
        }
        QFile plain(dir.filePath(QStringLiteral("%1-plain%2.txt").arg(tag).arg(run)));
        plain.open(QIODevice::WriteOnly);
        QByteArray buffer;
        for (const QStringList& row : fields) {
            buffer += row.join(QLatin1Char('\t')).toLatin1();
            buffer += '\n';
            if (buffer.size() > 65536) {
                plain.write(buffer);
                buffer.clear();
            }
        }
        plain.write(buffer);
        plain.flush();
        ::fsync(plain.handle());
        plain.close();
        f.plainMs.push_back(clock.nsecsElapsed() / 1e6);
        f.plainCpu.push_back(cpuMs() - cpu);
        if (again != rows.size())
            throw std::runtime_error("the baseline read other activities");
    }
    return f;
}

void report(const char* title, const Figures& f) {
    const double e = median(f.exportMs);
    const double p = median(f.plainMs);
    std::printf("%s: export of %lld activities (%lld bytes): median %.1f ms, best %.1f ms over %d runs\n",
                title, static_cast<long long>(f.activities), static_cast<long long>(f.bytes), e,
                *std::min_element(f.exportMs.begin(), f.exportMs.end()), static_cast<int>(f.exportMs.size()));
    std::printf(
        "  the same rows as plain text by a bare program (plain SQLite read, text written): median %.1f ms\n",
        p);
    std::printf("  ratio %.2f (goal: within 1.5x)\n", e / p);
    const double ec = median(f.exportCpu);
    const double pc = median(f.plainCpu);
    std::printf("  CPU time: export median %.1f ms, plain text median %.1f ms, ratio %.2f\n", ec, pc,
                ec / pc);
    std::printf(
        "  check of the %lld activities before the export (%zu listed): median %.2f ms (cpu %.2f ms); "
        "after it (%zu listed): median %.2f ms (cpu %.2f ms); goal at most 20 ms, beside the export's "
        "%.1f ms\n",
        static_cast<long long>(f.activities), f.listedBefore, median(f.checkMs), median(f.checkCpu),
        f.listedAfter, median(f.listedMs), median(f.listedCpu), e);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    Silent silent;
    platform::MessageService::install(&silent);
    QTemporaryDir dir;
    App().AppPath = QStringLiteral(CHRONEL_BIN_DIR "/");

    // EXPORT_BENCH_FILES names a folder to keep the generated files in and take them from again
    // (profiling runs); by default they are made afresh in a temporary folder.
    const QString kept = qEnvironmentVariable("EXPORT_BENCH_FILES");
    const QString folder = kept.isEmpty() ? dir.path() : kept;
    const QString first = folder + QStringLiteral("/first.tdb");
    const QString repeat = folder + QStringLiteral("/repeat.tdb");
    QElapsedTimer clock;
    clock.start();
    if (kept.isEmpty() || !QFile::exists(first) || !QFile::exists(repeat)) {
        makeFile(first);
        makeRepeatFile(first, repeat, dir);
    }
    std::printf("generated the timer files in %lld ms\n", static_cast<long long>(clock.elapsed()));

    // Measured in turns, so that a change of the machine's load reaches both cases alike.
    const Figures firstFigures = measure(first, QStringLiteral("first"), dir, true);
    const Figures repeatFigures = measure(repeat, QStringLiteral("repeat"), dir, false);
    report("first export (no name marked yet)", firstFigures);
    report("export after an earlier one (most names marked, 10,000 exported activities before them)",
           repeatFigures);
    return 0;
}
