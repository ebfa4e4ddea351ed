/*
 * Turns a Summary into four text forms: toText builds an aligned terminal table, toCsv and toJson
 * write UTF-8 bytes directly through small append helpers, and toTabSeparated builds a QString for
 * the clipboard. The byte forms reserve their buffer up front from the names' lengths and a
 * per-row estimate, then append field by field. All four walk summary.groups in stored order, take
 * each share from Summary::share and format times with appendHoursText or hoursText.
 */
#include "activities/summaryformat.h"

#include <algorithm>
#include <charconv>

namespace summary {

namespace {

// Written straight into UTF-8 bytes: a file's customers:jobs make tens of thousands of groups.

void appendNumber(QByteArray& out, qint64 value) {
    // 24 bytes hold any qint64 in decimal (19 digits and a sign), so to_chars always has room
    // here.
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end - text);
}

// A zero or negative count adds nothing, so a name wider than its column pushes the rest of its
// line right rather than failing.
void appendSpaces(QByteArray& out, qsizetype count) {
    if (count > 0)
        out.append(count, ' ');
}

// RFC 4180: a field with a comma, a quote or a line break is quoted, its quotes doubled.
void appendCsvField(QByteArray& out, const QByteArray& text) {
    // A field without any of these four characters goes out as it stands: Smith:Kitchen stays
    // bare, while Smith, Jr is written as "Smith, Jr".
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r')) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        // Each quote inside a quoted field is written twice, so a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// Escapes only what JSON requires, namely quote, backslash and bytes below 0x20; bytes of 0x80 and
// up pass through, so multi-byte UTF-8 characters stay intact.
void appendJsonText(QByteArray& out, const QByteArray& utf8) {
    out += '"';
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += "0123456789abcdef"[u >> 4];
            out += "0123456789abcdef"[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// Room for the groups' names as UTF-8 (most are ASCII; the rest grows the text as needed).
qsizetype nameBytes(const Summary& summary) {
    qsizetype bytes = 0;
    for (const Group& group : summary.groups)
        bytes += group.name.size();
    return bytes;
}

// What the text's table shows of a group: jobs indented under their customer by their last name.
const QString& shownLabel(const Group& group) {
    // Only the customer:job tree has levels above 0; there a job shows its label, the part after
    // the last colon, while a top-level group shows its full name.
    return group.level > 0 ? group.label : group.name;
}

qsizetype shownWidth(const Group& group) {
    // Two spaces per level plus the label's UTF-16 length: the job Kitchen at level 1 is 2 + 7 = 9
    // wide.
    return group.level * 2 + shownLabel(group).size();
}

} // namespace

QByteArray toText(const Summary& summary) {
    const QByteArray totalLabel = summary.billableOnly ? QByteArray("Total billable") : QByteArray("Total");
    QByteArray totalTime;
    appendHoursText(totalTime, summary.totalMinutes);
    // Widths in characters, as a terminal shows them (a name's UTF-16 length).
    qsizetype nameWidth = std::max<qsizetype>(5, totalLabel.size());
    const qsizetype timeWidth = std::max<qsizetype>(5, totalTime.size());
    const qsizetype billableWidth = std::max<qsizetype>(8, timeWidth);
    for (const Group& group : summary.groups)
        nameWidth = std::max(nameWidth, shownWidth(group));

    QByteArray out;
    // Each line is estimated at the three column widths plus 16 for gaps, share and newline, over
    // the groups plus the header and Total lines.
    out.reserve(static_cast<qsizetype>(summary.groups.size() + 2) *
                (nameWidth + timeWidth + billableWidth + 16));
    QByteArray cell;
    const auto rightAligned = [&](const QByteArray& text, qsizetype width) {
        out += "  ";
        appendSpaces(out, width - text.size());
        out += text;
    };
    // The name is already written, so only its width in characters is passed; padding from it
    // rather than from the UTF-8 byte count keeps columns aligned for non-ASCII names. The one
    // cell buffer is cleared and reused for each value.
    const auto line = [&](qsizetype nameLength, qint64 minutes, qint64 billable, double share) {
        appendSpaces(out, nameWidth - nameLength);
        cell.clear();
        appendHoursText(cell, minutes);
        rightAligned(cell, timeWidth);
        cell.clear();
        appendHoursText(cell, billable);
        rightAligned(cell, billableWidth);
        cell.clear();
        appendShareText(cell, share);
        rightAligned(cell, 6);
        out += '\n';
    };
    out += "Group";
    appendSpaces(out, nameWidth - 5);
    rightAligned("Time", timeWidth);
    rightAligned("Billable", billableWidth);
    rightAligned("Share", 6);
    out += '\n';
    for (const Group& group : summary.groups) {
        appendSpaces(out, group.level * 2);
        out += shownLabel(group).toUtf8();
        line(shownWidth(group), group.minutes, group.billableMinutes, summary.share(group));
    }
    out += totalLabel;
    // The Total line shows 100.0% whenever any time was counted and 0.0% for an empty range.
    line(totalLabel.size(), summary.totalMinutes, summary.billableMinutes,
         summary.totalMinutes > 0 ? 1.0 : 0.0);
    return out;
}

QByteArray toCsv(const Summary& summary) {
    // The header is written even with no groups; each line carries the full name rather than the
    // indented label, and the level lets a script rebuild the tree.
    QByteArray out("group,minutes,billable_minutes,share,level\r\n");
    out.reserve(nameBytes(summary) + static_cast<qsizetype>(summary.groups.size()) * 40 + 64);
    for (const Group& group : summary.groups) {
        appendCsvField(out, group.name.toUtf8());
        out += ',';
        appendNumber(out, group.minutes);
        out += ',';
        appendNumber(out, group.billableMinutes);
        out += ',';
        // Four decimals, so 90 of 360 minutes is written as 0.2500.
        appendFixed(out, summary.share(group), 4);
        out += ',';
        appendNumber(out, group.level);
        out += "\r\n";
    }
    return out;
}

QByteArray toJson(const Summary& summary) {
    QByteArray out;
    out.reserve(nameBytes(summary) + static_cast<qsizetype>(summary.groups.size()) * 120 + 256);
    const auto date = [&out](const QDate& day) { appendJsonText(out, day.toString(Qt::ISODate).toLatin1()); };
    out += "{\n  \"from\": ";
    date(summary.from);
    out += ",\n  \"to\": ";
    date(summary.to);
    out += ",\n  \"by\": ";
    appendJsonText(out, groupingName(summary.grouping).toUtf8());
    out += ",\n  \"billable_only\": ";
    out += summary.billableOnly ? "true" : "false";
    out += ",\n  \"total_minutes\": ";
    appendNumber(out, summary.totalMinutes);
    out += ",\n  \"billable_minutes\": ";
    appendNumber(out, summary.billableMinutes);
    out += ",\n  \"groups\": [";
    bool first = true;
    for (const Group& group : summary.groups) {
        // The first group opens without a comma; first stays true for an empty list, and the
        // closing below uses that.
        out += first ? "\n    {\"group\": " : ",\n    {\"group\": ";
        first = false;
        appendJsonText(out, group.name.toUtf8());
        out += ", \"minutes\": ";
        appendNumber(out, group.minutes);
        out += ", \"billable_minutes\": ";
        appendNumber(out, group.billableMinutes);
        out += ", \"share\": ";
        // Up to six significant digits here, unlike the fixed four decimals of the CSV.
        out += QByteArray::number(summary.share(group), 'g', 6);
        out += ", \"level\": ";
        appendNumber(out, group.level);
        // Only groups with a valid start date get from and to, which timesummary sets just for
        // day, week and month groups.
        if (group.from.isValid()) {
            out += ", \"from\": ";
            date(group.from);
            out += ", \"to\": ";
            date(group.to);
        }
        out += '}';
    }
    // An empty list closes as "groups": [] on the same line.
    out += first ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

QString toTabSeparated(const Summary& summary) {
    // Full names, nothing indented; the Total line leaves its Share cell empty.
    QString out = QStringLiteral("Group\tTime\tBillable\tShare\n");
    for (const Group& group : summary.groups)
        out += group.name + QLatin1Char('\t') + hoursText(group.minutes) + QLatin1Char('\t') +
               hoursText(group.billableMinutes) + QLatin1Char('\t') + shareText(summary.share(group)) +
               QLatin1Char('\n');
    out += QStringLiteral("Total\t") + hoursText(summary.totalMinutes) + QLatin1Char('\t') +
           hoursText(summary.billableMinutes) + QStringLiteral("\t\n");
    return out;
}

} // namespace summary
