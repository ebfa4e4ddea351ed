/*
 * Checks the activities about to be exported and lists those that look wrong. Run first reads the
 * latest UserDate already exported. It then gives each row a bit mask of reasons, pairing
 * duplicates through a hash that stores the index of the first row with each SameWork key. Rows
 * with any reason are kept in input order. reasonText and reasonKey turn single bits into words,
 * and toText and toJson write the flagged rows. The long-activity threshold lives in the "Export"
 * settings section.
 */
#include "interchange/exportcheck.h"

#include "platform/oledate.h"
#include "platform/settings.h"
#include "store/access.h"
#include "store/state.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace interchange {

namespace {

const QString kSection = QStringLiteral("Export");
const QString kLongHoursKey = QStringLiteral("LongActivityHours");
constexpr double kDefaultLongHours = 10;

// Minutes of a duration as it is exported (hh:mm of the rounded duration).
qint64 minutesOf(const ExportActivity& a) {
    // roundedDuration is a fraction of a day, so 0.5 gives 720 minutes; llround rounds to the
    // nearest minute.
    return std::llround(a.roundedDuration * 1440.0);
}

// A list entry that is not there: the "<None>" row, or no text at all.
bool noEntry(const QVariant& text) {
    const QString s = text.toString();
    return s.isEmpty() || s == QLatin1String("<None>");
}

QString noteText(const QVariant& note) {
    // A null note reads as no text, in the duplicate key as in the output.
    return note.isNull() ? QString() : note.toString();
}

// What makes two activities the same work twice.
struct SameWork {
    qint32 nameId;
    qint32 custJobId;
    qint32 serviceId;
    qint64 day;
    QString note;
    bool operator==(const SameWork& o) const {
        return nameId == o.nameId && custJobId == o.custJobId && serviceId == o.serviceId && day == o.day &&
               note == o.note;
    }
};

// Combines exactly the fields operator== compares, so equal keys always hash alike.
size_t qHash(const SameWork& w, size_t seed = 0) {
    return qHashMulti(seed, w.nameId, w.custJobId, w.serviceId, w.day, w.note);
}

} // namespace

double exportCheckLongHours() {
    bool ok = false;
    const double hours =
        GetSetting(App().AppName, kSection, kLongHoursKey, QString::number(kDefaultLongHours)).toDouble(&ok);
    // Text that is not a number, or a value of zero or less, falls back to 10: "abc" and "0" both
    // give 10.
    return ok && hours > 0 ? hours : kDefaultLongHours;
}

void setExportCheckLongHours(double hours) {
    SaveSetting(App().AppName, kSection, kLongHoursKey, QString::number(hours));
}

// today is floored, so 45000.75 becomes 45000 and only rows dated from the next day on count as
// future.
ExportCheck::ExportCheck(double longHours, double today) : longHours_(longHours), today_(std::floor(today)) {}

ExportCheck::ExportCheck() : ExportCheck(exportCheckLongHours(), platform::oleToday()) {}

void ExportCheck::Run(const std::vector<ExportActivity>& rows) {
    flagged_.clear();
    // The latest date already exported: the date index read from the end to the first exported row.
    latestExported_ = 0;
    dao::ForwardReader latest =
        PrepareStatement(QStringLiteral("SELECT \"UserDate\" FROM \"Activities\" WHERE \"Exported\" <> 0 "
                                        "ORDER BY \"UserDate\" DESC LIMIT 1"))
            .query();
    // With no exported row, latestExported_ stays 0 and LeftBehind is never set.
    const bool anyExported = latest.next();
    if (anyExported)
        latestExported_ = std::floor(latest.toDouble(0));
    latest.close();

    // Reasons are held per row, apart from the output, so that a later duplicate can still flag a
    // row already checked.
    std::vector<unsigned> reasons(rows.size(), 0);
    QHash<SameWork, size_t> first;
    first.reserve(static_cast<qsizetype>(rows.size()));
    // The threshold is in minutes to match minutesOf: 10 hours gives 600, so a rounded 10:00 is
    // long.
    const qint64 longMinutes = std::llround(longHours_ * 60.0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const ExportActivity& a = rows[i];
        unsigned& r = reasons[i];
        const qint64 minutes = minutesOf(a);
        if (minutes >= longMinutes)
            r |= LongDuration;
        // 1439 minutes, which is 23:59.
        if (minutes == 23 * 60 + 59)
            r |= Exactly2359;
        const double day = std::floor(a.userDate);
        if (day > today_)
            r |= FutureDate;
        if (a.billable && (noEntry(a.custJob) || noEntry(a.serviceItem)))
            r |= BillableIncomplete;
        // Zero-minute rows are never left behind; others are, when dated on or before the latest
        // exported day.
        if (anyExported && !a.exported && minutes >= 1 && day <= latestExported_)
            r |= LeftBehind;
        SameWork work{a.nameId, a.custJobId, a.serviceId, static_cast<qint64>(day), noteText(a.note)};
        const auto at = first.constFind(work);
        // The first row of each key stores its index. Every later match flags itself and that
        // first row; a third match ORs the first row's flag again, which changes nothing.
        if (at == first.constEnd()) {
            first.insert(std::move(work), i);
        } else {
            r |= Duplicate;
            reasons[at.value()] |= Duplicate;
        }
    }
    // A second pass is needed because a row's Duplicate flag can come from a later row.
    for (size_t i = 0; i < rows.size(); ++i)
        if (reasons[i])
            flagged_.push_back({rows[i], reasons[i]});
}

