/*
 * Small string and path helpers that treat '/' as the only separator, plus the start folder for
 * file dialogs, taken from App().
 */
#include "store/shared.h"

#include "store/state.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
const QChar kSeparator = QLatin1Char('/');
}

int SplitString(const QString& text, QStringList& parts, const QString& delimiter, bool cumulative) {
    parts.clear();
    // An empty delimiter gives the whole text as one part, just as text without the delimiter
    // does.
    if (delimiter.isEmpty()) {
        parts << text;
        return 1;
    }
    qsizetype start = 0;
    while (true) {
        const qsizetype found = text.indexOf(delimiter, start, Qt::CaseSensitive);
        // Every delimiter ends a part, so empty parts are kept: 'A::B' split at ':' gives A, '',
        // B, and a trailing delimiter adds an empty last part.
        const QString part = text.mid(start, found < 0 ? -1 : found - start);
        if (cumulative && !parts.isEmpty())
            parts << parts.last() + delimiter + part;
        else
            parts << part;
        if (found < 0)
            break;
        start = found + delimiter.size();
    }
    return static_cast<int>(parts.size());
}

QString IndentName(const QString& qualifiedName) {
    if (qualifiedName.isEmpty())
        return {};
    QStringList parts;
    const int count = SplitString(qualifiedName, parts, QStringLiteral(":"), false);
    // Example: 'Cust:Job:Phase' splits into 3 parts, which gives eight spaces followed by 'Phase'.
    return QString(4 * (count - 1), QLatin1Char(' ')) + parts.last();
}

QString GetAppPath() {
    QString path = QCoreApplication::applicationDirPath();
    if (!path.endsWith(kSeparator))
        path += kSeparator;
    return path;
}

QString DefaultFileFolder() {
    const auto& app = App();
    return app.FilesFolder.isEmpty() ? app.AppPath : app.FilesFolder;
}

bool FileExists(const QString& path) {
    // A name with a wildcard never counts as an existing file, even when the file system would
    // accept it.
    if (path.isEmpty() || path.contains(QLatin1Char('*')) || path.contains(QLatin1Char('?')))
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QString GetFileName(const QString& path) {
    const qsizetype at = path.lastIndexOf(kSeparator);
    // Only '/' is looked for, so a path written with backslashes comes back whole.
    return at < 0 ? path : path.mid(at + 1);
}

QString GetFilePath(const QString& path) {
    const qsizetype at = path.lastIndexOf(kSeparator);
    return at < 0 ? QString() : path.left(at + 1);
}

QString GetFileExt(const QString& name) {
    const qsizetype at = name.indexOf(QLatin1Char('.'));
    return at < 0 ? QString() : name.mid(at + 1);
}

QString NullToStr(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return {};
    return value.toString();
}
