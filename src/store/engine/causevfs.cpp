// The file system the engine opens its files through: the one SQLite would use (or the one set for
// tests), with the cause of the last write, sync or truncation it refused kept for the thread.
//
// SQLite asks the file system for a failure's cause (sqlite3_system_errno) only when it reports
// the error; the Unix file system answers with errno as it is then. A failure at a commit is
// reported after the rollback that follows it, whose calls may have replaced errno: a disk that
// had no room for the commit came out as a plain I/O error. The cause read here is the one the
// file system gave as it refused the call.

#include "store/engine/detail.h"

#include <cstring>
#include <map>
#include <mutex>

namespace dao::detail {

namespace {

struct Refusal {
    int code = 0;  // the extended code the file system answered with
    int cause = 0; // its error number then
};
thread_local Refusal lastRefusal;

struct CauseFile {
    sqlite3_file base;
    sqlite3_file* real;
    sqlite3_vfs* vfs; // the file system below
};

sqlite3_file* realOf(sqlite3_file* f) {
    return reinterpret_cast<CauseFile*>(f)->real;
}

sqlite3_vfs* below(sqlite3_vfs* vfs) {
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

// Keeps the cause of a refused write, sync or truncation; read at once, before anything else can
// change it.
int noted(sqlite3_file* f, int rc) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_IOERR || primary == SQLITE_FULL) {
        sqlite3_vfs* vfs = reinterpret_cast<CauseFile*>(f)->vfs;
        lastRefusal = {rc, vfs->xGetLastError ? vfs->xGetLastError(vfs, 0, nullptr) : 0};
    }
    return rc;
}

int fileClose(sqlite3_file* f) {
    const int rc = realOf(f)->pMethods ? realOf(f)->pMethods->xClose(realOf(f)) : SQLITE_OK;
    sqlite3_free(realOf(f));
    return rc;
}
int fileRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
    return realOf(f)->pMethods->xRead(realOf(f), p, n, o);
}
int fileWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    return noted(f, realOf(f)->pMethods->xWrite(realOf(f), p, n, o));
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return noted(f, realOf(f)->pMethods->xTruncate(realOf(f), size));
}
int fileSync(sqlite3_file* f, int flags) {
    return noted(f, realOf(f)->pMethods->xSync(realOf(f), flags));
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int fileLock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int fileUnlock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int fileCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int fileSectorSize(sqlite3_file* f) {
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int fileDeviceCharacteristics(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int fileShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f) {
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int fileShmUnmap(sqlite3_file* f, int deleteFlag) {
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, p);
}

// A file below with shared memory and memory mapping gets them here too; one without, not.
const sqlite3_io_methods methodsV3 = {3,
                                      fileClose,
                                      fileRead,
                                      fileWrite,
                                      fileTruncate,
                                      fileSync,
                                      fileSize,
                                      fileLock,
                                      fileUnlock,
                                      fileCheckReservedLock,
                                      fileControl,
                                      fileSectorSize,
                                      fileDeviceCharacteristics,
                                      fileShmMap,
                                      fileShmLock,
                                      fileShmBarrier,
                                      fileShmUnmap,
                                      fileFetch,
                                      fileUnfetch};
const sqlite3_io_methods methodsV1 = {1,
                                      fileClose,
                                      fileRead,
                                      fileWrite,
                                      fileTruncate,
                                      fileSync,
                                      fileSize,
                                      fileLock,
                                      fileUnlock,
                                      fileCheckReservedLock,
                                      fileControl,
                                      fileSectorSize,
                                      fileDeviceCharacteristics,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = reinterpret_cast<CauseFile*>(file);
    f->base.pMethods = nullptr;
    f->vfs = below(vfs);
    f->real = static_cast<sqlite3_file*>(sqlite3_malloc(f->vfs->szOsFile));
    if (!f->real)
        return SQLITE_NOMEM;
    std::memset(f->real, 0, static_cast<size_t>(f->vfs->szOsFile));
    const int rc = f->vfs->xOpen(f->vfs, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK || !f->real->pMethods) {
        // SQLite closes a file only when its methods are set: what the file system below opened
        // on the way is closed here.
        if (f->real->pMethods)
            f->real->pMethods->xClose(f->real);
        sqlite3_free(f->real);
        f->real = nullptr;
        return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
    }
    f->base.pMethods = f->real->pMethods->iVersion >= 3 ? &methodsV3 : &methodsV1;
    return SQLITE_OK;
}
int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return below(vfs)->xDelete(below(vfs), name, syncDir);
}
int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return below(vfs)->xAccess(below(vfs), name, flags, out);
}
int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return below(vfs)->xFullPathname(below(vfs), name, size, out);
}
void* vfsDlOpen(sqlite3_vfs* vfs, const char* name) {
    return below(vfs)->xDlOpen(below(vfs), name);
}
void vfsDlError(sqlite3_vfs* vfs, int size, char* out) {
    below(vfs)->xDlError(below(vfs), size, out);
}
void (*vfsDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return below(vfs)->xDlSym(below(vfs), handle, symbol);
}
void vfsDlClose(sqlite3_vfs* vfs, void* handle) {
    below(vfs)->xDlClose(below(vfs), handle);
}
int vfsRandomness(sqlite3_vfs* vfs, int size, char* out) {
    return below(vfs)->xRandomness(below(vfs), size, out);
}
int vfsSleep(sqlite3_vfs* vfs, int microseconds) {
    return below(vfs)->xSleep(below(vfs), microseconds);
}
int vfsCurrentTime(sqlite3_vfs* vfs, double* out) {
    return below(vfs)->xCurrentTime(below(vfs), out);
}
int vfsGetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return below(vfs)->xGetLastError ? below(vfs)->xGetLastError(below(vfs), size, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    sqlite3_vfs* b = below(vfs);
    if (b->iVersion >= 2 && b->xCurrentTimeInt64)
        return b->xCurrentTimeInt64(b, out);
    double days = 0;
    const int rc = b->xCurrentTime(b, &days);
    *out = static_cast<sqlite3_int64>(days * 86400000.0);
    return rc;
}

} // namespace

