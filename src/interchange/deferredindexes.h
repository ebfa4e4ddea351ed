#pragma once

// The indexes of the list tables put off while an import fills a (nearly) empty file.

#include <QString>

#include <vector>

namespace interchange {

// While a list table that starts (nearly) empty is filled, only the indexes the record writers
// look rows up by are kept up: the others are dropped and built again, once, from all the rows
// when the reading is over (building an index from the rows costs a fraction of keeping it up a
// row at a time). It all happens inside the import's transaction: a failure or a cancel gives the
// indexes back with the rows.
class DeferredIndexes {
public:
    DeferredIndexes();
    // Sets what the triggers put off would have set, then builds the dropped indexes and the
    // triggers again; the import's later steps open recordsets on them.
    void restore();
    ~DeferredIndexes();
    DeferredIndexes(const DeferredIndexes&) = delete;
    DeferredIndexes& operator=(const DeferredIndexes&) = delete;

private:
    struct Index {
        QString name;
        QString sql; // as the file stores it
    };
    std::vector<Index> dropped_;
    std::vector<Index> triggers_; // put off with the info rows' indexes
};

} // namespace interchange
