#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

// The program's user texts, each under its number in the string table (strings.tsv, built into the
// executable as the resource ":/strings.tsv").

// The text under the number; an empty string, with a warning in the log, when there is none.
QString LoadResString(int number);

// Whether the table has a text under the number.
bool HasResString(int number);

namespace resources {

// Reads a string table: "<number>\t<text>" per line, with \\, \t, \r and \n escapes in the text;
// empty lines and lines starting with '#' are skipped. A malformed line or a repeated number is
// reported as a warning and skipped (the first text of a number stays).
QHash<int, QString> parseStringTable(QByteArrayView data);

} // namespace resources
