#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The previous-instance test: one running copy per user. A lock file beside the user's settings
// store (so a test's temporary settings folder gets its own lock) is held while this object lives.
// The lock of a copy that died without removing it is taken over.
class SingleInstance {
public:
    // folder: where the lock file goes; empty = the folder of the settings store of appName.
    explicit SingleInstance(const QString& folder = QString());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False only when another running copy holds the lock. When the lock file cannot be written at
    // all (no such folder, no permission), nobody can be holding it, and the answer is true.
    // Asking again while this object holds the lock answers true.
    bool tryLock(const QString& appName);
    bool isLocked() const;
    void unlock();

    // The lock file of appName in the folder this object uses.
    QString lockFilePath(const QString& appName) const;

private:
    QString folder_;
    int fd_ = -1;     // the open lock file while this object holds the lock
    QByteArray path_; // its path, removed when the lock is let go
};

} // namespace platform
