#pragma once

#include <QString>

// The per-user settings store: application "vttimer", sections and keys as the program names them,
// kept in an INI file. Tests point it at a temporary folder with setSettingsFolder.
namespace platform {
void setSettingsFolder(const QString& folder);
// Writes the changes to the file now.
void syncSettings();
// Changes made from now on are written together the first time the event loop has nothing left
// to do (it is about to wait), right after it, instead of each time events are next processed:
// the program's start writes its settings once, after its window is shown, and never waits on
// the disk before. Later changes are written as usual. Needs the application's event loop.
void writeSettingsWhenFirstIdle();
} // namespace platform

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value);
void DeleteSetting(const QString& appName, const QString& section, const QString& key);
