// The end of an export: the complete file goes on the disk and takes its name, with the marks
// committed in between together with the record of the pending rename (store/pendingexport.h).

#include "interchange/timeexport.h"

#include "platform/messages.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/pendingexport.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace interchange {

namespace {

const QChar CR = QChar(QChar::CarriageReturn);

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A list of IDs as one JSON array, bound as one parameter.
QString idArray(const std::vector<qint64>& ids) {
    QStringList numbers;
    numbers.reserve(static_cast<qsizetype>(ids.size()));
    for (qint64 id : ids)
        numbers << QString::number(id);
    return QLatin1Char('[') + numbers.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

// Puts the complete file on the disk, commits the marks with the record of its rename, and gives
// it its name. False, after the message, when the file did not take its name: then nothing is
// marked.
bool ExportWriter::finishFile(dao::Transaction& marks) {
    if (finalPath_.isEmpty()) {
        marks.commit();
        return true;
    }
    PendingExport record;
    record.target = QFileInfo(finalPath_).absoluteFilePath();
    record.temporary = tempPath_;
    const Synced synced = awaitSync();
    int error = synced.error;
    record.inode = synced.inode;
    record.size = synced.size;
    if (error == 0) {
        // In the marks' transaction: a full disk here gives it up as one at the commit does.
        CPrefs::SaveStrSettingOrRaiseFull(pending_export::Section, pending_export::Key, record.toSetting());
        marks.commit();
        error = RenameDurably(tempPath_, record.target);
        if (error != 0)
            undoMarks();
    }
    if (error != 0) {
        lastError_ = systemError(error);
        ShowMsg(LoadResString(2019) + CR + LoadResString(error == ENOSPC || error == EDQUOT ? 2020 : 2021),
                platform::vbCritical);
        return false;
    }
    tempPath_.clear();
    tempLock_.release();
    CPrefs::SaveStrSetting(pending_export::Section, pending_export::Key, finalPath_);
    return true;
}

// Syncs the complete, closed file on a thread of its own. Where no thread can be had, awaitSync
// syncs it instead.
void ExportWriter::startSync() {
    if (finalPath_.isEmpty())
        return;
    try {
        sync_ = std::async(std::launch::async, [path = tempPath_, sync = fileSync_] {
            Synced done;
            done.error = sync(path, &done.inode, &done.size);
            return done;
        });
    } catch (const std::system_error&) {
        sync_ = {};
    }
}

// The outcome of the file's sync, once it has ended.
ExportWriter::Synced ExportWriter::awaitSync() {
    if (sync_.valid())
        return sync_.get();
    Synced done;
    done.error = fileSync_(tempPath_, &done.inode, &done.size);
    return done;
}

// The file could not take its name after the marks were committed: they are taken back, with the
// record, in one step.
void ExportWriter::undoMarks() {
    dao::Transaction undo;
    for (const auto& entry :
         {std::pair{"Activities", &markedActivities_}, std::pair{"Names", &markedNames_}}) {
        const char* table = entry.first;
        auto* ids = entry.second;
        if (ids->empty())
            continue;
        dao::Statement unmark =
            PrepareStatement(QStringLiteral("UPDATE \"%1\" SET \"Exported\" = 0 WHERE \"ID\" IN "
                                            "(SELECT value FROM json_each(?1))")
                                 .arg(QLatin1String(table)));
        std::sort(ids->begin(), ids->end());
        DeliverGuarded([&] {
            unmark.bindText(1, idArray(*ids));
            unmark.exec();
            unmark.close();
            return true;
        });
    }
    CPrefs::SaveStrSetting(pending_export::Section, pending_export::Key, finalPath_);
    DeliverGuarded([&] {
        undo.commit();
        return true;
    });
}

} // namespace interchange
