#include "interchange/timeexport.h"

#include "platform/messages.h"
#include "platform/oledate.h"
#include "platform/progress.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/shared.h"
#include "store/state.h"
#include "store/timerfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

bool isNone(const QVariant& value) {
    return !value.isNull() && value.toString() == res(1068);
}

QVariant unlessNone(const QVariant& value) {
    return isNone(value) ? QVariant() : value;
}

// Field positions and the columns that fill them, per record type.
struct FieldMap {
    int position;
    const char* column;
};

constexpr FieldMap kCustFields[] = {
    {1, "NameStr"},      {2, "RefNum"},     {3, "TimeStamp"},   {4, "Addr1"},     {5, "Addr2"},
    {6, "Addr3"},        {7, "Addr4"},      {8, "Addr5"},       {9, "SAddr1"},    {10, "SAddr2"},
    {11, "SAddr3"},      {12, "SAddr4"},    {13, "SAddr5"},     {14, "Phone"},    {15, "AltPhone"},
    {16, "Fax"},         {17, "Contact"},   {18, "AltContact"}, {19, "CustType"}, {27, "Salutation"},
    {28, "CompanyName"}, {29, "First"},     {30, "MidInitial"}, {31, "Last"},     {47, "JobDesc"},
    {48, "JobType"},     {49, "JobStatus"}, {54, "DelCount"},
};
constexpr FieldMap kCustJobDates[] = {{50, "JobStart"}, {51, "JobProjEnd"}, {52, "JobEnd"}};

constexpr FieldMap kEmpFields[] = {
    {1, "NameStr"}, {2, "RefNum"},      {3, "TimeStamp"}, {5, "Addr1"},       {6, "Addr2"},
    {7, "Addr3"},   {8, "Addr4"},       {9, "Addr5"},     {10, "SSN"},        {11, "Phone"},
    {14, "First"},  {15, "MidInitial"}, {16, "Last"},     {17, "Salutation"}, {34, "DelCount"},
};

constexpr FieldMap kOtherFields[] = {
    {1, "NameStr"},     {2, "RefNum"},   {3, "TimeStamp"},   {4, "Addr1"},        {5, "Addr2"},
    {6, "Addr3"},       {7, "Addr4"},    {8, "Addr5"},       {9, "Phone"},        {10, "AltPhone"},
    {11, "Fax"},        {12, "Contact"}, {14, "Salutation"}, {15, "CompanyName"}, {16, "First"},
    {17, "MidInitial"}, {18, "Last"},    {20, "DelCount"},
};

constexpr FieldMap kVendFields[] = {
    {1, "NameStr"},     {2, "RefNum"},       {3, "TimeStamp"}, {5, "Addr1"},       {6, "Addr2"},
    {7, "Addr3"},       {8, "Addr4"},        {9, "Addr5"},     {10, "VendType"},   {11, "Contact"},
    {12, "AltContact"}, {13, "Phone"},       {14, "AltPhone"}, {15, "Fax"},        {17, "Tax ID"},
    {21, "Salutation"}, {22, "CompanyName"}, {23, "First"},    {24, "MidInitial"}, {25, "Last"},
    {43, "DelCount"},
};

constexpr FieldMap kClassFields[] = {{1, "Name"}, {2, "RefNum"}, {3, "TimeStamp"}, {5, "DelCount"}};

// A field of a list row as text; Null stays Null (an empty field).
QVariant columnText(const dao::Recordset& rs, const char* column) {
    const QVariant v = rs.value(QLatin1String(column));
    return v.isNull() ? QVariant() : QVariant(v.toString());
}

// Moves rs to the row whose column holds id (an indexed column of a table); false when none does.
bool findBy(dao::Recordset& rs, const char* column, qint64 id) {
    // The ID is a number: nothing of the caller's text reaches the criteria.
    rs.FindFirst(QLatin1Char('[') + QLatin1String(column) + QStringLiteral("] = ") + QString::number(id));
    return !rs.NoMatch();
}

