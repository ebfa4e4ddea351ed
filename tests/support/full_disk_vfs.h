#pragma once

#include <QByteArray>

namespace testing_support {

// An SQLite file system that behaves as a full disk for files whose name ends in a given suffix:
// writes to them fail with SQLITE_FULL, or with an I/O error whose cause (the file system's last
// error) is the given errno. Everything else goes to the real file system.
class FullDiskVfs {
public:
    // Registers the file system (once) and points the engine at it.
    explicit FullDiskVfs(const QByteArray& failingSuffix, int ioErrorCause = 0);
    ~FullDiskVfs(); // the engine goes back to the default file system
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;
};

} // namespace testing_support
