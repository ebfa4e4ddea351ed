#pragma once

#include <QByteArray>

#include <array>
#include <cerrno>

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

// The ways a write can be refused, for a table of cases: for want of room (SQLITE_FULL, or an I/O
// error caused by ENOSPC or EDQUOT), which is a full disk, and another I/O error, which is a damaged
// file for its handler.
struct WriteRefusal {
    const char* name;
    int cause; // 0: SQLITE_FULL
    bool damaged;
};
inline constexpr std::array<WriteRefusal, 4> WriteRefusals = {{
    {"full disk", 0, false},
    {"I/O error for want of room", ENOSPC, false},
    {"I/O error over quota", EDQUOT, false},
    {"another I/O error", EIO, true},
}};

} // namespace testing_support
