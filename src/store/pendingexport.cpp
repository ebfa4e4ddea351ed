/*
 * Keeps and finishes the record of an export whose marks are committed before its file is renamed.
 * toSetting and fromSetting turn the record into the compact JSON text held in the export setting
 * and back, and a leading brace tells a record from a plain path. CompletePendingExport reads that
 * setting and checks, by inode and size, whether the synced file still has its temporary name or
 * already has its target name. It renames the file with RenameDurably when needed and puts the
 * plain target path back in the setting.
 */
#include "store/pendingexport.h"

#include "store/access.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keys of the record's JSON object; fromSetting reads back only these names.
const QString kTarget = QStringLiteral("export to");
const QString kTemporary = QStringLiteral("written as");
const QString kInode = QStringLiteral("inode");
const QString kSize = QStringLiteral("size");

// The identity of the file at path: whether it is the one the record names.
bool sameFile(const QString& path, const PendingExport& record) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // Inode and size must both match, so another file later created at the same path, or a file
    // whose length changed, is not the record's file; a failed stat (no file) also answers false.
    return static_cast<qint64>(info.st_ino) == record.inode &&
           static_cast<qint64>(info.st_size) == record.size;
}

} // namespace

QString PendingExport::toSetting() const {
    QJsonObject o;
    o.insert(kTarget, target);
    o.insert(kTemporary, temporary);
    // Kept as text so that a full 64-bit inode survives, since JSON numbers are held as doubles.
    o.insert(kInode, QString::number(inode));
    o.insert(kSize, QString::number(size));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<PendingExport> PendingExport::fromSetting(const QString& value) {
    if (!value.startsWith(QLatin1Char('{')))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(value.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    PendingExport record;
    record.target = o.value(kTarget).toString();
    record.temporary = o.value(kTemporary).toString();
    bool inodeOk = false;
    bool sizeOk = false;
    record.inode = o.value(kInode).toString().toLongLong(&inodeOk);
    record.size = o.value(kSize).toString().toLongLong(&sizeOk);
    // A missing key reads as an empty string, whose number conversion fails, so any absent field
    // rejects the whole record.
    if (record.target.isEmpty() || record.temporary.isEmpty() || !inodeOk || !sizeOk)
        return std::nullopt;
    return record;
}

int RenameDurably(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return errno;
    const QByteArray folder = QFile::encodeName(QFileInfo(to).absolutePath());
    // The rename changed the folder's entry, so the folder, not the file, is synced; when the
    // folder cannot be opened, the rename still counts as done.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return 0;
}

QString CompletePendingExport() {
    const auto record = PendingExport::fromSetting(
        CPrefs::GetStrSetting(pending_export::Section, pending_export::Key, QString()));
    if (!record)
        return {};
    QString problem;
    // The temporary name still holding the synced file means the rename never happened; otherwise
    // a target that is that file means the rename already took place, and only the setting is left
    // to restore.
    if (sameFile(record->temporary, *record)) {
        // The marks are in: the file takes its name now.
        if (const int error = RenameDurably(record->temporary, record->target); error != 0)
            return QStringLiteral("The export to %1 could not be finished: %2. Its activities are marked "
                                  "exported; the file is %3.")
                .arg(record->target, QString::fromLocal8Bit(std::strerror(error)), record->temporary);
    } else if (!sameFile(record->target, *record)) {
        problem = QStringLiteral("The export file %1 is missing although its activities were marked "
                                 "exported.")
                      .arg(record->target);
    }
    // Reached both on success and on a missing file, so the record is cleared either way and a
    // missing file is reported once; a failed rename returned above and keeps the record for the
    // next open.
    CPrefs::SaveStrSetting(pending_export::Section, pending_export::Key, record->target);
    return problem;
}
