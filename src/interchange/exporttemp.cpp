/*
 * Names, locks, clears away and flushes the temporary files an export is written under.
 * ExportTempTag makes a tag for each timer file from the first four bytes of a SHA-1 of its
 * resolved path. RemoveStaleExportTemps deletes a matching temp only when it can take that file's
 * lock, so a file another writer holds through FileLock is left in place. Each lock taken is
 * recorded in a process-wide list, which RemoveUnfinishedExportTemps unlinks when the program ends
 * in the middle of an export.
 */
#include "interchange/exporttemp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace interchange {

namespace {

// The files held by the locks of this process, which are the temporary files being written.
QStringList& heldFiles() {
    // Built on first use; acquire appends each locked path to it and release removes one entry.
    static QStringList held;
    return held;
}

} // namespace

QString ExportTempTag(const QString& timerFilePath) {
    const QFileInfo info(timerFilePath);
    // canonicalFilePath is empty when the file does not exist, and the absolute path is used then
    // instead.
    const QString path =
        info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    return QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).left(4).toHex());
}

int RemoveStaleExportTemps(const QString& folder, const QString& tag) {
    const QRegularExpression own(QStringLiteral("^.+\\.") + QRegularExpression::escape(tag) +
                                 QStringLiteral("\\.tmp$"));
    int removed = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!own.match(name).hasMatch())
            continue;
        // Held by the lock while it is removed, so that no writer can take it up in between.
        FileLock lock;
        const QString path = dir.filePath(name);
        // A file another process holds fails acquire and stays; the lock taken here ends when lock
        // goes out of scope, after the unlink.
        if (lock.acquire(path) && ::unlink(QFile::encodeName(path).constData()) == 0)
            ++removed;
    }
    return removed;
}

bool FileLock::acquire(const QString& path) {
    release();
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0)
        return false;
    // LOCK_NB makes a lock held elsewhere fail at once rather than wait.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        release();
        return false;
    }
    path_ = path;
    heldFiles().append(path_);
    return true;
}

void FileLock::release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!path_.isEmpty())
        heldFiles().removeOne(path_);
    path_.clear();
}

void RemoveUnfinishedExportTemps() {
    for (const QString& path : std::as_const(heldFiles()))
        ::unlink(QFile::encodeName(path).constData());
}

int SyncFile(const QString& path, qint64* inode, qint64* size) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    // Zeroed, so inode and size come back 0 when fsync fails and fstat is never reached, or when
    // fstat fails.
    struct stat info {};
    if (::fsync(fd) != 0 || ::fstat(fd, &info) != 0)
        error = errno;
    ::close(fd);
    *inode = static_cast<qint64>(info.st_ino);
    *size = static_cast<qint64>(info.st_size);
    // The file's name in its folder too: the record of the rename, committed next, names it.
    if (error == 0) {
        const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || ::fsync(folder) != 0)
            error = errno;
        if (folder >= 0)
            ::close(folder);
    }
    return error;
}

} // namespace interchange
