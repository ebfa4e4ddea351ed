/*
 * Converts between Windows-1252 bytes and UTF-16 one unit at a time: bytes 0x80–0x9F go through a
 * 32-entry table and every other byte is its own code point. decode takes Qt's Latin-1 path when
 * no byte falls in that range, and encodeAppend writes into room for the worst case before cutting
 * the array to what was written.
 */
#include "interchange/codepage.h"

#include <array>

namespace interchange::cp1252 {

namespace {

// 0x80 to 0x9F; the rest of the code page is the same as Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Whether a run holds any byte of 0x80-0x9F, the only ones that differ from Latin-1.
bool latin1Compatible(const unsigned char* p, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if ((p[i] & 0xE0) == 0x80)
            return false;
    return true;
}

} // namespace

char16_t toUnicode(unsigned char byte) {
    // The same mask test picks the table entry at byte - 0x80.
    return (byte & 0xE0) == 0x80 ? kHigh[byte - 0x80] : char16_t(byte);
}

bool canEncode(char16_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return true;
    for (char16_t c : kHigh)
        if (c == ch)
            return true;
    return false;
}

unsigned char fromUnicode(char16_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<unsigned char>(ch);
    // A linear search over the 32 entries; entry i is byte 0x80 + i.
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == ch)
            return static_cast<unsigned char>(0x80 + i);
    return '?';
}

QString decode(const char* data, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    if (latin1Compatible(p, size))
        return QString::fromLatin1(data, size);
    // The string has one unit per byte, and the loop writes each of them.
    QString text(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < size; ++i)
        out[i] = toUnicode(p[i]);
    return text;
}

char* encodeTo(QStringView text, char* out) {
    const char16_t* src = text.utf16();
    const char16_t* const end = src + text.size();
    while (src != end) {
        const char16_t ch = *src++;
        if (ch < 0x80) {
            *out++ = static_cast<char>(ch);
            continue;
        }
        // A character beyond the basic plane is one character: one '?', not two.
        if (QChar::isHighSurrogate(ch) && src != end && QChar::isLowSurrogate(*src))
            ++src;
        *out++ = static_cast<char>(fromUnicode(ch));
    }
    return out;
}

void encodeAppend(QStringView text, QByteArray& out) {
    const qsizetype start = out.size();
    // First grown by one byte per UTF-16 unit, the most needed, then cut to the bytes written: "a"
    // and a surrogate pair are 3 units but 2 bytes, "a?".
    out.resize(start + text.size());
    char* const begin = out.data() + start;
    out.resize(start + (encodeTo(text, begin) - begin));
}

QByteArray encode(QStringView text) {
    QByteArray out;
    encodeAppend(text, out);
    return out;
}

} // namespace interchange::cp1252
