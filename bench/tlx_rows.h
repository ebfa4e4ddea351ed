#pragma once

// What the benchmarks' list file writers share: the rows of a file and the names of the lists that
// are three levels deep.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <initializer_list>
#include <stdexcept>

namespace bench {

inline QByteArray num(qint64 n) {
    return QByteArray::number(n);
}

// A list file's rows as the accounting program writes them: fields joined by tabs, each row ended
// by CR LF; written a megabyte at a time.
class TlxRows {
public:
    explicit TlxRows(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the list file");
    }
    ~TlxRows() { close(); }
    TlxRows(const TlxRows&) = delete;
    TlxRows& operator=(const TlxRows&) = delete;

    void row(std::initializer_list<QByteArray> fields) { append(fields.begin(), fields.end()); }
    void row(const QList<QByteArray>& fields) { append(fields.begin(), fields.end()); }

    // The timer header block: the company and the file's creation time.
    void timerHeader() {
        row({"!TIMERHDR", "VER", "REL", "COMPANYNAME", "IMPORTEDBEFORE", "FROMTIMER", "COMPANYCREATETIME"});
        row({"TIMERHDR", "8", "0", "Riverside Caf\xe9", "N", "N", "1012345678"});
    }

    // Writes what is left; answers the file's size.
    qint64 close() {
        if (file_.isOpen()) {
            file_.write(buffer_);
            buffer_.clear();
            size_ = file_.size();
            file_.close();
        }
        return size_;
    }

private:
    template <typename Iterator> void append(Iterator begin, Iterator end) {
        for (Iterator field = begin; field != end; ++field) {
            if (field != begin)
                buffer_ += '\t';
            buffer_ += *field;
        }
        buffer_ += "\r\n";
        if (buffer_.size() > (1 << 20)) {
            file_.write(buffer_);
            buffer_.clear();
        }
    }

    QFile file_;
    QByteArray buffer_;
    qint64 size_ = 0;
};

// The full name of the member at (0 to 6) of a family of seven entries under top: top itself, two
// children ("top:Part 1", "top:Part 2") and two grandchildren under each ("top:Part 1:Step 1",
// "top:Part 1:Step 2"); level is its depth.
inline QByteArray familyMember(const QByteArray& top, int at, int* level) {
    if (at == 0) {
        *level = 0;
        return top;
    }
    const QByteArray mid = top + ":Part " + num((at - 1) / 3 + 1);
    if ((at - 1) % 3 == 0) {
        *level = 1;
        return mid;
    }
    *level = 2;
    return mid + ":Step " + num((at - 1) % 3);
}

} // namespace bench
