#pragma once

#include <QString>

namespace bench {

// Writes a list file as the accounting program writes one: the header rows, then six lists of
// perList visible records each (customers and items three levels deep, names with accents, commas
// and quotes in Windows-1252), with hidden records and grouped items among them. Answers the size
// in bytes. A later revision of the same lists has every entry changed: a new time stamp on each,
// and a new value in a field of each list's own.
qint64 writeListFile(const QString& path, int perList, int revision = 0);

} // namespace bench
