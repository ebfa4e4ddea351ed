// A reader over SQLite's file format that trusts nothing it reads: every number taken from the
// file is checked against the bounds of the page or the file before it is used.

#include "store/engine/pagereader.h"

#include <cstring>
#include <unordered_set>

namespace dao::detail {

namespace {

// walkTable treats any page reached below this many levels as unreadable, marks the walk
// incomplete, and so bounds how far its stack can grow.
constexpr int kMaxDepth = 40; // far deeper than any b-tree of a file we could hold in memory

// Big-endian is the byte order of every fixed-width number in the format; callers must already
// know that the two or four bytes lie inside the buffer.
uint32_t be16(const uint8_t* p) {
    return (uint32_t(p[0]) << 8) | p[1];
}
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Reads a varint that must end before end; answers its length, or 0 when it does not fit.
int readVarint(const uint8_t* p, const uint8_t* end, uint64_t* value) {
    uint64_t v = 0;
    // Each of the first eight bytes adds its low seven bits and goes on while its high bit is set,
    // and a ninth byte adds all eight bits. For example, 0x81 0x00 gives (1<<7)|0 = 128 with
    // length 2. Because a varint is at least one byte long, 0 can mean failure to every caller.
    for (int i = 0; i < 9; ++i) {
        if (p + i >= end)
            return 0;
        if (i == 8) {
            v = (v << 8) | p[i];
            *value = v;
            return 9;
        }
        v = (v << 7) | (p[i] & 0x7f);
        if ((p[i] & 0x80) == 0) {
            *value = v;
            return i + 1;
        }
    }
    return 0;
}

bool validPageSize(uint32_t size) {
    // A power of two from 512 to 65536: size & (size - 1) clears the lowest set bit, so it is zero
    // only for powers of two.
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

// Checks the b-tree page header at off of a page of usable bytes; kind and cells on success.
bool checkPage(const uint8_t* p, int off, int usable, int* kind, int* cells) {
    // Kinds 2 and 5 are interior pages (index and table). Their header also carries a four-byte
    // right-most child pointer, so it is 12 bytes long, while leaf kinds 10 and 13 have 8.
    const int k = p[off];
    if (k != 2 && k != 5 && k != 10 && k != 13)
        return false;
    const int headerLen = (k == 2 || k == 5) ? 12 : 8;
    if (off + headerLen > usable)
        return false;
    // The header holds the first freeblock at +1, the cell count at +3, the start of cell content
    // at +5 and fragmented bytes at +7. The cell pointer array follows it, two bytes per cell, and
    // must fit inside the usable bytes.
    const int n = static_cast<int>(be16(p + off + 3));
    const int pointersEnd = off + headerLen + 2 * n;
    if (pointersEnd > usable)
        return false;
    uint32_t contentStart = be16(p + off + 5);
    // A stored zero stands for 65536, the one start that does not fit in 16 bits.
    if (contentStart == 0)
        contentStart = 65536;
    // When the page has cells, content must begin after the pointer array and inside the page; a
    // page with no cells may carry any start.
    if (n > 0 && (contentStart < uint32_t(pointersEnd) || contentStart >= uint32_t(usable)))
        return false;
    if (p[off + 7] > 60) // fragmented bytes never exceed this
        return false;
    const uint32_t freeblock = be16(p + off + 1);
    // A freeblock needs four bytes in the page for its next-pointer and its size.
    if (freeblock != 0 && (freeblock < uint32_t(pointersEnd) || freeblock + 4 > uint32_t(usable)))
        return false;
    // Only each cell's start is checked against the content area, so callers still bound every
    // read inside a cell against the usable size.
    for (int i = 0; i < n; ++i) {
        const uint32_t cell = be16(p + off + headerLen + 2 * i);
        if (cell < contentStart || cell >= uint32_t(usable))
            return false;
    }
    *kind = k;
    *cells = n;
    return true;
}

int serialSize(uint64_t type) {
    // Serial types 0 to 9 have fixed sizes: null, integers of 1, 2, 3, 4, 6 and 8 bytes, an 8-byte
    // real, and the constants 0 and 1, which take no body.
    static const int sizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 10)
        return sizes[type];
    // From 12 on, even types are blobs and odd types are text of (type-12)/2 bytes, so 25 gives 6
    // bytes of text. The cap keeps that length within int.
    if (type < 12)
        return -1; // reserved
    if (type > uint64_t(2) * 0x7fffffff)
        return -1;
    return static_cast<int>((type - 12) / 2);
}

} // namespace

bool decodeRecord(const QByteArray& payload, std::vector<StoredValue>& values) {
    // The header opens with its own length as a varint, and that length counts the varint itself.
    // One serial-type varint per value follows, and the bodies come after the header in the same
    // order.
    values.clear();
    const auto* begin = reinterpret_cast<const uint8_t*>(payload.constData());
    const uint8_t* end = begin + payload.size();
    uint64_t headerSize = 0;
    int n = readVarint(begin, end, &headerSize);
    // The header must at least hold its length varint and must fit in the payload.
    if (n == 0 || headerSize < uint64_t(n) || headerSize > uint64_t(payload.size()))
        return false;
    const uint8_t* types = begin + n;
    const uint8_t* typesEnd = begin + headerSize;
    const uint8_t* body = typesEnd;
    values.reserve(static_cast<size_t>(typesEnd - types)); // at least one header byte per value
    while (types < typesEnd) {
        uint64_t type = 0;
        n = readVarint(types, typesEnd, &type);
        if (n == 0)
            return false;
        types += n;
        const int size = serialSize(type);
        // Every body must end before the payload does, so all the reads below stay in bounds.
        if (size < 0 || size > end - body)
            return false;
        StoredValue v;
        if (type == 0) {
            v.kind = StoredValue::Null;
        } else if (type <= 6) {
            // The bytes are big-endian two's complement, so x starts from all ones when the top
            // bit is set. A single byte 0xFF stays -1 and 0x7F gives 127.
            int64_t x = (body[0] & 0x80) ? -1 : 0;
            for (int i = 0; i < size; ++i)
                x = static_cast<int64_t>((static_cast<uint64_t>(x) << 8) | body[i]);
            v.kind = StoredValue::Integer;
            v.integer = x;
        } else if (type == 7) {
            uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = (bits << 8) | body[i];
            // The eight bytes are a big-endian IEEE double, and memcpy carries the bits over
            // without aliasing one type as the other.
            std::memcpy(&v.real, &bits, sizeof bits);
            v.kind = StoredValue::Real;
        } else if (type == 8 || type == 9) {
            v.kind = StoredValue::Integer;
            v.integer = type == 9 ? 1 : 0;
        } else {
            v.kind = (type & 1) ? StoredValue::Text : StoredValue::Blob;
            // Text and blobs are not copied: offset and length point into the payload, which must
            // be kept alongside the values.
            v.offset = static_cast<int>(body - begin);
            v.length = size;
        }
        body += size;
        values.push_back(std::move(v));
    }
    // A sound record ends exactly where its values end.
    return body == end;
}

PageFile::PageFile(QByteArray bytes, int pageSizeHint) : bytes_(std::move(bytes)) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes_.constData());
    const qint64 size = bytes_.size();
    // The header is believed only when the 16-byte magic matches and bytes 21 to 23 hold the fixed
    // payload fractions the format requires. A usable size below 480 is refused too.
    if (size >= 100 && std::memcmp(p, "SQLite format 3", 16) == 0) {
        // Byte 16 holds the page size, where 1 stands for 65536. Byte 20 is the reserved space
        // taken off the end of every page.
        uint32_t declared = be16(p + 16);
        if (declared == 1)
            declared = 65536;
        const int reserved = p[20];
        if (validPageSize(declared) && p[21] == 64 && p[22] == 32 && p[23] == 32 &&
            int(declared) - reserved >= 480) {
            headerIntact_ = true;
            pageSize_ = static_cast<int>(declared);
            usableSize_ = pageSize_ - reserved;
            const uint32_t encoding = be32(p + 56);
            // Byte 56 holds the text encoding. 1 is UTF-8 and 0 is taken as UTF-8 as well; any
            // other value clears utf8_.
            utf8_ = encoding == 0 || encoding == 1;
        }
    }
    if (!headerIntact_) {
        // The header is gone: take the page size under which the most pages read as b-tree pages.
        int best = 0;
        int bestScore = 0;
        // The hint starts as the best, and a candidate replaces it only with a strictly higher
        // score, so a tie keeps the hint.
        if (validPageSize(uint32_t(pageSizeHint))) {
            best = pageSizeHint;
            bestScore = scoreSize(pageSizeHint);
        }
        for (int candidate = 512; candidate <= 65536; candidate *= 2) {
            const int score = scoreSize(candidate);
            if (score > bestScore) {
                best = candidate;
                bestScore = score;
            }
        }
        // No size gave even one b-tree page with cells, so pageSize_ stays 0 and usable() answers
        // false.
        if (bestScore == 0)
            return;
        pageSize_ = best;
        // Without a header there is no reserved count, so the whole page is taken as usable.
        usableSize_ = best;
    }
    // A partial page at the end is not counted.
    pageCount_ = static_cast<uint32_t>(size / pageSize_);
    if (headerIntact_) {
        // Pages past the size the header vouches for are not part of the database.
        const uint32_t declaredPages = be32(p + 28);
        // The count at byte 28 is believed only when the change counter at 24 equals the
        // version-valid-for number at 92. Even then it may only shrink the count, never grow it
        // past the bytes present.
        if (declaredPages > 0 && be32(p + 24) == be32(p + 92) && declaredPages < pageCount_)
            pageCount_ = declaredPages;
    }
}