// The columns of one list entry, gathered from the rows of several tables (the entry's own, its
// details, its contact): each column is read from the first table that has it, Null where that
// table holds no row for the entry.
class MemberRow {
public:
    void add(dao::Recordset& rs) {
        QSet<QString> columns;
        for (int i = 0; i < rs.fieldCount(); ++i)
            columns.insert(rs.fieldInfo(i).name);
        sources_.push_back({&rs, true, std::move(columns)});
    }
    void setFound(size_t source, bool found) { sources_[source].found = found; }
    QVariant text(const char* column) const {
        const QString name = QLatin1String(column);
        for (const Source& s : sources_)
            if (s.columns.contains(name))
                return s.found ? columnText(*s.rs, column) : QVariant();
        return QVariant();
    }
    QVariant value(const char* column) const {
        const QString name = QLatin1String(column);
        for (const Source& s : sources_)
            if (s.columns.contains(name))
                return s.found ? s.rs->value(name) : QVariant();
        return QVariant();
    }

private:
    struct Source {
        dao::Recordset* rs;
        bool found;
        QSet<QString> columns;
    };
    std::vector<Source> sources_;
};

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

QString ExportDateText(double userDate) {
    const QDate d = platform::dateFromOle(userDate);
    return QStringLiteral("%1/%2/%3")
        .arg(d.month())
        .arg(d.day())
        .arg(((d.year() % 100) + 100) % 100, 2, 10, QLatin1Char('0'));
}

