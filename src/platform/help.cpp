/*
 * Loads and searches the program's help. HelpLibrary::load reads the index file through
 * HelpIndex::parse, then reads each listed page and keeps both its HTML and a plain-text copy from
 * htmlToPlainText for searching. search splits the query with searchTerms and scores each page by
 * counting case-insensitive occurrences. HelpService::instance hands out the installed service or
 * a default that does nothing. The built-in library is loaded once, on first use, from the
 * resource folder, and its load problems are only logged as warnings.
 */
#include "platform/help.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

// The help pages are built into the same resource as the string table, which lives in a static
// library: register it before reading. Q_INIT_RESOURCE declares a function and must not stand
// inside a namespace.
static void initHelpResource() {
    Q_INIT_RESOURCE(resources);
}

namespace platform {

namespace {

// The default service ignores every request, so callers need no check before asking for help.
class NoHelp : public HelpService {
public:
    void showContents() override {}
    void showIndex() override {}
    void showSearch() override {}
    void showContext(int) override {}
};

NoHelp noHelp;
HelpService* installedHelp = nullptr;

// Entities the pages use, and the common ones a writer might reach for.
const QHash<QString, QString>& namedEntities() {
    // Built once on the first call and only read afterwards.
    static const QHash<QString, QString> entities{
        {QStringLiteral("amp"), QStringLiteral("&")},       {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},      {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("ndash"), QString(QChar(0x2013))},  {QStringLiteral("mdash"), QString(QChar(0x2014))},
        {QStringLiteral("rarr"), QString(QChar(0x2192))},   {QStringLiteral("larr"), QString(QChar(0x2190))},
        {QStringLiteral("hellip"), QString(QChar(0x2026))}, {QStringLiteral("lsquo"), QString(QChar(0x2018))},
        {QStringLiteral("rsquo"), QString(QChar(0x2019))},  {QStringLiteral("ldquo"), QString(QChar(0x201C))},
        {QStringLiteral("rdquo"), QString(QChar(0x201D))},  {QStringLiteral("times"), QString(QChar(0x00D7))},
    };
    return entities;
}

// Copies the text between matches unchanged and replaces each match. Numeric references become
// their character when the code is from 1 to 0x10FFFF, and named ones come from the table.
// Anything else is kept as written, so "&foo;" stays "&foo;".
QString decodeEntities(const QString& text) {
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z]+);"));
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out.append(QStringView(text).sliced(last, m.capturedStart() - last));
        const QString name = m.captured(1);
        QString replacement = m.captured(0);
        // "#x41" and "#65" both give code 65; "#0", or a number too large for uint, fails, and the
        // reference is left as it stands.
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
            const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        } else if (const auto known = namedEntities().constFind(name); known != namedEntities().cend()) {
            replacement = *known;
        }
        out.append(replacement);
        last = m.capturedEnd();
    }
    // Appends the tail after the last match; with no match this copies the whole text.
    out.append(QStringView(text).sliced(last));
    return out;
}

// ok reports whether the file opened; the contents are read as UTF-8.
QString readFile(const QString& path, bool* ok) {
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? QString::fromUtf8(file.readAll()) : QString();
}

// Counts case-insensitive matches that do not overlap: each search resumes after the previous
// match, so "aa" in "aaaa" counts 2.
int countOccurrences(const QString& haystack, const QString& needle) {
    int count = 0;
    for (qsizetype at = haystack.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = haystack.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
        ++count;
    return count;
}

} // namespace

HelpService& HelpService::instance() {
    return installedHelp ? *installedHelp : noHelp;
}

void HelpService::install(HelpService* service) {
    installedHelp = service;
}

// --- The index ---------------------------------------------------------------------------------

