#include "interchange/timeexport.h"

#include "interchange/exportfields.h"

#include "platform/messages.h"
#include "platform/oledate.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/shared.h"
#include "store/state.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace interchange {

namespace {

const QChar CR = QChar(QChar::CarriageReturn);

QString res(int number) {
    return LoadResString(number);
}

QVariant textOrNull(const dao::ForwardReader& r, int column) {
    return r.isNull(column) ? QVariant() : QVariant(r.toString(column));
}

ExportActivity activityFrom(const dao::Recordset& rs) {
    auto text = [&rs](const char* column) {
        const QVariant v = rs.value(QLatin1String(column));
        return v.isNull() ? QVariant() : QVariant(v.toString());
    };
    ExportActivity a;
    a.activityId = rs.value(QStringLiteral("ActivityID")).toInt();
    a.userDate = rs.value(QStringLiteral("UserDate")).toDouble();
    a.custJob = text("Customer/Job");
    a.name = text("Name");
    a.serviceItem = text("Service Item");
    a.className = text("Class");
    a.roundedDuration = rs.value(QStringLiteral("RoundedDuration")).toDouble();
    a.duration = rs.value(QStringLiteral("Duration")).toDouble();
    a.note = text("Note");
    a.billable = rs.value(QStringLiteral("Billable Y/N")).toInt() != 0;
    a.exported = rs.value(QStringLiteral("Exported")).toInt() != 0;
    a.custJobId = rs.value(QStringLiteral("CustJob ID")).toInt();
    a.nameId = rs.value(QStringLiteral("Name ID")).toInt();
    a.serviceId = rs.value(QStringLiteral("Service ID")).toInt();
    a.classId = rs.value(QStringLiteral("Class ID")).toInt();
    return a;
}

// A value as SQLite orders it in an ORDER BY without a collation: NULL first, then numbers by
// value (an integer and a real compared exactly), then texts byte by byte, then blobs.
struct SortValue {
    enum Class { Null, Number, Text, Blob } kind = Null;
    bool integer = false;
    qint64 whole = 0;
    double real = 0;
    QByteArray bytes;

    // The column's value; type is what typeof() gave for it.
    static SortValue read(const dao::ForwardReader& r, int type, int column) {
        SortValue v;
        switch (r.utf8(type).isEmpty() ? 'n' : r.utf8(type).front()) {
        case 'i':
            v.kind = Number;
            v.integer = true;
            v.whole = r.toInt(column);
            break;
        case 'r':
            v.kind = Number;
            v.real = r.toDouble(column);
            break;
        case 't':
            v.kind = Text;
            v.bytes = r.utf8(column).toByteArray();
            break;
        case 'b':
            v.kind = Blob;
            v.bytes = r.utf8(column).toByteArray();
            break;
        default:
            break;
        }
        return v;
    }
};

// An integer against a real as SQLite compares them: exactly, not by converting either.
int compareWholeReal(qint64 whole, double real) {
    if (real < -9223372036854775808.0)
        return 1;
    if (real >= 9223372036854775808.0)
        return -1;
    const auto truncated = static_cast<qint64>(real);
    if (whole != truncated)
        return whole < truncated ? -1 : 1;
    const auto asReal = static_cast<double>(whole);
    return asReal < real ? -1 : asReal > real ? 1 : 0;
}

int compare(const SortValue& a, const SortValue& b) {
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
    case SortValue::Null:
        return 0;
    case SortValue::Number:
        if (a.integer && b.integer)
            return a.whole < b.whole ? -1 : a.whole > b.whole ? 1 : 0;
        if (!a.integer && !b.integer)
            return a.real < b.real ? -1 : a.real > b.real ? 1 : 0;
        return a.integer ? compareWholeReal(a.whole, b.real) : -compareWholeReal(b.whole, a.real);
    default: {
        const int common = std::memcmp(a.bytes.constData(), b.bytes.constData(),
                                       static_cast<size_t>(std::min(a.bytes.size(), b.bytes.size())));
        if (common != 0)
            return common;
        return a.bytes.size() < b.bytes.size() ? -1 : a.bytes.size() > b.bytes.size() ? 1 : 0;
    }
    }
}

