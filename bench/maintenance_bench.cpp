// Back up, condense and the version update on large timer files, each beside the time of a plain
// copy of the same file in the same run. Prints one line per operation.
//
//   build/rel/bin/maintenance_bench [megabytes list-entries] [--row-by-row]
//
// --row-by-row times the update with every table copied a row at a time, as a table whose values
// need converting is.

#include "bench_data.h"

#include "maintenance/filecommands.h"
#include "maintenance/safefile.h"
#include "maintenance/update.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "store/engine/collation.h"
#include "store/state.h"
#include "store/timerfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error);
        std::exit(1);
    }
}

// Activities with long notes until the file reaches the size asked for.
void growTo(const QString& path, qint64 megabytes) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    dao::registerListCollation(db);
    exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO \"Activities\" (\"Name ID\", \"CustJob ID\", \"Service ID\", \"Class ID\", "
        "\"UserDate\", \"Duration\", \"Note\") VALUES (1, 2, 3, 4, 46000 + ?1 % 700, 0.04, "
        "printf('%d %.300c', ?1, 'x'))",
        -1, &insert, nullptr);
    int i = 0;
    while (QFileInfo(path).size() < megabytes * 1024 * 1024 || i % 10000 != 0) {
        sqlite3_bind_int(insert, 1, i++);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        if (i % 10000 == 0) {
            exec(db, "COMMIT");
            exec(db, "BEGIN");
        }
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// As a file of version 24: no unqualified names yet, no copies of the names the service item list
// is ordered by (nor their index and triggers).
void makeOld(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    dao::registerListCollation(db);
    exec(db, "DROP TRIGGER \"Service Item Info.Sort Names On Insert\"");
    exec(db, "DROP TRIGGER \"Service Item Info.Sort Names On Update\"");
    exec(db, "DROP TRIGGER \"Items.Service Item Sort Names On Update\"");
    exec(db, "DROP INDEX \"Service Item Info.List Order\"");
    exec(db, "ALTER TABLE \"Service Item Info\" DROP COLUMN \"Sort Parent\"");
    exec(db, "ALTER TABLE \"Service Item Info\" DROP COLUMN \"Sort Name\"");
    exec(db, "ALTER TABLE \"Names\" DROP COLUMN \"UnQualName\"");
    exec(db, "ALTER TABLE \"Items\" DROP COLUMN \"UnQualName\"");
    exec(db, "ALTER TABLE \"Classes\" DROP COLUMN \"UnQualName\"");
    exec(db, "UPDATE \"Version\" SET \"Version Number\" = 24");
    sqlite3_close(db);
}

double plainCopy(const QString& path) {
    const QString copy = path + QStringLiteral(".copy");
    QFile::remove(copy);
    QElapsedTimer t;
    t.start();
    QFile::copy(path, copy);
    const int fd = ::open(QFile::encodeName(copy).constData(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
    const double s = t.nsecsElapsed() / 1e9;
    QFile::remove(copy);
    return s;
}

class YesToAll : public platform::MessageService {
public:
    int show(const QString&, int buttons, const QString&) override {
        return (buttons & 7) == platform::vbYesNo ? platform::vbYes : platform::vbOK;
    }
};

class NoWindow : public TimerFileHost {
public:
    void EnableForm(bool) override {}
    void EnableMenus(bool) override {}
    void EnableTimeCommands(bool, bool) override {}
    void HideLoadingMessage() override {}
    void activateWindow() override {}
    void setBusyPointer(bool) override {}
    void showWorkingMsg(const QString&) override {}
    void hideWorkingMsg() override {}
    void setCaption(const QString&) override {}
    void showHelpContents() override {}
    void openFileObjects() override {}
    void loadEditorLists() override {}
    void fillActivityList() override {}
    void selectFirstEntry() override {}
    void limitToNewFile() override {}
    void closeFileObjects() override {}
    int updateTimerFile(int, int) override { return 1; }
};

// Wall and processor time of one operation.
class Stopwatch {
public:
    Stopwatch() : cpu_(bench::processCpuMs() / 1e3) { wall_.start(); }
    double wall() const { return static_cast<double>(wall_.nsecsElapsed()) / 1e9; }
    double cpu() const { return bench::processCpuMs() / 1e3 - cpu_; }

private:
    QElapsedTimer wall_;
    double cpu_;
};

// The longest time the run goes without looking at the Cancel button.
class PollWatch : public platform::Progress {
public:
    void setRange(qint64) override { since_.start(); }
    void setValue(qint64) override {}
    bool cancelRequested() override {
        if (since_.isValid())
            longest_ = std::max(longest_, static_cast<double>(since_.restart()) / 1e3);
        return false;
    }
    double longest() const { return longest_; }

private:
    QElapsedTimer since_;
    double longest_ = 0;
};

// Presses Cancel once the run has done a given part of its work.
class CancelPart : public platform::Progress {
public:
    explicit CancelPart(double part) : part_(part) {}
    void setRange(qint64 range) override { range_ = range; }
    void setValue(qint64 done) override {
        done_ = done;
        if (!pressed_.isValid() && range_ > 0 &&
            static_cast<double>(done_) >= part_ * static_cast<double>(range_))
            pressed_.start();
    }
    bool cancelRequested() override { return pressed_.isValid(); }
    double sincePressed() const {
        return pressed_.isValid() ? static_cast<double>(pressed_.nsecsElapsed()) / 1e9 : -1;
    }

private:
    double part_;
    qint64 range_ = 0;
    qint64 done_ = 0;
    QElapsedTimer pressed_;
};

void report(const char* what, const Stopwatch& t, double copySeconds, double goal, qint64 bytes) {
    std::printf("%-28s %7.3f s (cpu %6.3f s)   plain copy %7.3f s   goal <= %.0f s   file %.1f MB\n", what,
                t.wall(), t.cpu(), copySeconds, goal, static_cast<double>(bytes) / 1048576.0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool rowByRow = false;
    std::vector<const char*> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--row-by-row") == 0)
            rowByRow = true;
        else
            numbers.push_back(argv[i]);
    }
    const qint64 megabytes = numbers.size() > 0 ? std::atoll(numbers[0]) : 140;
    const int entries = numbers.size() > 1 ? std::atoi(numbers[1]) : 65500;
    platform::setSettingsFolder(bench::workDir().filePath(QStringLiteral("settings")));
    YesToAll yes;
    platform::MessageService::install(&yes);
    App().TemplateFilePath = bench::templatePath();
    NoWindow host;

    // Back up and condense: a file of the size asked for.
    const QString big = bench::makeFullListsFile(QStringLiteral("Big.tdb"), 2000);
    growTo(big, megabytes);
    {
        const double copy = plainCopy(big);
        const QString backup = bench::workDir().filePath(QStringLiteral("Big.bdb"));
        const Stopwatch t;
        maintenance::compactInto(big, backup);
        report("back up", t, copy, 1, QFileInfo(big).size());
        QFile::remove(backup);
    }
    {
        const double copy = plainCopy(big);
        SaveSetting(App().AppName, reg::Startup, reg::Database, big);
        OpenTimerFile(host);
        if (!App().TimerFileOpen) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(big));
            return 1;
        }
        const Stopwatch t;
        CondenseTimerFile(host); // includes closing and opening the file again
        report("condense", t, copy, 2, QFileInfo(big).size());
        CloseTimerFile(host);
    }

    // The update: an old file with the given number of entries in every list.
    const QString old = bench::makeFullListsFile(QStringLiteral("Old.tdb"), entries);
    makeOld(old);
    App().TimerFilePath = old;
    // Cancel pressed at a quarter, half and three quarters of the way: how long until the update
    // has stopped and given its work up.
    for (const double part : {0.25, 0.5, 0.75}) {
        CancelPart cancel(part);
        TimerFileUpdate update(cancel);
        update.OldVer = 24;
        update.NewVer = 33;
        update.copyRowByRow = rowByRow;
        const int result = update.DoUpdate();
        std::printf("cancel at %3.0f%%: answered after %6.3f s (result %d)\n", part * 100,
                    cancel.sincePressed(), result);
    }
    {
        const double copy = plainCopy(old);
        PollWatch watch;
        TimerFileUpdate update(watch);
        update.OldVer = 24;
        update.NewVer = 33;
        update.copyRowByRow = rowByRow;
        const Stopwatch t;
        const int result = update.DoUpdate();
        report(rowByRow ? "update, row by row" : "update (entries per list)", t, copy, 10,
               QFileInfo(old).size());
        std::printf("   update result %d, %d entries per list, rows skipped %lld\n", result, entries,
                    static_cast<long long>(update.rowsSkipped()));
        std::printf("   longest time between two looks at Cancel %.3f s\n", watch.longest());
        std::printf("   tables copied in bulk: %s\n",
                    qPrintable(update.tablesCopiedInBulk().join(QStringLiteral(", "))));
    }
    return 0;
}
