#pragma once

#include "interchange/importpreview.h"
#include "store/engine/dao.h"

#include <QDateTime>
#include <QString>

#include <array>

namespace platform {
class Progress;
}

namespace interchange {

class CTLXFile;
class ListRecordWriters;

// What the import asks the user while it reconciles the lists, and what it tells the windows
// around it. The windows answer with dialogs; the command line answers without asking.
class ImportQuestions {
public:
    virtual ~ImportQuestions() = default;

    enum MergeAnswer { Replace = 0, KeepAll = 1, Cancel = 2, Keep = 3 };
    // An entry that activities use is no longer in the lists. candidates holds the entries of the
    // list seen in this import (the ID and name columns of the list, and "UnQualName"). For
    // Replace, *replacementId is the chosen candidate's ID.
    virtual MergeAnswer askUnseenEntry(const QString& listName, const QString& itemName, qint32 itemId,
                                       const dao::Recordset& candidates, qint32* replacementId) = 0;
    // A name that moved lists is still used in a role it may no longer have (replaceType 100: the
    // person, now a customer:job; 101: the customer:job, now an other name). candidates holds at
    // least one entry ("NameStr", "Name ID", "UnQualName"). Answers the chosen ID, or -1 to cancel.
    virtual qint32 askReplacementName(int replaceType, const QString& name,
                                      const dao::Recordset& candidates) = 0;

    // The file has been read: the progress display is no longer needed.
    virtual void readingFinished() {}
    // The import was committed; before the closing message (the windows reload their lists).
    virtual void importCommitted() {}

    // Whether the import shows what it changed before it commits.
    virtual bool wantsPreview() { return false; }
    enum PreviewAnswer { CommitImport, CancelImport, DiscardImport };
    // What the import wrote, before the commit: commit it, cancel it (rolled back, as a cancel in
    // the clean-up), or discard it without a message (a dry run).
    virtual PreviewAnswer previewImport(const ImportPreview&) { return CommitImport; }
};

// One run of the list import: reads the list file into the open timer file, reconciles the entries
// that disappeared or changed list, and commits, all in one transaction; anything that fails or is
// cancelled leaves the timer file as it was.
class ListImport {
public:
    // Discarded: the preview was answered with DiscardImport; nothing was kept.
    enum class Result { Committed, Failed, Cancelled, Discarded };
    enum ListIndex { CustJobs, Vendors, OtherNames, Employees, ServiceItems, Classes, ListCount };

    // questions is not owned and must outlive the run; progress may be null.
    ListImport(ImportQuestions& questions, platform::Progress* progress);
    ~ListImport();
    ListImport(const ListImport&) = delete;
    ListImport& operator=(const ListImport&) = delete;

    // The whole run over the file at path, ending with its message. May ask for another file when
    // this one cannot be opened.
    Result RunImport(const QString& path);

    // After a run: what it read.
    int acceptedCount() const { return accepted_; }
    bool limitReached(ListIndex list) const { return limitHit_[static_cast<size_t>(list)]; }
    bool cancelled() const { return cancel_; }
    // What the run wrote, when the questions asked for the preview.
    const ImportPreview& preview() const { return preview_; }

    // While a row of the file is being taken (and after it failed, until the reading ends): where
    // it is, "line N, column NAME" (the column last read from it), or "line N" alone while the
    // entry's parent chain is set, which reads no column; otherwise empty.
    QString readingPosition() const;

    // The largest number of entries a list may take.
    static int listLimit();

    // Pieces of the run, callable inside a transaction of the caller's.
    bool ReadImportFile(const QString& path);
    void AddPlaceholderRows();
    bool ResolveUnseenEntries();
    bool ResolveUnseenEntries(const QString& listName);
    bool ReplaceMovedNames(const QString& query, const QString& activityField, int replaceType,
                           const QString& replacementQuery, const QString& oldParam, const QString& newParam);
    // Keeps an entry in use that was not in the file (and, on the hierarchical lists, its
    // ancestors) by marking it seen on import.
    static void KeepEntry(const QString& listName, qint32 id);
    // Moves the activities of oldId to newId and deletes oldId with its info rows.
    static void ReplaceEntry(const QString& listName, qint32 oldId, qint32 newId);

private:
    bool openImportFile(const QString& path);
    bool readRows(const QString& path);
    bool dispatchRow();
    bool checkTimerHeader();
    bool importRecord(ListIndex list, const QString& fullName);
    bool reconcile();
    bool cancelRequested();

    ImportQuestions& questions_;
    platform::Progress* progress_;
    ImportPreview preview_;
    CTLXFile* file_ = nullptr;
    bool inRow_ = false; // a row is being taken, or failed
    ListRecordWriters* writers_ = nullptr;
    bool cancel_ = false;
    bool inGroup_ = false;
    int accepted_ = 0;
    qint64 limit_ = 0; // listLimit() for this run
    // Per list: an upper bound of the rows of its limit table, exact while boundExact_.
    std::array<qint64, ListCount> bound_{};
    std::array<bool, ListCount> boundExact_{};
    std::array<bool, ListCount> limitHit_{};
};

// The singular of a list name as the replace window shows it ("Customer:Jobs" gives
// "Customer:Job", "Classes" gives "Class").
QString listItemType(const QString& listName);
// The replace window's title, explanation and the label above its list.
QString mergeTitle(const QString& itemType);
QString mergeExplanation(const QString& itemType, const QString& itemName);
QString mergeListLabel(const QString& itemType);
// The replacement name window's title and explanation for replaceType 100 or 101; empty for
// another type.
QString replacementTitle(int replaceType);
QString replacementExplanation(int replaceType, const QString& name);
// The candidates the replacement name window offers: the query's name ("" for an unknown type).
QString replacementCandidates(int replaceType);

} // namespace interchange
