/*
 * Checks and writes new activities in the open timer file. addActivity reads the date and duration
 * texts, fills in the default name and billable setting, and applies choiceRefusal and the note
 * limit. It then turns each of the four list texts into an entry ID through findEntry or
 * noneEntryId, and adds one "Activities" row. Every refusal returns before anything is written.
 * Each list's query and fields come from kSources, indexed by the List enum, so the order of its
 * rows must match that enum.
 */
#include "activities/activityrules.h"

#include "activities/datetext.h"
#include "activities/durationtext.h"
#include "platform/oledate.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"

namespace activityrules {

namespace {

// One row per List value, in enum order; the last field names the "Activities" column that
// addActivity fills with the chosen ID.
constexpr ListSource kSources[ListCount] = {
    {"Employees Vendors And Other Names", "NameStr", "Name ID", "Name ID"},
    {"Cust:Jobs Name & ID No None", "NameStr", "Name ID", "CustJob ID"},
    {"Service Items Name & ID No None", "Name", "ID", "Service ID"},
    {"Classes Name & ID No None", "Name", "ID", "Class ID"},
};

// How a refusal names a list.
const char* const kListNames[ListCount] = {"name", "customer:job", "service item", "class"};

const QString CR = QStringLiteral("\r");

// An empty text, or the text of resource string 6036, counts as no choice.
bool isNoChoice(const QString& text) {
    return text.isEmpty() || text == LoadResString(6036);
}

// The entry of a list with the full name: the one written the same way, else the only one that
// differs in case alone.
std::optional<qint32> findEntry(int list, const QString& name) {
    const ListSource& source = listSource(list);
    dao::QueryDef query = GetQueryDef(QString::fromLatin1(source.query));
    dao::ForwardReader rows = query.OpenForwardOnly();
    const int nameColumn = rows.column(QString::fromLatin1(source.nameField));
    const int idColumn = rows.column(QString::fromLatin1(source.idField));
    std::optional<qint32> exact;
    std::optional<qint32> caseless;
    int caselessCount = 0;
    while (rows.next()) {
        const QString entry = rows.toString(nameColumn);
        // An exact match ends the read at once. Case-only matches are only counted: with entries
        // "Smith" and "SMITH", the name "smith" finds two and so yields nothing.
        if (entry == name) {
            exact = static_cast<qint32>(rows.toInt(idColumn));
            break;
        }
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            caseless = static_cast<qint32>(rows.toInt(idColumn));
            ++caselessCount;
        }
    }
    // Both the reader and the query are closed on every path that reaches here, including when the
    // entry is not found.
    rows.close();
    query.Close();
    if (exact)
        return exact;
    return caselessCount == 1 ? caseless : std::nullopt;
}

QString defaultName() {
    return CPrefs::GetStrSetting(QStringLiteral("Prefs - Startup"), QStringLiteral("DefaultName"), QString());
}

bool defaultBillable() {
    const QString stored = CPrefs::GetStrSetting(QStringLiteral("Prefs - Startup"),
                                                 QStringLiteral("Billable"), LoadResString(3635));
    // The setting is read as a number and rounded: "-1" or "1" is billable, while "0", "0.4" or a
    // non-numeric text reads as 0 and is not.
    return qRound(stored.trimmed().toDouble()) != 0;
}

} // namespace

const ListSource& listSource(int list) {
    // Out-of-range indexes are clamped rather than refused: -1 reads the name list and 7 reads the
    // class list.
    return kSources[qBound(0, list, ListCount - 1)];
}

