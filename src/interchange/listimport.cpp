/*
 * Imports the lists of a .tlx file into the timer file inside one transaction. It clears the seen
 * and moved marks, reads the file row by row writing each accepted customer/job, vendor, other
 * name, employee, service item or class record, then reconciles through ImportQuestions: unseen
 * entries still in use are kept, replaced or deleted, and names that moved between lists get
 * replacements in activities. When a preview is wanted, ImportPreview is prepared before the
 * transaction, begun after the marks, finished after the clean-up and released after commit or
 * rollback. Cancel is a sticky flag set by the progress bar or a question; anything but a commit
 * rolls back.
 */
#include "interchange/listimport.h"

#include "interchange/deferredindexes.h"
#include "interchange/entrykeeper.h"
#include "interchange/listwriters.h"
#include "interchange/tlxfile.h"
#include "interchange/tlxnames.h"
#include "interchange/vtlist.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/progress.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"
#include "store/timerfile.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace interchange {

namespace {

const QChar cr = QChar(QChar::CarriageReturn);
// Imports running longer than this many seconds, five minutes, add two more lines to the success
// message.
constexpr qint64 kSlowImportSeconds = 300;

QString res(int number) {
    return LoadResString(number);
}

void execute(const QString& name) {
    dao::QueryDef q = GetQueryDef(name);
    ExecuteQuery(q);
    q.Close();
}

// Binds each named integer parameter before running; the replacement and deletion queries take
// entry IDs this way.
void execute(const QString& name, std::initializer_list<std::pair<const char*, qint32>> parameters) {
    dao::QueryDef q = GetQueryDef(name);
    for (const auto& [param, value] : parameters)
        q.setParameter(QString::fromLatin1(param), value);
    ExecuteQuery(q);
    q.Close();
}

// Whether a stored query gives any row: read forward to its first row only, where a recordset
// would hold every row of a list.
bool hasRows(const QString& name) {
    dao::QueryDef q = GetQueryDef(name);
    bool any = false;
    try {
        dao::ForwardReader rows = q.OpenForwardOnly();
        any = rows.next();
        rows.close();
    } catch (const dao::DbError&) {
        // A database error while reading is taken as a damaged file, and the query then counts as
        // giving no rows.
        HandleDamagedFile();
    }
    q.Close();
    return any;
}

// Whether a selection of the program's own gives a row (with the values bound now).
bool anyRow(dao::Statement statement) {
    bool any = false;
    try {
        dao::ForwardReader rows = statement.query();
        any = rows.next();
        rows.close();
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
    return any;
}

// Opens the whole table to count it; used for the exact starting bounds of the list limits.
int recordCount(const QString& name) {
    dao::Recordset rs = GetRecordSet(name, dao::dbOpenTable);
    const int n = rs.RecordCount();
    rs.Close();
    return n;
}

void showError(int number, const QString& description) {
    ShowMsg(res(7563) + QString::number(number) + QStringLiteral(" - ") + description);
}

struct ListInfo {
    const char* listName;   // the list's own stored query and the stem of the others
    const char* inUseQuery; // entries in use but not seen on import
    const char* idColumn;   // of the list's query and of its candidates
    const char* seenQuery;  // marks one entry seen ("PID")
    bool hierarchical;
    const char* anyUnseen; // gives a row when an entry (not "<None>") was not seen on import
};

// In the order the clean-up handles them.
const ListInfo kCleanupLists[] = {
    {"Customer:Jobs", "Cust:Jobs In Use Not Seen On Import", "Name ID", "Name By ID = Seen On Import", true,
     "SELECT 1 FROM \"Names\" WHERE \"Type\" = 0 AND IFNULL(\"SeenOnImport\", 0) = 0 "
     "AND \"NameStr\" IS NOT '<None>' LIMIT 1"},
    {"Employees", "Employees In Use Not Seen On Import", "Name ID", "Name By ID = Seen On Import", false,
     "SELECT 1 FROM \"Names\" WHERE \"Type\" = 1 AND IFNULL(\"SeenOnImport\", 0) = 0 "
     "AND \"NameStr\" IS NOT '<None>' LIMIT 1"},
    {"Vendors", "Vendors In Use Not Seen On Import", "Name ID", "Name By ID = Seen On Import", false,
     "SELECT 1 FROM \"Names\" WHERE \"Type\" = 2 AND IFNULL(\"SeenOnImport\", 0) = 0 "
     "AND \"NameStr\" IS NOT '<None>' LIMIT 1"},
    {"Other Names", "Other Names In Use Not Seen On Import", "Name ID", "Name By ID = Seen On Import", false,
     "SELECT 1 FROM \"Names\" WHERE \"Type\" = 3 AND IFNULL(\"SeenOnImport\", 0) = 0 "
     "AND \"NameStr\" IS NOT '<None>' LIMIT 1"},
    {"Service Items", "Service Items In Use Not Seen On Import", "Item ID", "Item By ID = Seen On Import",
     true,
     "SELECT 1 FROM \"Items\" WHERE IFNULL(\"SeenOnImport\", 0) = 0 AND \"Name\" IS NOT '<None>' LIMIT 1"},
    {"Classes", "Classes In Use Not Seen On Import", "ID", "Class By ID = Seen On Import", true,
     "SELECT 1 FROM \"Classes\" WHERE IFNULL(\"SeenOnImport\", 0) = 0 AND \"Name\" IS NOT '<None>' "
     "LIMIT 1"},
};

// Matched by the list's name; an unknown name gives null, which ResolveUnseenEntries treats as
// failure and KeepEntry as nothing to do.
const ListInfo* listInfo(const QString& listName) {
    for (const ListInfo& info : kCleanupLists)
        if (listName == QLatin1String(info.listName))
            return &info;
    return nullptr;
}

// A new keeper on each call, built from the list's query stem, ID column, seen query and whether
// the list is hierarchical.
std::unique_ptr<EntryKeeper> keeperOf(const ListInfo& info) {
    return std::make_unique<EntryKeeper>(QString::fromLatin1(info.listName),
                                         QString::fromLatin1(info.idColumn),
                                         QString::fromLatin1(info.seenQuery), info.hierarchical);
}

// Per list of the reading pass: its record type, limit table and limit message.
struct LimitInfo {
    const char* limitTable;
    int message;
};
// Indexed by ListIndex, so the order must stay CustJobs, Vendors, OtherNames, Employees,
// ServiceItems, Classes; the table is what a new entry is counted against and the number the
// message shown when the limit kept an entry out.
const LimitInfo kLimits[ListImport::ListCount] = {
    {"Customer Info", 7619}, {"Vendor Info", 7620},       {"Other Name Info", 7621},
    {"Employee Info", 7622}, {"Service Item Info", 7623}, {"Classes", 7624},
};

// The name lists' "Type", for telling a name that moves into a full list.
int nameType(ListImport::ListIndex list) {
    // The four name lists share the Names table and differ by Type; service items and classes give
    // -1, so importRecord never counts a found row of theirs as a move.
    switch (list) {
    case ListImport::CustJobs:
        return 0;
    case ListImport::Employees:
        return 1;
    case ListImport::Vendors:
        return 2;
    case ListImport::OtherNames:
        return 3;
    default:
        return -1;
    }
}

} // namespace

ListImport::ListImport(ImportQuestions& questions, platform::Progress* progress)
    : questions_(questions), progress_(progress) {}

ListImport::~ListImport() = default;

int ListImport::listLimit() {
    return res(7618).trimmed().toInt();
}

// Once the progress reports Cancel, cancel_ stays set and the progress is no longer polled.
bool ListImport::cancelRequested() {
    if (!cancel_ && progress_ && progress_->cancelRequested())
        cancel_ = true;
    return cancel_;
}

ListImport::Result ListImport::RunImport(const QString& path) {
    // Taken before anything runs, so the slow-import note measures the whole import, questions and
    // preview included.
    const QDateTime start = platform::Clock::instance().now();
    cancel_ = false;
    bool ok = false;
    bool committed = false;
    bool discarded = false;
    // Asked once, so the same answer decides prepare, begin, noteUnseen, finish and release.
    const bool previewing = questions_.wantsPreview();
    if (previewing)
        preview_.prepare();
    {
        // Scoped to this block so the transaction has committed or rolled back before the preview
        // releases its copies.
        dao::Transaction transaction;
        // A full disk anywhere in the import is its own failure, given up with the transaction.
        const FullDiskRaised fullDiskIsTheImports;
        try {
            // Clears the seen marks and the moved-name marks so that after reading, an entry is
            // unseen only if this file lacked it, which the clean-up relies on.
            for (const char* q :
                 {"Names Seen On Import = No", "Items Seen On Import = No", "Classes Seen On Import = No",
                  "Cust:Jobs Were Other = No", "Other Names Were Cust:Jobs = No"})
                execute(QString::fromLatin1(q));
            // (after the import's own marks, which the preview does not report)
            if (previewing)
                preview_.begin();
            ok = ReadImportFile(path);
            // Called whether reading succeeded or not, so the progress window hides before any
            // question is asked.
            questions_.readingFinished();
            if (ok && previewing)
                preview_.noteUnseen();
            if (ok && !cancelRequested())
                ok = reconcile();
            if (ok && !cancel_ && previewing) {
                // Counted while the transaction is still open, so the preview shows what a commit
                // would keep.
                preview_.finish();
                const auto answer = questions_.previewImport(preview_);
                // Cancel ends with the cancelled message, Discard rolls back with no message, and
                // Commit goes on to commit.
                cancel_ = answer == ImportQuestions::CancelImport;
                discarded = answer == ImportQuestions::DiscardImport;
            }
            if (ok && !cancel_ && !discarded) {
                transaction.commit();
                committed = true;
            }
        } catch (const TlxMissingColumn&) {
            // The reader has named the column; nothing of this file is kept.
            questions_.readingFinished();
            ok = false;
        } catch (const KeepError&) {
            ok = false;
        } catch (const dao::DbError& e) {
            questions_.readingFinished();
            // Shown as the error resource, the error number, " - " and the description.
            showError(e.number(), e.description());
            ok = false;
        } catch (const TlxFileError& e) {
            questions_.readingFinished();
            showError(e.number(), e.description());
            ok = false;
        }
        // Cancel, discard, failure and each caught error all reach here uncommitted and roll back
        // while the transaction is still active.
        if (!committed && transaction.isActive())
            transaction.rollback();
    }
    if (previewing)
        preview_.release();
    // A rollback that a full disk kept from the file itself: the journal beside it still holds it.
    if (!committed && App().TimerDB.RollbackUnfinished())
        ShowMsg(QStringLiteral("The timer file could not be put back as it was before the import: it is "
                               "right only together with the journal file beside it. Open it with Chronel "
                               "before you copy it or back it up."));
    if (committed) {
        // Listeners hear of the new lists before the host reloads its editors and the success
        // message is shown.
        emit App().listsChanged();
        questions_.importCommitted();
        QString text = res(7578) + cr + cr;
        // An import started at 10:00:00 and committed at 10:06:00 took 360 seconds, over 300, so
        // the two extra lines are added.
        if (start.secsTo(platform::Clock::instance().now()) > kSlowImportSeconds)
            text += res(7579) + cr + res(7580) + cr;
        text += res(7581) + cr + res(7582);
        ShowMsg(text);
        return Result::Committed;
    }
    // Checked before cancel_: the user chose this in the preview, so no message follows.
    if (discarded)
        return Result::Discarded;
    if (cancel_) {
        ShowMsg(res(7583));
        return Result::Cancelled;
    }
    ShowMsg(res(7584));
    return Result::Failed;
}

// The clean-up after reading; false when it failed or the user cancelled.
bool ListImport::reconcile() {
    // Unseen entries first, then the two moved-name passes, each with its own activity field,
    // replace type and replacement query; every step stops the clean-up on failure or cancel.
    if (!ResolveUnseenEntries() || cancel_)
        return false;
    if (!ReplaceMovedNames(QStringLiteral("Other Names Were Cust:Jobs"), QStringLiteral("CustJob ID"), 101,
                           QStringLiteral("Replace CustJobID In Activities"), QStringLiteral("OldCustJobID"),
                           QStringLiteral("NewCustJobID")) ||
        cancel_)
        return false;
    if (!ReplaceMovedNames(QStringLiteral("Cust:Jobs Were Other"), QStringLiteral("Name ID"), 100,
                           QStringLiteral("Replace NameID In Activities"), QStringLiteral("OldNameID"),
                           QStringLiteral("NewNameID")) ||
        cancel_)
        return false;
    // A file that leaves this query empty fails the clean-up, so RunImport rolls back and shows
    // its failure message after this one.
    const bool haveNames = hasRows(QStringLiteral("Employees Vendors And Other Names"));
    if (!haveNames)
        ShowMsg(res(7577));
    return haveNames;
}

// Loops until a file opens or the user cancels the chooser; each failed path is shown and becomes
// the chooser's starting point.
bool ListImport::openImportFile(const QString& firstPath) {
    QString path = firstPath;
    for (;;) {
        if (file_->OpenFile(path, true))
            return true;
        ShowMsg(res(7565) + cr + cr + path + cr + cr + res(3625) + cr + res(3626));
        path = ChooseFile(path, res(7564), res(3644), QStringLiteral("tlx"), false);
        if (path.isEmpty())
            return false;
    }
}

// Empty outside a row; otherwise the line number followed, when one was read and no parent chain
// is being set, by the quoted last column read.
QString ListImport::readingPosition() const {
    if (!file_ || !inRow_)
        return {};
    QString position = QStringLiteral("line %1").arg(file_->lineNumber());
    if (!file_->lastColumnRead().isEmpty() && !(writers_ && writers_->settingParentChain()))
        position += QStringLiteral(", column ") + platform::quotedValue(file_->lastColumnRead());
    return position;
}

// The file lives on this frame; Reset clears file_, writers_ and inRow_ on every exit, exceptions
// included, so no pointer to it outlives the reading.
bool ListImport::ReadImportFile(const QString& path) {
    CTLXFile file;
    file_ = &file;
    inRow_ = false;
    accepted_ = 0;
    inGroup_ = false;
    // The limit and the per-list flags are set afresh for each run.
    limit_ = listLimit();
    limitHit_ = {};
    struct Reset {
        ListImport* run;
        ~Reset() {
            run->inRow_ = false;
            run->file_ = nullptr;
            run->writers_ = nullptr;
        }
    } reset{this};
    if (!openImportFile(path))
        return false;
    const bool result = readRows(path);
    if (file.isOpen())
        file.CloseFile();
    return result;
}

bool ListImport::readRows(const QString& path) {
    CTLXFile& file = *file_;
    const qint32 lines = file.RecordCount();
    if (progress_) {
        // The range is the line count plus 5%, rounded: 1000 lines give 1050.
        progress_->setRange(std::llround(lines * 1.05));
        file.setProgress(progress_);
    }
    try {
        // TlxMissingColumn passes up to RunImport; any other file error is shown and ends the
        // reading as failed.
        file.MoveFirst();
    } catch (const TlxMissingColumn&) {
        throw;
    } catch (const TlxFileError& e) {
        showError(e.number(), e.description());
        return false;
    }
    // A file whose first row is not the timer header's header row is refused before anything is
    // written.
    if (file.GetCol(0).toString() != tlx::headerOf(tlx::TIMERHDR)) {
        ShowMsg(res(7540) + cr + res(7541));
        return false;
    }
    // The path is saved as a setting only once the file is known to be a timer export.
    CPrefs::SaveStrSetting(QStringLiteral("Prefs - Startup"), QStringLiteral("ImportFile"), path);

    DeferredIndexes deferred;
    ListRecordWriters writers(file);
    writers_ = &writers;
    // Each list's bound starts as the exact row count of its limit table.
    for (int i = 0; i < ListCount; ++i) {
        bound_[static_cast<size_t>(i)] = recordCount(QString::fromLatin1(kLimits[i].limitTable));
        boundExact_[static_cast<size_t>(i)] = true;
    }
    try {
        for (;;) {
            if (cancelRequested())
                break;
            inRow_ = true;
            if (!dispatchRow())
                return false;
            inRow_ = false;
            // A status of 1 ends the reading as failed and 3 as finished; any other status goes on
            // to the next row.
            const int status = file.MoveNext();
            if (status == 1)
                return false;
            if (status == 3)
                break;
            dao::DBEngine::Idle();
        }
    } catch (const TlxMissingColumn&) {
        throw;
    } catch (const TlxFileError& e) {
        showError(e.number(), e.description());
        return false;
    } catch (const dao::DbError& e) {
        showError(e.number(), e.description());
        return false;
    }
    deferred.restore();
    // One message for each list whose limit kept out at least one entry, after the whole file is
    // read.
    for (int i = 0; i < ListCount; ++i)
        if (limitHit_[static_cast<size_t>(i)])
            ShowMsg(res(kLimits[i].message));
    AddPlaceholderRows();
    // No accepted record is reported but still counts as a successful read.
    if (accepted_ == 0)
        ShowMsg(res(7562));
    return true;
}

bool ListImport::dispatchRow() {
    CTLXFile& file = *file_;
    // Header rows describe the columns: a known one is parsed so later GetColByName calls find
    // their columns, and any other is skipped.
    if (file.isHeaderRow()) {
        static const QStringList headers{tlx::headerOf(tlx::TIMERHDR), tlx::headerOf(tlx::HDR),
                                         tlx::headerOf(tlx::CUST),     tlx::headerOf(tlx::CLASS),
                                         tlx::headerOf(tlx::VEND),     tlx::headerOf(tlx::OTHERNAME),
                                         tlx::headerOf(tlx::EMP),      tlx::headerOf(tlx::INVITEM)};
        if (headers.contains(file.GetCol(0).toString()))
            file.ParseHeader();
        return true;
    }
    const QString type = file.GetCol(0).toString();
    if (type == tlx::TIMERHDR)
        return checkTimerHeader();
    if (type == tlx::HDR) {
        file.GetColByName(tlx::PROD);
        file.GetColByName(tlx::VER);
        return true;
    }
    // Ends a group, so service items after it are imported again.
    if (type == tlx::ENDGRP) {
        inGroup_ = false;
        return true;
    }
    ListIndex list = ListCount;
    if (type == tlx::CUST)
        list = CustJobs;
    else if (type == tlx::VEND)
        list = Vendors;
    else if (type == tlx::OTHERNAME)
        list = OtherNames;
    else if (type == tlx::EMP)
        list = Employees;
    else if (type == tlx::CLASS)
        list = Classes;
    else if (type == tlx::INVITEM) {
        // A group item opens a group; an item inside one or not a service is skipped. For GRP,
        // SERV, ENDGRP, SERV only the last SERV is imported.
        const QString itemType = file.GetColByName(tlx::INVITEMTYPE);
        if (itemType == tlx::GRP)
            inGroup_ = true;
        if (itemType != tlx::SERV || inGroup_)
            return true;
        list = ServiceItems;
    }
    if (list == ListCount)
        return true;
    // Hidden records are skipped and not counted as accepted.
    if (file.GetColByName(tlx::HIDDEN) != tlx::HiddenNo)
        return true;
    ++accepted_;
    return importRecord(list, file.GetColByName(tlx::NAME));
}

// Writes one accepted record unless it would add an entry beyond the list's limit. An entry the
// file already has in the timer file is always written, so that a full list can be imported again.
bool ListImport::importRecord(ListIndex list, const QString& fullName) {
    const auto i = static_cast<size_t>(list);
    const qint64 limit = limit_;
    ListRecordWriters::List table = ListRecordWriters::List::Names;
    if (list == ServiceItems)
        table = ListRecordWriters::List::Items;
    else if (list == Classes)
        table = ListRecordWriters::List::Classes;
    // Whether writing the record adds a row to the limit table, and so whether the bound grows.
    bool knownAddsRow = true;
    // With a limit of 100 and a bound of 100, a record already in the table is written without
    // growing the bound; a new one has the bound recounted if it was only an estimate, and is
    // dropped with limitHit_ set if the count is still 100.
    if (bound_[i] >= limit) {
        if (writers_->FindCurrentRow(table, fullName)) {
            // Written in place; a name that comes from another list takes one more row here.
            const int type = nameType(list);
            const std::optional<int> foundType = writers_->foundType(table);
            // Found in the same table under another Type, as a vendor record found with Type 3,
            // the name moves and takes a row on this list; items and classes, with type -1, never
            // do.
            knownAddsRow = type >= 0 && foundType && *foundType != type;
        } else {
            if (!boundExact_[i]) {
                // Below the limit the bound may have grown for entries that were found, not added,
                // so it is recounted once before an entry is refused.
                bound_[i] = recordCount(QString::fromLatin1(kLimits[list].limitTable));
                boundExact_[i] = true;
            }
            if (bound_[i] >= limit) {
                limitHit_[i] = true;
                // Returning true skips the record without failing the reading.
                return true;
            }
        }
    } else {
        // Below the limit the bound only grows: it may count a found entry as a new row.
        boundExact_[i] = false;
    }
    bool ok = false;
    switch (list) {
    case CustJobs:
        ok = writers_->WriteCustJob(fullName);
        if (ok)
            writers_->SetCustJobParentChain(fullName);
        break;
    case Vendors:
        ok = writers_->WriteVendor(fullName);
        break;
    case OtherNames:
        ok = writers_->WriteOtherName(fullName);
        break;
    case Employees:
        ok = writers_->WriteEmployee(fullName);
        break;
    case ServiceItems:
        ok = writers_->WriteServiceItem(fullName);
        if (ok)
            writers_->SetServiceItemParentChain(fullName);
        break;
    case Classes:
        ok = writers_->WriteClass(fullName);
        if (ok)
            writers_->SetClassParentChain(fullName);
        break;
    case ListCount:
        break;
    }
    // A failed write leaves the bound as it was and fails the reading.
    if (ok && knownAddsRow)
        ++bound_[i];
    return ok;
}

bool ListImport::checkTimerHeader() {
    CTLXFile& file = *file_;
    // Any value but "N" refuses the file.
    if (file.GetColByName(tlx::FROMTIMER) != QLatin1String("N")) {
        ShowMsg(res(7595) + cr + res(7596));
        return false;
    }
    const QString companyName = file.GetColByName(tlx::COMPANYNAME);
    qint32 createTime = 0;
    try {
        // The creation time must come out as a whole number within qint32; an error reading it is
        // shown and refuses the file.
        createTime = static_cast<qint32>(wholeNumber(file.GetColByName(tlx::COMPANYCREATETIME),
                                                     std::numeric_limits<qint32>::min(),
                                                     std::numeric_limits<qint32>::max()));
    } catch (const dao::DbError& e) {
        showError(e.number(), e.description());
        return false;
    }
    dao::Recordset company = GetRecordSet(QStringLiteral("Company Info"), dao::dbOpenDynaset);
    // An empty Company Info takes this file's company name and creation time, so the first import
    // ties the timer file to that company.
    if (company.RecordCount() == 0) {
        company.AddNew();
        company.setValue(QStringLiteral("CompanyName"), companyName);
        company.setValue(QStringLiteral("CompanyID"), createTime);
        company.Update();
        company.Close();
        return true;
    }
    company.MoveFirst();
    const QVariant stored = company.value(QStringLiteral("CompanyID"));
    const QString storedName = company.value(QStringLiteral("CompanyName")).toString();
    company.Close();
    // Later imports must carry the same creation time; a null stored ID never matches, and a
    // mismatch shows both company names.
    if (!stored.isNull() && stored.toLongLong() == createTime)
        return true;
    ShowMsg(res(7598) + cr + res(7599) + platform::quotedValue(storedName) + QStringLiteral("'.") + cr +
                res(7600) + platform::quotedValue(companyName) + QStringLiteral("'.") + cr + res(7601),
            platform::vbCritical);
    return false;
}

bool ListImport::ResolveUnseenEntries() {
    // Lists in the order of kCleanupLists; a cancel returns true, and reconcile then stops on
    // cancel_.
    for (const ListInfo& info : kCleanupLists) {
        if (!ResolveUnseenEntries(QString::fromLatin1(info.listName)))
            return false;
        if (cancel_)
            return true;
    }
    return true;
}

bool ListImport::ResolveUnseenEntries(const QString& listName) {
    const ListInfo* info = listInfo(listName);
    if (!info)
        return false;
    // A list none of whose entries came in this file is left alone.
    const QString candidatesQuery = listName + QStringLiteral(" Seen On Import");
    if (!hasRows(candidatesQuery))
        return true;
    // Every entry came in the file: nobody is asked and nothing is deleted, so the queries that
    // would look for those entries, each a pass over the list, are not run.
    if (!anyRow(PrepareStatement(QString::fromLatin1(info->anyUnseen))))
        return true;
    // The entries asked about, read first: a replacement changes what the query would give.
    struct Entry {
        qint32 id;
        QString name;
    };
    std::vector<Entry> entries;
    {
        // Only the entries in this query are asked about; the delete query at the end runs after
        // every answer.
        dao::Recordset inUse = GetRecordSet(QString::fromLatin1(info->inUseQuery), dao::dbOpenDynaset);
        if (inUse.RecordCount() > 0) {
            for (inUse.MoveFirst(); !inUse.eof(); inUse.MoveNext())
                entries.push_back({inUse.value(QStringLiteral("ID")).toInt(),
                                   inUse.value(QStringLiteral("NameStr")).toString()});
        }
        inUse.Close();
    }
    // The candidates are opened at the first question, before anything of the list has changed:
    // reading them all costs more than the whole clean-up of a list nobody is asked about.
    dao::Recordset candidates;
    // (prepared at the first keep, and kept for the rest of the list)
    std::unique_ptr<EntryKeeper> keeper;
    // One keeper for the whole list, made only when something is kept.
    const auto keep = [&](qint32 id) {
        if (!keeper)
            keeper = keeperOf(*info);
        keeper->keep(id);
    };
    bool keepAll = false;
    for (const Entry& entry : entries) {
        // After Keep all, the rest of the list is kept without asking.
        if (keepAll) {
            keep(entry.id);
            continue;
        }
        if (!candidates.isOpen())
            candidates = GetRecordSet(candidatesQuery, dao::dbOpenDynaset);
        // Stays -1 unless the answer is Replace.
        qint32 replacement = -1;
        const ImportQuestions::MergeAnswer answer =
            questions_.askUnseenEntry(listName, entry.name, entry.id, candidates, &replacement);
        switch (answer) {
        case ImportQuestions::KeepAll:
            keepAll = true;
            keep(entry.id);
            break;
        case ImportQuestions::Keep:
            keep(entry.id);
            break;
        case ImportQuestions::Cancel:
            // Returns with cancel_ set before the delete query runs; RunImport then rolls back
            // everything.
            if (candidates.isOpen())
                candidates.Close();
            cancel_ = true;
            return true;
        case ImportQuestions::Replace:
            ReplaceEntry(listName, entry.id, replacement);
            break;
        }
    }
    if (candidates.isOpen())
        candidates.Close();
    // Reached only when unseen entries were found and nobody cancelled.
    execute(QStringLiteral("Delete ") + listName + QStringLiteral(" Not Seen On Import"));
    return true;
}

// Each call builds its own keeper, unlike the shared one in ResolveUnseenEntries.
void ListImport::KeepEntry(const QString& listName, qint32 id) {
    const ListInfo* info = listInfo(listName);
    if (!info)
        return;
    keeperOf(*info)->keep(id);
}

void ListImport::ReplaceEntry(const QString& listName, qint32 oldId, qint32 newId) {
    // Each branch repoints the activities from the old ID to the new one first, then runs the
    // deletes keyed by the old ID: activities, the list's detail rows and the entry. Any list name
    // not matched here is handled as a name list.
    if (listName == QLatin1String("Classes")) {
        execute(QStringLiteral("Replace ClassID In Activities"),
                {{"OldClassID", oldId}, {"NewClassID", newId}});
        execute(QStringLiteral("Delete Activity By ClassID"), {{"ClassID", oldId}});
        execute(QStringLiteral("Delete Class By ID"), {{"ClassID", oldId}});
    } else if (listName == QLatin1String("Service Items")) {
        execute(QStringLiteral("Replace ServiceID In Activities"),
                {{"OldServiceID", oldId}, {"NewServiceID", newId}});
        execute(QStringLiteral("Delete Activity By ServiceID"), {{"ServiceID", oldId}});
        execute(QStringLiteral("Delete ServiceItemInfo By ItemID"), {{"ItemID", oldId}});
        execute(QStringLiteral("Delete Item By ID"), {{"ItemID", oldId}});
    } else if (listName == QLatin1String("Customer:Jobs")) {
        execute(QStringLiteral("Replace CustJobID In Activities"),
                {{"OldCustJobID", oldId}, {"NewCustJobID", newId}});
        for (const char* q : {"Delete Activity By CustJobID", "Delete Contact By RefID",
                              "Delete JobInfo By CustID", "Delete CustInfo By NameID", "Delete Name By ID"})
            execute(QString::fromLatin1(q), {{"NameID", oldId}});
        // Subentries of the old customer/job are moved to the new parent after the old row is
        // deleted.
        execute(QStringLiteral("Replace Sub Item Parent Name"),
                {{"OldParentID", oldId}, {"NewParentID", newId}});
    } else {
        execute(QStringLiteral("Replace NameID In Activities"), {{"OldNameID", oldId}, {"NewNameID", newId}});
        execute(QStringLiteral("Delete Activity By NameID"), {{"NameID", oldId}});
        // Employees drop their employee info; vendors drop vendor info and any other name drops
        // other-name info, both with their contacts.
        if (listName == QLatin1String("Employees")) {
            execute(QStringLiteral("Delete EmployeeInfo By NameID"), {{"NameID", oldId}});
        } else {
            execute(listName == QLatin1String("Vendors") ? QStringLiteral("Delete VendorInfo By NameID")
                                                         : QStringLiteral("Delete OtherNameInfo By NameID"),
                    {{"NameID", oldId}});
            execute(QStringLiteral("Delete Contact By RefID"), {{"NameID", oldId}});
        }
        execute(QStringLiteral("Delete Name By ID"), {{"NameID", oldId}});
    }
}

bool ListImport::ReplaceMovedNames(const QString& query, const QString& activityField, int replaceType,
                                   const QString& replacementQuery, const QString& oldParam,
                                   const QString& newParam) {
    struct Moved {
        qint32 id;
        QString name;
    };
    std::vector<Moved> moved;
    {
        // Read into a vector before any change, so the replacements below do not alter the list
        // being walked.
        dao::Recordset rs = GetRecordSet(query, dao::dbOpenDynaset);
        if (rs.RecordCount() > 0)
            for (rs.MoveFirst(); !rs.eof(); rs.MoveNext())
                moved.push_back({rs.value(QStringLiteral("Name ID")).toInt(),
                                 rs.value(QStringLiteral("NameStr")).toString()});
        rs.Close();
    }
    // Whether an activity names the entry in that field: through the field's index.
    const QString field = QString(activityField).replace(QLatin1Char('"'), QStringLiteral("\"\""));
    dao::Statement usedBy =
        PrepareStatement(QStringLiteral("SELECT 1 FROM \"Activities\" WHERE \"%1\" = ?1 LIMIT 1").arg(field));
    dao::Recordset candidates;
    const auto finish = [&candidates](bool result) {
        if (candidates.isOpen())
            candidates.Close();
        return result;
    };
    for (const Moved& name : moved) {
        if (cancel_)
            return finish(true);
        usedBy.bindInt(1, name.id);
        // A replacement is asked for only when an activity names this entry; the others are passed
        // over.
        if (anyRow(usedBy)) {
            const QString candidatesQuery = replacementCandidates(replaceType);
            // A replace type with no candidates query shows a message and fails the clean-up.
            if (candidatesQuery.isEmpty()) {
                ShowMsg(res(10512));
                return finish(false);
            }
            // (read at the first question: the replacements change activities, not the candidates)
            if (!candidates.isOpen())
                candidates = GetRecordSet(candidatesQuery, dao::dbOpenSnapshot);
            else if (candidates.RecordCount() > 0)
                candidates.MoveFirst(); // as freshly read
            // No candidates at all fails the clean-up without a question or message.
            if (candidates.RecordCount() <= 0)
                return finish(false);
            const qint32 chosen = questions_.askReplacementName(replaceType, name.name, candidates);
            // -1 from the question is a cancel and fails the clean-up.
            if (chosen == -1) {
                cancel_ = true;
                return finish(false);
            }
            dao::QueryDef q = GetQueryDef(replacementQuery);
            q.setParameter(oldParam, name.id);
            q.setParameter(newParam, chosen);
            ExecuteQuery(q);
            q.Close();
        }
        // A moved name that is the default name is cleared from the preferences whether or not any
        // activity named it.
        if (!Prefs().DefaultName.isEmpty() && name.name == Prefs().DefaultName)
            Prefs().DefaultName.clear();
    }
    return finish(true);
}

} // namespace interchange
