/* Preloaded into chronel-cli by the kill and full-disk tests: counts the calls that change files
 * (writes to files, syncs, renames, removals, truncations) and
 *  - with CHRONEL_KILL_AT=n, ends the process with SIGKILL just before call n, after naming it on
 *    standard error;
 *  - with CHRONEL_FULL_AT=n, makes the disk full from call n on: every write that would make a file
 *    longer fails with ENOSPC (writes within a file's length still succeed, as on a real disk),
 *    or with the errno CHRONEL_FULL_ERRNO gives (EDQUOT: a quota, which SQLite reports as an I/O
 *    error, not as SQLITE_FULL);
 *  - with CHRONEL_COUNT_CALLS set, says on standard error how many calls there were when the
 *    process ends normally ("calls: n").
 * Writes to the standard streams are not counted. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

static long killAt = -2;
static long fullAt = -1;
static int fullErrno = ENOSPC;
static long calls = 0;

static void say(const char* text) {
    syscall(SYS_write, 2, text, strlen(text));
}

static void step(const char* what, int fd, const char* path) {
    if (killAt == -2) {
        const char* at = getenv("CHRONEL_KILL_AT");
        const char* full = getenv("CHRONEL_FULL_AT");
        killAt = at ? atol(at) : -1;
        fullAt = full ? atol(full) : -1;
        const char* cause = getenv("CHRONEL_FULL_ERRNO");
        if (cause)
            fullErrno = atoi(cause);
    }
    if (fd >= 0 && fd <= 2)
        return;
    if (++calls != killAt)
        return;
    char target[512] = "";
    if (path) {
        snprintf(target, sizeof target, "%s", path);
    } else {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, target, sizeof target - 1);
        target[n > 0 ? n : 0] = '\0';
    }
    const char* name = strrchr(target, '/');
    char line[700];
    snprintf(line, sizeof line, "\nkilled before call %ld: %s %s\n", calls, what, name ? name + 1 : target);
    say(line);
    raise(SIGKILL);
}

__attribute__((destructor)) static void tell(void) {
    if (!getenv("CHRONEL_COUNT_CALLS"))
        return;
    char line[64];
    snprintf(line, sizeof line, "\ncalls: %ld\n", calls);
    say(line);
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

/* Whether a write of size bytes at offset (-1: the file position) finds the disk full. */
static int full(int fd, size_t size, off_t offset) {
    struct stat info;
    if (fullAt < 0 || calls < fullAt || fd <= 2 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    if (offset < 0)
        offset = lseek(fd, 0, SEEK_CUR);
    if (offset >= 0 && offset + (off_t)size <= info.st_size)
        return 0;
    errno = fullErrno;
    return 1;
}

ssize_t write(int fd, const void* buffer, size_t size) {
    step("write", fd, NULL);
    if (full(fd, size, -1))
        return -1;
    return REAL(write)(fd, buffer, size);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
    step("pwrite", fd, NULL);
    if (full(fd, size, offset))
        return -1;
    return REAL(pwrite)(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t offset) {
    step("pwrite", fd, NULL);
    if (full(fd, size, offset))
        return -1;
    return REAL(pwrite64)(fd, buffer, size, offset);
}

int fsync(int fd) {
    step("fsync", fd, NULL);
    return REAL(fsync)(fd);
}

int fdatasync(int fd) {
    step("fdatasync", fd, NULL);
    return REAL(fdatasync)(fd);
}

int ftruncate(int fd, off_t length) {
    step("ftruncate", fd, NULL);
    return REAL(ftruncate)(fd, length);
}

int rename(const char* from, const char* to) {
    step("rename", -1, from);
    return REAL(rename)(from, to);
}

int unlink(const char* path) {
    step("unlink", -1, path);
    return REAL(unlink)(path);
}
