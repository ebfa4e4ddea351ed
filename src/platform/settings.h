#pragma once

#include <QString>

// The per-user settings store: application "vttimer", sections and keys as the program names them,
// kept in an INI file. Tests point it at a temporary folder with setSettingsFolder.
namespace platform {
void setSettingsFolder(const QString& folder);
// The file the settings store of appName is kept in. Asked first, it opens the store (which the
// program then uses), rather than a second one that would read the files again.
QString settingsFileName(const QString& appName);
// Writes the changes to the file now.
void syncSettings();
// Changes made from now on are held back, not written, until writeHeldSettings writes them
// together: the program's start writes its settings once, after its window is shown, and never
// waits on the disk before.
void holdSettingsWrites();
// Writes what was held back, if anything; later changes are written as usual.
void writeHeldSettings();
} // namespace platform

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value);
void DeleteSetting(const QString& appName, const QString& section, const QString& key);
