#include "maintenance/fileoperations.h"

#include "maintenance/safefile.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/engine/dao.h"
#include "store/shared.h"

#include <QFileInfo>

namespace maintenance {

namespace {

FileResult compactOver(const QString& source, const QString& target) {
    if (isProtected(target))
        return FileResult::TargetProtected;
    try {
        compactInto(source, target);
    } catch (const dao::DbError& e) {
        return e.number() == dao::errDiskFull ? FileResult::DiskFull : FileResult::CompactFailed;
    }
    return FileResult::Done;
}

} // namespace

// Its read-only mark is the file's own, whoever asks: a file without the owner's write permission
// is protected even from a user who could write it anyway.
bool isProtected(const QString& path) {
    if (!FileExists(path))
        return false;
    const QFileInfo info(path);
    return !info.isWritable() || !info.permission(QFile::WriteOwner);
}

FileResult backUpFile(const QString& path, const QString& backup) {
    // the earlier backup stays whole until the new one is complete
    return compactOver(path, backup);
}

bool rememberBackupPath(const QString& backup) {
    try {
        CPrefs::SaveStrSettingOrRaiseFull(LoadResString(3541), LoadResString(3542), backup);
        return true;
    } catch (const dao::DbError&) {
        return false; // outside any transaction: the setting is as it was
    }
}

QString backupPathNotKept() {
    return LoadResString(7563) + QString::number(dao::errDiskFull) + QStringLiteral(" - ") +
           dao::DbError::diskFullText() +
           QStringLiteral("\rIts path is not kept to be proposed for the next backup.");
}

FileResult restoreFile(const QString& backup, const QString& target) {
    // the target, even the file that was open, stays whole until the restored copy is complete
    return compactOver(backup, target);
}

FileResult condenseFile(const QString& path, const QString& backup, const QString& temp) {
    if (isProtected(backup))
        return FileResult::TargetProtected;
    if (!removeFile(temp))
        return FileResult::TempNotRemoved;
    try {
        dao::DBEngine::CompactDatabase(path, temp);
    } catch (const dao::DbError& e) {
        return e.number() == dao::errDiskFull ? FileResult::DiskFull : FileResult::CompactFailed;
    }
    // The uncondensed file takes the backup name as a second name, so that the timer file's name
    // never stands empty: the compacted copy then replaces it in one step.
    if (!keepAs(path, backup)) {
        removeFile(temp);
        return FileResult::KeepFailed;
    }
    if (!replaceFile(temp, path)) {
        removeFile(temp);
        // The timer file stays as it was, and may be opened again: the backup must not stay a
        // second name of it.
        separateCopy(path, backup);
        return FileResult::ReplaceFailed;
    }
    return FileResult::Done;
}

} // namespace maintenance
