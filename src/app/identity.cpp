#include "app/identity.h"

#include "appinfo.h"

#include <QApplication>
#include <QDir>

void SetApplicationIdentity() {
    QCoreApplication::setOrganizationDomain(QStringLiteral(CHRONEL_ORG_DOMAIN));
    QCoreApplication::setApplicationName(QStringLiteral(CHRONEL_APP_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(CHRONEL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(CHRONEL_APP_ID));
    // The application's icon is the one of every window that sets none of its own.
    QApplication::setWindowIcon(ApplicationIcon());
}

QIcon ApplicationIcon() {
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons"));
    for (const QString& file : sizes.entryList({QStringLiteral("*.png")}, QDir::Files))
        icon.addFile(sizes.filePath(file));
    return icon;
}
