#pragma once

// The one text order of list names: an index, a Seek, a stored query's ORDER BY and a sort in
// memory all follow it, so a list reads the same whichever way it is produced.
//
// Texts compare character by character (code point order, which is UTF-8 byte order), with
// ASCII letters folded to lower case and ":" taken before every other character, so that
// "Smith:Kitchen" comes right after "Smith" and before "Smith Bros". A shorter text that is a
// prefix of a longer one comes first. Letters outside ASCII keep their own place ("Zoë" before
// "Émile" before "éclair"), as the list queries have always sorted them.
//
// This header has no Qt in it: the template builder links it without the engine.

#include <sqlite3.h>

namespace dao {

// The collation's name inside timer files.
inline constexpr const char* kListCollation = "LISTORDER";

// Compares two UTF-8 texts in list order: < 0, 0 or > 0.
int compareListUtf8(const unsigned char* a, int aLength, const unsigned char* b, int bLength);

// Registers the collation on a connection; SQLITE_OK or SQLite's error code.
int registerListCollation(sqlite3* db);

} // namespace dao