// Whole minutes; a day or more keeps its hours rather than wrapping to 00:00.
QString ExportDurationText(double duration) {
    const qint64 minutes = std::max<qint64>(0, std::llround(duration * 1440.0));
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QVariant ExportJobDate(const QVariant& value) {
    if (value.isNull())
        return QVariant();
    const double date = value.toDouble();
    if (date == 0.0)
        return res(13529);
    const QDate d = platform::dateFromOle(date);
    return QStringLiteral("%1/%2/%3")
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(((d.year() % 100) + 100) % 100, 2, 10, QLatin1Char('0'));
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
    // A name of its own beside the chosen file, so that the rename stays on the same disk.
    QString temp;
    do {
        temp = path +
               QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    } while (QFileInfo::exists(temp));
    auto sink = opener(temp, &lastError_);
    if (!sink || !RecordsetOut.OpenSink(std::move(sink))) {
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

void ExportWriter::openTables() {
    closeTables();
    auto open = [](dao::Recordset& rs, const char* table) {
        rs = GetRecordSet(QLatin1String(table), dao::dbOpenDynaset);
    };
    open(names_, "Names");
    open(custInfo_, "Customer Info");
    open(jobInfo_, "Job Info");
    open(contacts_, "Contact Info");
    open(employeeInfo_, "Employee Info");
    open(vendorInfo_, "Vendor Info");
    open(classes_, "Classes");
    open(items_, "Items");
    open(itemInfo_, "Service Item Info");
}

void ExportWriter::closeTables() {
    for (dao::Recordset* rs : {&names_, &custInfo_, &jobInfo_, &contacts_, &employeeInfo_, &vendorInfo_,
                               &classes_, &items_, &itemInfo_})
        if (rs->isOpen())
            rs->Close();
}

// The sets stand on the list tables, where an entry is found by its indexed ID: the customers:jobs
// on "Customer Info", the classes on "Classes", the service items on "Service Item Info" (each
// with its Parent and Indent Level for the ancestors), the three name lists on "Names", a name
// going to the set of its Type.
qint64 ExportWriter::BuildExportSets(const std::vector<ExportActivity>& rows) {
    openTables();
    const std::pair<dao::Recordset*, const char*> sources[SetCount] = {
        {&custInfo_, "Name ID"}, {&names_, "ID"},   {&names_, "ID"},
        {&names_, "ID"},         {&classes_, "ID"}, {&itemInfo_, "Item ID"},
    };
    for (int i = 0; i < SetCount; ++i) {
        sets_[i].Query(*sources[i].first);
        sets_[i].QueryStr(QLatin1String(sources[i].second));
        sets_[i].RemoveAll();
    }
    // Each entry is looked up once, however many activities use it.
    std::array<QSet<qint32>, SetCount> tried;
    auto add = [&](SetIndex which, qint32 id) {
        if (tried[which].contains(id))
            return;
        tried[which].insert(id);
        sets_[which].AddItemAndParents(QString::number(id));
    };
    const QString type = QStringLiteral("Type");
    for (const ExportActivity& a : rows) {
        add(CustJobs, a.custJobId);
        add(Classes, a.classId);
        if (!tried[Employees].contains(a.nameId)) {
            tried[Employees].insert(a.nameId);
            if (findBy(names_, "ID", a.nameId)) {
                const int nameType = names_.value(type).toInt();
                const SetIndex set = nameType == 1 ? Employees : nameType == 2 ? Vendors : OtherNames;
                if (nameType >= 1 && nameType <= 3)
                    sets_[set].AddItem(QString::number(a.nameId));
            }
        }
        add(Items, a.serviceId);
    }
    qint64 total = rows.empty() ? 0 : static_cast<qint64>(rows.size()) + 1;
    for (const CVTList& set : sets_)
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

bool ExportWriter::WriteCustJobs() {
    if (!WriteHeaderRow(res(13534) + res(13535)))
        return false;
    const CVTList& set = sets_[CustJobs];
    MemberRow row;
    row.add(names_);
    row.add(custInfo_);
    row.add(jobInfo_);
    row.add(contacts_);
    dao::QueryDef mark = GetQueryDef(res(13533));
    for (int i = 1; i <= set.Count(); ++i) {
        custInfo_.setBookmark(set.Item(i));
        const qint64 nameId = custInfo_.value(QStringLiteral("Name ID")).toLongLong();
        row.setFound(0, findBy(names_, "ID", nameId));
        row.setFound(2, findBy(jobInfo_, "Cust ID", custInfo_.value(QStringLiteral("ID")).toLongLong()));
        row.setFound(3, findBy(contacts_, "Ref ID", nameId));
        if (NullToStr(row.value("NameStr")) == res(1068))
            continue;
        RecordsetOut.AddNew();
        RecordsetOut.SetCol(0, tlx::CUST);
        for (const FieldMap& f : kCustFields)
            RecordsetOut.SetCol(f.position, row.text(f.column));
        for (const FieldMap& f : kCustJobDates)
            RecordsetOut.SetCol(f.position, ExportJobDate(row.value(f.column)));
        if (!RecordsetOut.Update()) {
            mark.Close();
            return false;
        }
        mark.setParameter(QStringLiteral("PID"), nameId);
        ExecuteQuery(mark);
        step();
    }
    mark.Close();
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
    const CVTList& set = sets_[which];
    MemberRow row;
    row.add(names_);
    if (which == Employees)
        row.add(employeeInfo_);
    if (which == Vendors)
        row.add(vendorInfo_);
    row.add(contacts_);
    for (int i = 1; i <= set.Count(); ++i) {
        names_.setBookmark(set.Item(i));
        const qint64 nameId = names_.value(QStringLiteral("ID")).toLongLong();
        if (which == Employees)
            row.setFound(1, findBy(employeeInfo_, "Name ID", nameId));
        if (which == Vendors)
            row.setFound(1, findBy(vendorInfo_, "Name ID", nameId));
        // Employees have no contact row: none is looked for.
        row.setFound(which == OtherNames ? 1 : 2, which != Employees && findBy(contacts_, "Ref ID", nameId));
        if (NullToStr(names_.value(QStringLiteral("NameStr"))) != res(1068)) {
            RecordsetOut.AddNew();
            RecordsetOut.SetCol(0, block.type);
            for (size_t f = 0; f < block.fieldCount; ++f)
                RecordsetOut.SetCol(block.fields[f].position, row.text(block.fields[f].column));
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
    const CVTList& set = sets_[Classes];
    for (int i = 1; i <= set.Count(); ++i) {
        classes_.setBookmark(set.Item(i));
        if (NullToStr(classes_.value(QStringLiteral("Name"))) == res(1068))
            continue;
        RecordsetOut.AddNew();
        RecordsetOut.SetCol(0, tlx::CLASS);
        for (const FieldMap& f : kClassFields)
            RecordsetOut.SetCol(f.position, columnText(classes_, f.column));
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
    const CVTList& set = sets_[Items];
    for (int i = 1; i <= set.Count(); ++i) {
        itemInfo_.setBookmark(set.Item(i));
        if (!findBy(items_, "ID", itemInfo_.value(QStringLiteral("Item ID")).toLongLong()))
            continue;
        if (NullToStr(items_.value(QStringLiteral("Name"))) == res(1068))
            continue;
        RecordsetOut.AddNew();
        RecordsetOut.SetCol(0, tlx::INVITEM);
        RecordsetOut.SetColByName(tlx::NAME, columnText(items_, "Name"));
        RecordsetOut.SetColByName(tlx::REFNUM, columnText(items_, "RefNum"));
        RecordsetOut.SetColByName(tlx::TIMESTAMP, columnText(items_, "TimeStamp"));
        RecordsetOut.SetColByName(tlx::INVITEMTYPE, res(7559));
        RecordsetOut.SetColByName(QStringLiteral("DESC"), columnText(items_, "Desc"));
        RecordsetOut.SetColByName(tlx::DELCOUNT, columnText(items_, "DelCount"));
        if (!RecordsetOut.Update())
            return false;
        step();
    }
    return true;
}

bool ExportWriter::WriteActivities(const std::vector<ExportActivity>& rows) {
    dao::QueryDef mark = GetQueryDef(res(13513));
    if (!WriteHeaderRow(res(13514))) {
        mark.Close();
        return false;
    }
    const QString type = res(13515);
    const QString noPayroll = res(2017);
    const QString yes = QStringLiteral("1");
    const QString no = QStringLiteral("0");
    for (const ExportActivity& a : rows) {
        RecordsetOut.AddNew();
        RecordsetOut.SetCol(0, type);
        RecordsetOut.SetCol(1, ExportDateText(a.userDate));
        RecordsetOut.SetCol(2, unlessNone(a.custJob));
        RecordsetOut.SetCol(3, a.name);
        RecordsetOut.SetCol(4, unlessNone(a.serviceItem));
        RecordsetOut.SetCol(6, ExportDurationText(a.roundedDuration));
        RecordsetOut.SetCol(7, unlessNone(a.className));
        RecordsetOut.SetCol(8, NoteToExportText(a.note));
        RecordsetOut.SetCol(9, noPayroll);
        RecordsetOut.SetCol(10, a.billable ? yes : no);
        if (!RecordsetOut.Update()) {
            mark.Close();
            return false;
        }
        mark.setParameter(QStringLiteral("PID"), a.activityId);
        ExecuteQuery(mark);
        step();
    }
    mark.Close();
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

// Puts the complete file on the disk and under its name.
bool ExportWriter::finishFile() {
    if (finalPath_.isEmpty())
        return true;
    const QByteArray temp = QFile::encodeName(tempPath_);
    const QByteArray target = QFile::encodeName(finalPath_);
    int error = 0;
    const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        error = errno;
    if (fd >= 0)
        ::close(fd);
    if (error == 0 && ::rename(temp.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        lastError_ = systemError(error);
        ShowMsg(res(2019) + CR + res(error == ENOSPC || error == EDQUOT ? 2020 : 2021), platform::vbCritical);
        return false;
    }
    tempPath_.clear();
    // The new name itself is on the disk once its folder is.
    const QByteArray folder = QFile::encodeName(QFileInfo(finalPath_).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool ExportWriter::Run(const std::vector<ExportActivity>& rows, platform::Progress* progress) {
    progress_ = progress;
    count_ = 0;
    bool ok = false;
    if (RecordsetOut.isOpen() && !RecordsetOut.isReading()) {
        const qint64 total = BuildExportSets(rows);
        if (progress_) {
            progress_->setRange(total);
            progress_->setValue(0);
        }
        dao::Transaction marks;
        ok = WriteExportFile(rows) && finishFile();
        if (ok) {
            try {
                marks.commit();
            } catch (const dao::DbError& e) {
                ShowMsg(res(7563) + QString::number(e.number()) + QStringLiteral(" - ") + e.description());
                // The marks are gone: so must the file be, or its activities would be sent twice.
                QFile::remove(finalPath_);
                ok = false;
            }
        }
    }
    if (!ok)
        discardFile();
    closeTables();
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
        startFolder = App().AppPath;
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