int PageFile::scoreSize(int size) const {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes_.constData());
    const qint64 pages = bytes_.size() / size;
    int score = 0;
    // Page 1 is read after its 100-byte header slot even though the header failed, as headerOffset
    // does. Only pages with at least one cell score, so zeroed space favours no size.
    for (qint64 n = 1; n <= pages; ++n) {
        int kind = 0;
        int cells = 0;
        if (checkPage(p + (n - 1) * size, n == 1 ? 100 : 0, size, &kind, &cells) && cells > 0)
            ++score;
    }
    return score;
}

const uint8_t* PageFile::page(uint32_t number) const {
    // Page numbers start at 1, and pageCount_ leaves out any partial page, so a non-null result
    // always has pageSize_ bytes behind it.
    if (number < 1 || number > pageCount_)
        return nullptr;
    return reinterpret_cast<const uint8_t*>(bytes_.constData()) + qint64(number - 1) * pageSize_;
}

bool PageFile::validHeader(uint32_t number, int* kind, int* cells) const {
    const uint8_t* p = page(number);
    return p && checkPage(p, headerOffset(number), usableSize_, kind, cells);
}

int PageFile::pageKind(uint32_t number) const {
    int kind = 0;
    int cells = 0;
    return validHeader(number, &kind, &cells) ? kind : 0;
}

