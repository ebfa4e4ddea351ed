#pragma once

#include "store/engine/dao.h"

#include <QString>

namespace interchange {

// Keeps entries of one list that the import did not see (and, on the hierarchical lists, their
// ancestors, repairing the chain as CVTList::KeepItem does) by marking them seen on import. The
// entries are found by ID through one selection over the list's own stored query, prepared once
// for all the entries of a list: a keep costs the same however long the list is, and it sees the
// replacements and keeps made before it.
class EntryKeeper {
public:
    // listName: the list and its stored query; idColumn: that query's ID column; seenQuery: the
    // stored query that marks one entry seen ("PID").
    EntryKeeper(const QString& listName, const QString& idColumn, const QString& seenQuery,
                bool hierarchical);
    ~EntryKeeper();
    EntryKeeper(const EntryKeeper&) = delete;
    EntryKeeper& operator=(const EntryKeeper&) = delete;

    // Throws KeepError (after its message) when the chain could not be repaired.
    void keep(qint32 id);

    // The selection that finds one entry of the list by ID ("?1"): the list's ID, full name and,
    // for the hierarchical lists, "Parent", as the list's stored query gives them.
    static QString lookupSql(const QString& listName, const QString& idColumn, bool hierarchical);

private:
    QString listName_;
    QString idColumn_;
    bool hierarchical_;
    dao::Statement lookup_;
    dao::QueryDef seen_;
};

} // namespace interchange
