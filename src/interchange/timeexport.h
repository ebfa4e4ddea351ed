#pragma once

#include "interchange/exporttemp.h"
#include "interchange/tlxfile.h"
#include "interchange/tlxnames.h"

#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace platform {
class Progress;
}
namespace dao {
class Transaction;
}

namespace interchange {

// One activity as the export reads and writes it: the columns of the activity queries that the
// selection and the TIMEACT row need, copied out so that the selection outlives the query.
struct ExportActivity {
    qint32 activityId = 0;
    double userDate = 0;
    QVariant custJob;     // "Customer/Job"
    QVariant name;        // "Name", the person
    QVariant serviceItem; // "Service Item"
    QVariant className;   // "Class"
    double roundedDuration = 0;
    double duration = 0;
    QVariant note;
    bool billable = false;
    bool exported = false;
    qint32 custJobId = 0;
    qint32 nameId = 0;
    qint32 serviceId = 0;
    qint32 classId = 0;
};

// The unexported activities of non-zero duration dated up to and including endDate, in date order.
std::vector<ExportActivity> ReadUnexportedThrough(double endDate);
// The activities with these IDs, in the order given; an ID that no activity has is left out.
std::vector<ExportActivity> ReadActivitiesById(const std::vector<qint32>& ids);

// Texts of the rows.
QString NoteToExportText(const QVariant& value);
QString ExportDateText(double userDate);       // M/d/yy
QString ExportDurationText(double duration);   // hh:mm
QVariant ExportJobDate(const QVariant& value); // 0/0/0, mm/dd/yy or empty

// What the export dialog decides before anything is written: which activities, and the questions
// and warnings on the way. The asked and warned flags live as long as the object (the dialog).
class ExportSelection {
public:
    // All unexported activities through endDate; false, after the message, when there are none.
    bool SelectUnexportedThrough(double endDate);
    // The chosen activities, in their order: already exported ones only after the user agreed
    // (asked once), those of duration 00:00 left out with a warning (given once).
    bool SelectChosenActivities(const std::vector<ExportActivity>& chosen);

    std::vector<ExportActivity> SelectedRows;
    bool ReturnVal = false;

private:
    bool asked_ = false;
    bool warned_ = false;
};

// The entries of one list that an export writes, in the order of the file: for the lists with
// levels every ancestor comes before its entry, top level first; each entry is there once. Each
// member carries the columns of its row, read with the others in one query.
class ExportSet {
public:
    struct Member {
        qint64 key = 0;    // the entry's ID on its list
        qint64 parent = 0; // the ID of the entry one level up
        int level = 0;
        int type = 0;        // the name list a name belongs to
        bool found = true;   // a service item whose "Items" row exists
        bool marked = false; // a customer:job already marked exported when the set was read
        std::vector<QVariant> cells;
    };

    int Count() const { return static_cast<int>(members_.size()); }
    // Member i, counting from 1.
    const Member& Item(int i) const { return members_.at(static_cast<size_t>(i - 1)); }
    qint64 Key(int i) const { return Item(i).key; }
    void RemoveAll() { members_.clear(); }

    // Puts the entries with these keys into the set in the order given, each once; with
    // withAncestors an entry's ancestors (as far as they are found) come before it. rows are the
    // entries read, the ancestors among them; a key that is not there is left out.
    void AddItems(const std::vector<qint64>& keys, std::vector<Member>&& rows, bool withAncestors);

private:
    std::vector<Member> members_;
};

// Writes an export file and marks what it exported. The file is written under a temporary name
// beside the chosen one (this timer file's "NAME.TAG.tmp", held locked while written) and the marks
// are made inside one transaction. Only a complete file, synced to the disk, goes on: the marks
// commit together with a record of the pending rename (PendingExport), then the file takes its
// name and the record is cleared. Should the process end in between, the next open of the timer
// file finishes the rename. After a failure or a cancel nothing is marked, no partial file remains
// and a file that already had the chosen name is untouched.
//
// Work that touches neither the timer file nor the windows runs on threads of its own beside the
// work that does: the activities' rows are made while the sets are read, the list blocks while
// the customers:jobs are marked, and the complete file is synced while the activities are marked.
// The timer file, the file being written, the bar and the messages stay with the caller's thread.
class ExportWriter {
public:
    ExportWriter();
    ~ExportWriter();
    ExportWriter(const ExportWriter&) = delete;
    ExportWriter& operator=(const ExportWriter&) = delete;

