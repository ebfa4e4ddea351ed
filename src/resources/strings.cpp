#include "resources/strings.h"

#include <QFile>
#include <QtGlobal>

// The resource lives in a static library, so nothing registers it unless we do. Q_INIT_RESOURCE
// declares a function and must not stand inside a namespace.
static void initStringResource() {
    Q_INIT_RESOURCE(resources);
}

namespace resources {

namespace {

// Undoes the escapes of a text; false for a lone or unknown escape.
bool unescape(QStringView text, QString& out) {
    // Most texts hold no escape: taken whole.
    if (!text.contains(u'\\')) {
        out = text.toString();
        return true;
    }
    out.clear();
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\') {
            out.append(c);
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i].unicode()) {
        case u'\\':
            out.append(u'\\');
            break;
        case u't':
            out.append(u'\t');
            break;
        case u'r':
            out.append(u'\r');
            break;
        case u'n':
            out.append(u'\n');
            break;
        default:
            return false;
        }
    }
    return true;
}

const QHash<int, QString>& table() {
    static const QHash<int, QString> strings = [] {
        initStringResource();
        QFile file(QStringLiteral(":/strings.tsv"));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("String table: cannot open %s", qPrintable(file.fileName()));
            return QHash<int, QString>();
        }
        return parseStringTable(file.readAll());
    }();
    return strings;
}

} // namespace

QHash<int, QString> parseStringTable(QByteArrayView data) {
    QHash<int, QString> strings;
    const QString all = QString::fromUtf8(data);
    int lineNumber = 0;
    for (QStringView line : QStringView(all).split(u'\n')) {
        ++lineNumber;
        // Tolerate a checkout with CR LF line ends; a CR inside a text is always escaped.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        bool isNumber = false;
        const int number = tab > 0 ? line.first(tab).toInt(&isNumber) : 0;
        QString text;
        if (!isNumber || !unescape(line.sliced(tab + 1), text)) {
            qWarning("String table: line %d is malformed", lineNumber);
            continue;
        }
        if (strings.contains(number)) {
            qWarning("String table: line %d repeats the number %d", lineNumber, number);
            continue;
        }
        strings.insert(number, text);
    }
    return strings;
}

} // namespace resources

QString LoadResString(int number) {
    const auto& strings = resources::table();
    const auto it = strings.constFind(number);
    if (it == strings.constEnd()) {
        qWarning("String table: no text under the number %d", number);
        return QString();
    }
    return *it;
}

bool HasResString(int number) {
    return resources::table().contains(number);
}
