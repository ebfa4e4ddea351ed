// The interchange file and the list record writers at the lists' ceiling.
//
//   interchange_bench                      everything: 65,500 records per list, reads of that file
//                                          and of one four times larger, both writer passes
//   interchange_bench <inserts> <updates>  the writer passes at other counts per list (the second,
//                                          edit-every-record pass is run at its own count)
//   interchange_bench read <file>          one read measurement (run in its own process, so that
//   interchange_bench write <perList> [insert-only]    peak memory is its own)
//   interchange_bench import [perList]     the whole import (reading, writers, placeholder rows,
//                                          clean-up with nothing to ask, commit) into an empty file
//                                          and again into the filled one, beside the bare load
//   interchange_bench generate <file> <perList> [revision]   writes a list file only
//   interchange_bench preview [perList] [runs]   a full import in which every entry changed, with
//                                          the preview before its commit beside the same import
//                                          without it, each into its own copy of the same filled
//                                          file, in turns
//   interchange_bench reimport [issue|full] a re-import with changes (entries renamed, hidden,
//                                          gone, moved; activities using them; the questions
//                                          answered) beside the same file into a new timer file
//
// Every timed pass reports its wall time and the processor time of the process (others share the
// machine, so the processor time is the steadier figure), and both ratios to its baseline. The
// second writer pass starts as an import does, with no entry seen: every list row is written
// again, its info rows only where a value changed; the baseline writes every column of every row.

#include "import_questions.h"
#include "interchange/listimport.h"
#include "interchange/listwriters.h"
#include "interchange/tlxfile.h"
#include "interchange/tlxnames.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "reimport_data.h"
#include "store/access.h"
#include "store/shared.h"
#include "store/state.h"
#include "tlx_generator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <numeric>
#include <stdexcept>

using interchange::CTLXFile;