std::vector<qint32> ExportCheck::activityIds() const {
    std::vector<qint32> ids;
    ids.reserve(flagged_.size());
    for (const Flagged& f : flagged_)
        ids.push_back(f.activity.activityId);
    return ids;
}

QString ExportCheck::reasonText(Reason reason) const {
    switch (reason) {
    case LongDuration:
        // The default number format gives "10" for 10 and "7.5" for 7.5.
        return QStringLiteral("%1 hours or more").arg(longHours_);
    case Exactly2359:
        return QStringLiteral("Exactly 23:59 (a clock left running overnight?)");
    case FutureDate:
        return QStringLiteral("Dated in the future");
    case BillableIncomplete:
        return QStringLiteral("Billable without a customer:job or service item");
    case Duplicate:
        return QStringLiteral("Same person, customer:job, service item, date and note as another activity");
    case LeftBehind:
        return QStringLiteral("Left behind: dated on or before %1, the latest date already exported")
            .arg(platform::formatShortDate(latestExported_));
    }
    // Reached only for a value that is not one of the six reasons.
    return QString();
}

QStringList ExportCheck::reasonTexts(unsigned reasons) const {
    QStringList texts;
    // Bit i stands for reason 1 << i. For example, 20 = 16 | 4 gives the future text, then the
    // duplicate text, in ascending bit order.
    for (int i = 0; i < kReasonCount; ++i)
        if (reasons & (1u << i))
            texts << reasonText(static_cast<Reason>(1u << i));
    return texts;
}

QString ExportCheck::reasonKey(Reason reason) {
    switch (reason) {
    case LongDuration:
        return QStringLiteral("long");
    case Exactly2359:
        return QStringLiteral("exactly2359");
    case FutureDate:
        return QStringLiteral("future");
    case BillableIncomplete:
        return QStringLiteral("billableIncomplete");
    case Duplicate:
        return QStringLiteral("duplicate");
    case LeftBehind:
        return QStringLiteral("leftBehind");
    }
    return QString();
}

QString ExportCheck::toText() const {
    QString text;
    for (const Flagged& f : flagged_) {
        const ExportActivity& a = f.activity;
        QStringList cells{platform::formatShortDate(a.userDate), a.name.toString(), a.custJob.toString(),
                          a.serviceItem.toString(), ExportDurationText(a.roundedDuration)};
        // simplified folds newlines and runs of spaces, so each activity stays on one line; an
        // empty note adds no cell.
        const QString note = noteText(a.note).simplified();
        if (!note.isEmpty())
            cells << QLatin1Char('"') + note + QLatin1Char('"');
        text += cells.join(QStringLiteral("  ")) + QStringLiteral(": ") +
                reasonTexts(f.reasons).join(QStringLiteral("; ")) + QLatin1Char('\n');
    }
    return text;
}

QByteArray ExportCheck::toJson() const {
    QJsonArray list;
    for (const Flagged& f : flagged_) {
        const ExportActivity& a = f.activity;
        QJsonArray keys;
        // Keys follow the same ascending bit order as reasonTexts.
        for (int i = 0; i < kReasonCount; ++i)
            if (f.reasons & (1u << i))
                keys.append(reasonKey(static_cast<Reason>(1u << i)));
        // Unlike toText, the note goes out as stored, without simplifying.
        list.append(QJsonObject{{QStringLiteral("id"), a.activityId},
                                {QStringLiteral("date"), platform::formatShortDate(a.userDate)},
                                {QStringLiteral("person"), a.name.toString()},
                                {QStringLiteral("customerJob"), a.custJob.toString()},
                                {QStringLiteral("serviceItem"), a.serviceItem.toString()},
                                {QStringLiteral("duration"), ExportDurationText(a.roundedDuration)},
                                {QStringLiteral("billable"), a.billable},
                                {QStringLiteral("note"), noteText(a.note)},
                                {QStringLiteral("reasons"), keys}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("activities"), list}}).toJson(QJsonDocument::Compact);
}

} // namespace interchange
