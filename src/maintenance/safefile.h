#pragma once

// Copies of timer files that never leave a part-written file under a name the user knows: each
// copy is written and synced under a staging name beside its target and only then renamed over it.

#include <QString>

namespace maintenance {

// The staging name a copy to target is written under before it takes target's name.
QString stagingPath(const QString& target);

// A complete compacted copy of the closed database source, synced, that then replaces target
// (any file there stays as it was until then). Raises dao::DbError (3026 for a full disk); no
// staging file is left behind.
void compactInto(const QString& source, const QString& target);

// A synced byte copy of source that then replaces target; false on failure, target as it was.
bool copyInto(const QString& source, const QString& target);

// Gives the file at path a second, synced name target (replacing any file there) without moving
// it: a hard link, or a synced byte copy where the file system has none. False on failure, with
// target as it was.
bool keepAs(const QString& path, const QString& target);

// Makes target, which keepAs gave the file at path as a second name, a copy of its own, so that
// later writes through path do not reach it. When no copy can be made, target is removed instead
// and path keeps the file alone: false then.
bool separateCopy(const QString& path, const QString& target);

// Renames from over to in one step and syncs the folder. False on failure, nothing changed.
bool replaceFile(const QString& from, const QString& to);

// Tests only: the rename every replacement above goes through (nullptr: the system's own).
using RenameFunction = int (*)(const char* from, const char* to);
void setRenameFunction(RenameFunction rename);

// Removes a file; true when no file is left there.
bool removeFile(const QString& path);

// The path with its last three characters replaced (Firm.tdb, "bdb" gives Firm.bdb).
QString withLastThree(const QString& path, const QString& three);

} // namespace maintenance
