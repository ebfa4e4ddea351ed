#pragma once

#include "store/engine/dao.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <utility>
#include <vector>

namespace interchange {

// A keep that could not be done (a customer that needed a free name and found none). The message
// has been shown; the caller fails the run.
class KeepError : public std::runtime_error {
public:
    explicit KeepError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// An ordered set of entries of one list, each remembered by its row's ID and its position
// (bookmark) in a recordset the caller opened on that list. For the hierarchical lists an entry's
// ancestors come before it, top level first. The import's keep also repairs the entry's chain of
// parents so that it agrees with its qualified name, creating ancestors that are missing.
class CVTList {
public:
    void RemoveAll();
    void Query(const dao::Recordset& theQry) { list_ = theQry; }
    void WhichList(const QString& theList) { listName_ = theList; }
    void QueryStr(const QString& IDStr) { idColumn_ = IDStr; }
    // Finds the list's rows by ID through byId (a selection of the list's ID, full name and, for
    // the hierarchical lists, "Parent", of the row whose ID is ?1) in place of searching the
    // recordset: a keep then costs the same however long the list is, and sees every change at
    // once. Members found this way have no bookmark: read them by Key.
    void Lookup(const dao::Statement& byId) { lookup_ = byId; }

    int Count() const { return static_cast<int>(members_.size()); }
    bool IsMember(const QString& key) const { return index_.contains(key); }
    // The bookmark of member i, counting from 1.
    dao::Bookmark Item(int i) const { return members_.at(static_cast<size_t>(i - 1)).second; }
    QString Key(int i) const { return members_.at(static_cast<size_t>(i - 1)).first; }

    void AddItem(const QString& key) { DoAddItem(key, false); }
    void AddItemAndParents(const QString& key) { DoAddItem(key, true); }
    bool KeepItemAndParents(const QString& key) { return KeepItem(key, true); }
    // Adds the entry (and with AddParents its ancestors, repairing its chain). False, after a
    // message, when the chain could not be repaired.
    bool KeepItem(const QString& key, bool AddParents);

    // The working state of the last keep: the qualified name's cumulative prefixes.
    const QStringList& namePrefixes() const { return prefixes_; }

    // Finds a name of the same length that no "Names" row uses, changing letters from the end
    // ("Smith" gives "SmitA", then "SmitB" ...); empty when there is none. The kept entry's own
    // descendants (the prefixes of the current keep) are renamed to the new name.
    QString MakeUniqueName(dao::Recordset& names, const QString& name);

    // Ensures the ancestor named name exists on the list and that the child (ID, level) is linked
    // under it; answers the ancestor's ID.
    qint32 EnsureParent(const QString& name, qint32 childId, int childLevel);
    qint32 FindOrAddClass(const QString& name);
    qint32 FindOrAddServiceItem(const QString& name);
    qint32 FindOrAddCustJob(const QString& name);
    static void SetClassParent(qint32 childId, qint32 parentId, int childLevel);
    static void SetCustJobParent(qint32 childId, qint32 parentId, int childLevel);
    static void SetServiceItemParent(qint32 childId, qint32 parentId, int childLevel);

private:
    void DoAddItem(const QString& key, bool withAncestors);
    bool find(qint32 id);
    bool findKey(const QString& key, qint32* id);
    void append(dao::Bookmark mark, qint32 id);
    QString nameColumn() const;
    QString currentName();
    void SplitCurrentName();
    bool NameMatches(const QString& text);
    qint32 currentId();
    qint32 currentParent();
    dao::Bookmark currentBookmark() const;

    std::vector<std::pair<QString, dao::Bookmark>> members_;
    QHash<QString, int> index_;
    dao::Recordset list_;
    dao::Statement lookup_;
    struct FoundRow {
        qint32 id = 0;
        QString name;
        qint32 parent = 0;
    } found_; // the row lookup_ found last
    QString idColumn_;
    QStringList prefixes_;
    int indentLevel_ = 0;
    QString listName_;
};

} // namespace interchange
