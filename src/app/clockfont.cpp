#include "app/clockfont.h"

#include <QFontDatabase>

QString ClockFontFamily(const QStringList& installedFamilies) {
    // Arial first, then its metric-compatible faces in the order the font configuration accepts
    // them for it.
    for (const char* family : {"Arial", "Arimo", "Liberation Sans", "Albany", "Albany AMT"}) {
        const QString name = QString::fromLatin1(family);
        if (installedFamilies.contains(name, Qt::CaseInsensitive))
            return name;
    }
    return QStringLiteral("Arial");
}

QFont ClockFont() {
    QFont font(ClockFontFamily(QFontDatabase::families()));
    font.setPointSizeF(28.5);
    font.setBold(true);
    return font;
}
