#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Interchange files are 8-bit Windows-1252 text. Every byte value maps to one character and back:
// the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the
// control characters of the same number, so a line read and written again is the same bytes.
namespace interchange::cp1252 {

// The character a byte stands for.
char16_t toUnicode(unsigned char byte);

// The byte for a character; '?' for a character the code page cannot hold.
unsigned char fromUnicode(char16_t ch);

// Whether the code page holds the character.
bool canEncode(char16_t ch);

QString decode(const char* data, qsizetype size);
// Writes the bytes of text at out, which has room for text.size() bytes (a character is never
// more than one byte), and answers the end of what was written; characters outside the code page
// become '?', a character beyond the basic plane one '?'.
char* encodeTo(QStringView text, char* out);
// Appends the bytes of text to out; characters outside the code page become '?'.
void encodeAppend(QStringView text, QByteArray& out);
QByteArray encode(QStringView text);

} // namespace interchange::cp1252
