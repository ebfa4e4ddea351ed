#include "activities/summaryformat.h"

#include <QLocale>

#include <algorithm>

namespace summary {

namespace {

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString shareNumber(double share) {
    return QLocale::c().toString(share, 'f', 4);
}

QString shownName(const Group& group) {
    return QString(group.level * 2, QLatin1Char(' ')) + (group.level > 0 ? group.label : group.name);
}

} // namespace

QString toText(const Summary& summary) {
    const QString totalLabel =
        summary.billableOnly ? QStringLiteral("Total billable") : QStringLiteral("Total");
    qsizetype nameWidth = std::max<qsizetype>(5, totalLabel.size());
    qsizetype timeWidth = std::max<qsizetype>(5, hoursText(summary.totalMinutes).size());
    for (const Group& group : summary.groups)
        nameWidth = std::max(nameWidth, shownName(group).size());
    const auto line = [&](const QString& name, const QString& time, const QString& billable,
                          const QString& share) {
        return name.leftJustified(nameWidth) + QStringLiteral("  ") + time.rightJustified(timeWidth) +
               QStringLiteral("  ") + billable.rightJustified(std::max<qsizetype>(8, timeWidth)) +
               QStringLiteral("  ") + share.rightJustified(6) + QLatin1Char('\n');
    };
    QString out = line(QStringLiteral("Group"), QStringLiteral("Time"), QStringLiteral("Billable"),
                       QStringLiteral("Share"));
    for (const Group& group : summary.groups)
        out += line(shownName(group), hoursText(group.minutes), hoursText(group.billableMinutes),
                    shareText(summary.share(group)));
    out += line(totalLabel, hoursText(summary.totalMinutes), hoursText(summary.billableMinutes),
                summary.totalMinutes > 0 ? shareText(1.0) : shareText(0.0));
    return out;
}

QByteArray toCsv(const Summary& summary) {
    QString out = QStringLiteral("group,minutes,billable_minutes,share,level\r\n");
    for (const Group& group : summary.groups)
        out += csvField(group.name) + QLatin1Char(',') + QString::number(group.minutes) + QLatin1Char(',') +
               QString::number(group.billableMinutes) + QLatin1Char(',') + shareNumber(summary.share(group)) +
               QLatin1Char(',') + QString::number(group.level) + QStringLiteral("\r\n");
    return out.toUtf8();
}

QByteArray toJson(const Summary& summary) {
    // Written directly rather than through a document object: a file's customers:jobs make tens
    // of thousands of groups.
    QByteArray out;
    out.reserve(static_cast<qsizetype>(summary.groups.size()) * 110 + 256);
    const auto text = [&out](const QString& value) {
        out += '"';
        for (const char c : value.toUtf8()) {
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
    };
    const auto date = [&](const QDate& day) { text(day.toString(Qt::ISODate)); };
    out += "{\n  \"from\": ";
    date(summary.from);
    out += ",\n  \"to\": ";
    date(summary.to);
    out += ",\n  \"by\": ";
    text(groupingName(summary.grouping));
    out += ",\n  \"billable_only\": ";
    out += summary.billableOnly ? "true" : "false";
    out += ",\n  \"total_minutes\": " + QByteArray::number(summary.totalMinutes);
    out += ",\n  \"billable_minutes\": " + QByteArray::number(summary.billableMinutes);
    out += ",\n  \"groups\": [";
    bool first = true;
    for (const Group& group : summary.groups) {
        out += first ? "\n    {\"group\": " : ",\n    {\"group\": ";
        first = false;
        text(group.name);
        out += ", \"minutes\": " + QByteArray::number(group.minutes);
        out += ", \"billable_minutes\": " + QByteArray::number(group.billableMinutes);
        out += ", \"share\": " + QByteArray::number(summary.share(group), 'g', 6);
        out += ", \"level\": " + QByteArray::number(group.level);
        if (group.from.isValid()) {
            out += ", \"from\": ";
            date(group.from);
            out += ", \"to\": ";
            date(group.to);
        }
        out += '}';
    }
    out += first ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

QString toTabSeparated(const Summary& summary) {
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
