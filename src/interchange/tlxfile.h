#pragma once

#include "interchange/tlxio.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
class Progress;
}

namespace interchange {

// A failure of the reader that the operation reading the file must handle (the import rolls back
// and reports it): reading past the end, or a missing column.
class TlxFileError : public std::runtime_error {
public:
    TlxFileError(int number, const QString& description)
        : std::runtime_error(description.toStdString()), number_(number), description_(description) {}
    int number() const { return number_; }
    const QString& description() const { return description_; }

private:
    int number_;
    QString description_;
};

// A data row has no value for a column the caller needs. The message has been shown already.
class TlxMissingColumn : public TlxFileError {
public:
    TlxMissingColumn(const QString& column, const QString& lineStart);
    const QString& column() const { return column_; }
    const QString& lineStart() const { return lineStart_; }

private:
    QString column_;
    QString lineStart_;
};

// Error numbers of the reader.
enum TlxErrorNumber {
    tlxBadFileNumber = 52,
    tlxInputPastEnd = 62,
    tlxReadError = 57,
    tlxMissingColumn = 3265,
    tlxEmptyRow = 5
};

// The version pair the timer header block carries, as the accounting program knows this program.
constexpr int kTimerHeaderVersion = 9;
constexpr int kTimerHeaderRelease = 0;

// Reads an interchange file row by row, binding each data row's fields to the names of the header
// row in force, or writes one row at a time. Rows are tab-separated Windows-1252 text ended by
// CR LF (a lone CR ends a line too). Only the current row is held: memory stays flat whatever the
// size of the file, and no length or count is limited to 16 bits.
class CTLXFile {
public:
    CTLXFile();
    ~CTLXFile();
    CTLXFile(const CTLXFile&) = delete;
    CTLXFile& operator=(const CTLXFile&) = delete;

    // InOut true opens for reading, false creates or empties the file for writing.
    bool OpenFile(const QString& FilePath, bool InOut);
    // The same over a source or sink of the caller's (tests, the fuzzer).
    bool OpenSource(std::unique_ptr<TlxSource> source);
    bool OpenSink(std::unique_ptr<TlxSink> sink);
    // Closes the file. When writing, the rows still held are written first: false (after the
    // write error message) when they could not be.
    bool CloseFile();
    // Closes the file without writing the rows still held: for a file being given up.
    void DiscardFile();
    bool isOpen() const { return open_; }
    bool isReading() const { return open_ && reading_; }

    // Reading: the next line (the first, right after opening) without binding it. Throws
    // TlxFileError at the end of the file or on a read error.
    void MoveFirst();
    // Reading: 3 at the end of the file, 0 after reading (and binding a data row), 1 after a read
    // error (shown). Writing: writes the current row, 0 on success, 1 on failure.
    int MoveNext();
    bool EndOfFile();

    void ParseHeader();
    void SetHeader(const QString& Header);
    QString RetrieveHeader(const QString& WhichHeader);

    // Position of the first header name equal to ColName (case-sensitive), or the header count.
    int GetColIndex(const QString& ColName) const;
    // The field of the current row at ColIndex, without the quotes around it when it begins with one
    // (one at each end); null beyond the row or when empty.
    QVariant GetCol(int ColIndex) const;
    // The current data row's value bound to ColName (any letter case), quotes stripped as GetCol
    // strips them. A name not bound shows the "Fatal error" message and throws TlxMissingColumn.
    QString GetColByName(const QString& ColName) const;
    // Whether ColName is bound in the current data row.
    bool HasCol(const QString& ColName) const;

    // A field of the row being written: null and empty are both written as nothing, a text as it
    // stands, any other value as its text.
    void SetCol(int ColIndex, const QVariant& ColValue);
    void SetCol(int ColIndex, const QString& ColValue);
    void SetColByName(const QString& ColName, const QVariant& ColValue);

    qint32 RecordCount();
    bool WriteHeader();
    void AddNew();
    bool Update();
    // The row being made, as Update writes it (its line end included), appended to out instead;
    // the file need not be open. Throws TlxFileError for a row without fields, as Update does.
    void AppendRowTo(QByteArray& out) const;
    // Writes a row made by AppendRowTo, as Update writes the row being made.
    bool UpdateMade(QByteArrayView row);
    QString GetLastErrorStr() const { return lastError_; }

    // Reading: the number of the current line, counting from 1, and the name of the column last
    // read from it (empty when none was): where a value that cannot be taken lies.
    qint64 lineNumber() const { return rowsDone_; }
    const QString& lastColumnRead() const { return lastColumn_; }

    // Whether the current row is a header row (it begins with "!"); cheaper than looking at its text.
    bool isHeaderRow() const { return !line_.empty() && line_[0] == '!'; }
    // The text of the current row; after ParseHeader the header's names joined by commas.
    QString currentLine() const;
    int rowFieldCount() const { return reading_ ? fieldCount() : static_cast<int>(outFields_.size()); }
    const QStringList& headerNames() const { return headerNames_; }

    // Rows read or written are reported here (not owned; null for none).
    void setProgress(platform::Progress* progress) { progress_ = progress; }

private:
    enum class LineResult { Line, End, Error };
    LineResult readLine();
    int fill();
    void splitLine();
    int fieldCount() const { return static_cast<int>(fieldStarts_.size()) - 1; }
    const char* fieldData(int i) const { return line_.data() + fieldStarts_[static_cast<size_t>(i)]; }
    qsizetype fieldSize(int i) const {
        return fieldStarts_[static_cast<size_t>(i) + 1] - fieldStarts_[static_cast<size_t>(i)] - 1;
    }
    QString strippedField(int i) const;
    int boundPosition(const QString& name) const;
    void rebuildHeaderIndex();
    bool rowAppended();
    bool flushOut();
    void reportWriteError();
    void resetReadBuffer();
    bool reopenForReading();

    bool open_ = false;
    bool reading_ = false;
    std::unique_ptr<TlxSource> source_;
    std::unique_ptr<TlxSink> sink_;

    // Reading: the buffer over the file and the current line, cut into fields.
    std::vector<char> buffer_;
    qsizetype bufPos_ = 0;
    qsizetype bufEnd_ = 0;
    bool sourceEnded_ = false;
    bool pendingError_ = false;
    std::string line_;
    std::vector<qsizetype> fieldStarts_{0, 1}; // field i is [start i, start i+1 - 1)
    bool rowIsData_ = false;                   // the current row is bound to the header
    QString lineOverride_;                     // set by ParseHeader
    bool hasLineOverride_ = false;

    // The header in force and its case-insensitive index: slot -> first position of the name.
    mutable QString lastColumn_; // the column last read from the current row
    QStringList headerNames_;
    std::vector<int> headerSlots_;

    // Writing: the fields of the row being made, already in the code page, lie one after another
    // in rowBytes_ (a field set again takes new room there); a field never set is empty. Rows go
    // to out_ until it holds a block.
    struct FieldBytes {
        qsizetype offset = 0;
        qsizetype size = 0;
    };
    std::vector<FieldBytes> outFields_;
    QByteArray rowBytes_;
    QByteArray out_;
    bool writeFailed_ = false;

    qint32 recordCount_ = -1;
    QString filePath_;
    QString lastError_;
    platform::Progress* progress_ = nullptr;
    qint64 rowsDone_ = 0;
};

} // namespace interchange
