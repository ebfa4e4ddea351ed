#include "platform/settings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>

#include <memory>

namespace platform {

namespace {

// One store, opened when first used, for the application it was opened for.
struct Store {
    QString appName;
    std::unique_ptr<QSettings> settings;
};

Store& store() {
    static Store s;
    return s;
}

// Holds the store's own write (the update it asks for when a value changes) back from
// holdSettingsWrites to writeHeldSettings.
class WriteHold : public QObject {
public:
    bool held = false;
    bool pending = false;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (held && event->type() == QEvent::UpdateRequest) {
            pending = true;
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

WriteHold& writeHold() {
    static WriteHold hold;
    return hold;
}

QSettings& settingsFor(const QString& appName) {
    auto& s = store();
    if (!s.settings || s.appName != appName) {
        s.settings =
            std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, appName, appName);
        s.settings->installEventFilter(&writeHold());
        s.appName = appName;
    }
    return *s.settings;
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
    store().settings.reset();
}

void syncSettings() {
    if (store().settings)
        store().settings->sync();
}

QString settingsFileName(const QString& appName) {
    const Store& s = store();
    if (!s.settings || s.appName == appName)
        return settingsFor(appName).fileName();
    return QSettings(QSettings::IniFormat, QSettings::UserScope, appName, appName).fileName();
}

void holdSettingsWrites() {
    writeHold().held = true;
}

void writeHeldSettings() {
    WriteHold& hold = writeHold();
    hold.held = false;
    if (!hold.pending)
        return;
    hold.pending = false;
    syncSettings();
}

} // namespace platform

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue) {
    return platform::settingsFor(appName).value(platform::keyPath(section, key), defaultValue).toString();
}

void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value) {
    platform::settingsFor(appName).setValue(platform::keyPath(section, key), value);
}

void DeleteSetting(const QString& appName, const QString& section, const QString& key) {
    platform::settingsFor(appName).remove(platform::keyPath(section, key));
}
