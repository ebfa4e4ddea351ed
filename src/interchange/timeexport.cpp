#include "interchange/timeexport.h"

#include "platform/messages.h"
#include "platform/oledate.h"
#include "platform/progress.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/pendingexport.h"
#include "store/shared.h"
#include "store/state.h"
#include "store/timerfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <optional>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace interchange {

namespace {

const QChar CR = QChar(QChar::CarriageReturn);

QString res(int number) {
    return LoadResString(number);
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Column positions of the activity queries, looked up once per read.
struct ActivityColumns {
    explicit ActivityColumns(const dao::ForwardReader& r)
        : id(r.column(QStringLiteral("ActivityID"))), date(r.column(QStringLiteral("UserDate"))),
          custJob(r.column(QStringLiteral("Customer/Job"))), name(r.column(QStringLiteral("Name"))),
          item(r.column(QStringLiteral("Service Item"))), cls(r.column(QStringLiteral("Class"))),
          rounded(r.column(QStringLiteral("RoundedDuration"))),
          duration(r.column(QStringLiteral("Duration"))), note(r.column(QStringLiteral("Note"))),
          billable(r.column(QStringLiteral("Billable Y/N"))), exported(r.column(QStringLiteral("Exported"))),
          custJobId(r.column(QStringLiteral("CustJob ID"))), nameId(r.column(QStringLiteral("Name ID"))),
          serviceId(r.column(QStringLiteral("Service ID"))), classId(r.column(QStringLiteral("Class ID"))) {}
    int id, date, custJob, name, item, cls, rounded, duration, note, billable, exported, custJobId, nameId,
        serviceId, classId;
};

QVariant textOrNull(const dao::ForwardReader& r, int column) {
    return r.isNull(column) ? QVariant() : QVariant(r.toString(column));
}

ExportActivity activityFrom(const dao::ForwardReader& r, const ActivityColumns& c) {
    ExportActivity a;
    a.activityId = static_cast<qint32>(r.toInt(c.id));
    a.userDate = r.toDouble(c.date);
    a.custJob = textOrNull(r, c.custJob);
    a.name = textOrNull(r, c.name);
    a.serviceItem = textOrNull(r, c.item);
    a.className = textOrNull(r, c.cls);
    a.roundedDuration = r.toDouble(c.rounded);
    a.duration = r.toDouble(c.duration);
    a.note = textOrNull(r, c.note);
    a.billable = r.toInt(c.billable) != 0;
    a.exported = r.toInt(c.exported) != 0;
    a.custJobId = static_cast<qint32>(r.toInt(c.custJobId));
    a.nameId = static_cast<qint32>(r.toInt(c.nameId));
    a.serviceId = static_cast<qint32>(r.toInt(c.serviceId));
    a.classId = static_cast<qint32>(r.toInt(c.classId));
    return a;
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

// Null for the "<None>" entry, which the accounting program does not know; none is its name.
QVariant unlessNone(const QVariant& value, const QString& none) {
    return !value.isNull() && value.toString() == none ? QVariant() : value;
}

// Field positions and the columns that fill them, per record type. A column is read from the
// table given by its alias in the set's query: n "Names", ci "Customer Info", j "Job Info",
// c "Contact Info", e "Employee Info", v "Vendor Info", k "Classes", i "Items".
struct FieldMap {
    int position;
    const char* column;
    const char* table;
};

constexpr FieldMap kCustFields[] = {
    {1, "NameStr", "n"},      {2, "RefNum", "n"},      {3, "TimeStamp", "n"},   {4, "Addr1", "n"},
    {5, "Addr2", "n"},        {6, "Addr3", "n"},       {7, "Addr4", "n"},       {8, "Addr5", "n"},
    {9, "SAddr1", "ci"},      {10, "SAddr2", "ci"},    {11, "SAddr3", "ci"},    {12, "SAddr4", "ci"},
    {13, "SAddr5", "ci"},     {14, "Phone", "n"},      {15, "AltPhone", "c"},   {16, "Fax", "c"},
    {17, "Contact", "c"},     {18, "AltContact", "c"}, {19, "CustType", "ci"},  {27, "Salutation", "n"},
    {28, "CompanyName", "c"}, {29, "First", "n"},      {30, "MidInitial", "n"}, {31, "Last", "n"},
    {47, "JobDesc", "j"},     {48, "JobType", "j"},    {49, "JobStatus", "j"},  {54, "DelCount", "n"},
};
constexpr FieldMap kCustJobDates[] = {{50, "JobStart", "j"}, {51, "JobProjEnd", "j"}, {52, "JobEnd", "j"}};

constexpr FieldMap kEmpFields[] = {
    {1, "NameStr", "n"}, {2, "RefNum", "n"},      {3, "TimeStamp", "n"}, {5, "Addr1", "n"},
    {6, "Addr2", "n"},   {7, "Addr3", "n"},       {8, "Addr4", "n"},     {9, "Addr5", "n"},
    {10, "SSN", "e"},    {11, "Phone", "n"},      {14, "First", "n"},    {15, "MidInitial", "n"},
    {16, "Last", "n"},   {17, "Salutation", "n"}, {34, "DelCount", "n"},
};

constexpr FieldMap kOtherFields[] = {
    {1, "NameStr", "n"},     {2, "RefNum", "n"},       {3, "TimeStamp", "n"}, {4, "Addr1", "n"},
    {5, "Addr2", "n"},       {6, "Addr3", "n"},        {7, "Addr4", "n"},     {8, "Addr5", "n"},
    {9, "Phone", "n"},       {10, "AltPhone", "c"},    {11, "Fax", "c"},      {12, "Contact", "c"},
    {14, "Salutation", "n"}, {15, "CompanyName", "c"}, {16, "First", "n"},    {17, "MidInitial", "n"},
    {18, "Last", "n"},       {20, "DelCount", "n"},
};

constexpr FieldMap kVendFields[] = {
    {1, "NameStr", "n"},      {2, "RefNum", "n"},   {3, "TimeStamp", "n"},   {5, "Addr1", "n"},
    {6, "Addr2", "n"},        {7, "Addr3", "n"},    {8, "Addr4", "n"},       {9, "Addr5", "n"},
    {10, "VendType", "v"},    {11, "Contact", "c"}, {12, "AltContact", "c"}, {13, "Phone", "n"},
    {14, "AltPhone", "c"},    {15, "Fax", "c"},     {17, "Tax ID", "v"},     {21, "Salutation", "n"},
    {22, "CompanyName", "c"}, {23, "First", "n"},   {24, "MidInitial", "n"}, {25, "Last", "n"},
    {43, "DelCount", "n"},
};

constexpr FieldMap kClassFields[] = {
    {1, "Name", "k"}, {2, "RefNum", "k"}, {3, "TimeStamp", "k"}, {5, "DelCount", "k"}};

// The service item row is written by header name.
constexpr FieldMap kItemFields[] = {
    {0, "Name", "i"}, {0, "RefNum", "i"}, {0, "TimeStamp", "i"}, {0, "Desc", "i"}, {0, "DelCount", "i"}};

// The columns of the numbers and dates among the fields: read as the engine types them, so that
// they are written as a recordset gives them. The rest are texts.
bool numericColumn(const char* column) {
    for (const char* name : {"RefNum", "DelCount", "JobStart", "JobProjEnd", "JobEnd"})
        if (std::strcmp(column, name) == 0)
            return true;
    return false;
}

// The columns that follow the fixed ones in a set's query, for the fields of each record type the
// set feeds; a column needed by several record types is read once. cellOf maps a field's column
// (by table and name) to its cell.
class CellColumns {
public:
    void add(const FieldMap* fields, size_t count) {
        for (size_t f = 0; f < count; ++f)
            if (cellOf(fields[f]) < 0) {
                columns_.push_back(fields[f]);
                numeric_.push_back(numericColumn(fields[f].column));
            }
    }
    template <size_t N> void add(const FieldMap (&fields)[N]) { add(fields, N); }
    int cellOf(const FieldMap& field) const {
        for (size_t i = 0; i < columns_.size(); ++i)
            if (std::strcmp(columns_[i].column, field.column) == 0 &&
                std::strcmp(columns_[i].table, field.table) == 0)
                return static_cast<int>(i);
        return -1;
    }
    // The select list of the cells, after a comma.
    QString selectList() const {
        QString list;
        for (const FieldMap& f : columns_)
            list += QStringLiteral(", %1.\"%2\"").arg(QLatin1String(f.table), QLatin1String(f.column));
        return list;
    }
    // Reads the cells of the reader's row; they begin at column first.
    std::vector<QVariant> read(const dao::ForwardReader& r, int first) const {
        std::vector<QVariant> cells;
        cells.reserve(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i) {
            const int column = first + static_cast<int>(i);
            if (r.isNull(column))
                cells.emplace_back();
            else if (numeric_[i])
                cells.push_back(r.value(column));
            else
                cells.emplace_back(r.toString(column));
        }
        return cells;
    }

private:
    std::vector<FieldMap> columns_;
    std::vector<bool> numeric_;
};

// The cells each set reads.
template <typename... Fields> CellColumns cellsOf(const Fields&... fields) {
    CellColumns c;
    (c.add(fields), ...);
    return c;
}

const CellColumns& custCells() {
    static const CellColumns cells = cellsOf(kCustFields, kCustJobDates);
    return cells;
}

const CellColumns& nameCells() {
    static const CellColumns cells = cellsOf(kEmpFields, kOtherFields, kVendFields);
    return cells;
}

const CellColumns& classCells() {
    static const CellColumns cells = cellsOf(kClassFields);
    return cells;
}

const CellColumns& itemCells() {
    static const CellColumns cells = cellsOf(kItemFields);
    return cells;
}

// A statement of the export's own, its one parameter (:PIDs) bound by position; a failure is the
// file's, as with the stored queries.
dao::Statement exportQuery(const QString& sql) {
    try {
        return App().TimerDB.prepare(sql);
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
}

// A list of IDs as the queries take it: a JSON array, bound as one parameter.
QString idArray(const std::vector<qint64>& ids) {
    QString text;
    text.reserve(static_cast<qsizetype>(ids.size()) * 7 + 2);
    text += QLatin1Char('[');
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QString::number(ids[i]);
    }
    text += QLatin1Char(']');
    return text;
}

// Reads the rows of a set's query: the entry's key, parent, level and one more fixed column
// (the name's type, or whether the service item's row exists), then the cells.
std::vector<ExportSet::Member> readMembers(const QString& sql, const std::vector<qint64>& ids,
                                           const CellColumns& cells) {
    std::vector<ExportSet::Member> members;
    if (ids.empty())
        return members;
    dao::Statement query = exportQuery(sql);
    // In key order the rows are fetched page after page: in the order of use, on a large list each
    // would be looked for on a page of its own, read again and again.
    std::vector<qint64> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    try {
        query.bindText(1, idArray(sorted));
        dao::ForwardReader r = query.query();
        while (r.next()) {
            ExportSet::Member m;
            m.key = r.toInt(0);
            m.parent = r.toInt(1);
            m.level = static_cast<int>(r.toInt(2));
            m.type = static_cast<int>(r.toInt(3));
            m.found = m.type != 0;
            m.cells = cells.read(r, 4);
            members.push_back(std::move(m));
        }
        r.close();
    } catch (const dao::DbError&) {
        query.close();
        HandleDamagedFile();
    }
    query.close();
    return members;
}

// The IDs of the entries and of their ancestors as the table "wanted", in key order. Each
// entry's ancestors are gathered with it, however far up they go: the walk from an entry stops at
// its level, which only the program reads. A parent that is no entry ends the chain. Both the
// walk and the rows read after it go through the list in key order (see readMembers): that
// halves the pages read.
QString wantedWithAncestors(const char* table, const char* idColumn) {
    return QStringLiteral("WITH RECURSIVE walk(id) AS (SELECT value FROM json_each(:PIDs) UNION "
                          "SELECT ifnull(t.\"Parent\", 0) FROM walk JOIN \"%1\" t ON t.\"%2\" = walk.id "
                          "ORDER BY 1), wanted AS MATERIALIZED (SELECT id FROM walk ORDER BY id) ")
        .arg(QLatin1String(table), QLatin1String(idColumn));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading the activities

std::vector<ExportActivity> ReadUnexportedThrough(double endDate) {
    std::vector<ExportActivity> rows;
    dao::QueryDef query = GetQueryDef(res(6515));
    query.setParameter(QStringLiteral("PStartDate"), 0.0);
    query.setParameter(QStringLiteral("PEndDate"), std::floor(endDate));
    dao::ForwardReader reader = query.OpenForwardOnly();
    const ActivityColumns columns(reader);
    while (reader.next())
        rows.push_back(activityFrom(reader, columns));
    reader.close();
    query.Close();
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
// The writer

ExportWriter::ExportWriter() = default;

ExportWriter::~ExportWriter() {
    discardFile();
}

bool ExportWriter::OpenFile(const QString& path) {
    return OpenFile(path, openFileSink);
}

bool ExportWriter::OpenFile(const QString& path, const SinkOpener& opener) {
    discardFile();
    finalPath_.clear();
    if (QFileInfo(path).isDir()) {
        lastError_ = systemError(EISDIR);
        return false;
    }
    // A name of its own beside the chosen file, so that the rename stays on the same disk. What
    // earlier exports of this timer file left there when they were killed goes first.
    const QFileInfo target(path);
    const QString tag = ExportTempTag(App().TimerFilePath);
    RemoveStaleExportTemps(target.absolutePath(), tag);
    QString temp = target.absoluteFilePath() + QLatin1Char('.') + tag + QStringLiteral(".tmp");
    while (QFileInfo::exists(temp)) // held by another process: a name nobody has
        temp = target.absoluteFilePath() +
               QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // The record of the pending rename must fit the setting that keeps it.
    const PendingExport record{target.absoluteFilePath(), temp, std::numeric_limits<qint64>::max(),
                               std::numeric_limits<qint64>::max()};
    if (record.toSetting().size() > pending_export::SettingWidth) {
        lastError_ = systemError(ENAMETOOLONG);
        return false;
    }
    auto sink = opener(temp, &lastError_);
    if (!sink || !tempLock_.acquire(temp) || !RecordsetOut.OpenSink(std::move(sink))) {
        if (lastError_.isEmpty())
            lastError_ = systemError(EBUSY);
        tempLock_.release();
        QFile::remove(temp);
        return false;
    }
    finalPath_ = path;
    tempPath_ = temp;
    return true;
}

bool ExportWriter::OpenSink(std::unique_ptr<TlxSink> sink) {
    discardFile();
    finalPath_.clear();
    return RecordsetOut.OpenSink(std::move(sink));
}

bool ExportWriter::WriteHeader() {
    return RecordsetOut.WriteHeader();
}

void ExportWriter::discardFile() {
    if (RecordsetOut.isOpen()) {
        // What is still held is not wanted: the file goes.
        RecordsetOut.CloseFile();
    }
    if (!tempPath_.isEmpty()) {
        QFile::remove(tempPath_);
        tempPath_.clear();
    }
    tempLock_.release();
}

void ExportWriter::step() {
    ++count_;
    if (progress_)
        progress_->setValue(count_);
}

bool ExportWriter::cancelled() {
    if (!cancel_ && progress_ && progress_->cancelRequested())
        cancel_ = true;
    return cancel_;
}

void ExportSet::AddItems(const std::vector<qint64>& keys, std::vector<Member>&& rows, bool withAncestors) {
    QHash<qint64, size_t> rowOf;
    rowOf.reserve(static_cast<qsizetype>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        rowOf.insert(rows[i].key, i); // keys are unique on every list
    QSet<qint64> added;
    auto append = [&](size_t row) {
        if (added.contains(rows[row].key))
            return;
        added.insert(rows[row].key);
        // Each row joins once; its key, parent and level stay readable for the walks after.
        members_.push_back(std::move(rows[row]));
    };
    std::vector<std::optional<size_t>> ancestors;
    for (const qint64 key : keys) {
        const auto found = rowOf.constFind(key);
        if (found == rowOf.constEnd())
            continue;
        if (withAncestors) {
            const Member& entry = rows[*found];
            // A missing ancestor ends the walk; the places above it stay empty and are skipped.
            ancestors.assign(static_cast<size_t>(std::max(0, entry.level)), std::nullopt);
            qint64 parent = entry.parent;
            for (size_t i = ancestors.size(); i-- > 0;) {
                const auto up = rowOf.constFind(parent);
                if (up == rowOf.constEnd())
                    break;
                ancestors[i] = *up;
                parent = rows[*up].parent;
            }
            for (const auto& ancestor : ancestors)
                if (ancestor)
                    append(*ancestor);
        }
        append(*found);
    }
}

// Each set is read in one query over the IDs the activities use (for the lists with levels, and
// their ancestors), with the columns its rows are written from. A name goes to the set of its
// Type.
qint64 ExportWriter::BuildExportSets(const std::vector<ExportActivity>& rows) {
    for (ExportSet& set : sets_)
        set.RemoveAll();
    // The IDs in the order the activities first use them, each once.
    std::array<std::vector<qint64>, SetCount> ids;
    std::array<QSet<qint64>, SetCount> seen;
    auto use = [&](SetIndex which, qint64 id) {
        if (!seen[which].contains(id)) {
            seen[which].insert(id);
            ids[which].push_back(id);
        }
    };
    for (const ExportActivity& a : rows) {
        use(CustJobs, a.custJobId);
        use(Classes, a.classId);
        use(Employees, a.nameId);
        use(Items, a.serviceId);
    }

    sets_[CustJobs].AddItems(
        ids[CustJobs],
        readMembers(wantedWithAncestors("Customer Info", "Name ID") +
                        QStringLiteral("SELECT ci.\"Name ID\", ci.\"Parent\", ci.\"Indent Level\", 1") +
                        custCells().selectList() +
                        QStringLiteral(" FROM wanted w CROSS JOIN \"Customer Info\" ci"
                                       " ON ci.\"Name ID\" = w.id"
                                       " LEFT JOIN \"Names\" n ON n.\"ID\" = ci.\"Name ID\""
                                       " LEFT JOIN \"Job Info\" j ON j.\"Cust ID\" = ci.\"ID\""
                                       " LEFT JOIN \"Contact Info\" c ON c.\"Ref ID\" = ci.\"Name ID\""),
                    ids[CustJobs], custCells()),
        true);

    std::vector<ExportSet::Member> names = readMembers(
        QStringLiteral("SELECT n.\"ID\", 0, 0, n.\"Type\"") + nameCells().selectList() +
            QStringLiteral(
                " FROM json_each(:PIDs) w CROSS JOIN \"Names\" n ON n.\"ID\" = w.value"
                " LEFT JOIN \"Employee Info\" e ON n.\"Type\" = 1 AND e.\"Name ID\" = n.\"ID\""
                " LEFT JOIN \"Vendor Info\" v ON n.\"Type\" = 2 AND v.\"Name ID\" = n.\"ID\""
                " LEFT JOIN \"Contact Info\" c ON n.\"Type\" IN (2, 3) AND c.\"Ref ID\" = n.\"ID\""),
        ids[Employees], nameCells());
    // Each name list keeps the order of first use. Only a name's own list is joined: employees
    // have no contact row.
    for (const SetIndex which : {Employees, Vendors, OtherNames}) {
        const int type = which == Employees ? 1 : which == Vendors ? 2 : 3;
        std::vector<ExportSet::Member> ofType;
        for (const ExportSet::Member& m : names)
            if (m.type == type)
                ofType.push_back(m);
        sets_[which].AddItems(ids[Employees], std::move(ofType), false);
    }

    sets_[Classes].AddItems(
        ids[Classes],
        readMembers(wantedWithAncestors("Classes", "ID") +
                        QStringLiteral("SELECT k.\"ID\", k.\"Parent\", k.\"Indent Level\", 1") +
                        classCells().selectList() +
                        QStringLiteral(" FROM wanted w CROSS JOIN \"Classes\" k "
                                       "ON k.\"ID\" = w.id"),
                    ids[Classes], classCells()),
        true);

    sets_[Items].AddItems(
        ids[Items],
        readMembers(wantedWithAncestors("Service Item Info", "Item ID") +
                        QStringLiteral(
                            "SELECT s.\"Item ID\", s.\"Parent\", s.\"Indent Level\", i.\"ID\" IS NOT NULL") +
                        itemCells().selectList() +
                        QStringLiteral(" FROM wanted w CROSS JOIN \"Service Item Info\" s"
                                       " ON s.\"Item ID\" = w.id"
                                       " LEFT JOIN \"Items\" i ON i.\"ID\" = s.\"Item ID\""),
                    ids[Items], itemCells()),
        true);

    qint64 total = rows.empty() ? 0 : static_cast<qint64>(rows.size()) + 1;
    for (const ExportSet& set : sets_)
        total += set.Count() > 0 ? set.Count() + 1 : 0;
    return total;
}

bool ExportWriter::WriteHeaderRow(const QString& commaList) {
    QStringList parts;
    SplitString(commaList, parts, QStringLiteral(","), false);
    RecordsetOut.AddNew();
    for (int i = 0; i < parts.size(); ++i)
        RecordsetOut.SetCol(i, parts.at(i));
    const bool ok = RecordsetOut.Update();
    step();
    return ok;
}

namespace {

// Marks the rows with these IDs exported, in one statement; the IDs of those not marked before are
// added to changed.
void markExported(const char* table, const std::vector<qint64>& ids, std::vector<qint64>& changed) {
    if (ids.empty())
        return;
    // A row already marked is left alone: rewritten, its page would go to the journal for nothing.
    const QString unmarked = QStringLiteral(" FROM \"%1\" WHERE \"ID\" IN (SELECT value FROM json_each(?1)) "
                                            "AND \"Exported\" IS NOT -1")
                                 .arg(QLatin1String(table));
    dao::Statement find = exportQuery(QStringLiteral("SELECT \"ID\"") + unmarked);
    dao::Statement mark = exportQuery(QStringLiteral("UPDATE \"%1\" SET \"Exported\" = -1 WHERE \"ID\" IN "
                                                     "(SELECT \"ID\"")
                                          .arg(QLatin1String(table)) +
                                      unmarked + QLatin1Char(')'));
    std::vector<qint64> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    try {
        const QString list = idArray(sorted);
        find.bindText(1, list);
        for (dao::ForwardReader rows = find.query(); rows.next();)
            changed.push_back(rows.toInt(0));
        mark.bindText(1, list);
        mark.exec();
    } catch (const dao::DbError&) {
        find.close();
        mark.close();
        HandleDamagedFile();
    }
    find.close();
    mark.close();
}

// Where each field's cell is, worked out once per block.
template <size_t N> std::array<int, N> cellIndexes(const CellColumns& cells, const FieldMap (&fields)[N]) {
    std::array<int, N> at{};
    for (size_t f = 0; f < N; ++f)
        at[f] = cells.cellOf(fields[f]);
    return at;
}

} // namespace

bool ExportWriter::WriteCustJobs() {
    if (!WriteHeaderRow(res(13534) + res(13535)))
        return false;
    const ExportSet& set = sets_[CustJobs];
    const auto at = cellIndexes(custCells(), kCustFields);
    const auto dateAt = cellIndexes(custCells(), kCustJobDates);
    const QString none = res(1068);
    std::vector<qint64> written;
    for (int i = 1; i <= set.Count(); ++i) {
        const ExportSet::Member& m = set.Item(i);
        // The name is the first field.
        if (NullToStr(m.cells[static_cast<size_t>(at[0])]) == none)
            continue;
        RecordsetOut.AddNew();
        RecordsetOut.SetCol(0, tlx::CUST);
        for (size_t f = 0; f < std::size(kCustFields); ++f)
            RecordsetOut.SetCol(kCustFields[f].position, m.cells[static_cast<size_t>(at[f])]);
        for (size_t f = 0; f < std::size(kCustJobDates); ++f)
            RecordsetOut.SetCol(kCustJobDates[f].position,
                                ExportJobDate(m.cells[static_cast<size_t>(dateAt[f])]));
        if (!RecordsetOut.Update())
            return false;
        written.push_back(m.key);
        step();
    }
    markExported("Names", written, markedNames_);
    return true;
}

bool ExportWriter::WriteNames(SetIndex which) {
    struct Block {
        int header1, header2;
        const QString& type;
        const FieldMap* fields;
        size_t fieldCount;
    };
    const Block block = which == Employees ? Block{13509, 13510, tlx::EMP, kEmpFields, std::size(kEmpFields)}
                        : which == OtherNames
                            ? Block{13508, 0, tlx::OTHERNAME, kOtherFields, std::size(kOtherFields)}
                            : Block{13501, 13502, tlx::VEND, kVendFields, std::size(kVendFields)};
    if (!WriteHeaderRow(res(block.header1) + (block.header2 ? res(block.header2) : QString())))
        return false;
    const ExportSet& set = sets_[which];
    std::vector<int> at(block.fieldCount);
    for (size_t f = 0; f < block.fieldCount; ++f)
        at[f] = nameCells().cellOf(block.fields[f]);
    const QString none = res(1068);
    for (int i = 1; i <= set.Count(); ++i) {
        const ExportSet::Member& m = set.Item(i);
        // The name is the first field of every name block.
        if (NullToStr(m.cells[static_cast<size_t>(at[0])]) != none) {
            RecordsetOut.AddNew();
            RecordsetOut.SetCol(0, block.type);
            for (size_t f = 0; f < block.fieldCount; ++f)
                RecordsetOut.SetCol(block.fields[f].position, m.cells[static_cast<size_t>(at[f])]);
            if (!RecordsetOut.Update())
                return false;
        }
        step();
    }
    return true;
}

bool ExportWriter::WriteClasses() {
    if (!WriteHeaderRow(res(13539)))
        return false;
    const ExportSet& set = sets_[Classes];
    const auto at = cellIndexes(classCells(), kClassFields);
    const QString none = res(1068);
    for (int i = 1; i <= set.Count(); ++i) {
        const ExportSet::Member& m = set.Item(i);
        if (NullToStr(m.cells[static_cast<size_t>(at[0])]) == none)
            continue;
        RecordsetOut.AddNew();
        RecordsetOut.SetCol(0, tlx::CLASS);
        for (size_t f = 0; f < std::size(kClassFields); ++f)
            RecordsetOut.SetCol(kClassFields[f].position, m.cells[static_cast<size_t>(at[f])]);
        if (!RecordsetOut.Update())
            return false;
        step();
    }
    return true;
}

bool ExportWriter::WriteServiceItems() {
    const QString header = res(13536) + res(13537);
    if (!WriteHeaderRow(header))
        return false;
    RecordsetOut.SetHeader(header);
    const ExportSet& set = sets_[Items];
    const auto at = cellIndexes(itemCells(), kItemFields);
    const QString none = res(1068);
    // The header's positions of the fields, in the order of kItemFields.
    const int name = RecordsetOut.GetColIndex(tlx::NAME);
    const int refNum = RecordsetOut.GetColIndex(tlx::REFNUM);
    const int timeStamp = RecordsetOut.GetColIndex(tlx::TIMESTAMP);
    const int type = RecordsetOut.GetColIndex(tlx::INVITEMTYPE);
    const int desc = RecordsetOut.GetColIndex(QStringLiteral("DESC"));
    const int delCount = RecordsetOut.GetColIndex(tlx::DELCOUNT);
    const QString serviceType = res(7559);
    for (int i = 1; i <= set.Count(); ++i) {
        const ExportSet::Member& m = set.Item(i);
        if (!m.found)
            continue;
        auto value = [&](size_t f) -> const QVariant& { return m.cells[static_cast<size_t>(at[f])]; };
        if (NullToStr(value(0)) == none)
            continue;
        RecordsetOut.AddNew();
        RecordsetOut.SetCol(0, tlx::INVITEM);
        RecordsetOut.SetCol(name, value(0));
        RecordsetOut.SetCol(refNum, value(1));
        RecordsetOut.SetCol(timeStamp, value(2));
        RecordsetOut.SetCol(type, serviceType);
        RecordsetOut.SetCol(desc, value(3));
        RecordsetOut.SetCol(delCount, value(4));
        if (!RecordsetOut.Update())
            return false;
        step();
    }
    return true;
}

bool ExportWriter::WriteActivities(const std::vector<ExportActivity>& rows) {
    if (!WriteHeaderRow(res(13514)))
        return false;
    const QString type = res(13515);
    const QString noPayroll = res(2017);
    const QString none = res(1068);
    const QString yes = QStringLiteral("1");
    const QString no = QStringLiteral("0");
    std::vector<qint64> written;
    written.reserve(rows.size());
    for (const ExportActivity& a : rows) {
        RecordsetOut.AddNew();
        RecordsetOut.SetCol(0, type);
        RecordsetOut.SetCol(1, ExportDateText(a.userDate));
        RecordsetOut.SetCol(2, unlessNone(a.custJob, none));
        RecordsetOut.SetCol(3, a.name);
        RecordsetOut.SetCol(4, unlessNone(a.serviceItem, none));
        RecordsetOut.SetCol(6, ExportDurationText(a.roundedDuration));
        RecordsetOut.SetCol(7, unlessNone(a.className, none));
        RecordsetOut.SetCol(8, NoteToExportText(a.note));
        RecordsetOut.SetCol(9, noPayroll);
        RecordsetOut.SetCol(10, a.billable ? yes : no);
        if (!RecordsetOut.Update())
            return false;
        written.push_back(a.activityId);
        step();
    }
    markExported("Activities", written, markedActivities_);
    return true;
}

bool ExportWriter::WriteExportFile(const std::vector<ExportActivity>& rows) {
    cancel_ = false;
    auto failed = [this] {
        RecordsetOut.CloseFile();
        return false;
    };
    try {
        if (sets_[CustJobs].Count() > 0 && !WriteCustJobs())
            return failed();
        for (const SetIndex names : {Employees, OtherNames, Vendors})
            if (sets_[names].Count() > 0 && !cancelled() && !WriteNames(names))
                return failed();
        if (sets_[Classes].Count() > 0 && !cancelled() && !WriteClasses())
            return failed();
        if (sets_[Items].Count() > 0 && !cancelled() && !WriteServiceItems())
            return failed();
        if (!rows.empty() && !cancelled() && !WriteActivities(rows))
            return failed();
        if (cancelled()) {
            ShowMsg(res(13519));
            return failed();
        }
        return RecordsetOut.CloseFile();
    } catch (const dao::DbError& e) {
        ShowMsg(res(7563) + QString::number(e.number()) + QStringLiteral(" - ") + e.description());
    } catch (const TlxFileError& e) {
        ShowMsg(res(7563) + QString::number(e.number()) + QStringLiteral(" - ") + e.description());
    }
    return failed();
}

bool ExportWriter::Run(const std::vector<ExportActivity>& rows, platform::Progress* progress) {
    progress_ = progress;
    count_ = 0;
    markedActivities_.clear();
    markedNames_.clear();
    bool ok = false;
    if (RecordsetOut.isOpen() && !RecordsetOut.isReading()) {
        const qint64 total = BuildExportSets(rows);
        if (progress_) {
            progress_->setRange(total);
            progress_->setValue(0);
        }
        dao::Transaction marks;
        if (WriteExportFile(rows)) {
            try {
                ok = finishFile(marks);
            } catch (const dao::DbError& e) {
                // Not committed: the marks and the record are gone with the transaction.
                ShowMsg(res(7563) + QString::number(e.number()) + QStringLiteral(" - ") + e.description());
            }
        }
    }
    if (!ok)
        discardFile();
    progress_ = nullptr;
    if (ok)
        ShowMsg(res(13520) + CR + CR + res(13521) + CR + res(13522));
    else
        ShowMsg(res(13523));
    return ok;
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
            CPrefs::SaveStrSetting(res(3541), res(3633), path);
            *written = run(writer);
            return true;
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
