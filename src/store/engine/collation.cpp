#include "store/engine/collation.h"

#include <cstdint>
#include <cstring>

namespace dao {

namespace {

// ':' before every other character (it stands just above the NUL byte); ASCII letters folded.
constexpr unsigned char listByte(unsigned char c) {
    if (c == ':')
        return 1;
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + ('a' - 'A'));
    return c;
}

int collate(void*, int aLength, const void* a, int bLength, const void* b) {
    return compareListUtf8(static_cast<const unsigned char*>(a), aLength,
                           static_cast<const unsigned char*>(b), bLength);
}

} // namespace

int compareListUtf8(const unsigned char* a, int aLength, const unsigned char* b, int bLength) {
    const int n = aLength < bLength ? aLength : bLength;
    int i = 0;
    // Names of one list share long beginnings ("Customer:Job:"): equal bytes are equal in list
    // order too, so a common run is passed over eight bytes at a time.
    while (i + 8 <= n) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            break;
        i += 8;
    }
    for (; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        const unsigned char x = listByte(a[i]);
        const unsigned char y = listByte(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

int registerListCollation(sqlite3* db) {
    return sqlite3_create_collation_v2(db, kListCollation, SQLITE_UTF8, nullptr, collate, nullptr);
}

} // namespace dao
