#pragma once

// An export whose marks are committed but whose file has not yet taken its name. The export writes
// its file under a temporary name beside the chosen one and syncs it; then the marks and this
// record commit together; then the file is renamed and the record cleared. A process ended between
// those steps leaves the record, and the next open of the timer file finishes the rename, so that
// the export file is there exactly when its activities are marked.
//
// The record is kept in the timer file's "ExportFile" setting ("Prefs - Startup"), which otherwise
// holds the last export path: while an export is pending it holds the record instead, as a JSON
// object, and the rename's completion puts the path back.

#include <QString>

#include <optional>

struct PendingExport {
    QString target;    // the export file's full path
    QString temporary; // the full path the complete file was written under
    qint64 inode = 0;  // the file's identity and size when it was synced
    qint64 size = 0;

    QString toSetting() const;
    // The record a setting holds; nothing for a plain path.
    static std::optional<PendingExport> fromSetting(const QString& value);
};

namespace pending_export {
inline const QString Section = QStringLiteral("Prefs - Startup");
inline const QString Key = QStringLiteral("ExportFile");
// The longest setting the field takes.
constexpr int SettingWidth = 2048;
} // namespace pending_export

// Finishes an export the open timer file records as pending: the synced file takes its name (or has
// already), and the setting holds the export path again. Answers "" when there was nothing to do or
// it was done; otherwise what the user must be told (the file is gone: its activities stay marked).
QString CompletePendingExport();

// The rename of the complete file to its name, made durable: the folder is synced after it. 0 or
// the error number.
int RenameDurably(const QString& from, const QString& to);