namespace {

// The empty timer file that every target and baseline file is copied from. copyOf copies it, so
// the timer_files target must have built it first.
const QString kTemplate = QStringLiteral(CHRONEL_BIN_DIR "/NewTimer.tdb");

// Answers the highest resident set size this process has reached, and readBench prints it as KB.
// It is a peak for the whole process, so main runs each read in a child process of its own, and
// the figure then covers that one file only.
long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Walks the list records of a file as the import's reading pass does: header rows become the
// header in force; a visible record of one of the six lists goes to onRecord with its name.
void forEachListRecord(CTLXFile& file,
                       const std::function<void(const QString& type, const QString& name)>& onRecord) {
    // The do/while reads the first row before it tests anything, so it expects the file to hold at
    // least one row. The walk ends as soon as MoveNext answers nonzero.
    file.MoveFirst();
    bool inGroup = false;
    do {
        const QString type = file.GetCol(0).toString();
        // A row whose type begins with '!' is a header row. ParseHeader makes it the header that
        // GetColByName resolves names against for the rows after it. A continue inside a do/while
        // jumps to the condition, so MoveNext still runs.
        if (type.startsWith(QLatin1Char('!'))) {
            file.ParseHeader();
            continue;
        }
        // An end-of-group row clears inGroup, so service items that come after it are passed on
        // again.
        if (type == tlx::ENDGRP) {
            inGroup = false;
            continue;
        }
        // Only the six list types go further. Every other row type is skipped.
        if (type != tlx::CUST && type != tlx::VEND && type != tlx::OTHERNAME && type != tlx::EMP &&
            type != tlx::INVITEM && type != tlx::CLASS)
            continue;
        // A record whose hidden column holds anything other than the "no" value is left out, so
        // hidden entries reach neither the writers nor the baseline.
        if (file.GetColByName(tlx::HIDDEN) != tlx::HiddenNo)
            continue;
        // A group item sets inGroup, and every item after it is then skipped until the next
        // end-of-group row. Items of any kind other than a service item are skipped too, so only
        // service items outside a group reach onRecord.
        if (type == tlx::INVITEM) {
            const QString kind = file.GetColByName(tlx::INVITEMTYPE);
            if (kind == tlx::GRP)
                inGroup = true;
            if (kind != tlx::SERV || inGroup)
                continue;
        }
        // The name passed on is the record's NAME column, which for a nested entry is its whole
        // colon-separated name.
        onRecord(type, file.GetColByName(tlx::NAME));
    } while (file.MoveNext() == 0);
}

// The size in MB is the numerator of both throughput figures. For example, 40 MB bound in 0.5 s
// prints as 80 MB/s.
int readBench(const QString& path) {
    const double mb = static_cast<double>(QFile(path).size()) / 1e6;
    CTLXFile file;
    // Reading and binding every row.
    if (!file.OpenFile(path, true))
        throw std::runtime_error("cannot open the list file");
    // The clock starts after the file is opened. The first figure therefore covers stepping
    // through and binding each row and parsing headers as they come, but not the open.
    QElapsedTimer t;
    t.start();
    qint64 rows = 0;
    file.MoveFirst();
    do {
        ++rows;
        if (file.isHeaderRow())
            file.ParseHeader();
    } while (file.MoveNext() == 0);
    const double bindSeconds = t.nsecsElapsed() / 1e9;
    // The same, reading every bound value by its column name.
    file.OpenFile(path, true);
    t.restart();
    qint64 values = 0;
    file.MoveFirst();
    do {
        if (file.isHeaderRow()) {
            file.ParseHeader();
            continue;
        }
        // Each name of the header in force is read from the row that HasCol confirms has it. The
        // size() >= 0 test is always true, so values grows by one for each value read, and the
        // result of the lookup is still used.
        for (const QString& name : file.headerNames())
            if (file.HasCol(name))
                values += file.GetColByName(name).size() >= 0;
    } while (file.MoveNext() == 0);
    const double valueSeconds = t.nsecsElapsed() / 1e9;
    // Only the file's last path segment is printed. Peak RSS is read after both passes, so it
    // covers the larger of them.
    std::printf("read %-40s %7.1f MB %8lld rows: bind %6.3f s (%6.1f MB/s), bind+every value by name %6.3f s "
                "(%6.1f MB/s, %lld values); peak RSS %ld KB\n",
                qPrintable(QFile(path).fileName().section(QLatin1Char('/'), -1)), mb,
                static_cast<long long>(rows), bindSeconds, mb / bindSeconds, valueSeconds, mb / valueSeconds,
                static_cast<long long>(values), peakRssKb());
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The baseline: the same rows through plain prepared SQLite statements.

class Stmt {
public:
    // The statement is prepared once and reused for every row; a failed prepare throws with
    // SQLite's message. The destructor finalizes it, so a Stmt must be destroyed before its
    // connection is closed.
    Stmt(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(s_); }
    // The text is bound with SQLITE_TRANSIENT, so SQLite copies the bytes before the temporary
    // UTF-8 buffer goes away. Returning *this lets the bindings of one row be chained.
    Stmt& text(int i, const QString& v) {
        const QByteArray u = v.toUtf8();
        sqlite3_bind_text(s_, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& integer(int i, qint64 v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    Stmt& real(int i, double v) {
        sqlite3_bind_double(s_, i, v);
        return *this;
    }
    // Runs it; answers the first column of the first row (or -1).
    qint64 run() {
        // For the SELECT lookups, -1 means no row matched. INSERT and UPDATE statements always
        // answer -1 here, and callers take an inserted row's ID from sqlite3_last_insert_rowid
        // instead.
        const int rc = sqlite3_step(s_);
        qint64 result = -1;
        if (rc == SQLITE_ROW)
            result = sqlite3_column_int64(s_, 0);
        else if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db_));
        // Resetting makes the statement ready for its next row. The old bindings stay in place,
        // and each caller binds every parameter again before the next run.
        sqlite3_reset(s_);
        return result;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
};

class Baseline {
public:
    // The connection opens with a transaction begun, so the whole pass commits once. This matches
    // writerPass, which also runs in a single transaction.
    explicit Baseline(const QString& path) {
        sqlite3_open(QFile::encodeName(path).constData(), &db_);
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    }
    // The commit happens in the destructor. In baselinePass the Stmt objects are declared after
    // the Baseline, so they are finalized before this COMMIT and the close.
    ~Baseline() {
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    sqlite3* db() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Inserts, or with update finds by record number and updates, the same rows the writers write.
void baselinePass(const QString& listFile, const QString& dbPath, bool update) {
    // Declared before every Stmt, so it is destroyed last, once all the statements have been
    // finalized.
    Baseline b(dbPath);
    sqlite3* db = b.db();
    // These are the column names shared by the Names insert. SeenOnImport is written as the
    // literal -1 rather than bound, and the update does the same.
    const char* nameCols =
        "\"NameStr\",\"UnQualName\",\"Type\",\"RefNum\",\"DelCount\",\"TimeStamp\",\"Addr1\","
        "\"Addr2\",\"Addr3\",\"Addr4\",\"Addr5\",\"Phone\",\"Salutation\",\"First\","
        "\"MidInitial\",\"Last\",\"SeenOnImport\"";
    Stmt insName(db, (QByteArray("INSERT INTO \"Names\" (") + nameCols +
                      ") VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,-1)")
                         .constData());
    Stmt updName(db, "UPDATE \"Names\" SET \"NameStr\"=?1,\"UnQualName\"=?2,\"Type\"=?3,\"RefNum\"=?4,"
                     "\"DelCount\"=?5,\"TimeStamp\"=?6,\"Addr1\"=?7,\"Addr2\"=?8,\"Addr3\"=?9,\"Addr4\"=?10,"
                     "\"Addr5\"=?11,\"Phone\"=?12,\"Salutation\"=?13,\"First\"=?14,\"MidInitial\"=?15,"
                     "\"Last\"=?16,\"SeenOnImport\"=-1 WHERE \"ID\"=?17");
    // The update pass finds a name row by RefNum and DelCount, the same pair it reads from each
    // record.
    Stmt nameByRef(db, "SELECT \"ID\" FROM \"Names\" WHERE \"RefNum\"=?1 AND \"DelCount\"=?2");
    // parentOf uses this to find the ID of a parent entry by its name.
    Stmt nameByName(db, "SELECT \"ID\" FROM \"Names\" WHERE \"NameStr\"=?1");
    Stmt insCust(
        db, "INSERT INTO \"Customer Info\" (\"Parent\",\"Indent Level\",\"SAddr1\",\"SAddr2\",\"SAddr3\","
            "\"SAddr4\",\"SAddr5\",\"CustType\",\"Name ID\") VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)");
    Stmt updCust(db,
                 "UPDATE \"Customer Info\" SET \"Parent\"=?1,\"Indent Level\"=?2,\"SAddr1\"=?3,\"SAddr2\"=?4,"
                 "\"SAddr3\"=?5,\"SAddr4\"=?6,\"SAddr5\"=?7,\"CustType\"=?8 WHERE \"Name ID\"=?9");
    Stmt custId(db, "SELECT \"ID\" FROM \"Customer Info\" WHERE \"Name ID\"=?1");
    Stmt insJob(db,
                "INSERT INTO \"Job Info\" (\"JobDesc\",\"JobType\",\"JobStatus\",\"JobStart\",\"JobProjEnd\","
                "\"JobEnd\",\"Cust ID\") VALUES (?1,?2,?3,?4,?5,?6,?7)");
    Stmt updJob(db, "UPDATE \"Job Info\" SET \"JobDesc\"=?1,\"JobType\"=?2,\"JobStatus\"=?3,\"JobStart\"=?4,"
                    "\"JobProjEnd\"=?5,\"JobEnd\"=?6 WHERE \"Cust ID\"=?7");
    Stmt insContact(db, "INSERT INTO \"Contact Info\" (\"AltPhone\",\"Fax\",\"Contact\",\"AltContact\","
                        "\"CompanyName\",\"Ref ID\") VALUES (?1,?2,?3,?4,?5,?6)");
    Stmt updContact(db,
                    "UPDATE \"Contact Info\" SET \"AltPhone\"=?1,\"Fax\"=?2,\"Contact\"=?3,\"AltContact\"=?4,"
                    "\"CompanyName\"=?5 WHERE \"Ref ID\"=?6");
    Stmt insVendor(db, "INSERT INTO \"Vendor Info\" (\"VendType\",\"Tax ID\",\"Name ID\") VALUES (?1,?2,?3)");
    Stmt updVendor(db, "UPDATE \"Vendor Info\" SET \"VendType\"=?1,\"Tax ID\"=?2 WHERE \"Name ID\"=?3");
    Stmt insOther(db, "INSERT INTO \"Other Name Info\" (\"Name ID\") VALUES (?1)");
    Stmt insEmployee(db, "INSERT INTO \"Employee Info\" (\"Name ID\") VALUES (?1)");
    Stmt insItem(db,
                 "INSERT INTO \"Items\" (\"Name\",\"UnQualName\",\"Type\",\"Desc\",\"RefNum\",\"DelCount\","
                 "\"TimeStamp\",\"SeenOnImport\") VALUES (?1,?2,0,?3,?4,?5,?6,-1)");
    Stmt updItem(db,
                 "UPDATE \"Items\" SET \"Name\"=?1,\"UnQualName\"=?2,\"Type\"=0,\"Desc\"=?3,\"RefNum\"=?4,"
                 "\"DelCount\"=?5,\"TimeStamp\"=?6,\"SeenOnImport\"=-1 WHERE \"ID\"=?7");
    Stmt itemByRef(db, "SELECT \"ID\" FROM \"Items\" WHERE \"RefNum\"=?1 AND \"DelCount\"=?2");
    Stmt itemByName(db, "SELECT \"ID\" FROM \"Items\" WHERE \"Name\"=?1");
    Stmt insItemInfo(
        db, "INSERT INTO \"Service Item Info\" (\"Parent\",\"Indent Level\",\"Item ID\") VALUES (?1,?2,?3)");
    Stmt updItemInfo(
        db, "UPDATE \"Service Item Info\" SET \"Parent\"=?1,\"Indent Level\"=?2 WHERE \"Item ID\"=?3");
    Stmt insClass(db,
                  "INSERT INTO \"Classes\" (\"Name\",\"UnQualName\",\"RefNum\",\"DelCount\",\"TimeStamp\","
                  "\"SeenOnImport\",\"Parent\",\"Indent Level\") VALUES (?1,?2,?3,?4,?5,-1,?6,?7)");
    Stmt updClass(db,
                  "UPDATE \"Classes\" SET \"Name\"=?1,\"UnQualName\"=?2,\"RefNum\"=?3,\"DelCount\"=?4,"
                  "\"TimeStamp\"=?5,\"SeenOnImport\"=-1,\"Parent\"=?6,\"Indent Level\"=?7 WHERE \"ID\"=?8");
    Stmt classByRef(db, "SELECT \"ID\" FROM \"Classes\" WHERE \"RefNum\"=?1 AND \"DelCount\"=?2");
    Stmt classByName(db, "SELECT \"ID\" FROM \"Classes\" WHERE \"Name\"=?1");

    CTLXFile file;
    file.OpenFile(listFile, true);
    // parentOf splits the name on ':' and looks up only the segment just above the last one. For
    // "Customer 00001:Part 1", n is 2 and the lookup is for "Customer 00001". When a row is found,
    // parent is its ID and level is n-1; otherwise the entry stays at the top with parent -1 and
    // level 0.
    auto parentOf = [](Stmt& byName, const QString& name, qint64* parent, int* level) {
        QStringList parts;
        const int n = SplitString(name, parts, QStringLiteral(":"), true);
        *parent = -1;
        *level = 0;
        if (n > 1) {
            const qint64 id = byName.text(1, parts[n - 2]).run();
            if (id >= 0) {
                *parent = id;
                *level = n - 1;
            }
        }
    };
    // Each visible record is written in file order, so a parent record must come before its
    // children for parentOf to find it.
    forEachListRecord(file, [&](const QString& type, const QString& name) {
        const qint64 ref = file.GetColByName(tlx::REFNUM).toLongLong();
        const qint64 del = file.GetColByName(tlx::DELCOUNT).toLongLong();
        // Items and classes get their parent and level before their own row is written. For them
        // the walk stops at the return below.
        if (type == tlx::INVITEM || type == tlx::CLASS) {
            const bool item = type == tlx::INVITEM;
            qint64 parent = 0;
            int level = 0;
            parentOf(item ? itemByName : classByName, name, &parent, &level);
            if (item) {
                const QString desc = file.GetColByName(tlx::DESC);
                // In update mode the item row is found by RefNum and DelCount. When no row
                // matches, id is -1, and an UPDATE with ID = -1 changes nothing.
                const qint64 id = update ? itemByRef.integer(1, ref).integer(2, del).run() : -1;
                Stmt& s = update ? updItem : insItem;
                // The unqualified item name is derived from both the full name and the description
                // by serviceItemUnQualName.
                s.text(1, name).text(2, interchange::serviceItemUnQualName(name, desc)).text(3, desc);
                s.integer(4, ref).integer(5, del).text(6, file.GetColByName(tlx::TIMESTAMP));
                if (update)
                    s.integer(7, id);
                s.run();
                // After an insert, the new Items row's ID keys the Service Item Info row. After an
                // update, the row already found is used.
                const qint64 itemId = update ? id : sqlite3_last_insert_rowid(db);
                (update ? updItemInfo : insItemInfo)
                    .integer(1, parent)
                    .integer(2, level)
                    .integer(3, itemId)
                    .run();
            } else {
                const qint64 id = update ? classByRef.integer(1, ref).integer(2, del).run() : -1;
                Stmt& s = update ? updClass : insClass;
                s.text(1, name).text(2, IndentName(name)).integer(3, ref).integer(4, del);
                s.text(5, file.GetColByName(tlx::TIMESTAMP)).integer(6, parent).integer(7, level);
                if (update)
                    s.integer(8, id);
                s.run();
            }
            return;
        }
        // Maps each record type to the Names Type value: customers:jobs 0, employees 1, vendors 2,
        // other names 3.
        const int nameType = type == tlx::CUST ? 0 : type == tlx::EMP ? 1 : type == tlx::VEND ? 2 : 3;
        const qint64 found = update ? nameByRef.integer(1, ref).integer(2, del).run() : -1;
        Stmt& s = update ? updName : insName;
        // Only customers:jobs keep IndentName's form as the unqualified name. The other three
        // types store the name unchanged.
        s.text(1, name).text(2, nameType == 0 ? IndentName(name) : name).integer(3, nameType);
        s.integer(4, ref).integer(5, del).text(6, file.GetColByName(tlx::TIMESTAMP));
        // Parameters 7 to 11 are the five address lines. Vendors take ADDR(i), customers:jobs and
        // other names take BADDR(i), and employees get empty text. The phone on the next line is
        // also left empty for employees.
        for (int i = 1; i <= 5; ++i)
            s.text(6 + i, nameType == 1 ? QString()
                                        : file.GetColByName(nameType == 2 ? tlx::ADDR(i) : tlx::BADDR(i)));
        s.text(12, nameType == 1 ? QString() : file.GetColByName(tlx::PHONE1));
        s.text(13, file.GetColByName(tlx::SALUTATION)).text(14, file.GetColByName(tlx::FIRSTNAME));
        s.text(15, file.GetColByName(tlx::MIDINIT)).text(16, file.GetColByName(tlx::LASTNAME));
        if (update)
            s.integer(17, found);
        s.run();
        // This ID becomes the Contact Info row's Ref ID and the Name ID of the vendor and
        // other-name info rows, and custId uses it to find a customer's info row.
        const qint64 id = update ? found : sqlite3_last_insert_rowid(db);
        // alt decides whether the second contact goes into AltContact. Other names pass false and
        // get empty text there.
        auto contact = [&](bool alt) {
            Stmt& c = update ? updContact : insContact;
            c.text(1, file.GetColByName(tlx::PHONE2)).text(2, file.GetColByName(tlx::FAXNUM));
            c.text(3, file.GetColByName(tlx::CONT1)).text(4, alt ? file.GetColByName(tlx::CONT2) : QString());
            c.text(5, file.GetColByName(tlx::COMPANYNAME)).integer(6, id).run();
        };
        // A customer:job writes Customer Info first. Its Job Info row is then keyed by the
        // Customer Info row's ID, not by the name's ID, and in update mode custId finds that row
        // by Name ID.
        if (nameType == 0) {
            qint64 parent = 0;
            int level = 0;
            parentOf(nameByName, name, &parent, &level);
            Stmt& c = update ? updCust : insCust;
            c.integer(1, parent).integer(2, level);
            for (int i = 1; i <= 5; ++i)
                c.text(2 + i, file.GetColByName(tlx::SADDR(i)));
            c.text(8, file.GetColByName(tlx::CTYPE)).integer(9, id).run();
            const qint64 cust = update ? custId.integer(1, id).run() : sqlite3_last_insert_rowid(db);
            Stmt& j = update ? updJob : insJob;
            j.text(1, file.GetColByName(tlx::JOBDESC)).text(2, file.GetColByName(tlx::JOBTYPE));
            j.text(3, file.GetColByName(tlx::JOBSTATUS));
            // The three job dates are turned into numbers by jobDateValue and bound as doubles.
            j.real(4, interchange::jobDateValue(file.GetColByName(tlx::JOBSTART)));
            j.real(5, interchange::jobDateValue(file.GetColByName(tlx::JOBPROJEND)));
            j.real(6, interchange::jobDateValue(file.GetColByName(tlx::JOBEND))).integer(7, cust).run();
            contact(true);
        } else if (nameType == 2) {
            (update ? updVendor : insVendor)
                .text(1, file.GetColByName(tlx::VTYPE))
                .text(2, file.GetColByName(tlx::TAXID))
                .integer(3, id)
                .run();
            contact(true);
        } else if (nameType == 3) {
            // Other Name Info and Employee Info rows hold only the Name ID, so the update pass
            // leaves them untouched; for other names it rewrites only their contact row.
            if (!update)
                insOther.integer(1, id).run();
            contact(false);
        } else if (!update) {
            insEmployee.integer(1, id).run();
        }
    });
}

// The writers and the parent chains, as the import's reading pass calls them, in one transaction.
qint64 writerPass(const QString& listFile) {
    // Walks the same records as baselinePass, but through the program's writers, and answers how
    // many records were written. The writers run against App().TimerDB, so a timer file must be
    // open.
    CTLXFile file;
    file.OpenFile(listFile, true);
    qint64 records = 0;
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    ws.BeginTrans();
    {
        // The writers exist only inside the braces, so they are destroyed before CommitTrans runs.
        interchange::ListRecordWriters writers(file);
        forEachListRecord(file, [&](const QString& type, const QString& name) {
            bool ok = false;
            // Customers:jobs, items and classes also get their parent chain set right after their
            // record. Vendors, other names and employees have no chain.
            if (type == tlx::CUST) {
                ok = writers.WriteCustJob(name);
                writers.SetCustJobParentChain(name);
            } else if (type == tlx::VEND) {
                ok = writers.WriteVendor(name);
            } else if (type == tlx::OTHERNAME) {
                ok = writers.WriteOtherName(name);
            } else if (type == tlx::EMP) {
                ok = writers.WriteEmployee(name);
            } else if (type == tlx::INVITEM) {
                ok = writers.WriteServiceItem(name);
                writers.SetServiceItemParentChain(name);
            } else {
                ok = writers.WriteClass(name);
                writers.SetClassParentChain(name);
            }
            // A writer answering false ends the pass by throwing. main catches the exception,
            // prints it and returns 1.
            if (!ok)
                throw std::runtime_error("a writer failed");
            ++records;
        });
    }
    ws.CommitTrans();
    return records;
}

// QFile::copy does not overwrite an existing file, so each name can be used only once per folder.
QString copyOf(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    if (!QFile::copy(kTemplate, path))
        throw std::runtime_error("cannot copy the template: build the timer_files target first");
    // Makes the copy readable and writable by its owner, whatever permissions the template
    // carries.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Reads the CPU time of the whole process, all threads included, which is why it varies less than
// wall time on a busy machine.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Wall and processor time of a run: others share the machine, so the processor time is the
// steadier figure.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Reads the CPU time before the wall clock starts, then answers the wall seconds and the CPU
// seconds spent in run.
Timing timed(const std::function<void()>& run) {
    QElapsedTimer t;
    const double cpu = cpuSeconds();
    t.start();
    run();
    return {t.nsecsElapsed() / 1e9, cpuSeconds() - cpu};
}

// "1.23 s (cpu 1.10 s)"
QByteArray seconds(const Timing& t) {
    // Both figures are printed with two decimals.
    return QStringLiteral("%1 s (cpu %2 s)").arg(t.wall, 0, 'f', 2).arg(t.cpu, 0, 'f', 2).toUtf8();
}

// The ratio of two runs, by wall time and by processor time.
QByteArray ratio(const Timing& t, const Timing& base) {
    // Divides each figure by the baseline's. For example, 3.00 s against 2.00 s prints "1.50x".
    return QStringLiteral("%1x, cpu %2x")
        .arg(t.wall / base.wall, 0, 'f', 2)
        .arg(t.cpu / base.cpu, 0, 'f', 2)
        .toUtf8();
}

// Generates the list file, times the baseline's insert and then its update into one copy, then the
// writers' two passes into another copy opened as the application's timer file.
int writeBench(int perList, bool insertOnly) {
    QTemporaryDir dir;
    const QString listFile = dir.filePath(QStringLiteral("lists.tlx"));
    bench::writeListFile(listFile, perList);

    const QString baseDb = copyOf(dir, QStringLiteral("Baseline.tdb"));
    const Timing baseInsert = timed([&] { baselinePass(listFile, baseDb, false); });
    // In insert-only mode the update baseline is skipped and stays at zero; it is printed only
    // when insertOnly is false.
    const Timing baseUpdate = insertOnly ? Timing() : timed([&] { baselinePass(listFile, baseDb, true); });

    const QString target = copyOf(dir, QStringLiteral("Writers.tdb"));
    App().TimerFilePath = target;
    App().TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(target, true);
    App().TimerFileOpen = true;
    qint64 records = 0;
    const Timing insert = timed([&] { records = writerPass(listFile); });
    Timing edit;
    if (!insertOnly) {
        // As an import starts: no entry is seen yet, so every list row is written again.
        for (const char* q :
             {"Names Seen On Import = No", "Items Seen On Import = No", "Classes Seen On Import = No"})
            App().TimerDB.QueryDefs(QString::fromLatin1(q)).Execute();
        edit = timed([&] { writerPass(listFile); });
    }
    App().TimerDB.Close();

    // The line prints the record count from the first pass. The edit figures follow only when the
    // second pass ran.
    std::printf("write %d per list (%lld records): into an empty file %s (baseline %s; %s)", perList,
                static_cast<long long>(records), seconds(insert).constData(), seconds(baseInsert).constData(),
                ratio(insert, baseInsert).constData());
    if (!insertOnly)
        std::printf("; every record found and edited %s (baseline %s; %s)", seconds(edit).constData(),
                    seconds(baseUpdate).constData(), ratio(edit, baseUpdate).constData());
    std::printf("\n");
    return 0;
}

// The whole import as the program runs it.
class SilentMessages : public platform::MessageService {
public:
    // The last prompt is kept so that a failed import can report it. The answer is always the
    // default for the buttons shown.
    int show(const QString& prompt, int buttons, const QString&) override {
        last = prompt;
        return platform::defaultAnswer(buttons);
    }
    QString last;
};

// Times both baseline passes first. Then it runs two full imports into the same target: the first
// into the empty file, the second into the file the first one filled.
int importBench(int perList) {
    QTemporaryDir dir;
    const QString listFile = dir.filePath(QStringLiteral("lists.tlx"));
    bench::writeListFile(listFile, perList);
    const QString baseDb = copyOf(dir, QStringLiteral("Baseline.tdb"));
    const Timing baseInsert = timed([&] { baselinePass(listFile, baseDb, false); });
    const Timing baseUpdate = timed([&] { baselinePass(listFile, baseDb, true); });

    SilentMessages messages;
    platform::MessageService::install(&messages);
    const QString target = copyOf(dir, QStringLiteral("Import.tdb"));
    App().TimerFilePath = target;
    App().TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(target, true);
    App().TimerFileOpen = true;
    bench::NoQuestions questions;
    Timing times[2];
    // Each run builds a new ListImport over the same questions object, which asks nothing and
    // keeps every entry in use.
    for (Timing& t : times) {
        interchange::ListImport run(questions, nullptr);
        interchange::ListImport::Result result{};
        t = timed([&] { result = run.RunImport(listFile); });
        // Any result other than Committed throws, with the last message the import showed.
        if (result != interchange::ListImport::Result::Committed)
            throw std::runtime_error(("import failed: " + messages.last).toStdString());
    }
    App().TimerDB.Close();
    // Uninstalls the message service before the local messages object goes out of scope.
    platform::MessageService::install(nullptr);
    std::printf("import %d per list: into an empty file %s (bare load %s; %s); again into the filled file %s "
                "(bare load %s; %s)\n",
                perList, seconds(times[0]).constData(), seconds(baseInsert).constData(),
                ratio(times[0], baseInsert).constData(), seconds(times[1]).constData(),
                seconds(baseUpdate).constData(), ratio(times[1], baseUpdate).constData());
    return 0;
}

// The import's questions with the preview asked for: it is committed as soon as it is shown.
class CommitPreview : public bench::NoQuestions {
public:
    // Asking for the preview makes the import build it. previewImport records the number of
    // entries shown and commits at once, so the extra time is the preview alone.
    bool wantsPreview() override { return true; }
    PreviewAnswer previewImport(const interchange::ImportPreview& preview) override {
        entries = preview.entryCount();
        return CommitImport;
    }
    qint64 entries = 0;
};

// Compares imports with and without the preview. Both import the changed file into their own fresh
// copy of one filled timer file.
int previewBench(int perList, int runs) {
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("lists.tlx"));
    const QString second = dir.filePath(QStringLiteral("lists_changed.tlx"));
    bench::writeListFile(first, perList);
    // The second file is written with revision 1, the version in which every entry differs from
    // the first.
    bench::writeListFile(second, perList, 1);
    SilentMessages messages;
    platform::MessageService::install(&messages);
    auto open = [](const QString& path) {
        App().TimerFilePath = path;
        App().TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
        App().TimerFileOpen = true;
    };
    // The filled file both imports start from.
    const QString filled = copyOf(dir, QStringLiteral("Filled.tdb"));
    // The filled file is built once, by importing the first list file into a template copy. Every
    // timed import then starts from a copy of it.
    open(filled);
    {
        bench::NoQuestions questions;
        interchange::ListImport run(questions, nullptr);
        if (run.RunImport(first) != interchange::ListImport::Result::Committed)
            throw std::runtime_error(("import failed: " + messages.last).toStdString());
    }
    App().TimerDB.Close();
    // Removes any leftover file first, because QFile::copy would not replace it. Only RunImport is
    // timed; the copy, open and close are not.
    auto importInto = [&](const QString& name, interchange::ImportQuestions& questions) {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        if (!QFile::copy(filled, path))
            throw std::runtime_error("cannot copy the filled file");
        open(path);
        interchange::ListImport run(questions, nullptr);
        interchange::ListImport::Result result{};
        const Timing t = timed([&] { result = run.RunImport(second); });
        App().TimerDB.Close();
        QFile::remove(path);
        if (result != interchange::ListImport::Result::Committed)
            throw std::runtime_error(("import failed: " + messages.last).toStdString());
        return t;
    };
    std::vector<Timing> plain, previewed;
    qint64 entries = 0;
    // Each run does the plain import and then the previewed one, so a change in the machine's load
    // falls on both alike.
    for (int r = 0; r < runs; ++r) {
        bench::NoQuestions none;
        plain.push_back(importInto(QStringLiteral("Plain.tdb"), none));
        CommitPreview preview;
        previewed.push_back(importInto(QStringLiteral("Preview.tdb"), preview));
        entries = preview.entries;
        std::printf("  run %d: without the preview %s, with it %s (%s)\n", r + 1,
                    seconds(plain.back()).constData(), seconds(previewed.back()).constData(),
                    ratio(previewed.back(), plain.back()).constData());
        std::fflush(stdout);
    }
    platform::MessageService::install(nullptr);
    // Sorts a copy by one member and takes the element at size/2. With 3 runs that is index 1;
    // with an even count it is the upper of the two middle values. The wall and CPU medians can
    // come from different runs.
    auto med = [](std::vector<Timing> v, double Timing::*member) {
        std::sort(v.begin(), v.end(),
                  [member](const Timing& a, const Timing& b) { return a.*member < b.*member; });
        return v[v.size() / 2].*member;
    };
    const Timing p{med(plain, &Timing::wall), med(plain, &Timing::cpu)};
    const Timing w{med(previewed, &Timing::wall), med(previewed, &Timing::cpu)};
    std::printf(
        "import %d per list, every entry changed (%lld entries in the preview): without the preview %s, "
        "with it %s; medians of %d runs; %s (goal: at most 1.15x)\n",
        perList, static_cast<long long>(entries), seconds(p).constData(), seconds(w).constData(), runs,
        ratio(w, p).constData());
    return 0;
}

// Notes when the reading pass ends, so that the reconciliation after it can be told apart.
class TimedQuestions : public bench::RecordingQuestions {
public:
    // Records the seconds since timedImport started the clock. The reconciliation time printed
    // later is the whole run's wall time minus this figure.
    void readingFinished() override { readSeconds = clock.nsecsElapsed() / 1e9; }
    QElapsedTimer clock;
    double readSeconds = 0;
};

// Imports listFile into the open timer file; answers the whole run's time.
Timing timedImport(const QString& listFile, TimedQuestions& questions, SilentMessages& messages) {
    interchange::ListImport run(questions, nullptr);
    interchange::ListImport::Result result{};
    // The clock starts just before timed begins, so readSeconds and the wall time share nearly the
    // same start.
    questions.clock.start();
    const Timing t = timed([&] { result = run.RunImport(listFile); });
    if (result != interchange::ListImport::Result::Committed)
        throw std::runtime_error(("import failed: " + messages.last).toStdString());
    return t;
}

void openTimerFile(const QString& path) {
    App().TimerFilePath = path;
    App().TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    App().TimerFileOpen = true;
}

void closeTimerFile() {
    App().TimerDB.Close();
    App().TimerFileOpen = false;
}

// A re-import with changes: the later list file into a timer file that holds the earlier import
// and activities using its entries (the reconciliation asks about the entries in use that the
// later file lacks), beside the same file into a new timer file.
int reimportBench(const QString& which) {
    // Any argument other than "full" gives the issue shape.
    const bench::ReimportShape shape =
        which == QLatin1String("full") ? bench::fullShape() : bench::issueShape();
    QTemporaryDir dir;
    const QString earlier = dir.filePath(QStringLiteral("earlier.tlx"));
    const QString later = dir.filePath(QStringLiteral("later.tlx"));
    bench::writeEarlierFile(earlier, shape);
    bench::writeLaterFile(later, shape);
    SilentMessages messages;
    platform::MessageService::install(&messages);

    // The baseline: the later file into a new timer file.
    openTimerFile(copyOf(dir, QStringLiteral("New.tdb")));
    TimedQuestions fresh;
    const Timing intoNew = timedImport(later, fresh, messages);
    closeTimerFile();

    openTimerFile(copyOf(dir, QStringLiteral("Filled.tdb")));
    TimedQuestions first;
    const Timing earlierImport = timedImport(earlier, first, messages);
    {
        // The activities are added and committed between the two imports, so the later import
        // finds entries in use and asks about those that the later file lacks.
        dao::Transaction transaction;
        bench::addActivities(shape);
        transaction.commit();
    }
    TimedQuestions again;
    const Timing intoFilled = timedImport(later, again, messages);
    closeTimerFile();
    platform::MessageService::install(nullptr);

    // The entry and record counts are the sums of the shape's per-list counts.
    std::printf(
        "re-import (%s: earlier file %d entries, later %d records, %d activities): earlier import %s\n",
        qPrintable(which), std::accumulate(shape.earlier.begin(), shape.earlier.end(), 0),
        std::accumulate(shape.later.begin(), shape.later.end(), 0), shape.activities,
        seconds(earlierImport).constData());
    std::printf("  later file into a new timer file %s (reading %.2f s)\n", seconds(intoNew).constData(),
                fresh.readSeconds);
    // again.asked is how many questions the recording questions answered during the later import.
    std::printf(
        "  later file into the filled file  %s (reading %.2f s, reconciliation %.2f s, %d questions); "
        "%s the new file\n",
        seconds(intoFilled).constData(), again.readSeconds, intoFilled.wall - again.readSeconds, again.asked,
        ratio(intoFilled, intoNew).constData());
    return 0;
}

// Runs this same executable with args, sends its output to ours and waits with no time limit. It
// answers the child's exit code, but main does not check it.
int runChild(const QStringList& args) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    return child.exitCode();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The settings are kept in a temporary folder, which is removed when main returns.
    QTemporaryDir settings;
    platform::setSettingsFolder(settings.path());
    const QStringList args = app.arguments().mid(1);
    try {
        // The modes are matched by their first argument. Anything unmatched falls through to the
        // default run, where the first two arguments are taken as counts.
        if (args.size() >= 2 && args[0] == QLatin1String("read"))
            return readBench(args[1]);
        if (args.size() >= 3 && args[0] == QLatin1String("generate")) {
            bench::writeListFile(args[1], args[2].toInt(), args.size() >= 4 ? args[3].toInt() : 0);
            return 0;
        }
        if (args.size() >= 1 && args[0] == QLatin1String("preview"))
            return previewBench(args.size() >= 2 ? args[1].toInt() : 65500,
                                args.size() >= 3 ? args[2].toInt() : 3);
        if (args.size() >= 1 && args[0] == QLatin1String("import"))
            return importBench(args.size() >= 2 ? args[1].toInt() : 65500);
        if (args.size() >= 1 && args[0] == QLatin1String("reimport"))
            return reimportBench(args.size() >= 2 ? args[1] : QStringLiteral("issue"));
        if (args.size() >= 2 && args[0] == QLatin1String("write"))
            return writeBench(args[1].toInt(), args.size() > 2 && args[2] == QLatin1String("insert-only"));

        // toInt answers 0 for text that is not a number, so a stray argument becomes a count of
        // zero.
        const int inserts = args.size() >= 1 ? args[0].toInt() : 65500;
        const int updates = args.size() >= 2 ? args[1].toInt() : 65500;
        QTemporaryDir dir;
        // Scales 1 and 4 give 65,500 and 262,000 records per list. Each file is read in a child
        // process, so its peak memory is its own.
        for (int scale : {1, 4}) {
            const QString path = dir.filePath(QStringLiteral("lists_x%1.tlx").arg(scale));
            const qint64 size = bench::writeListFile(path, 65500 * scale);
            std::printf("generated %s: %.1f MB\n", qPrintable(path.section(QLatin1Char('/'), -1)),
                        size / 1e6);
            std::fflush(stdout);
            runChild({QStringLiteral("read"), path});
        }
        // With equal counts, one child runs both writer passes. Otherwise an insert-only child
        // runs at inserts, and a second child runs both passes at updates.
        if (inserts == updates) {
            runChild({QStringLiteral("write"), QString::number(inserts)});
        } else {
            runChild({QStringLiteral("write"), QString::number(inserts), QStringLiteral("insert-only")});
            runChild({QStringLiteral("write"), QString::number(updates)});
        }
    } catch (const std::exception& e) {
        // Any exception from the chosen mode is printed, and the process exits with 1.
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
