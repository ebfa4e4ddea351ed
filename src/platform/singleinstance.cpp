#include "platform/singleinstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QtDebug>

namespace platform {

SingleInstance::SingleInstance(const QString& folder) : folder_(folder) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFilePath(const QString& appName) const {
    QString folder = folder_;
    if (folder.isEmpty()) {
        // The same file the settings store of appName uses; only its folder is wanted.
        const QSettings store(QSettings::IniFormat, QSettings::UserScope, appName, appName);
        folder = QFileInfo(store.fileName()).absolutePath();
    }
    return QDir(folder).filePath(appName + QStringLiteral(".lock"));
}

bool SingleInstance::tryLock(const QString& appName) {
    if (isLocked())
        return true;
    const QString path = lockFilePath(appName);
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto lock = std::make_unique<QLockFile>(path);
    // The program runs for hours: age alone must never make a live copy's lock look stale. A lock
    // whose process is gone is still recognised as stale and removed.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        lock_ = std::move(lock);
        return true;
    }
    if (lock->error() == QLockFile::LockFailedError)
        return false;
    qWarning("Cannot create the instance lock %s; going on without it", qPrintable(path));
    return true;
}

bool SingleInstance::isLocked() const {
    return lock_ && lock_->isLocked();
}

void SingleInstance::unlock() {
    lock_.reset();
}

} // namespace platform