    // Creates the temporary file beside path; false with GetLastErrorStr when it cannot be made.
    bool OpenFile(const QString& path);
    // The same, the temporary file opened by opener (tests put a failing device over it).
    using SinkOpener = std::function<std::unique_ptr<TlxSink>(const QString& tempPath, QString* error)>;
    bool OpenFile(const QString& path, const SinkOpener& opener);
    // Writes to a sink of the caller's instead (tests): nothing is renamed.
    bool OpenSink(std::unique_ptr<TlxSink> sink);
    QString GetLastErrorStr() const { return lastError_; }
    // The timer header block.
    bool WriteHeader();

    // Writes the list entries the activities use and the activities, marks them, and tells the
    // user how it went. True when the whole file was written and took its name.
    bool Run(const std::vector<ExportActivity>& rows, platform::Progress* progress);

    // The temporary file while one is open (tests look for what remains).
    QString temporaryPath() const { return tempPath_; }
    // How the complete file is put on the disk (SyncFile; tests give one that fails). It runs on a
    // thread of its own while the activities are marked.
    using FileSync = std::function<int(const QString& path, qint64* inode, qint64* size)>;
    void setFileSync(FileSync sync) { fileSync_ = std::move(sync); }

    enum SetIndex { CustJobs, Employees, OtherNames, Vendors, Classes, Items, SetCount };

    // The activities' rows, made ahead of the file on a thread of their own while the sets are
    // read: their bytes one after another, and where each ends.
    struct MadeRows {
        QByteArray bytes;
        std::vector<qsizetype> ends;
    };
    // A list block made ahead of the file on a thread of its own while the customers:jobs are
    // marked: its rows one after another, with the bar's steps among them (writeMade).
    struct MadeBlock {
        enum Kind { Header, Row, Skipped }; // Skipped: a member that steps the bar without a row
        struct Item {
            Kind kind;
            qsizetype end; // where the item's row ends in bytes
        };
        QByteArray bytes;
        std::vector<Item> items;
    };
    // Fills the six sets from the activities; answers the progress total.
    qint64 BuildExportSets(const std::vector<ExportActivity>& rows);
    const ExportSet& set(SetIndex which) const { return sets_[which]; }

private:
    bool WriteExportFile(const std::vector<ExportActivity>& rows);
    bool WriteHeaderRow(const QString& commaList);
    class BlockMaker;
    void WriteCustJobs(BlockMaker& out) const;
    void WriteNames(SetIndex which, BlockMaker& out) const;
    void WriteClasses(BlockMaker& out) const;
    void WriteServiceItems(BlockMaker& out) const;
    void makeListBlocks(std::array<MadeBlock, SetCount>& blocks) const;
    bool writeMade(const MadeBlock& block);
    void markCustJobs();
    bool WriteActivities(const std::vector<ExportActivity>& rows, std::vector<qint64>& written);
    void startActivityRows(const std::vector<ExportActivity>& rows);
    MadeRows takeActivityRows(const std::vector<ExportActivity>& rows);
    bool finishFile(dao::Transaction& marks);
    struct Synced {
        int error = 0;
        qint64 inode = 0;
        qint64 size = 0;
    };
    void startSync();
    Synced awaitSync();
    void undoMarks();
    void discardFile();
    void step();
    bool cancelled();

    CTLXFile RecordsetOut;
    std::array<ExportSet, SetCount> sets_;
    platform::Progress* progress_ = nullptr;
    qint64 count_ = 0;
    bool cancel_ = false;
    QString finalPath_;
    QString tempPath_;
    QString lastError_;
    FileLock tempLock_;
    FileSync fileSync_;
    std::future<Synced> sync_; // the complete file's sync while it runs
    std::future<MadeRows> activityRows_;
    // The rows whose marks this run set (not those marked before).
    std::vector<qint64> markedActivities_;
    std::vector<qint64> markedNames_;
};

// Remembers path as the last export file (the timer file's "ExportFile" setting), once the export
// file is open and before the export runs. A full disk is the export's failure: its messages, as at
// a full disk while marking, and false; the caller then gives the file up.
bool RememberExportFile(const QString& path);

// Asks for the export file and writes it: ".tlx" is added to a name without a dot, an existing
// file is replaced only when the user agrees, a file that cannot be created offers another try.
// run shows the progress and runs the writer. Answers true when the export ran; *written tells
// whether a file was written.
bool ChooseFileAndExport(const std::function<bool(ExportWriter&)>& run, bool* written);

} // namespace interchange
