#pragma once

#include <QByteArray>

namespace testing_support {

// An SQLite file system that behaves as a full disk for files whose name ends in a given suffix:
// writes to them fail with SQLITE_FULL, or with an I/O error whose cause (the file system's last
// error) is the given errno. Everything else goes to the real file system.
class FullDiskVfs {
public:
    // How the cause of an I/O error is told. Kept: the file system's last error is the cause from
    // then on. AsErrno: as the Unix file system tells it, the refused write sets errno and the last
    // error is errno as it is when SQLite asks (which later calls may have changed).
    enum class Cause { Kept, AsErrno };
    // Registers the file system (once) and points the engine at it.
    explicit FullDiskVfs(const QByteArray& failingSuffix, int ioErrorCause = 0, Cause told = Cause::Kept);
    ~FullDiskVfs(); // the engine goes back to the default file system
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;
};

} // namespace testing_support