// The order of rows that come in date order once those of each date are put in the order of
// their creation time, then ID, as ORDER BY "UserDate", "CreateTime", "ID" puts them; empty when
// they are in that order already.
std::vector<size_t> creationOrder(const std::vector<qint64>& ids, const std::vector<SortValue>& dates,
                                  const std::vector<SortValue>& created) {
    std::vector<size_t> order(ids.size());
    std::iota(order.begin(), order.end(), size_t{0});
    auto before = [&](size_t a, size_t b) {
        const int c = compare(created[a], created[b]);
        return c != 0 ? c < 0 : ids[a] < ids[b];
    };
    bool moved = false;
    for (size_t first = 0; first < order.size();) {
        size_t end = first + 1;
        while (end < order.size() && compare(dates[end], dates[first]) == 0)
            ++end;
        const auto from = order.begin() + static_cast<std::ptrdiff_t>(first);
        const auto to = order.begin() + static_cast<std::ptrdiff_t>(end);
        if (!std::is_sorted(from, to, before)) {
            std::sort(from, to, before);
            moved = true;
        }
        first = end;
    }
    if (!moved)
        order.clear();
    return order;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading the activities

// The activities "Activities Unexported By Date Range" gives, read as it reads them (the same
// conditions, the same order, the rounded duration worked out by the same expression), but with
// the list entries' names looked up once per entry used rather than once per activity: the
// activities come through the date index alone, then each list's names in one query over the keys
// the activities use, in key order. The index gives them in date order; the activities of one
// date are put in the order of their creation time and ID here (SQLite would sort every row again,
// with all its columns, though they nearly always come in that order already).
std::vector<ExportActivity> ReadUnexportedThrough(double endDate) {
    using exportfields::exportQuery;
    struct Keys {
        bool custJob, name, item, cls; // whether the activity names an entry (not null)
    };
    std::vector<ExportActivity> rows;
    std::vector<Keys> used;
    std::vector<qint64> ids;
    std::vector<SortValue> dates, created;
    dao::Statement activities = exportQuery(QStringLiteral(
        "SELECT a.\"ID\", a.\"UserDate\", "
        "((CAST(round(a.\"Duration\" * 86400) AS INTEGER) + 30) / 60) / 1440.0, a.\"Duration\", "
        "a.\"Note\", CASE WHEN a.\"Billable Status\" <> 0 THEN -1 ELSE 0 END, a.\"Exported\", "
        "a.\"CustJob ID\", a.\"Name ID\", a.\"Service ID\", a.\"Class ID\", "
        "typeof(a.\"UserDate\"), typeof(a.\"CreateTime\"), a.\"CreateTime\" "
        "FROM \"Activities\" AS a "
        "WHERE IFNULL(a.\"Exported\", 0) = 0 AND a.\"UserDate\" >= ?1 AND a.\"UserDate\" < ?2 + 1 "
        "AND (CAST(round(a.\"Duration\" * 86400) AS INTEGER) + 30) / 60 > 0 "
        "ORDER BY a.\"UserDate\""));
    try {
        activities.bindDouble(1, 0.0);
        activities.bindDouble(2, std::floor(endDate));
        dao::ForwardReader r = activities.query();
        while (r.next()) {
            ExportActivity a;
            a.activityId = static_cast<qint32>(r.toInt(0));
            a.userDate = r.toDouble(1);
            a.roundedDuration = r.toDouble(2);
            a.duration = r.toDouble(3);
            a.note = textOrNull(r, 4);
            a.billable = r.toInt(5) != 0;
            a.exported = r.toInt(6) != 0;
            a.custJobId = static_cast<qint32>(r.toInt(7));
            a.nameId = static_cast<qint32>(r.toInt(8));
            a.serviceId = static_cast<qint32>(r.toInt(9));
            a.classId = static_cast<qint32>(r.toInt(10));
            used.push_back({!r.isNull(7), !r.isNull(8), !r.isNull(9), !r.isNull(10)});
            ids.push_back(r.toInt(0));
            dates.push_back(SortValue::read(r, 11, 1));
            created.push_back(SortValue::read(r, 12, 13));
            rows.push_back(std::move(a));
        }
        r.close();
    } catch (const dao::DbError&) {
        activities.close();
        HandleDamagedFile();
    }
    activities.close();
    if (const std::vector<size_t> order = creationOrder(ids, dates, created); !order.empty()) {
        std::vector<ExportActivity> sorted;
        std::vector<Keys> sortedUsed;
        sorted.reserve(rows.size());
        sortedUsed.reserve(rows.size());
        for (const size_t i : order) {
            sorted.push_back(std::move(rows[i]));
            sortedUsed.push_back(used[i]);
        }
        rows.swap(sorted);
        used.swap(sortedUsed);
    }

    // The names of the entries with these keys; an entry that is not there has none.
    auto namesOf = [](const char* table, const char* nameColumn, std::vector<qint64> keys) {
        QHash<qint64, QVariant> names;
        if (keys.empty())
            return names;
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        names.reserve(static_cast<qsizetype>(keys.size()));
        dao::Statement query = exportQuery(
            QStringLiteral("SELECT t.\"ID\", t.\"%2\" FROM json_each(?1) AS k CROSS JOIN \"%1\" AS t "
                           "ON t.\"ID\" = k.value")
                .arg(QLatin1String(table), QLatin1String(nameColumn)));
        try {
            query.bindText(1, exportfields::idArray(keys));
            dao::ForwardReader r = query.query();
            while (r.next())
                names.insert(r.toInt(0), textOrNull(r, 1));
            r.close();
        } catch (const dao::DbError&) {
            query.close();
            HandleDamagedFile();
        }
        query.close();
        return names;
    };
    std::vector<qint64> nameKeys, itemKeys, classKeys;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (used[i].custJob)
            nameKeys.push_back(rows[i].custJobId);
        if (used[i].name)
            nameKeys.push_back(rows[i].nameId);
        if (used[i].item)
            itemKeys.push_back(rows[i].serviceId);
        if (used[i].cls)
            classKeys.push_back(rows[i].classId);
    }
    const QHash<qint64, QVariant> names = namesOf("Names", "NameStr", std::move(nameKeys));
    const QHash<qint64, QVariant> items = namesOf("Items", "Name", std::move(itemKeys));
    const QHash<qint64, QVariant> classes = namesOf("Classes", "Name", std::move(classKeys));
    for (size_t i = 0; i < rows.size(); ++i) {
        ExportActivity& a = rows[i];
        if (used[i].custJob)
            a.custJob = names.value(a.custJobId);
        if (used[i].name)
            a.name = names.value(a.nameId);
        if (used[i].item)
            a.serviceItem = items.value(a.serviceId);
        if (used[i].cls)
            a.className = classes.value(a.classId);
    }
    return rows;
}

