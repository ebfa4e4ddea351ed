#pragma once

// A summary written out: an aligned table for a terminal, CSV (RFC 4180, UTF-8) and JSON for
// scripts, and tab-separated lines for the clipboard. Every form carries each group's full name,
// its whole minutes and billable minutes, and its share of the range.

#include "activities/timesummary.h"

#include <QByteArray>
#include <QString>

namespace summary {

// Columns: Group (jobs indented under their customer), Time, Billable, Share; a Total line last.
// UTF-8, aligned for a terminal.
QByteArray toText(const Summary& summary);
// Header "group,minutes,billable_minutes,share,level"; lines end in CR LF.
QByteArray toCsv(const Summary& summary);
// {"from", "to", "by", "billable_only", "total_minutes", "billable_minutes", "groups": [...]}
QByteArray toJson(const Summary& summary);
// Group, Time, Billable, Share separated by tabs, one line each, with a header line.
QString toTabSeparated(const Summary& summary);

} // namespace summary
