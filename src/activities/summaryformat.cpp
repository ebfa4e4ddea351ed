#include "activities/summaryformat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
    QJsonArray groups;
    for (const Group& group : summary.groups) {
        QJsonObject item{{QStringLiteral("group"), group.name},
                         {QStringLiteral("minutes"), group.minutes},
                         {QStringLiteral("billable_minutes"), group.billableMinutes},
                         {QStringLiteral("share"), summary.share(group)},
                         {QStringLiteral("level"), group.level}};
        if (group.from.isValid()) {
            item.insert(QStringLiteral("from"), group.from.toString(Qt::ISODate));
            item.insert(QStringLiteral("to"), group.to.toString(Qt::ISODate));
        }
        groups.append(item);
    }
    const QJsonObject root{{QStringLiteral("from"), summary.from.toString(Qt::ISODate)},
                           {QStringLiteral("to"), summary.to.toString(Qt::ISODate)},
                           {QStringLiteral("by"), groupingName(summary.grouping)},
                           {QStringLiteral("billable_only"), summary.billableOnly},
                           {QStringLiteral("total_minutes"), summary.totalMinutes},
                           {QStringLiteral("billable_minutes"), summary.billableMinutes},
                           {QStringLiteral("groups"), groups}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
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