const char* engineVfsName() {
    static std::mutex mutex;
    static std::map<QByteArray, QByteArray> registered; // the file system below -> the engine's over it
    const std::lock_guard<std::mutex> lock(mutex);
    const QByteArray& chosen = vfsName();
    sqlite3_vfs* base = sqlite3_vfs_find(chosen.isEmpty() ? nullptr : chosen.constData());
    if (!base)
        return chosen.isEmpty() ? nullptr : chosen.constData(); // SQLite says it is not there
    const QByteArray key(base->zName);
    auto it = registered.find(key);
    if (it == registered.end()) {
        it = registered.emplace(key, QByteArrayLiteral("chronel-engine-") + key).first;
        auto* vfs = new sqlite3_vfs{}; // registered for the life of the process
        vfs->iVersion = 2;
        vfs->szOsFile = static_cast<int>(sizeof(CauseFile));
        vfs->mxPathname = base->mxPathname;
        vfs->zName = it->second.constData();
        vfs->pAppData = base;
        vfs->xOpen = vfsOpen;
        vfs->xDelete = vfsDelete;
        vfs->xAccess = vfsAccess;
        vfs->xFullPathname = vfsFullPathname;
        vfs->xDlOpen = vfsDlOpen;
        vfs->xDlError = vfsDlError;
        vfs->xDlSym = vfsDlSym;
        vfs->xDlClose = vfsDlClose;
        vfs->xRandomness = vfsRandomness;
        vfs->xSleep = vfsSleep;
        vfs->xCurrentTime = vfsCurrentTime;
        vfs->xGetLastError = vfsGetLastError;
        vfs->xCurrentTimeInt64 = vfsCurrentTimeInt64;
        sqlite3_vfs_register(vfs, 0);
    }
    return it->second.constData();
}

int refusalCause(int sqliteCode) {
    const Refusal& r = lastRefusal;
    if (r.code == 0)
        return 0;
    // A code without its extended part (a connection without extended codes) matches any refusal
    // of its kind.
    const bool matches =
        sqliteCode == r.code || (sqliteCode == (sqliteCode & 0xff) && sqliteCode == (r.code & 0xff));
    return matches ? r.cause : 0;
}

} // namespace dao::detail
