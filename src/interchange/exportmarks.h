#pragma once

// The marks an export sets on the rows it wrote. Shared by the files of the export only.

#include <QtGlobal>

#include <vector>

namespace interchange::exportmarks {

// Marks the rows of table ("Names" or "Activities", keyed by "ID") with these IDs exported; the
// IDs of those not marked before are added to changed, each once. A row already marked is left
// alone. A full disk is raised to the export, which gives up its transaction (a large export's
// marks reach the file before the commit, when they no longer fit in the page cache); any other
// failure is a damaged file.
void markExported(const char* table, const std::vector<qint64>& ids, std::vector<qint64>& changed);

// While one lives, the pages the export's transaction changes stay in memory until the commit (up
// to kKeptKiB of them), where otherwise a full page cache writes them to the timer file: each such
// spill syncs the journal twice and writes pages that may change again before the commit, which
// writes them anyway. What reaches the disk at the commit, and in what order, is the same. The
// connection's setting is put back as it was.
class ChangedPagesKept {
public:
    static constexpr int kKeptKiB = 32768;
    ChangedPagesKept();
    ~ChangedPagesKept();
    ChangedPagesKept(const ChangedPagesKept&) = delete;
    ChangedPagesKept& operator=(const ChangedPagesKept&) = delete;

private:
    qint64 before_ = -1; // the pages at which the cache spilled before; -1: not changed
};

} // namespace interchange::exportmarks
