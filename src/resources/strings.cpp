#include "resources/strings.h"

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <optional>
#include <vector>

// The resource lives in a static library, so nothing registers it unless we do. Q_INIT_RESOURCE
// declares a function and must not stand inside a namespace.
static void initStringResource() {
    Q_INIT_RESOURCE(resources);
}

namespace resources {

namespace {

// Whether every backslash of an escaped text starts one of the four escapes.
bool escapesValid(QByteArrayView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\')
            continue;
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case '\\':
        case 't':
        case 'r':
        case 'n':
            break;
        default:
            return false;
        }
    }
    return true;
}

// Undoes the escapes of a text whose escapes escapesValid accepted.
QString unescape(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\') {
            out.append(c);
            continue;
        }
        switch (text[++i].unicode()) {
        case u't':
            out.append(u'\t');
            break;
        case u'r':
            out.append(u'\r');
            break;
        case u'n':
            out.append(u'\n');
            break;
        default: // a backslash
            out.append(u'\\');
            break;
        }
    }
    return out;
}

// The number before a line's tab, as QString::toInt reads it; plain digits are read directly.
bool readNumber(QByteArrayView digits, int& number) {
    const bool plain = !digits.isEmpty() && digits.size() <= 9 &&
                       std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!plain) {
        bool ok = false;
        number = QString::fromUtf8(digits).toInt(&ok);
        return ok;
    }
    number = 0;
    for (const char c : digits)
        number = number * 10 + (c - '0');
    return true;
}

// A string table read once: each text's place in the file's bytes, looked up by number and decoded
// when asked for. Most of the table is never shown in a run; reading a text costs one decoding.
class StringIndex {
public:
    explicit StringIndex(QByteArray data) : data_(std::move(data)) {
        const QByteArrayView all(data_);
        bool ascending = true;
        int lineNumber = 0;
        qsizetype start = 0;
        while (start < all.size()) {
            qsizetype end = all.indexOf('\n', start);
            if (end < 0)
                end = all.size();
            ++lineNumber;
            QByteArrayView line = all.sliced(start, end - start);
            const qsizetype lineStart = start;
            start = end + 1;
            // Tolerate a checkout with CR LF line ends; a CR inside a text is always escaped.
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const qsizetype tab = line.indexOf('\t');
            int number = 0;
            const QByteArrayView text = tab > 0 ? line.sliced(tab + 1) : QByteArrayView();
            const bool escaped = text.contains('\\');
            if (tab <= 0 || !readNumber(line.first(tab), number) || (escaped && !escapesValid(text))) {
                qWarning("String table: line %d is malformed", lineNumber);
                continue;
            }
            if (!ascending || (!entries_.empty() && number <= entries_.back().number)) {
                if (std::any_of(entries_.cbegin(), entries_.cend(),
                                [number](const Entry& e) { return e.number == number; })) {
                    qWarning("String table: line %d repeats the number %d", lineNumber, number);
                    continue;
                }
                ascending = false;
            }
            entries_.push_back({number, lineStart + tab + 1, text.size(), escaped});
        }
        if (!ascending)
            std::stable_sort(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.number < b.number; });
    }

    bool contains(int number) const { return find(number) != nullptr; }

    // The text under the number; nothing when there is none.
    std::optional<QString> text(int number) const {
        const Entry* entry = find(number);
        if (!entry)
            return std::nullopt;
        return decode(*entry);
    }

    QHash<int, QString> all() const {
        QHash<int, QString> strings;
        strings.reserve(static_cast<qsizetype>(entries_.size()));
        for (const Entry& entry : entries_)
            strings.insert(entry.number, decode(entry));
        return strings;
    }

private:
    struct Entry {
        int number;
        qsizetype begin; // the escaped UTF-8 text in data_
        qsizetype size;
        bool escaped; // holds a backslash
    };

    const Entry* find(int number) const {
        const auto it = std::lower_bound(entries_.cbegin(), entries_.cend(), number,
                                         [](const Entry& e, int n) { return e.number < n; });
        return it != entries_.cend() && it->number == number ? &*it : nullptr;
    }

    QString decode(const Entry& entry) const {
        const QString text = QString::fromUtf8(QByteArrayView(data_).sliced(entry.begin, entry.size));
        return entry.escaped ? unescape(text) : text;
    }

    QByteArray data_;
    std::vector<Entry> entries_; // ascending by number
};

const StringIndex& table() {
    static const StringIndex strings = [] {
        initStringResource();
        QFile file(QStringLiteral(":/strings.tsv"));
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning("String table: cannot open %s", qPrintable(file.fileName()));
            return StringIndex(QByteArray());
        }
        return StringIndex(file.readAll());
    }();
    return strings;
}

} // namespace

QHash<int, QString> parseStringTable(QByteArrayView data) {
    return StringIndex(data.toByteArray()).all();
}

} // namespace resources

QString LoadResString(int number) {
    std::optional<QString> text = resources::table().text(number);
    if (!text) {
        qWarning("String table: no text under the number %d", number);
        return QString();
    }
    return *std::move(text);
}

bool HasResString(int number) {
    return resources::table().contains(number);
}
