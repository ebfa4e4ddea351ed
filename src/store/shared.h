#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Small routines that many windows share.

// Splits text at every delimiter (case-sensitive). With cumulative, each part after the first holds
// the previous part, the delimiter and itself: "A:B:C" gives A, A:B, A:B:C. Returns the number of parts.
int SplitString(const QString& text, QStringList& parts, const QString& delimiter, bool cumulative);

// The last segment of a qualified name, preceded by four spaces for every level above it.
QString IndentName(const QString& qualifiedName);

// The program's folder, ending in one separator.
QString GetAppPath();
// Where file dialogs start when no path is remembered: the program's folder when it runs from its
// build folder, the user's documents folder when it is installed (App().FilesFolder).
QString DefaultFileFolder();

// True for an existing file (not a folder); false for "" and for names with wildcards.
bool FileExists(const QString& path);

// The part after the last separator (the whole text when there is none).
QString GetFileName(const QString& path);
// The part up to and including the last separator ("" when there is none).
QString GetFilePath(const QString& path);
// The text after the first "." ("" when there is none): Firm.old.tdb gives old.tdb.
QString GetFileExt(const QString& name);

// "" for a Null field value, otherwise the value as text.
QString NullToStr(const QVariant& value);