QString noteForFile(const QString& shown) {
    // Existing "\r\n" pairs are first folded to "\n" so they are not doubled. "a\r\nb\nc" becomes
    // "a\nb\nc" and then "a\r\nb\r\nc", which is 7 characters long; a lone "\r" is left as it is.
    QString text = shown;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

qsizetype storedNoteLength(const QString& shown) {
    return noteForFile(shown).size();
}

// The checks run in a fixed order, so an empty name is reported even when the other choices are
// also missing.
int choiceRefusal(const QString& name, bool billable, const QString& custJob, const QString& item) {
    if (name.isEmpty())
        return 6035;
    if (billable && isNoChoice(custJob))
        return 6037;
    if (billable && isNoChoice(item))
        return 6038;
    return 0;
}

std::optional<qint32> noneEntryId(int list) {
    // The name and customer:job lists share the "Names" table; every other index reads "Items"
    // unless it is ItemList, in which case "Classes" is skipped for "Items".
    const bool names = list <= CustJobList;
    const QString table = names ? QStringLiteral("Names")
                                : (list == ItemList ? QStringLiteral("Items") : QStringLiteral("Classes"));
    // The name index finds the first "<None>" row (the lowest ID among equal names) without reading
    // the table.
    dao::Recordset rs = GetRecordSet(table, dao::dbOpenTable);
    std::optional<qint32> id;
    try {
        rs.setIndex(names ? QStringLiteral("NameStr") : QStringLiteral("Name"));
        rs.Seek(QStringLiteral("="), LoadResString(1068)); // "<None>"
        if (!rs.NoMatch())
            id = rs.value(QStringLiteral("ID")).toInt();
    } catch (const dao::DbError&) {
    }
    // A database error while setting the index or seeking is swallowed, and the function then
    // answers nothing, like a table without the entry.
    rs.Close();
    return id;
}

QStringList entryNames(int list) {
    const ListSource& source = listSource(list);
    dao::QueryDef query = GetQueryDef(QString::fromLatin1(source.query));
    dao::ForwardReader rows = query.OpenForwardOnly();
    const int nameColumn = rows.column(QString::fromLatin1(source.nameField));
    QStringList names;
    while (rows.next())
        names << rows.toString(nameColumn);
    rows.close();
    query.Close();
    return names;
}

AddResult addActivity(const ActivityInput& input) {
    AddResult result;
    const DateCheck date = checkDateText(input.date);
    // A text that is not a date gets message 1064; a date that is out of range gets 1069.
    if (!date.isDate || !date.inRange) {
        result.refusal = LoadResString(date.isDate ? 1069 : 1064);
        return result;
    }
    const DurationParse duration = parseDurationText(input.duration);
    if (!duration.ok) {
        // The parse's own message, when it has one, comes before the general duration help,
        // separated by a blank line.
        result.refusal = (duration.message != 0 ? LoadResString(duration.message) + CR + CR : QString()) +
                         DurationHelpText();
        return result;
    }
    const QString name = input.name.isEmpty() ? defaultName() : input.name;
    // The stored default is only read when the input leaves billable unset.
    const bool billable = input.billable.value_or(defaultBillable());
    if (const int refusal = choiceRefusal(name, billable, input.custJob, input.item); refusal != 0) {
        result.refusal = LoadResString(refusal);
        return result;
    }
    if (storedNoteLength(input.note) > kMaxNoteLength) {
        result.refusal = QStringLiteral("The note is longer than %1 characters.").arg(kMaxNoteLength);
        return result;
    }

    const QString texts[ListCount] = {name, input.custJob, input.item, input.klass};
    qint32 ids[ListCount] = {};
    for (int list = 0; list < ListCount; ++list) {
        const std::optional<qint32> id =
            isNoChoice(texts[list]) && list != NameList ? noneEntryId(list) : findEntry(list, texts[list]);
        if (!id) {
            // A missing "<None>" entry gets message 6034; a text matching no entry names itself
            // and its list.
            result.refusal =
                isNoChoice(texts[list])
                    ? LoadResString(6034)
                    : QStringLiteral("'%1' is not in the %2 list.").arg(texts[list], kListNames[list]);
            return result;
        }
        ids[list] = *id;
    }

    dao::Recordset activities = GetRecordSet(QStringLiteral("Activities"), dao::dbOpenDynaset);
    try {
        activities.AddNew();
        activities.setValue(QStringLiteral("CreateTime"), platform::oleNow());
        activities.setValue(QStringLiteral("UserDate"), platform::toOleDate(date.date));
        // The duration is stored as a fraction of a day: 90 minutes becomes 90 / 1440 = 0.0625.
        activities.setValue(QStringLiteral("Duration"), duration.minutes / 1440.0);
        activities.setValue(QStringLiteral("Payroll Item ID"), 2);
        for (int list = 0; list < ListCount; ++list)
            activities.setValue(QString::fromLatin1(listSource(list).activityField), ids[list]);
        // A billable activity is stored as -1 and a non-billable one as 0.
        activities.setValue(QStringLiteral("Billable Status"), billable ? -1 : 0);
        activities.setValue(QStringLiteral("Note"), noteForFile(input.note));
        activities.setValue(QStringLiteral("Exported"), 0);
        activities.Update();
        // Moving to the last modified record is what lets the new row's generated "ID" be read
        // back after Update.
        activities.setBookmark(activities.LastModified());
        result.id = activities.value(QStringLiteral("ID")).toInt();
    } catch (const dao::DbError& e) {
        activities.Close();
        // A failed write is closed and reported like any other refusal, so id stays -1 and no
        // change signal is sent.
        result.refusal = QStringLiteral("The activity could not be written: %1").arg(e.description());
        return result;
    }
    activities.Close();
    // The change signal is sent only after a successful write.
    emit App().activitiesChanged();
    return result;
}

} // namespace activityrules
