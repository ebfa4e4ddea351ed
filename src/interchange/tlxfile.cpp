/*
 * Reads and writes the tab-separated interchange rows. Reading pulls bytes from a TlxSource into a
 * buffer that doubles from 4 KB up to 256 KB, cuts lines into field offsets without copying the
 * fields, and binds data rows to the header in force through a case-insensitive open-addressed
 * index. Writing encodes each SetCol field into rowBytes_, lays each row out in out_ with tabs and
 * CR LF, and hands out_ to the TlxSink once it holds 64 KB. The order is: open, then
 * MoveFirst/MoveNext or AddNew/SetCol/Update, then CloseFile, which writes what is still held.
 * After one failed write, every later row is refused.
 */
#include "interchange/tlxfile.h"

#include "interchange/codepage.h"
#include "platform/messages.h"
#include "platform/oledate.h"
#include "platform/progress.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/shared.h"
#include "store/state.h"

#include <cstring>

namespace interchange {

namespace {

// The read buffer starts small and grows while reads fill it, so a small file costs little.
constexpr qsizetype kFirstReadBuffer = 4 * 1024;
constexpr qsizetype kReadBuffer = 256 * 1024;
constexpr qsizetype kWriteBuffer = 64 * 1024;
const QString kHeadersSection = QStringLiteral("TLX Headers");

// Folds one UTF-16 unit: ASCII capitals by adding 32, anything else through Qt's case folding, so
// names that differ only in letter case hash alike in the header index.
char16_t fold(char16_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
    return static_cast<char16_t>(QChar::toCaseFolded(char32_t(c)));
}

// A multiply-xor hash over the folded units; callers use only its low bits, because the slot count
// is a power of two.
size_t foldedHash(QStringView s) {
    size_t h = 1469598103934665603ull;
    for (const QChar c : s) {
        h ^= fold(c.unicode());
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

// The message is built once from resource texts around the quoted column and line start; both
// parts are also kept for the caller.
TlxMissingColumn::TlxMissingColumn(const QString& column, const QString& lineStart)
    : TlxFileError(tlxMissingColumn, LoadResString(2007) + platform::quotedValue(column) +
                                         LoadResString(2008) + platform::quotedValue(lineStart) +
                                         QLatin1Char('.')),
      column_(column), lineStart_(lineStart) {}

CTLXFile::CTLXFile() = default;

// Closing here still flushes the rows held by a writer, but the result of that flush is lost;
// callers that need it call CloseFile first.
CTLXFile::~CTLXFile() {
    CloseFile();
}

// Forgets the buffered bytes and a pending end or error, but keeps the buffer's size.
void CTLXFile::resetReadBuffer() {
    bufPos_ = bufEnd_ = 0;
    sourceEnded_ = false;
    pendingError_ = false;
}

// recordCount_ is reset here so that a count cached for an earlier file is never answered for this
// one.
bool CTLXFile::OpenFile(const QString& FilePath, bool InOut) {
    CloseFile();
    filePath_ = FilePath;
    recordCount_ = -1;
    QString error;
    if (InOut) {
        auto source = openFileSource(FilePath, &error);
        if (!source) {
            lastError_ = error;
            return false;
        }
        return OpenSource(std::move(source));
    }
    auto sink = openFileSink(FilePath, &error);
    if (!sink) {
        lastError_ = error;
        return false;
    }
    return OpenSink(std::move(sink));
}

bool CTLXFile::OpenSource(std::unique_ptr<TlxSource> source) {
    CloseFile();
    recordCount_ = -1;
    source_ = std::move(source);
    // The buffer is sized only the first time, so a reused object keeps the room it grew to.
    if (buffer_.empty())
        buffer_.resize(static_cast<size_t>(kFirstReadBuffer));
    resetReadBuffer();
    rowsDone_ = 0;
    open_ = true;
    reading_ = true;
    return true;
}

bool CTLXFile::OpenSink(std::unique_ptr<TlxSink> sink) {
    CloseFile();
    recordCount_ = -1;
    sink_ = std::move(sink);
    out_.clear();
    // A quarter more than the flush threshold is reserved, because the row that crosses 64 KB is
    // appended before the flush.
    out_.reserve(kWriteBuffer + kWriteBuffer / 4);
    writeFailed_ = false;
    rowsDone_ = 0;
    open_ = true;
    reading_ = false;
    return true;
}

bool CTLXFile::CloseFile() {
    bool ok = true;
    // Only a writer has rows to flush; a reader just drops its source.
    if (open_ && !reading_)
        ok = flushOut();
    out_.clear(); // the buffers' room goes with the file
    rowBytes_.clear();
    source_.reset();
    sink_.reset();
    open_ = false;
    return ok;
}

// Emptying out_ first makes the flush in CloseFile find nothing, so a file being given up gets no
// further bytes.
void CTLXFile::DiscardFile() {
    out_.clear();
    CloseFile();
}

// ---------------------------------------------------------------------------------------------
// Reading

int CTLXFile::fill() {
    // Answers 1 after reading bytes, 0 at the end of the source and -1 on a read error. Once an
    // end or an error is seen, it is answered again without reading until resetReadBuffer.
    if (pendingError_)
        return -1;
    if (sourceEnded_)
        return 0;
    // The buffer grows only when the last read filled it: 4 KB, 8 KB, and so on up to 256 KB. fill
    // is only called once every buffered byte is consumed, so reading over the start loses
    // nothing.
    if (bufEnd_ == static_cast<qsizetype>(buffer_.size()) && bufEnd_ < kReadBuffer)
        buffer_.resize(buffer_.size() * 2);
    const qint64 n = source_->read(buffer_.data(), static_cast<qint64>(buffer_.size()));
    if (n < 0) {
        pendingError_ = true;
        lastError_ = source_->errorString();
        return -1;
    }
    bufPos_ = 0;
    bufEnd_ = n;
    if (n == 0)
        sourceEnded_ = true;
    return static_cast<int>(n > 0);
}

// Gathers bytes up to the next CR into line_ across refills. An LF right after the CR is skipped,
// so CR LF and a lone CR both end a line, while a lone LF stays inside the line. A last line
// without a CR is still a Line; End comes only when no byte was read at all.
CTLXFile::LineResult CTLXFile::readLine() {
    line_.clear();
    bool any = false;
    for (;;) {
        if (bufPos_ == bufEnd_) {
            const int r = fill();
            if (r < 0)
                return LineResult::Error;
            if (r == 0)
                return any ? LineResult::Line : LineResult::End;
        }
        const char* start = buffer_.data() + bufPos_;
        const qsizetype available = bufEnd_ - bufPos_;
        const auto* cr = static_cast<const char*>(std::memchr(start, '\r', static_cast<size_t>(available)));
        if (!cr) {
            line_.append(start, static_cast<size_t>(available));
            bufPos_ = bufEnd_;
            any = true;
            continue;
        }
        line_.append(start, static_cast<size_t>(cr - start));
        bufPos_ += (cr - start) + 1;
        // The LF of a CR LF may be the first byte of the next block. A read error there belongs
        // to the next line, which fill keeps pending.
        if (bufPos_ == bufEnd_ && fill() <= 0)
            return LineResult::Line;
        if (buffer_[static_cast<size_t>(bufPos_)] == '\n')
            ++bufPos_;
        return LineResult::Line;
    }
}

// Records where each field starts, plus an end mark at size+1, so that fieldSize is the next start
// minus one. Example: "a\tbc" gives starts 0, 2, 5, so field 0 has size 1 and field 1 has size 2.
// An empty line has one empty field.
void CTLXFile::splitLine() {
    fieldStarts_.clear();
    fieldStarts_.push_back(0);
    const char* data = line_.data();
    const size_t size = line_.size();
    size_t from = 0;
    for (;;) {
        const auto* tab = static_cast<const char*>(std::memchr(data + from, '\t', size - from));
        if (!tab)
            break;
        from = static_cast<size_t>(tab - data) + 1;
        fieldStarts_.push_back(static_cast<qsizetype>(from));
    }
    fieldStarts_.push_back(static_cast<qsizetype>(size) + 1);
    hasLineOverride_ = false;
}

// The first line is counted and shown but never bound, so GetColByName finds nothing on it until a
// later data row is read.
void CTLXFile::MoveFirst() {
    if (!open_ || !reading_)
        throw TlxFileError(tlxBadFileNumber, QStringLiteral("Bad file name or number"));
    const LineResult r = readLine();
    if (r == LineResult::End)
        throw TlxFileError(tlxInputPastEnd, QStringLiteral("Input past end of file"));
    if (r == LineResult::Error)
        throw TlxFileError(tlxReadError, lastError_);
    splitLine();
    rowIsData_ = false;
    lastColumn_.clear();
    ++rowsDone_;
    if (progress_)
        progress_->setValue(rowsDone_);
}

int CTLXFile::MoveNext() {
    if (!open_)
        return 1;
    if (!reading_)
        return Update() ? 0 : 1;
    // Unlike MoveFirst, a read error here shows a message and answers 1 instead of throwing. An
    // empty line counts as data with one empty field, so only the first header name is bound, to
    // an empty value.
    const LineResult r = readLine();
    if (r == LineResult::End)
        return 3;
    if (r == LineResult::Error) {
        ShowMsg(LoadResString(2000), platform::vbCritical);
        return 1;
    }
    splitLine();
    lastColumn_.clear();
    // A header row binds nothing until ParseHeader makes it the header in force.
    rowIsData_ = line_.empty() || line_[0] != '!';
    ++rowsDone_;
    if (progress_)
        progress_->setValue(rowsDone_);
    return 0;
}

// Looks ahead by refilling an empty buffer; the bytes stay for the next readLine. A read error
// answers false, so the next MoveNext reports it.
bool CTLXFile::EndOfFile() {
    if (!open_ || !reading_)
        return true;
    if (bufPos_ < bufEnd_)
        return false;
    const int r = fill();
    return r == 0;
}

// Counts lines as readLine ends them: each CR counts one, an LF straight after a CR is skipped,
// and bytes after the last CR make one more line. Example: "a\r\nb" counts 2. The source is
// rewound before and after, so the next read is the first line again and lineNumber restarts. A
// read error answers 0 and caches nothing.
qint32 CTLXFile::RecordCount() {
    if (!open_ || !reading_)
        return -1;
    if (recordCount_ >= 0)
        return recordCount_;
    // The count is of the whole file; the next read starts again at the first line.
    if (!reopenForReading())
        return 0;
    qint64 count = 0;
    bool atLineStart = true;
    bool afterCR = false;
    for (;;) {
        const qint64 n = source_->read(buffer_.data(), static_cast<qint64>(buffer_.size()));
        if (n < 0) {
            lastError_ = source_->errorString();
            reopenForReading();
            return 0;
        }
        if (n == 0)
            break;
        const char* p = buffer_.data();
        for (qint64 i = 0; i < n; ++i) {
            const char c = p[i];
            if (c == '\r') {
                ++count;
                atLineStart = true;
                afterCR = true;
            } else if (c == '\n' && afterCR) {
                afterCR = false;
            } else {
                atLineStart = false;
                afterCR = false;
            }
        }
    }
    if (!atLineStart)
        ++count;
    if (!reopenForReading())
        return 0;
    // The count is cached until the next open and capped at the largest qint32.
    recordCount_ = static_cast<qint32>(std::min<qint64>(count, std::numeric_limits<qint32>::max()));
    return recordCount_;
}

// Rewinding is left to the source; when it fails, the source's error text is kept in lastError_.
bool CTLXFile::reopenForReading() {
    resetReadBuffer();
    rowsDone_ = 0;
    if (source_->rewind())
        return true;
    lastError_ = source_->errorString();
    return false;
}

// Each field becomes a name, and the first keeps its leading "!". The names, joined by commas, are
// saved in the settings under that first name, which is the key RetrieveHeader builds by putting
// "!" before the header type. From then on, currentLine answers the comma form.
void CTLXFile::ParseHeader() {
    headerNames_.clear();
    const int n = fieldCount();
    headerNames_.reserve(n);
    for (int i = 0; i < n; ++i)
        headerNames_.append(cp1252::decode(fieldData(i), fieldSize(i)));
    rebuildHeaderIndex();
    rowIsData_ = false;
    lineOverride_ = headerNames_.join(QLatin1Char(','));
    hasLineOverride_ = true;
    if (!headerNames_.isEmpty())
        SaveSetting(App().AppName, kHeadersSection, headerNames_.first(), lineOverride_);
}

// Takes a comma list like the one ParseHeader saves; the current row stays unbound until MoveNext
// reads the next data row.
void CTLXFile::SetHeader(const QString& Header) {
    headerNames_ = Header.split(QLatin1Char(','));
    rebuildHeaderIndex();
    rowIsData_ = false;
}

// When nothing is saved, the message is shown, the answer is empty and the header in force is left
// unchanged. Otherwise the answer is the names joined by tabs, as the header row would appear in
// the file.
QString CTLXFile::RetrieveHeader(const QString& WhichHeader) {
    const QString stored =
        GetSetting(App().AppName, kHeadersSection, QLatin1Char('!') + WhichHeader, QString());
    if (stored.isEmpty()) {
        const QChar cr(QChar::CarriageReturn);
        ShowMsg(LoadResString(2002) + App().AppName + LoadResString(2003) + cr + LoadResString(2004) +
                    WhichHeader + LoadResString(2005) + cr + LoadResString(2006),
                platform::vbCritical);
        return QString();
    }
    SetHeader(stored);
    return headerNames_.join(QLatin1Char('\t'));
}

// The slot count is the smallest power of two, at least 8, that is no less than twice the names.
// Example: 10 names take 32 slots. The table is then at most half full, so every probe reaches an
// empty slot. Collisions step to the next slot.
void CTLXFile::rebuildHeaderIndex() {
    size_t slotCount = 8;
    while (slotCount < static_cast<size_t>(headerNames_.size()) * 2)
        slotCount *= 2;
    headerSlots_.assign(slotCount, -1);
    for (int i = 0; i < headerNames_.size(); ++i) {
        const QString& name = headerNames_[i];
        size_t s = foldedHash(name) & (slotCount - 1);
        bool repeated = false;
        while (headerSlots_[s] >= 0) {
            if (name.compare(headerNames_[headerSlots_[s]], Qt::CaseInsensitive) == 0) {
                repeated = true; // the first position keeps the name
                break;
            }
            s = (s + 1) & (slotCount - 1);
        }
        if (!repeated)
            headerSlots_[s] = i;
    }
}

// The position a name is bound to in the current data row, or -1. A data row binds each header
// name to its own position when the row reaches that far.
int CTLXFile::boundPosition(const QString& name) const {
    // Nothing is bound on a header row, or before any header has been set.
    if (!rowIsData_ || headerSlots_.empty())
        return -1;
    const size_t mask = headerSlots_.size() - 1;
    size_t s = foldedHash(name) & mask;
    while (headerSlots_[s] >= 0) {
        const int pos = headerSlots_[s];
        if (name.compare(headerNames_[pos], Qt::CaseInsensitive) == 0)
            return pos < fieldCount() ? pos : -1;
        s = (s + 1) & mask;
    }
    return -1;
}

// An unknown name answers the header count, so SetColByName writes such a value into a new field
// just past the header's fields.
int CTLXFile::GetColIndex(const QString& ColName) const {
    const int at = static_cast<int>(headerNames_.indexOf(ColName));
    return at >= 0 ? at : static_cast<int>(headerNames_.size());
}

QString CTLXFile::strippedField(int i) const {
    // A value between quotes loses them. A quote that only ends the value is part of it: the name
    // Acme, "Ltd" is read as it stands, so that it is the same text as the first level of its jobs'
    // names (Acme, "Ltd":Job), which no stripping touches.
    const char* p = fieldData(i);
    qsizetype n = fieldSize(i);
    // Examples: "Acme" and "Acme both read Acme, and a field that is a single quote reads empty.
    if (n > 0 && p[0] == '"') {
        ++p;
        --n;
        if (n > 0 && p[n - 1] == '"')
            --n;
    }
    return cp1252::decode(p, n);
}

// Unlike GetColByName, this reads by position whether or not the row is bound, so header rows can
// be read this way too. A field that strips to nothing is null.
QVariant CTLXFile::GetCol(int ColIndex) const {
    if (ColIndex > 0 && ColIndex < headerNames_.size())
        lastColumn_ = headerNames_.at(ColIndex);
    if (ColIndex < 0 || ColIndex >= fieldCount())
        return QVariant();
    QString value = strippedField(ColIndex);
    if (value.isEmpty())
        return QVariant();
    return QVariant(std::move(value));
}

bool CTLXFile::HasCol(const QString& ColName) const {
    return boundPosition(ColName) >= 0;
}

QString CTLXFile::GetColByName(const QString& ColName) const {
    // lastColumn_ is set before the lookup, so a failure still reports which column was wanted.
    // The message is shown before the throw, and lineStart is the raw first field with its quotes
    // kept.
    lastColumn_ = ColName;
    const int pos = boundPosition(ColName);
    if (pos >= 0)
        return strippedField(pos);
    const QString lineStart = fieldCount() > 0 ? cp1252::decode(fieldData(0), fieldSize(0)) : QString();
    TlxMissingColumn error(ColName, lineStart);
    ShowMsg(error.description(), platform::vbOKOnly);
    throw error;
}

QString CTLXFile::currentLine() const {
    if (hasLineOverride_)
        return lineOverride_;
    return cp1252::decode(line_.data(), static_cast<qsizetype>(line_.size()));
}

// ---------------------------------------------------------------------------------------------
// Writing

void CTLXFile::AddNew() {
    // The new row starts with no fields; rowBytes_ keeps its room.
    outFields_.clear();
    rowBytes_.resize(0);
}

void CTLXFile::SetCol(int ColIndex, const QVariant& ColValue) {
    // A text is taken as it is held; anything else as its text.
    if (ColValue.typeId() == QMetaType::QString)
        SetCol(ColIndex, *static_cast<const QString*>(ColValue.constData()));
    else if (!ColValue.isNull())
        SetCol(ColIndex, ColValue.toString());
    else
        SetCol(ColIndex, QString());
}

void CTLXFile::SetCol(int ColIndex, const QString& ColValue) {
    // A negative index is ignored. An index past the fields so far adds empty fields up to it:
    // SetCol(3, ...) on a new row gives four fields, the first three empty.
    if (ColIndex < 0)
        return;
    if (static_cast<size_t>(ColIndex) >= outFields_.size())
        outFields_.resize(static_cast<size_t>(ColIndex) + 1);
    // A character is one byte at most.
    const qsizetype start = rowBytes_.size();
    // One byte of room is made per UTF-16 unit, then cut to what encodeTo wrote. Setting a field
    // again appends new bytes and points the field at them; the old bytes sit unused until AddNew.
    rowBytes_.resize(start + ColValue.size());
    char* const begin = rowBytes_.data() + start;
    const qsizetype size = cp1252::encodeTo(ColValue, begin) - begin;
    rowBytes_.resize(start + size);
    outFields_[static_cast<size_t>(ColIndex)] = {start, size};
}

void CTLXFile::SetColByName(const QString& ColName, const QVariant& ColValue) {
    SetCol(GetColIndex(ColName), ColValue);
}

void CTLXFile::AppendRowTo(QByteArray& out) const {
    if (outFields_.empty())
        throw TlxFileError(tlxEmptyRow, QStringLiteral("Invalid procedure call or argument"));
    // The row's length is known: its fields' bytes, the tabs between them and the line end.
    qsizetype length = static_cast<qsizetype>(outFields_.size()) + 1;
    for (const FieldBytes& field : outFields_)
        length += field.size;
    // Example: the fields "a", "" and "bc" give 3 + 1 + 3 = 7 bytes: a, tab, tab, bc, CR, LF.
    const qsizetype start = out.size();
    out.resize(start + length);
    char* at = out.data() + start;
    const char* const row = rowBytes_.constData();
    for (size_t i = 0; i < outFields_.size(); ++i) {
        if (i > 0)
            *at++ = '\t';
        if (const qsizetype size = outFields_[i].size) {
            std::memcpy(at, row + outFields_[i].offset, static_cast<size_t>(size));
            at += size;
        }
    }
    *at++ = '\r';
    *at = '\n';
}

// A row made elsewhere by AppendRowTo is copied into out_, then counted and flushed like a row
// from Update.
bool CTLXFile::UpdateMade(QByteArrayView row) {
    if (!open_ || reading_)
        return false;
    if (writeFailed_)
        return false;
    out_.append(row.data(), row.size());
    return rowAppended();
}

bool CTLXFile::Update() {
    if (!open_ || reading_)
        return false;
    if (outFields_.empty())
        throw TlxFileError(tlxEmptyRow, QStringLiteral("Invalid procedure call or argument"));
    // After a failed write the file is already short: no row may be reported as written.
    if (writeFailed_)
        return false;
    AppendRowTo(out_);
    return rowAppended();
}

// A row is in the write buffer: counted, shown, and the buffer written out once it is full.
bool CTLXFile::rowAppended() {
    ++rowsDone_;
    if (progress_)
        progress_->setValue(rowsDone_);
    // The buffer goes to the sink only once it reaches 64 KB, so most rows cost no write call.
    if (out_.size() >= kWriteBuffer)
        return flushOut();
    return true;
}

bool CTLXFile::flushOut() {
    // writeFailed_ stops every later attempt before it reaches the sink, so the write error
    // message is shown once. out_ is emptied even when the write fails.
    if (writeFailed_)
        return false;
    if (out_.isEmpty() || !sink_)
        return true;
    const bool ok = sink_->write(out_.constData(), out_.size());
    // The buffer keeps its room for the rows after.
    out_.resize(0);
    if (!ok) {
        writeFailed_ = true;
        lastError_ = sink_->errorString();
        reportWriteError();
    }
    return ok;
}

void CTLXFile::reportWriteError() {
    ShowMsg(LoadResString(2019) + QChar(QChar::CarriageReturn) +
                LoadResString(sink_->diskFull() ? 2020 : 2021),
            platform::vbCritical);
}

bool CTLXFile::WriteHeader() {
    if (!open_ || reading_)
        return false;
    AddNew();
    for (int i = 0; i < 7; ++i)
        SetCol(i, LoadResString(2009 + i));
    bool ok = Update();

    QString companyName = QStringLiteral("???");
    QString companyId = QStringLiteral("0");
    dao::Recordset company = GetRecordSet(QStringLiteral("Company Info"), dao::dbOpenDynaset);
    if (!company.eof()) {
        company.MoveFirst();
        companyName = NullToStr(company.value(QStringLiteral("CompanyName")));
        companyId = NullToStr(company.value(QStringLiteral("CompanyID")));
    }
    company.Close();

    AddNew();
    SetCol(0, LoadResString(2016));
    SetCol(1, platform::numText(static_cast<qint64>(kTimerHeaderVersion)));
    SetCol(2, platform::numText(static_cast<qint64>(kTimerHeaderRelease)));
    SetCol(3, companyName);
    SetCol(4, LoadResString(2017));
    SetCol(5, LoadResString(2018));
    SetCol(6, companyId);
    return Update() && ok;
}

} // namespace interchange