std::vector<uint32_t> PageFile::freelistPages(const std::vector<uint8_t>& claimed) const {
    std::vector<uint32_t> pages;
    if (!headerIntact_)
        return pages;
    const auto* header = reinterpret_cast<const uint8_t*>(bytes_.constData());
    std::unordered_set<uint32_t> seen;
    // Offset 32 holds the first trunk. Each trunk keeps the next trunk at byte 0, its leaf count
    // at byte 4 and its leaf numbers from byte 8.
    uint32_t trunk = be32(header + 32);
    while (trunk != 0) {
        const uint8_t* p = page(trunk);
        // The chain stops at a page out of the file, at page 1, at a trunk already seen (which
        // would loop), or at a page some b-tree claims.
        if (!p || trunk == 1 || !seen.insert(trunk).second || (trunk < claimed.size() && claimed[trunk]))
            break;
        pages.push_back(trunk);
        const uint32_t count = be32(p + 4);
        // The leaf list must fit in the trunk. With 4096 usable bytes that allows at most 4096/4 -
        // 2 = 1022 entries, ending at 8 + 4*1022 = 4096.
        if (count > uint32_t(usableSize_ / 4 - 2))
            break;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t leaf = be32(p + 8 + 4 * i);
            // A leaf is kept when it lies in the file and is not page 1; leaves are checked
            // neither against claimed nor for repeats.
            if (leaf >= 2 && leaf <= pageCount_)
                pages.push_back(leaf);
        }
        trunk = be32(p);
    }
    return pages;
}

bool PageFile::walkTable(uint32_t root, std::vector<uint32_t>& leaves, std::vector<uint8_t>& owned) const {
    // owned is indexed by page number, so it needs pageCount_ + 1 slots.
    if (owned.size() < size_t(pageCount_) + 1)
        owned.resize(size_t(pageCount_) + 1, 0);
    bool complete = true;
    // Depth-first, children in key order, without recursion.
    struct Step {
        uint32_t page;
        int depth;
    };
    std::vector<Step> stack{{root, 0}};
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        int kind = 0;
        int cells = 0;
        // A page already owned was entered earlier, in this walk or in an earlier one that shares
        // owned. Such a page, like a malformed or index page, is left out and makes the result
        // false.
        if (step.depth > kMaxDepth || step.page < 1 || step.page > pageCount_ || owned[step.page] ||
            !validHeader(step.page, &kind, &cells) || (kind != 5 && kind != 13)) {
            complete = false;
            continue;
        }
        if (kind == 13) {
            owned[step.page] = 1;
            leaves.push_back(step.page);
            continue;
        }
        const uint8_t* p = page(step.page);
        const int off = headerOffset(step.page);
        std::vector<uint32_t> children;
        bool sound = true;
        for (int i = 0; i < cells && sound; ++i) {
            // A table interior cell holds a four-byte left child and then the key as a varint. The
            // key is read only to prove that the cell is whole.
            const uint32_t cell = be16(p + off + 12 + 2 * i);
            uint64_t key = 0;
            if (cell + 4 > uint32_t(usableSize_) || readVarint(p + cell + 4, p + usableSize_, &key) == 0)
                sound = false;
            else
                children.push_back(be32(p + cell));
        }
        // The right-most pointer at +8 covers the keys above every cell, so it goes last.
        children.push_back(be32(p + off + 8));
        for (uint32_t child : children)
            if (child < 2 || child > pageCount_)
                sound = false;
        // One bad pointer drops the whole page with all its children, and the page stays unowned.
        if (!sound) {
            // An interior page with a pointer out of the file is not to be trusted at all.
            complete = false;
            continue;
        }
        owned[step.page] = 1;
        // Children are pushed in reverse so the leftmost is popped first and leaves come out in
        // key order.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, step.depth + 1});
    }
    return complete;
}

