// Compacting a closed file into a new one, and repairing a damaged file from what can still be read.

#include "store/engine/detail.h"
#include "store/engine/recover.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace dao {
namespace detail {

namespace {

// VACUUM INTO does not sync what it writes.
bool syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Moves nothing: gives the damaged original a second name beside it, never taking a name that is
// already there, so that the rebuilt file can then replace it in one step.
QString keepDamaged(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1; n < 1000; ++n) {
        const QString mark = n == 1 ? QStringLiteral(" (damaged)") : QStringLiteral(" (damaged %1)").arg(n);
        const QString copy = info.dir().filePath(info.completeBaseName() + mark + suffix);
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(copy).constData()) == 0)
            return copy;
        if (errno == EEXIST)
            continue;
        // a file system without hard links: copy it, still never over another file
        if (QFileInfo::exists(copy))
            continue;
        if (QFile::copy(path, copy) && syncFile(copy))
            return copy;
        QFile::remove(copy);
        return QString();
    }
    return QString();
}

} // namespace
} // namespace detail

using namespace detail;

namespace DBEngine {

void CompactDatabase(const QString& source, const QString& target, bool sourceReadOnly) {
    if (QFileInfo::exists(target))
        raise(errTargetExists, QStringLiteral("Database '%1' already exists.").arg(target));
    Handle src;
    src.db = sourceReadOnly ? openForReading(source) : openExclusive(source);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(src.db, "VACUUM INTO ?1", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray t = target.toUtf8();
        sqlite3_bind_text(stmt, 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    // What failed, read before the statement goes (an I/O error's cause is that of the last call).
    const int number = rc == SQLITE_OK ? 0 : errorNumberOf(src.db, sqlite3_extended_errcode(src.db));
    const QString message = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(src.db));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) {
        // a full disk leaves a part-written target behind
        QFile::remove(target);
        if (number == errDiskFull)
            raise(errDiskFull, diskFullText());
        raise(number, QStringLiteral("Could not compact '%1': %2").arg(source, message));
    }
    if (!syncFile(target)) {
        QFile::remove(target);
        raise(errDiskIO, QStringLiteral("Could not write '%1' to disk.").arg(target));
    }
}

RepairReport RepairDatabase(const QString& path, const QString& templatePath) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        raise(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    // A file held by another program, or one we may not write, is not ours to rebuild.
    try {
        Handle probe;
        probe.db = openExclusive(path);
    } catch (const DbError& e) {
        if (e.number() == errOpenedExclusively || e.number() == errReadOnly)
            throw;
    }
    // A file that opens and holds everything opening asks for needs nothing.
    if (timerFileUsable(path, templatePath, true))
        return {};

    const QString rebuilt = path + QStringLiteral(".rebuild");
    const RecoveryResult recovered = recoverTimerFile(path, templatePath, rebuilt);
    if (!syncFile(rebuilt)) {
        QFile::remove(rebuilt);
        raise(errDiskIO, QStringLiteral("Could not write the repaired file '%1'.").arg(rebuilt));
    }
    // Success is only what the program can then open.
    if (!timerFileUsable(rebuilt, templatePath, false)) {
        QFile::remove(rebuilt);
        raise(errUnrecognizedFormat, QStringLiteral("The file '%1' is damaged beyond repair.").arg(path));
    }
    RepairReport report;
    report.rowsKept = recovered.rowsKept;
    report.rowsUnreadable = recovered.rowsUnreadable;
    report.rowsUnplaced = recovered.rowsUnplaced;
    report.damagedCopy = keepDamaged(path);
    if (report.damagedCopy.isEmpty()) {
        QFile::remove(rebuilt);
        raise(errDiskIO,
              QStringLiteral("Could not keep the damaged file '%1' beside its repaired copy.").arg(path));
    }
    if (std::rename(QFile::encodeName(rebuilt).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(rebuilt);
        QFile::remove(report.damagedCopy); // the original is still in its place
        raise(errDiskIO, QStringLiteral("Could not replace '%1' with its repaired copy.").arg(path));
    }
    return report;
}

bool IsRepairable(const QString& path, const QString& templatePath) {
    return holdsDatabase(path, templatePath);
}

} // namespace DBEngine
} // namespace dao
