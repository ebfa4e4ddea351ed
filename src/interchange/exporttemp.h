#pragma once

// The temporary file an export is written under, beside the file it will become: its name, the
// lock that tells other processes it is being written, and the removal of ones a killed export
// left behind.

#include <QString>

namespace interchange {

// The name part that marks this timer file's temporary export files: eight hex digits worked out
// from the timer file's path. A temporary file is "NAME.TAG.tmp" beside the export file NAME.
QString ExportTempTag(const QString& timerFilePath);

// Removes the files "*.TAG.tmp" in folder that no process holds locked: what exports of this timer
// file left when they were killed. Answers how many went.
int RemoveStaleExportTemps(const QString& folder, const QString& tag);

// An exclusive lock on a file for as long as the object lives (or until release): a temporary file
// being written is held, so that another export's clean-up leaves it alone.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // False when the file cannot be opened or another process holds it.
    bool acquire(const QString& path);
    void release();

private:
    int fd_ = -1;
    QString path_;
};

// Removes the temporary files of exports still being written in this process: the program is
// ending in the middle of one (a damaged or full timer file).
void RemoveUnfinishedExportTemps();

// Puts the file's bytes and its name in its folder on the disk; answers 0 or the error number, and
// the file's identity.
int SyncFile(const QString& path, qint64* inode, qint64* size);

} // namespace interchange
