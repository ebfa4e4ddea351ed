#pragma once

// The program's help: the service the windows call (contents, index, search, the topic of a window)
// and the library of help pages behind it. The pages are HTML files built in as resources under
// ":/help/"; the file "help.index" beside them lists the pages in contents order with their titles,
// the help context numbers of the windows they explain, and their index keywords.

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// Shows help. The program installs the help window; without one, help requests do nothing visible.
class HelpService {
public:
    virtual ~HelpService() = default;
    virtual void showContents() = 0;
    virtual void showIndex() = 0;
    // The search pane with an empty query.
    virtual void showSearch() = 0;
    // The contents, then the page of the window with that help context number.
    virtual void showContext(int context) = 0;

    static HelpService& instance();
    // Not owned; nullptr puts back the default that does nothing.
    static void install(HelpService* service);
};

struct HelpPage {
    QString file; // "editor.html", relative to the help folder
    QString title;
    int level = 0; // depth in the contents tree; 0 for a top-level page
    QList<int> contexts;
    QStringList keywords;
};

struct HelpKeyword {
    QString keyword;
    QString file;
};

// The parsed help index. Its format, one item per line, '#' starting a comment line:
//
//   [editor.html]                    a page; pages appear in the contents in this order
//   title: Edit Activity / New Activity
//   level: 1                         depth in the contents tree (0 when left out); at most one
//                                    deeper than the page before
//   context: 700                     help context numbers of windows this page explains (several
//                                    numbers may follow, separated by blanks or commas)
//   keywords: duration; date keys    index keywords, separated by ';'; the line may repeat
//
// The first page is the contents page.
class HelpIndex {
public:
    // Reads an index. Each problem (an unknown item, a page without title, a context number used
    // twice, a level that skips a step, ...) is appended to errors when given, and the offending line
    // is skipped.
    static HelpIndex parse(QByteArrayView data, QStringList* errors = nullptr);

    const QList<HelpPage>& pages() const { return pages_; }
    const HelpPage* page(const QString& file) const;
    // The page for a help context number; empty when no page explains that window.
    QString pageForContext(int context) const;
    QList<int> contexts() const;
    // The contents page: the first page of the index.
    QString contentsPage() const { return pages_.isEmpty() ? QString() : pages_.first().file; }
    // Every keyword with its page, sorted by keyword ignoring case, then by the page's place.
    QList<HelpKeyword> keywords() const;

private:
    QList<HelpPage> pages_;
    QHash<int, QString> contextPages_;
};

struct HelpHit {
    QString file;
    QString title;
    int score = 0;
};

// The help pages with their texts, for finding and showing them.
class HelpLibrary {
public:
    // The built-in help: ":/help/help.index" and the pages beside it.
    static const HelpLibrary& builtIn();
    // A library read from a folder (a resource folder such as ":/help" or a file system folder).
    static HelpLibrary load(const QString& folder, QStringList* errors = nullptr);

    const HelpIndex& index() const { return index_; }
    QString folder() const { return folder_; }
    // The address a browser opens for a page ("qrc:/help/editor.html").
    QString pageUrl(const QString& file) const;
    bool hasPage(const QString& file) const { return html_.contains(file); }
    QString html(const QString& file) const { return html_.value(file); }
    // The page as plain text: without tags, with entities decoded and runs of blanks made one.
    QString text(const QString& file) const { return text_.value(file); }

    // Full-text search: pages that contain every word of the query (ignoring case), best first.
    // A word found in the title counts more than one found in the text. Words may be quoted to
    // search for a phrase ("type-ahead list"). An empty query finds nothing.
    QList<HelpHit> search(const QString& query) const;

private:
    QString folder_;
    HelpIndex index_;
    QHash<QString, QString> html_;
    QHash<QString, QString> text_;
};

// The words of a search query: blanks separate words, double quotes hold a phrase together.
QStringList searchTerms(const QString& query);

// HTML as plain text (tags dropped, entities decoded, white space collapsed).
QString htmlToPlainText(const QString& html);

} // namespace platform