std::vector<ExportActivity> ReadActivitiesById(const std::vector<qint32>& ids) {
    std::vector<ExportActivity> rows;
    if (ids.empty())
        return rows;
    rows.reserve(ids.size());
    dao::Recordset rs = GetRecordSet(QStringLiteral("All Activities"), dao::dbOpenDynaset);
    for (const qint32 id : ids) {
        // The ID is a number: nothing of the caller's text reaches the criteria.
        rs.FindFirst(QStringLiteral("[ActivityID] = ") + QString::number(id));
        if (!rs.NoMatch())
            rows.push_back(activityFrom(rs));
    }
    rs.Close();
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Texts of the rows

QString NoteToExportText(const QVariant& value) {
    if (value.isNull() || value.typeId() != QMetaType::QString)
        return QString();
    QString text = value.toString();
    text.replace(QStringLiteral("\r\n"), res(13512));
    return text;
}

namespace {

// Appends a number that is not negative in decimal, with leading zeros up to width digits.
// Written by hand: the export formats three of these for every row.
void appendNumber(QString& out, qint64 n, int width) {
    char16_t digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + n % 10);
        n /= 10;
    } while (n > 0 && count < 20);
    for (int i = count; i < width; ++i)
        out += QLatin1Char('0');
    while (count > 0)
        out += QChar(digits[--count]);
}

// Month, day and two-digit year joined by "/", the month and day padded to width.
QString slashDate(const QDate& d, int width) {
    QString text;
    text.reserve(10);
    appendNumber(text, d.month(), width);
    text += QLatin1Char('/');
    appendNumber(text, d.day(), width);
    text += QLatin1Char('/');
    appendNumber(text, ((d.year() % 100) + 100) % 100, 2);
    return text;
}

} // namespace

QString ExportDateText(double userDate) {
    return slashDate(platform::dateFromOle(userDate), 1);
}

// Whole minutes; a day or more keeps its hours rather than wrapping to 00:00.
QString ExportDurationText(double duration) {
    const qint64 minutes = std::max<qint64>(0, std::llround(duration * 1440.0));
    QString text;
    text.reserve(6);
    appendNumber(text, minutes / 60, 2);
    text += QLatin1Char(':');
    appendNumber(text, minutes % 60, 2);
    return text;
}

QVariant ExportJobDate(const QVariant& value) {
    if (value.isNull())
        return QVariant();
    const double date = value.toDouble();
    if (date == 0.0)
        return res(13529);
    return slashDate(platform::dateFromOle(date), 2);
}

