#pragma once

#include <QString>

// The per-user settings store: application "vttimer", sections and keys as the program names them,
// kept in an INI file. Tests point it at a temporary folder with setSettingsFolder.
namespace platform {
void setSettingsFolder(const QString& folder);
void syncSettings();
} // namespace platform

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value);
void DeleteSetting(const QString& appName, const QString& section, const QString& key);
