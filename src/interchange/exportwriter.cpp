// The export's writer: the file beside the chosen one, the blocks of the list records and the
// activities, and the marks.

#include "interchange/exportfields.h"
#include "interchange/exportmarks.h"
#include "interchange/timeexport.h"

#include "platform/messages.h"
#include "platform/progress.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/pendingexport.h"
#include "store/shared.h"
#include "store/state.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

namespace interchange {

using namespace exportfields;

namespace {

const QChar CR = QChar(QChar::CarriageReturn);

QString res(int number) {
    return LoadResString(number);
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether a value is the name of the "<None>" entry, none; a text is compared as it is held.
bool isNone(const QVariant& value, const QString& none) {
    if (value.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(value.constData()) == none;
    return !value.isNull() && value.toString() == none;
}

// Null for the "<None>" entry, which the accounting program does not know; none is its name.
const QVariant& unlessNone(const QVariant& value, const QString& none) {
    static const QVariant null;
    return isNone(value, none) ? null : value;
}

} // namespace

ExportWriter::ExportWriter() : fileSync_(SyncFile) {}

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
    if (sync_.valid())
        sync_.wait(); // the file's sync ends before the file goes
    sync_ = {};
    if (RecordsetOut.isOpen()) {
        // What is still held is not wanted: the file goes, without writing it (on a full disk
        // that would only bring a second message).
        RecordsetOut.DiscardFile();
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

// Where each field's cell is, worked out once per block.
template <size_t N> std::array<int, N> cellIndexes(const CellColumns& cells, const FieldMap (&fields)[N]) {
    std::array<int, N> at{};
    for (size_t f = 0; f < N; ++f)
        at[f] = cells.cellOf(fields[f]);
    return at;
}

} // namespace

// Makes a block's rows as the file would be written with them, and notes where the bar steps.
class ExportWriter::BlockMaker {
public:
    explicit BlockMaker(MadeBlock& block) : block_(block) {}
    CTLXFile& row() { return row_; }
    void header(const QString& commaList) {
        QStringList parts;
        SplitString(commaList, parts, QStringLiteral(","), false);
        row_.AddNew();
        for (int i = 0; i < parts.size(); ++i)
            row_.SetCol(i, parts.at(i));
        made(MadeBlock::Header);
    }
    void made(MadeBlock::Kind kind) {
        if (kind != MadeBlock::Skipped)
            row_.AppendRowTo(block_.bytes);
        block_.items.push_back({kind, block_.bytes.size()});
    }

private:
    CTLXFile row_;
    MadeBlock& block_;
};

// Writes a block made ahead: each row as Update would, the bar stepped where the block's writer
// steps it; false, after the message, when a row could not be written.
bool ExportWriter::writeMade(const MadeBlock& block) {
    const QByteArrayView bytes(block.bytes);
    qsizetype from = 0;
    for (const MadeBlock::Item& item : block.items) {
        if (item.kind == MadeBlock::Skipped) {
            step();
            continue;
        }
        const bool ok = RecordsetOut.UpdateMade(bytes.sliced(from, item.end - from));
        from = item.end;
        // A header row steps the bar even when it could not be written.
        if (item.kind == MadeBlock::Header)
            step();
        if (!ok)
            return false;
        if (item.kind == MadeBlock::Row)
            step();
    }
    return true;
}

// The customers:jobs the block writes, marked: those not marked already when the set was read.
void ExportWriter::markCustJobs() {
    const ExportSet& set = sets_[CustJobs];
    const int name = custCells().cellOf(kCustFields[0]);
    const QString none = res(1068);
    std::vector<qint64> keys;
    for (int i = 1; i <= set.Count(); ++i) {
        const ExportSet::Member& m = set.Item(i);
        if (!isNone(m.cells[static_cast<size_t>(name)], none) && !m.marked)
            keys.push_back(m.key);
    }
    exportmarks::markExported("Names", keys, markedNames_);
}

// The blocks of the sets that have members, made ahead.
void ExportWriter::makeListBlocks(std::array<MadeBlock, SetCount>& blocks) const {
    for (const SetIndex which : {CustJobs, Employees, OtherNames, Vendors, Classes, Items}) {
        if (sets_[which].Count() == 0)
            continue;
        BlockMaker out(blocks[which]);
        if (which == CustJobs)
            WriteCustJobs(out);
        else if (which == Classes)
            WriteClasses(out);
        else if (which == Items)
            WriteServiceItems(out);
        else
            WriteNames(which, out);
    }
}

void ExportWriter::WriteCustJobs(BlockMaker& out) const {
    out.header(res(13534) + res(13535));
    const ExportSet& set = sets_[CustJobs];
    const auto at = cellIndexes(custCells(), kCustFields);
    const auto dateAt = cellIndexes(custCells(), kCustJobDates);
    const QString none = res(1068);
    CTLXFile& row = out.row();
    for (int i = 1; i <= set.Count(); ++i) {
        const ExportSet::Member& m = set.Item(i);
        // The name is the first field.
        if (isNone(m.cells[static_cast<size_t>(at[0])], none))
            continue;
        row.AddNew();
        row.SetCol(0, tlx::CUST);
        for (size_t f = 0; f < std::size(kCustFields); ++f)
            row.SetCol(kCustFields[f].position, m.cells[static_cast<size_t>(at[f])]);
        for (size_t f = 0; f < std::size(kCustJobDates); ++f)
            row.SetCol(kCustJobDates[f].position, ExportJobDate(m.cells[static_cast<size_t>(dateAt[f])]));
        out.made(MadeBlock::Row);
    }
}

void ExportWriter::WriteNames(SetIndex which, BlockMaker& out) const {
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
    out.header(res(block.header1) + (block.header2 ? res(block.header2) : QString()));
    const ExportSet& set = sets_[which];
    std::vector<int> at(block.fieldCount);
    for (size_t f = 0; f < block.fieldCount; ++f)
        at[f] = nameCells().cellOf(block.fields[f]);
    const QString none = res(1068);
    CTLXFile& row = out.row();
    for (int i = 1; i <= set.Count(); ++i) {
        const ExportSet::Member& m = set.Item(i);
        // The name is the first field of every name block; a "<None>" steps the bar all the same.
        if (isNone(m.cells[static_cast<size_t>(at[0])], none)) {
            out.made(MadeBlock::Skipped);
            continue;
        }
        row.AddNew();
        row.SetCol(0, block.type);
        for (size_t f = 0; f < block.fieldCount; ++f)
            row.SetCol(block.fields[f].position, m.cells[static_cast<size_t>(at[f])]);
        out.made(MadeBlock::Row);
    }
}

void ExportWriter::WriteClasses(BlockMaker& out) const {
    out.header(res(13539));
    const ExportSet& set = sets_[Classes];
    const auto at = cellIndexes(classCells(), kClassFields);
    const QString none = res(1068);
    CTLXFile& row = out.row();
    for (int i = 1; i <= set.Count(); ++i) {
        const ExportSet::Member& m = set.Item(i);
        if (isNone(m.cells[static_cast<size_t>(at[0])], none))
            continue;
        row.AddNew();
        row.SetCol(0, tlx::CLASS);
        for (size_t f = 0; f < std::size(kClassFields); ++f)
            row.SetCol(kClassFields[f].position, m.cells[static_cast<size_t>(at[f])]);
        out.made(MadeBlock::Row);
    }
}

void ExportWriter::WriteServiceItems(BlockMaker& out) const {
    const QString header = res(13536) + res(13537);
    out.header(header);
    CTLXFile& row = out.row();
    row.SetHeader(header);
    const ExportSet& set = sets_[Items];
    const auto at = cellIndexes(itemCells(), kItemFields);
    const QString none = res(1068);
    // The header's positions of the fields, in the order of kItemFields.
    const int name = row.GetColIndex(tlx::NAME);
    const int refNum = row.GetColIndex(tlx::REFNUM);
    const int timeStamp = row.GetColIndex(tlx::TIMESTAMP);
    const int type = row.GetColIndex(tlx::INVITEMTYPE);
    const int desc = row.GetColIndex(QStringLiteral("DESC"));
    const int delCount = row.GetColIndex(tlx::DELCOUNT);
    const QString serviceType = res(7559);
    for (int i = 1; i <= set.Count(); ++i) {
        const ExportSet::Member& m = set.Item(i);
        if (!m.found)
            continue;
        auto value = [&](size_t f) -> const QVariant& { return m.cells[static_cast<size_t>(at[f])]; };
        if (isNone(value(0), none))
            continue;
        row.AddNew();
        row.SetCol(0, tlx::INVITEM);
        row.SetCol(name, value(0));
        row.SetCol(refNum, value(1));
        row.SetCol(timeStamp, value(2));
        row.SetCol(type, serviceType);
        row.SetCol(desc, value(3));
        row.SetCol(delCount, value(4));
        out.made(MadeBlock::Row);
    }
}

namespace {

// The texts the activity rows are made of, taken from the string table before the rows are made.
struct ActivityTexts {
    QString type = LoadResString(13515);
    QString noPayroll = LoadResString(2017);
    QString none = LoadResString(1068);
};

// The "TIMEACT" rows of the activities, one after another. Touches nothing but its arguments: it
// runs beside the reading of the sets.
ExportWriter::MadeRows makeActivityRows(const std::vector<ExportActivity>& rows, const ActivityTexts& t) {
    const QString yes = QStringLiteral("1");
    const QString no = QStringLiteral("0");
    ExportWriter::MadeRows made;
    made.ends.reserve(rows.size());
    CTLXFile row;
    for (const ExportActivity& a : rows) {
        row.AddNew();
        row.SetCol(0, t.type);
        row.SetCol(1, ExportDateText(a.userDate));
        row.SetCol(2, unlessNone(a.custJob, t.none));
        row.SetCol(3, a.name);
        row.SetCol(4, unlessNone(a.serviceItem, t.none));
        row.SetCol(6, ExportDurationText(a.roundedDuration));
        row.SetCol(7, unlessNone(a.className, t.none));
        row.SetCol(8, NoteToExportText(a.note));
        row.SetCol(9, t.noPayroll);
        row.SetCol(10, a.billable ? yes : no);
        row.AppendRowTo(made.bytes);
        made.ends.push_back(made.bytes.size());
    }
    return made;
}

} // namespace

void ExportWriter::startActivityRows(const std::vector<ExportActivity>& rows) {
    try {
        activityRows_ = std::async(std::launch::async, makeActivityRows, std::cref(rows), ActivityTexts());
    } catch (const std::system_error&) {
        activityRows_ = {}; // made when they are written
    }
}

ExportWriter::MadeRows ExportWriter::takeActivityRows(const std::vector<ExportActivity>& rows) {
    if (activityRows_.valid())
        return activityRows_.get();
    return makeActivityRows(rows, ActivityTexts());
}

// The rows only: the activities written are marked once the file is complete.
bool ExportWriter::WriteActivities(const std::vector<ExportActivity>& rows, std::vector<qint64>& written) {
    if (!WriteHeaderRow(res(13514)))
        return false;
    const MadeRows made = takeActivityRows(rows);
    const QByteArrayView bytes(made.bytes);
    written.reserve(rows.size());
    qsizetype from = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!RecordsetOut.UpdateMade(bytes.sliced(from, made.ends[i] - from)))
            return false;
        from = made.ends[i];
        written.push_back(rows[i].activityId);
        step();
    }
    return true;
}

bool ExportWriter::WriteExportFile(const std::vector<ExportActivity>& rows) {
    cancel_ = false;
    auto failed = [this] {
        RecordsetOut.CloseFile();
        return false;
    };
    try {
        // The list blocks are made on a thread of their own while the customers:jobs they write
        // are marked (the marks commit only with the complete file, in finishFile). The blocks
        // are done with before they go, however this ends: the future waits as it goes.
        std::array<MadeBlock, SetCount> blocks;
        std::future<void> making;
        try {
            making = std::async(std::launch::async, [this, &blocks] { makeListBlocks(blocks); });
        } catch (const std::system_error&) {
            makeListBlocks(blocks);
        }
        if (sets_[CustJobs].Count() > 0)
            markCustJobs();
        if (making.valid())
            making.get();
        if (sets_[CustJobs].Count() > 0 && !writeMade(blocks[CustJobs]))
            return failed();
        for (const SetIndex which : {Employees, OtherNames, Vendors, Classes, Items})
            if (sets_[which].Count() > 0 && !cancelled() && !writeMade(blocks[which]))
                return failed();
        std::vector<qint64> activities;
        if (!rows.empty() && !cancelled() && !WriteActivities(rows, activities))
            return failed();
        if (cancelled()) {
            ShowMsg(res(13519));
            return failed();
        }
        if (!RecordsetOut.CloseFile())
            return false;
        // The complete file goes to the disk while the activities are marked; the marks commit
        // only once it is there (finishFile).
        startSync();
        exportmarks::markExported("Activities", activities, markedActivities_);
        return true;
    } catch (const dao::DbError& e) {
        // The marks are given up (a full disk while marking): so is the file, with nothing more
        // written to it and no second message about the same disk.
        RecordsetOut.DiscardFile();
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
    // The rows made ahead are done with, whatever way this ends, before rows can go.
    struct Joined {
        std::future<MadeRows>& made;
        ~Joined() {
            if (made.valid())
                made.wait();
            made = {};
        }
    } joined{activityRows_};
    if (RecordsetOut.isOpen() && !RecordsetOut.isReading()) {
        if (!rows.empty())
            startActivityRows(rows);
        const qint64 total = BuildExportSets(rows);
        if (progress_) {
            progress_->setRange(total);
            progress_->setValue(0);
        }
        const exportmarks::ChangedPagesKept kept;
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

} // namespace interchange