// ---------------------------------------------------------------------------------------------
// Selection

bool ExportSelection::SelectUnexportedThrough(double endDate) {
    SelectedRows = ReadUnexportedThrough(endDate);
    ReturnVal = true;
    if (SelectedRows.empty()) {
        ShowMsg(res(6516) + CR + res(6517) + CR + res(6518) + CR + res(6519), platform::vbExclamation,
                res(6520));
        ReturnVal = false;
    }
    return ReturnVal;
}

bool ExportSelection::SelectChosenActivities(const std::vector<ExportActivity>& chosen) {
    SelectedRows.clear();
    ReturnVal = true;
    bool zeroDuration = false;
    for (const ExportActivity& activity : chosen) {
        if (activity.exported && !asked_) {
            const int answer =
                ShowMsg(res(6521) + CR + res(6522),
                        platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton2);
            asked_ = true;
            if (answer != platform::vbYes) {
                SelectedRows.clear();
                ReturnVal = false;
                return false;
            }
        }
        // Under a minute is written as 00:00.
        if (activity.duration < 1.0 / 1440.0)
            zeroDuration = true;
        else
            SelectedRows.push_back(activity);
    }
    if (zeroDuration) {
        if (SelectedRows.empty()) {
            ShowMsg(res(6524) + CR + res(6525), platform::vbExclamation, res(6520));
            ReturnVal = false;
        } else if (!warned_) {
            ShowMsg(res(6523) + CR + res(6518), platform::vbExclamation, res(6520));
            warned_ = true;
        }
    }
    return ReturnVal;
}

// ---------------------------------------------------------------------------------------------
// Choosing the file

namespace {

// The save dialog as the program's other file choosers ask it. Their check that a name has a dot
// is left out here: a name without one gets ".tlx" instead of a message about timer files.
QString chooseExportFile(const QString& remembered) {
    QString startName = GetFileName(remembered);
    if (startName.isEmpty() || startName == res(1068))
        startName = QStringLiteral("*.") + res(6506);
    QString startFolder = GetFilePath(remembered);
    if (startFolder.isEmpty())
        startFolder = DefaultFileFolder();
    platform::FileDialogRequest request;
    request.save = true;
    request.title = res(6504);
    request.filter = res(6505) + res(8000);
    request.defaultExt = res(6506);
    request.initialDir = startFolder;
    request.fileName = startName;
    const QString chosen = platform::FileDialogService::instance().choose(request);
    if (!chosen.isEmpty() && GetFileName(chosen).size() > 210) {
        ShowMsg(GetFileName(chosen) + CR + res(8001), platform::vbExclamation);
        return QString();
    }
    return chosen;
}

} // namespace

bool RememberExportFile(const QString& path) {
    try {
        CPrefs::SaveStrSettingOrRaiseFull(res(3541), res(3633), path);
        return true;
    } catch (const dao::DbError& e) {
        // Outside any transaction: the setting is as it was. Told as a full disk while marking is.
        ShowMsg(res(7563) + QString::number(e.number()) + QStringLiteral(" - ") + e.description());
        ShowMsg(res(13523));
        return false;
    }
}

bool ChooseFileAndExport(const std::function<bool(ExportWriter&)>& run, bool* written) {
    *written = false;
    QString path;
    for (;;) {
        if (path.isEmpty()) {
            const QString remembered =
                Prefs().ExportFile.isEmpty() ? QStringLiteral("*.tlx") : Prefs().ExportFile;
            path = chooseExportFile(remembered);
            if (path.isEmpty())
                return false;
            // A dot in a folder's name does not give the file an extension.
            if (!GetFileName(path).contains(QLatin1Char('.')))
                path += res(6507);
        }
        int answer = platform::vbYes;
        if (FileExists(path))
            answer = ShowMsg(path + CR + CR + res(6508) + CR + res(3547),
                             platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton2);
        if (answer != platform::vbYes) {
            path.clear();
            continue;
        }
        ExportWriter writer;
        if (writer.OpenFile(path)) {
            Prefs().ExportFile = path;
            writer.WriteHeader();
            if (RememberExportFile(path))
                *written = run(writer);
            return true; // the writer gives up its file when it is not written
        }
        const int again = ShowMsg(res(6509) + writer.GetLastErrorStr() + CR + res(6510),
                                  platform::vbYesNo | platform::vbCritical, res(6511));
        path.clear();
        if (again != platform::vbYes)
            return false;
        QCoreApplication::processEvents();
    }
}

} // namespace interchange
