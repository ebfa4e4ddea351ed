#include "platform/settings.h"

#include <QSettings>

#include <memory>

namespace platform {

namespace {

std::unique_ptr<QSettings>& storeFor(const QString& appName) {
    static QString storeApp;
    static std::unique_ptr<QSettings> store;
    if (!store || storeApp != appName) {
        store = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, appName, appName);
        storeApp = appName;
    }
    return store;
}

QString keyPath(const QString& section, const QString& key) {
    // Sections and keys may hold spaces and other characters; QSettings escapes them in the file,
    // but "/" would nest groups, so it is escaped here.
    QString s = section;
    QString k = key;
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return s + QLatin1Char('/') + k;
}

} // namespace

void setSettingsFolder(const QString& folder) {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    storeFor(QStringLiteral("vttimer")).reset();
}

void syncSettings() {
    if (auto& store = storeFor(QStringLiteral("vttimer")))
        store->sync();
}

} // namespace platform

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue) {
    auto& store = platform::storeFor(appName);
    return store->value(platform::keyPath(section, key), defaultValue).toString();
}

void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value) {
    auto& store = platform::storeFor(appName);
    store->setValue(platform::keyPath(section, key), value);
}

void DeleteSetting(const QString& appName, const QString& section, const QString& key) {
    auto& store = platform::storeFor(appName);
    store->remove(platform::keyPath(section, key));
}
