#pragma once

// The file work of back up, restore and condense, free of any question or message: the File
// menu's commands ask and tell around these, and chronel-cli runs them as they are. None of them
// leaves a file under a name the user knows before the copy that takes that name is complete.
// The timer files they work on are closed.

#include <QString>

namespace maintenance {

enum class FileResult {
    Done,
    TargetProtected, // the file to replace is read-only
    DiskFull,        // the compaction ran out of disk space
    CompactFailed,   // the compaction failed otherwise
    TempNotRemoved,  // condense: a stale temporary file could not be removed
    KeepFailed,      // condense: the uncondensed file could not take the backup name
    ReplaceFailed,   // condense: the compacted copy could not take the timer file's name
};

// A file the user protected is not replaced, even where the folder would allow it.
bool isProtected(const QString& path);

// A compacted copy of the timer file at path replaces backup once it is complete.
FileResult backUpFile(const QString& path, const QString& backup);

// Stores backup as the open timer file's last backup path, once the backup is made. False when the
// disk has no room for it (the setting is then as it was, and the backup stands); any other failure
// is a damaged file.
bool rememberBackupPath(const QString& backup);
// What is said after the backup's success when its path could not be remembered (two lines).
QString backupPathNotKept();

// A compacted copy of backup replaces target (the timer file to restore to) once it is complete.
FileResult restoreFile(const QString& backup, const QString& target);

// Compacts the timer file at path: the uncondensed file is kept under the backup name (replacing
// any file there), and the compacted copy takes path's name in one step.
FileResult condenseFile(const QString& path, const QString& backup, const QString& temp);

} // namespace maintenance