bool PageFile::readPayload(uint32_t number, int cellOffset, int64_t payloadSize, int headerBytes,
                           QByteArray& payload, std::vector<uint8_t>* overflowPages) const {
    const uint8_t* p = page(number);
    const int64_t usable = usableSize_;
    // With usable size U, a payload of up to U-35 bytes stays in the cell. A larger payload P
    // keeps minLocal + (P-minLocal) mod (U-4) bytes locally, or minLocal when that exceeds U-35.
    // For U=4096 and P=5000: minLocal = 4084*32/255 - 23 = 489, and 489 + 4511 mod 4092 = 908
    // bytes stay local, while 4092 fill one overflow page.
    const int64_t maxLocal = usable - 35;
    int64_t local = payloadSize;
    if (payloadSize > maxLocal) {
        const int64_t minLocal = (usable - 12) * 32 / 255 - 23;
        const int64_t k = minLocal + (payloadSize - minLocal) % (usable - 4);
        local = k <= maxLocal ? k : minLocal;
    }
    const int64_t start = cellOffset + headerBytes;
    const bool spills = local < payloadSize;
    // The local part must end inside the page, together with the four-byte first overflow page
    // number when the payload spills.
    if (start + local + (spills ? 4 : 0) > usable)
        return false;
    payload.resize(static_cast<qsizetype>(payloadSize));
    char* out = payload.data();
    std::memcpy(out, p + start, static_cast<size_t>(local));
    if (!spills)
        return true;
    int64_t done = local;
    uint32_t next = be32(p + start + local);
    std::unordered_set<uint32_t> chain;
    while (done < payloadSize) {
        const uint8_t* o = page(next);
        // Each overflow page may be entered only once. Page 1 or a repeat ends the read as failed,
        // so a looping chain cannot run forever.
        if (!o || next == 1 || !chain.insert(next).second)
            return false;
        // An overflow page holds the next page number in its first four bytes and up to U-4
        // payload bytes after them.
        const int64_t take = std::min<int64_t>(usable - 4, payloadSize - done);
        std::memcpy(out + done, o + 4, static_cast<size_t>(take));
        done += take;
        const uint32_t following = be32(o);
        if (overflowPages) {
            // The vector is resized to the full page count at once; here next is at most
            // pageCount_ because page() accepted it.
            if (overflowPages->size() <= next)
                overflowPages->resize(size_t(pageCount_) + 1, 0);
            (*overflowPages)[next] = 1;
        }
        next = following;
    }
    return next == 0; // a chain that goes on past its payload is not the one we were after
}

std::vector<StoredRow> PageFile::leafRows(uint32_t number, int* skipped,
                                          std::vector<uint8_t>* overflowPages) const {
    std::vector<StoredRow> rows;
    int kind = 0;
    int cells = 0;
    if (!validHeader(number, &kind, &cells) || kind != 13)
        return rows;
    const uint8_t* p = page(number);
    const uint8_t* end = p + usableSize_;
    const int off = headerOffset(number);
    // The payload can be no larger than the file holds.
    const int64_t maxPayload = int64_t(pageCount_) * usableSize_;
    for (int i = 0; i < cells; ++i) {
        // A table leaf cell holds the payload size as a varint, then the rowid as a varint, then
        // the payload. Both varints are bounded by end, and if the first read fails the second is
        // not tried.
        const uint32_t cell = be16(p + off + 8 + 2 * i);
        uint64_t size = 0;
        uint64_t rowid = 0;
        const int a = readVarint(p + cell, end, &size);
        const int b = a ? readVarint(p + cell + a, end, &rowid) : 0;
        StoredRow row;
        // The rowid varint is reinterpreted as signed, so very large values become negative
        // rowids.
        row.rowid = static_cast<int64_t>(rowid);
        // Size zero is refused too, since an empty payload cannot hold a record header.
        if (b == 0 || size == 0 || size > uint64_t(maxPayload) ||
            !readPayload(number, static_cast<int>(cell), static_cast<int64_t>(size), a + b, row.payload,
                         overflowPages) ||
            !decodeRecord(row.payload, row.values)) {
            if (skipped)
                ++*skipped;
            continue;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace dao::detail
