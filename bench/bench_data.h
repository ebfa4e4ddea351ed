#pragma once

// Data generators for the benchmarks: timer files copied from the built template and filled
// with large lists.

#include <QString>
#include <QTemporaryDir>

namespace bench {

QString templatePath();

// The processor time of this process so far, in ms: beside the wall time, the figure that others'
// work on the same machine hardly moves.
double processCpuMs();

// A steady clock in ms, for wall times.
double steadyWallMs();

// A folder that lives as long as the benchmark program.
QTemporaryDir& workDir();

// A copy of the template under name holding count customers and jobs (Type 0, with their
// "Customer Info" rows): "Customer 00001", "Customer 00001:Job 1", "Customer 00001:Job 2",
// "Customer 00002", ..., plus the four "<None>" rows.
QString makeNamesFile(const QString& name, int count);

// makeNamesFile's customers and jobs plus as many employees, service items (with their info rows)
// and classes, each a parent followed by two children, the "<None>" entries, and one activity
// using an entry near the end of every list.
QString makeFullListsFile(const QString& name, int count);

// makeFullListsFile's lists of count entries with activities activities as addActivities makes
// them, over the five years from 1 January 2021 to 31 December 2025.
QString makeActivitiesFile(const QString& name, int count, int activities);

// Adds count activities to the file at path, spread evenly over the days days up to today (the
// newest dated today), each using entries picked across the whole of every list.
void addActivities(const QString& path, int count, int days);

// The customer or job name of the i-th generated row (0-based).
QString generatedName(int index);

} // namespace bench