HelpIndex HelpIndex::parse(QByteArrayView data, QStringList* errors) {
    HelpIndex index;
    // Messages are collected only when the caller passed a list; lines are numbered from 1, with
    // blank and comment lines counted.
    auto problem = [errors](int line, const QString& what) {
        if (errors)
            errors->append(QStringLiteral("line %1: %2").arg(line).arg(what));
    };
    const QString all = QString::fromUtf8(data);
    HelpPage* current = nullptr;
    int pageLine = 0;
    bool skipping = false; // the items of a refused page line are skipped without more complaints
    QSet<QString> files;

    // A page without a title cannot be listed; drop it when the next page starts or the file ends.
    auto finishPage = [&] {
        // current always points at the last element of pages_, so removing the last element drops
        // exactly that page; its context numbers are released too, so a later page may claim them.
        if (current && current->title.isEmpty()) {
            problem(pageLine, QStringLiteral("page %1 has no title").arg(current->file));
            for (int context : std::as_const(current->contexts))
                index.contextPages_.remove(context);
            index.pages_.removeLast();
        }
        current = nullptr;
    };

    int lineNumber = 0;
    // Splitting on '\n' alone leaves the '\r' of CRLF lines, which trimmed() then removes.
    for (QStringView line : QStringView(all).split(u'\n')) {
        ++lineNumber;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;

        if (line.startsWith(u'[')) {
            finishPage();
            // Set before the checks so that the items after a refused page line are skipped
            // quietly; only an accepted page clears it.
            skipping = true;
            // Fewer than three characters cannot hold a name between the brackets, so "[]" is
            // refused.
            if (!line.endsWith(u']') || line.size() < 3) {
                problem(lineNumber, QStringLiteral("malformed page line"));
                continue;
            }
            const QString file = line.sliced(1, line.size() - 2).trimmed().toString();
            if (file.isEmpty() || file.contains(u'/') || file.contains(u'\\')) {
                problem(lineNumber, QStringLiteral("a page is named by its file name in the help folder"));
                continue;
            }
            if (files.contains(file)) {
                problem(lineNumber, QStringLiteral("page %1 is listed twice").arg(file));
                continue;
            }
            files.insert(file);
            skipping = false;
            // current points into pages_. It stays valid because nothing more is appended until
            // the next page line, and finishPage clears current first.
            index.pages_.append(HelpPage{file, QString(), 0, {}, {}});
            current = &index.pages_.last();
            pageLine = lineNumber;
            continue;
        }

        const qsizetype colon = line.indexOf(u':');
        // colon <= 0 refuses both a line without ':' and a line that starts with it, which would
        // have an empty key.
        if (colon <= 0) {
            problem(lineNumber, QStringLiteral("expected \"name: value\""));
            continue;
        }
        const QString key = line.first(colon).trimmed().toString().toLower();
        const QStringView value = line.sliced(colon + 1).trimmed();
        // Items before the first page, or after a refused page line, belong to no page.
        if (!current) {
            if (!skipping)
                problem(lineNumber, QStringLiteral("\"%1\" stands before any page").arg(key));
            continue;
        }

        // Only the first title is kept; a second one is reported and ignored.
        if (key == u"title") {
            if (!current->title.isEmpty())
                problem(lineNumber, QStringLiteral("page %1 has a second title").arg(current->file));
            else
                current->title = value.toString();
        } else if (key == u"level") {
            bool ok = false;
            const int level = value.toInt(&ok);
            // Takes the level of the page before this one, or -1 for the first page, so the first
            // page may only be level 0. After a level-1 page, levels 0, 1 and 2 are accepted and 3
            // is refused. A refused level leaves the page at 0.
            const int previous = index.pages_.size() > 1 ? index.pages_[index.pages_.size() - 2].level : -1;
            if (!ok || level < 0)
                problem(lineNumber, QStringLiteral("the level must be a number from 0"));
            else if (level > previous + 1)
                problem(lineNumber, QStringLiteral("page %1 is more than one level below the page before it")
                                        .arg(current->file));
            else
                current->level = level;
        } else if (key == u"context") {
            // Numbers may be separated by blanks, commas or both: "700, 701 702" gives three
            // numbers. Each number belongs to one page, and a repeat keeps its first owner.
            static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
            for (const QString& item : value.toString().split(separators, Qt::SkipEmptyParts)) {
                bool ok = false;
                const int context = item.toInt(&ok);
                if (!ok || context <= 0) {
                    problem(lineNumber, QStringLiteral("\"%1\" is no help context number").arg(item));
                } else if (index.contextPages_.contains(context)) {
                    problem(lineNumber, QStringLiteral("help context %1 already belongs to %2")
                                            .arg(context)
                                            .arg(index.contextPages_.value(context)));
                } else {
                    index.contextPages_.insert(context, current->file);
                    current->contexts.append(context);
                }
            }
        } else if (key == u"keywords") {
            // Keywords add up over repeated keywords lines; empty pieces, as in "a;;b", are
            // dropped.
            for (QStringView keyword : value.split(u';')) {
                keyword = keyword.trimmed();
                if (!keyword.isEmpty())
                    current->keywords.append(keyword.toString());
            }
        } else {
            problem(lineNumber, QStringLiteral("unknown item \"%1\"").arg(key));
        }
    }
    // The last page is checked for a title too.
    finishPage();
    return index;
}

// A linear scan. The pointer refers into this index's own list and is null for an unknown file.
const HelpPage* HelpIndex::page(const QString& file) const {
    for (const HelpPage& p : pages_)
        if (p.file == file)
            return &p;
    return nullptr;
}

QString HelpIndex::pageForContext(int context) const {
    return contextPages_.value(context);
}

