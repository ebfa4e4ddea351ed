/*
 * Each copy is first written and synced under the staging name, which is the target's path plus
 * ".partial", and then renamed over the target through replaceFile. compactInto, copyInto and
 * keepAs each remove a staging file left from an earlier run before they start, and remove their
 * own staging file when the rename fails. separateCopy is built on copyInto. The rename goes
 * through renameFunction, so setRenameFunction changes it for every replacement here at once.
 */
#include "maintenance/safefile.h"

#include "store/engine/dao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace maintenance {

namespace {

int systemRename(const char* from, const char* to) {
    return std::rename(from, to);
}

RenameFunction renameFunction = systemRename;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Opens the path with the given flags only so that it can call fsync on it; false when either the
// open or the fsync fails, and the descriptor is closed in both cases.
bool syncPath(const QString& path, int flags) {
    const int fd = ::open(native(path).constData(), flags);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A rename is only on the disk once its folder is.
void syncFolder(const QString& file) {
    syncPath(QFileInfo(file).absolutePath(), O_RDONLY | O_DIRECTORY);
}

bool byteCopy(const QString& from, const QString& to) {
    // QFile::copy fails when the destination already exists, so any old file there is cleared
    // first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    if (!syncPath(to, O_RDONLY)) {
        QFile::remove(to);
        return false;
    }
    return true;
}

} // namespace

QString stagingPath(const QString& target) {
    return target + QStringLiteral(".partial");
}

QString withLastThree(const QString& path, const QString& three) {
    return path.left(path.size() - 3) + three;
}

bool removeFile(const QString& path) {
    // exists() follows links, so a dangling symlink reads as absent, yet it still takes up the
    // name and must be removed.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    return QFile::remove(path);
}

void compactInto(const QString& source, const QString& target) {
    const QString staging = stagingPath(target);
    // what a killed earlier run left behind
    removeFile(staging);
    dao::DBEngine::CompactDatabase(source, staging); // written and synced, or gone
    if (!replaceFile(staging, target)) {
        QFile::remove(staging);
        // A failed rename is raised as a DbError, so callers handle one error type whether the
        // compaction or the rename failed.
        throw dao::DbError(dao::errReadOnly, QStringLiteral("Could not replace '%1'.").arg(target));
    }
}

bool copyInto(const QString& source, const QString& target) {
    const QString staging = stagingPath(target);
    removeFile(staging);
    if (!byteCopy(source, staging))
        return false;
    // an installed template may be read-only; the copy is the user's own file
    QFile::setPermissions(staging,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (!replaceFile(staging, target)) {
        QFile::remove(staging);
        return false;
    }
    return true;
}

bool keepAs(const QString& path, const QString& target) {
    const QString staging = stagingPath(target);
    removeFile(staging);
    // A hard link needs no copy of the data; when link fails, a synced byte copy is made instead.
    if (::link(native(path).constData(), native(staging).constData()) != 0 && !byteCopy(path, staging)) {
        QFile::remove(staging);
        return false;
    }
    if (!replaceFile(staging, target)) {
        QFile::remove(staging);
        return false;
    }
    return true;
}

bool separateCopy(const QString& path, const QString& target) {
    if (copyInto(path, target))
        return true;
    // target may still be keepAs's second name of path; removing it leaves path as the only name.
    removeFile(target);
    return false;
}

bool replaceFile(const QString& from, const QString& to) {
    if (renameFunction(native(from).constData(), native(to).constData()) != 0)
        return false;
    // The rename has already happened, so the result of the folder sync does not change the
    // answer.
    syncFolder(to);
    return true;
}

void setRenameFunction(RenameFunction rename) {
    renameFunction = rename ? rename : systemRename;
}

} // namespace maintenance
