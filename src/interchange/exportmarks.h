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

} // namespace interchange::exportmarks