QList<int> HelpIndex::contexts() const {
    // QHash keys come in no fixed order; sorting returns the numbers in ascending order.
    QList<int> numbers = contextPages_.keys();
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QList<HelpKeyword> HelpIndex::keywords() const {
    QList<HelpKeyword> all;
    for (const HelpPage& p : pages_)
        for (const QString& k : p.keywords)
            all.append(HelpKeyword{k, p.file});
    // A stable sort keeps pages in contents order under one keyword.
    std::stable_sort(all.begin(), all.end(), [](const HelpKeyword& a, const HelpKeyword& b) {
        return QString::compare(a.keyword, b.keyword, Qt::CaseInsensitive) < 0;
    });
    return all;
}

// --- The library -------------------------------------------------------------------------------

const HelpLibrary& HelpLibrary::builtIn() {
    // A function-local static: loaded on the first call and kept for the program's life, so later
    // calls return the same library.
    static const HelpLibrary library = [] {
        QStringList errors;
        HelpLibrary loaded = load(QStringLiteral(":/help"), &errors);
        for (const QString& e : std::as_const(errors))
            qWarning("Help: %s", qPrintable(e));
        return loaded;
    }();
    return library;
}

HelpLibrary HelpLibrary::load(const QString& folder, QStringList* errors) {
    // Registers the resource before any read, even for a file-system folder. A missing index gives
    // an empty library with only the folder set.
    initHelpResource();
    HelpLibrary library;
    library.folder_ = folder;
    bool ok = false;
    const QString indexText = readFile(folder + QStringLiteral("/help.index"), &ok);
    if (!ok) {
        if (errors)
            errors->append(QStringLiteral("cannot read %1/help.index").arg(folder));
        return library;
    }
    // parse takes bytes, so the decoded text is encoded back to UTF-8.
    library.index_ = HelpIndex::parse(indexText.toUtf8(), errors);
    // A page that cannot be read stays in the index but gets no html or text entry, so hasPage is
    // false for it and search skips it.
    for (const HelpPage& p : library.index_.pages()) {
        const QString html = readFile(folder + u'/' + p.file, &ok);
        if (!ok) {
            if (errors)
                errors->append(QStringLiteral("cannot read page %1").arg(p.file));
            continue;
        }
        library.html_.insert(p.file, html);
        library.text_.insert(p.file, htmlToPlainText(html));
    }
    return library;
}

QString HelpLibrary::pageUrl(const QString& file) const {
    if (folder_.startsWith(u':'))
        return QStringLiteral("qrc") + folder_ + u'/' + file;
    return QStringLiteral("file://") + QDir(folder_).absoluteFilePath(file);
}

QList<HelpHit> HelpLibrary::search(const QString& query) const {
    const QStringList terms = searchTerms(query);
    QList<HelpHit> hits;
    if (terms.isEmpty())
        return hits;
    // Pages are visited in index order. A page is dropped as soon as one term is found in neither
    // its title nor its text.
    for (const HelpPage& p : index_.pages()) {
        if (!text_.contains(p.file))
            continue;
        const QString& body = text_[p.file];
        int score = 0;
        bool all = true;
        for (const QString& term : terms) {
            const int inTitle = countOccurrences(p.title, term);
            const int inBody = countOccurrences(body, term);
            if (inTitle + inBody == 0) {
                all = false;
                break;
            }
            // A title match weighs as much as ten text matches: a term twice in the title and
            // three times in the text adds 23.
            score += 10 * inTitle + inBody;
        }
        if (all)
            hits.append(HelpHit{p.file, p.title, score});
    }
    // The sort is stable, so pages with equal scores keep their contents order.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const HelpHit& a, const HelpHit& b) { return a.score > b.score; });
    return hits;
}

// Each quote toggles phrase mode and ends the current word. Inside quotes blanks are kept, and
// simplified() trims them and makes runs of them one. An unclosed quote runs to the end of the
// query. Example: date "type-ahead  list" gives "date" and "type-ahead list". Empty pieces, such
// as a pair of quotes with nothing between them, are dropped.
QStringList searchTerms(const QString& query) {
    QStringList terms;
    QString word;
    bool quoted = false;
    auto flush = [&] {
        const QString t = word.simplified();
        if (!t.isEmpty())
            terms.append(t);
        word.clear();
    };
    for (QChar c : query) {
        if (c == u'"') {
            flush();
            quoted = !quoted;
        } else if (c.isSpace() && !quoted) {
            flush();
        } else {
            word.append(c);
        }
    }
    flush();
    return terms;
}

QString htmlToPlainText(const QString& html) {
    // The non-greedy patterns stop at the first closing marker, and DotMatchesEverything lets
    // comments and the head span several lines.
    static const QRegularExpression head(QStringLiteral("<head\\b.*?</head>"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression inlineTag(
        QStringLiteral("</?(a|b|i|u|em|strong|code|kbd|tt|span|small|big|sub|sup|font)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = html;
    // Comments go first, so tags written inside a comment can neither end the head early nor leave
    // text behind.
    text.remove(comment);
    text.remove(head);
    // Inline markup stands inside words and sentences ("<b>OK</b>."); every other tag separates
    // words ("<td>Date</td><td>Name</td>" is two words).
    text.remove(inlineTag);
    text.replace(tag, QStringLiteral(" "));
    // Entities are decoded only after the tags are gone, so an encoded "&lt;b&gt;" survives as
    // text; simplified() then merges the blanks left by separating tags.
    return decodeEntities(text).simplified();
}

} // namespace platform
