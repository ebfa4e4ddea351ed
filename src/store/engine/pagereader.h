#pragma once

// Reads the pages of a SQLite file directly, without SQLite, so that a file too damaged to open
// still gives up its rows: the header, table b-trees (interior and leaf pages), cells, records and
// overflow chains, and the freelist. Every length, offset and page number read from the file is
// checked against the page and the file before it is used.

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace dao::detail {

// One value of a stored record, as the file holds it.
struct StoredValue {
    enum Kind : uint8_t { Null, Integer, Real, Text, Blob } kind = Null;
    int64_t integer = 0;
    double real = 0;
    int offset = 0; // text (as stored, UTF-8) or blob: where it lies in the record
    int length = 0;
};

struct StoredRow {
    int64_t rowid = 0;
    QByteArray payload; // the whole record, overflow included
    std::vector<StoredValue> values;
};

class PageFile {
public:
    // pageSizeHint is tried first when the header cannot tell the page size.
    PageFile(QByteArray bytes, int pageSizeHint);

    bool usable() const { return pageSize_ > 0; }
    bool headerIntact() const { return headerIntact_; }
    bool utf8() const { return utf8_; }
    int pageSize() const { return pageSize_; }
    uint32_t pageCount() const { return pageCount_; }

    // Pages on the freelist (trunks and leaves), as far as the chain can be followed. A trunk that
    // a b-tree claims (marked in claimed) is no trunk: the chain ends before it, and the pages it
    // would list are not taken.
    std::vector<uint32_t> freelistPages(const std::vector<uint8_t>& claimed) const;

    // Walks a table b-tree from its root. Leaf pages reached are appended in key order; pages
    // already marked in owned are not entered again, and every page entered is marked. Answers
    // false when some part of the tree could not be read (a page out of the file, of the wrong
    // kind, malformed, or reached twice).
    bool walkTable(uint32_t root, std::vector<uint32_t>& leaves, std::vector<uint8_t>& owned) const;

    // 13 for a table leaf, 5 a table interior, 2 and 10 index pages; 0 for anything malformed.
    int pageKind(uint32_t page) const;

    // The records of a table leaf page. Cells that cannot be read whole (bad pointer, length,
    // record header or overflow chain) are left out and counted in skipped. Overflow pages
    // followed are marked in overflowPages when given.
    std::vector<StoredRow> leafRows(uint32_t page, int* skipped, std::vector<uint8_t>* overflowPages) const;

private:
    const uint8_t* page(uint32_t number) const; // nullptr when out of the file
    int headerOffset(uint32_t number) const { return number == 1 ? 100 : 0; }
    bool validHeader(uint32_t number, int* kind, int* cells) const;
    int scoreSize(int size) const;
    bool readPayload(uint32_t number, int cellOffset, int64_t payloadSize, int headerBytes,
                     QByteArray& payload, std::vector<uint8_t>* overflowPages) const;

    QByteArray bytes_;
    int pageSize_ = 0;
    int usableSize_ = 0;
    uint32_t pageCount_ = 0;
    bool headerIntact_ = false;
    bool utf8_ = true;
};

// Decodes a record; false when its header or a value does not fit in it.
bool decodeRecord(const QByteArray& payload, std::vector<StoredValue>& values);

} // namespace dao::detail
