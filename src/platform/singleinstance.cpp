#include "platform/singleinstance.h"

#include "platform/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QtDebug>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

SingleInstance::SingleInstance(const QString& folder) : folder_(folder) {}

SingleInstance::~SingleInstance() {
    unlock();
}

QString SingleInstance::lockFilePath(const QString& appName) const {
    QString folder = folder_;
    if (folder.isEmpty()) {
        // The same file the settings store of appName uses; only its folder is wanted.
        folder = QFileInfo(settingsFileName(appName)).absolutePath();
    }
    return QDir(folder).filePath(appName + QStringLiteral(".lock"));
}

bool SingleInstance::tryLock(const QString& appName) {
    if (isLocked())
        return true;
    const QString path = lockFilePath(appName);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    // A copy ending removes its lock file while it still holds it: a file opened just before that
    // is no longer the one at the path, and locking it would let a second copy run. Such a file is
    // let go and the path opened again.
    for (int attempt = 0; fd < 0; ++attempt) {
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            qWarning("Cannot create the instance lock %s; going on without it", qPrintable(path));
            return true;
        }
        // The kernel's lock on the open file: held while this object holds the file, let go when
        // the process ends however it ends, so a dead copy's lock is never in the way and a live
        // copy's never looks stale. Nothing of it needs to reach the disk.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return false;
            qWarning("Cannot take the instance lock %s; going on without it", qPrintable(path));
            return true;
        }
        struct stat held {};
        struct stat atPath {};
        const bool same = ::fstat(fd, &held) == 0 && ::stat(name.constData(), &atPath) == 0 &&
                          held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino;
        if (!same) {
            ::close(fd);
            fd = -1;
            if (attempt == 10) {
                qWarning("Cannot take the instance lock %s; going on without it", qPrintable(path));
                return true;
            }
        }
    }
    // Who holds it, as earlier versions wrote it (process, program, host): an earlier version
    // started beside this one reads it and sees a running copy.
    const QByteArray holder = QByteArray::number(static_cast<qint64>(::getpid())) + '\n' +
                              QCoreApplication::applicationName().toUtf8() + '\n' +
                              QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) != 0 || ::write(fd, holder.constData(), static_cast<size_t>(holder.size())) < 0)
        qWarning("Cannot write the instance lock %s", qPrintable(path));
    fd_ = fd;
    path_ = name;
    return true;
}

bool SingleInstance::isLocked() const {
    return fd_ >= 0;
}

void SingleInstance::unlock() {
    if (fd_ < 0)
        return;
    // Removed while still held, so that no later copy finds this file free in between.
    ::unlink(path_.constData());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

} // namespace platform
