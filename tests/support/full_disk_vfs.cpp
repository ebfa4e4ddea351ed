/*
 * Wraps the default SQLite file system in a shim registered under its own name, so that writes to
 * files whose name ends in a set suffix are refused while every other call passes straight to the
 * real file system. The FullDiskVfs constructor registers the shim once, stores the suffix and
 * cause in file-scope globals, and points the engine at the shim by name; the destructor points it
 * back at the default. shimOpen, shimWrite and shimGetLastError read those globals, so a new
 * instance's cause applies even to shim files opened earlier.
 */
#include "full_disk_vfs.h"

#include "store/engine/dao.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace testing_support {

namespace {

// Read only in shimOpen: a file's full flag is fixed when it is opened, so changing the suffix
// later leaves files already open as they were.
QByteArray failingSuffix;
int ioErrorCause = 0; // 0: SQLITE_FULL
// When set, shimWrite puts the cause into errno and shimGetLastError reports errno as it stands at
// that later moment.
bool causeInErrno = false;
// The file system that was the default at the first registration; also serves as the
// registered-once flag.
sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs shimVfs;

// SQLite allocates szOsFile bytes, which is sizeof(ShimFile), for each file; base comes first so
// the pointer SQLite hands back can be cast to ShimFile. real is a separate allocation of the real
// file system's size.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool full;
};

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<ShimFile*>(f)->real;
}

// Closes the real file only if it has methods, then frees the real file's buffer in every case.
int shimClose(sqlite3_file* f) {
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    sqlite3_free(real(f));
    return rc;
}
int shimRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
    return real(f)->pMethods->xRead(real(f), p, n, o);
}
// A full file never reaches the real file. Cause 0 gives SQLITE_FULL, and any other cause gives
// SQLITE_IOERR_WRITE, whose cause SQLite then asks for through xGetLastError. For example, cause
// ENOSPC returns SQLITE_IOERR_WRITE and the last error becomes ENOSPC.
int shimWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    if (reinterpret_cast<ShimFile*>(f)->full) {
        if (causeInErrno)
            errno = ioErrorCause;
        return ioErrorCause != 0 ? SQLITE_IOERR_WRITE : SQLITE_FULL;
    }
    return real(f)->pMethods->xWrite(real(f), p, n, o);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 s) {
    return real(f)->pMethods->xTruncate(real(f), s);
}
int shimSync(sqlite3_file* f, int flags) {
    return real(f)->pMethods->xSync(real(f), flags);
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* s) {
    return real(f)->pMethods->xFileSize(real(f), s);
}
int shimLock(sqlite3_file* f, int l) {
    return real(f)->pMethods->xLock(real(f), l);
}
int shimUnlock(sqlite3_file* f, int l) {
    return real(f)->pMethods->xUnlock(real(f), l);
}
int shimCheckReservedLock(sqlite3_file* f, int* r) {
    return real(f)->pMethods->xCheckReservedLock(real(f), r);
}
int shimFileControl(sqlite3_file* f, int op, void* a) {
    return real(f)->pMethods->xFileControl(real(f), op, a);
}
int shimSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int shimDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

// Version 1 methods only: no shared memory, so no WAL, which timer files never use.
const sqlite3_io_methods shimMethods = {1,
                                        shimClose,
                                        shimRead,
                                        shimWrite,
                                        shimTruncate,
                                        shimSync,
                                        shimFileSize,
                                        shimLock,
                                        shimUnlock,
                                        shimCheckReservedLock,
                                        shimFileControl,
                                        shimSectorSize,
                                        shimDeviceCharacteristics,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};

int shimOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    shim->base.pMethods = nullptr;
    shim->real = static_cast<sqlite3_file*>(sqlite3_malloc(realVfs->szOsFile));
    std::memset(shim->real, 0, static_cast<size_t>(realVfs->szOsFile));
    const int rc = realVfs->xOpen(realVfs, name, shim->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        sqlite3_free(shim->real);
        return rc;
    }
    shim->full = name && QByteArray(name).endsWith(failingSuffix);
    shim->base.pMethods = &shimMethods;
    return SQLITE_OK;
}

