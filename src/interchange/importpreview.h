#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace interchange {

// What one list import changed, list by list, read from the timer file inside the import's own
// transaction: begin() copies the lists into a private database of the connection before the
// import writes anything (the activities' links are copied by a temporary trigger, row by row,
// only where the clean-up replaces an entry in them); finish() counts, in one pass over each list
// table, what became of every entry, comparing it with the lists as the transaction would commit
// them. So the summary is what the import wrote, not a forecast of it. The entries themselves are
// read from the same copies only when they are asked for.
//
//     ImportPreview preview;
//     preview.prepare();     // before the transaction: attaches the private database
//     ... transaction begun ...
//     preview.begin();       // nothing written yet
//     ... reading pass ...
//     preview.noteUnseen();  // the entries the file did not have
//     ... clean-up ...
//     preview.finish();      // before commit or rollback: the counts
//     preview.list(...);     // the entries of a list, read when first asked for
//     ... commit or rollback ...
//     preview.release();     // the copies go whole; entries not read by then stay unread
//
// The "<None>" rows are not entries of the accounting program's lists and are left out.
class ImportPreview {
public:
    // In the order of the import's lists (ListImport::ListIndex).
    enum List { CustJobs, Vendors, OtherNames, Employees, ServiceItems, Classes, ListCount };
    enum Kind { Added, Changed, Renamed, Moved, Removed, Kept, ActivitiesReplaced, KindCount };

    struct Entry {
        Kind kind = Added;
        qint32 id = 0;         // the entry's key on its list (ActivitiesReplaced: the new entry's)
        QString name;          // the name now; for Removed the last name it had
        QString oldName;       // Renamed: the name before; ActivitiesReplaced: the entry replaced
        int fromList = -1;     // Moved: the list it was on
        quint64 fields = 0;    // the fields whose value changed (bits of fieldName)
        qint64 activities = 0; // ActivitiesReplaced: how many activities now name the new entry
    };
    using Counts = std::array<qint64, KindCount>;
    struct ListSummary {
        // Entries of each kind; for ActivitiesReplaced the number of activities.
        Counts counts{};
        std::vector<Entry> entries; // grouped by kind, in the order of Kind
    };

    ImportPreview();
    ~ImportPreview();
    ImportPreview(const ImportPreview&) = delete;
    ImportPreview& operator=(const ImportPreview&) = delete;

    // Attaches the private database the copies go into (outside any transaction).
    void prepare();
    void begin();
    void noteUnseen();
    void finish();
    // Detaches the private database with the copies (after the commit or rollback).
    void release();

    const Counts& counts(List which) const { return lists_[which].counts; }
    // The counts with the entries, which are read from the copies when first asked for: between
    // finish() and release().
    const ListSummary& list(List which) const;
    // Reads the entries of every list now, for a caller that shows them after the commit.
    void loadEntries() const;
    // Nothing was added, changed, moved, removed, kept or replaced.
    bool isEmpty() const;
    // Entries in all lists (activity replacements not counted).
    qint64 entryCount() const;

    // "CUST", "VEND", "OTHERNAME", "EMP", "INVITEM", "CLASS".
    static QString recordKind(List which);
    // "Customer:Jobs", "Vendors", ... as the import names its lists.
    static QString listName(int which);
    // "added", "changed", "renamed", "moved", "removed", "kept", "activitiesReplaced".
    static QString kindKey(Kind kind);
    // "Added", "Changed", ... "Activities replaced", for people.
    static QString kindTitle(Kind kind);
    // The names of the fields set in a mask, in the order of the tables.
    static QStringList fieldNames(quint64 fields);
    // One line about an entry: "Smith:Kitchen (Phone, Addr1)", "Old -> New", ...
    static QString describe(const Entry& entry);

    // The counts per list, one line a list; with details, every entry under its list.
    QString toText(bool details) const;
    // One object with a member per record kind, each holding the seven counts.
    QByteArray toJson() const;

private:
    void dropCopies();
    void compareActivities();
    void loadList(int which) const;

    mutable std::array<ListSummary, ListCount> lists_{};
    mutable std::array<bool, ListCount> loaded_{};
    // What finish() found of the activities, added to the entries when they are read.
    std::array<std::vector<Entry>, ListCount> replaced_{};
    bool begun_ = false;
    bool compared_ = false;             // the copies are there to read entries from
    mutable bool materialized_ = false; // what became of each entry is in its table
    // Largest keys before the import, per copied table: a larger key is a row the import added.
    std::vector<qint64> maxKeys_;
};

// The user's setting: whether the import shows what it changed before it commits (on until the
// user turns it off).
bool importPreviewWanted();
void setImportPreviewWanted(bool wanted);

} // namespace interchange