int shimDelete(sqlite3_vfs*, const char* n, int s) {
    return realVfs->xDelete(realVfs, n, s);
}
int shimAccess(sqlite3_vfs*, const char* n, int f, int* r) {
    return realVfs->xAccess(realVfs, n, f, r);
}
int shimFullPathname(sqlite3_vfs*, const char* n, int o, char* out) {
    return realVfs->xFullPathname(realVfs, n, o, out);
}
void* shimDlOpen(sqlite3_vfs*, const char* n) {
    return realVfs->xDlOpen(realVfs, n);
}
void shimDlError(sqlite3_vfs*, int n, char* m) {
    realVfs->xDlError(realVfs, n, m);
}
void (*shimDlSym(sqlite3_vfs*, void* p, const char* s))(void) {
    return realVfs->xDlSym(realVfs, p, s);
}
void shimDlClose(sqlite3_vfs*, void* p) {
    realVfs->xDlClose(realVfs, p);
}
int shimRandomness(sqlite3_vfs*, int n, char* out) {
    return realVfs->xRandomness(realVfs, n, out);
}
int shimSleep(sqlite3_vfs*, int us) {
    return realVfs->xSleep(realVfs, us);
}
int shimCurrentTime(sqlite3_vfs*, double* t) {
    return realVfs->xCurrentTime(realVfs, t);
}
// Order matters here: with AsErrno, whatever errno is now; otherwise a nonzero kept cause;
// otherwise the real file system's own last error.
int shimGetLastError(sqlite3_vfs*, int n, char* m) {
    if (causeInErrno)
        return errno;
    if (ioErrorCause != 0)
        return ioErrorCause;
    return realVfs->xGetLastError(realVfs, n, m);
}

// Every method forwards to the real default file system except xOpen and xGetLastError. mxPathname
// is copied because path names come from the real file system. The 0 passed to
// sqlite3_vfs_register keeps the shim from becoming the default, so only connections that name it
// use it.
void registerOnce() {
    if (realVfs)
        return;
    realVfs = sqlite3_vfs_find(nullptr);
    std::memset(&shimVfs, 0, sizeof shimVfs);
    shimVfs.iVersion = 1;
    shimVfs.szOsFile = static_cast<int>(sizeof(ShimFile));
    shimVfs.mxPathname = realVfs->mxPathname;
    shimVfs.zName = "chronel-full-disk";
    shimVfs.xOpen = shimOpen;
    shimVfs.xDelete = shimDelete;
    shimVfs.xAccess = shimAccess;
    shimVfs.xFullPathname = shimFullPathname;
    shimVfs.xDlOpen = shimDlOpen;
    shimVfs.xDlError = shimDlError;
    shimVfs.xDlSym = shimDlSym;
    shimVfs.xDlClose = shimDlClose;
    shimVfs.xRandomness = shimRandomness;
    shimVfs.xSleep = shimSleep;
    shimVfs.xCurrentTime = shimCurrentTime;
    shimVfs.xGetLastError = shimGetLastError;
    sqlite3_vfs_register(&shimVfs, 0);
}

} // namespace

// Each instance overwrites the shared settings; the engine opens files through the shim by its
// registered name until the destructor resets it.
FullDiskVfs::FullDiskVfs(const QByteArray& suffix, int cause, Cause told) {
    registerOnce();
    failingSuffix = suffix;
    ioErrorCause = cause;
    causeInErrno = told == Cause::AsErrno;
    dao::DBEngine::setVfs(QByteArrayLiteral("chronel-full-disk"));
}

// Only the engine's file-system name is cleared; the shim stays registered and its settings stay
// in place.
FullDiskVfs::~FullDiskVfs() {
    dao::DBEngine::setVfs(QByteArray());
}

} // namespace testing_support
