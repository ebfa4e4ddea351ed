/*
 * Tests the help system in layers. HelpIndex::parse reads the index text into pages in contents
 * order, with titles, levels, context numbers and keywords, and reports each bad line. The text
 * helpers searchTerms and htmlToPlainText come next. Then the built-in HelpLibrary from ":/help"
 * is checked: its index, page files, titles, headings, links and search must agree with one
 * another. Last, HelpWindowService and its single HelpWindow are driven through their panes and
 * widgets, which are found by object name, and the service is shown to read its library only when
 * help is first asked for.
 */
#include "platform/help.h"
#include "platform/helpwindow.h"
#include "test_support.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <ostream>
#include <set>

using namespace testing_support;
using platform::HelpIndex;
using platform::HelpLibrary;
using platform::HelpWindow;
using platform::HelpWindowService;

namespace {

// Every built-in test reads the same library through this reference.
const HelpLibrary& help() {
    return HelpLibrary::builtIn();
}

// The window each help context number belongs to, and words its page title must carry.
struct ContextCase {
    int context;
    const char* window;
};

// Google Test uses this to name a case in failure output.
void PrintTo(const ContextCase& c, std::ostream* os) {
    *os << c.context << " (" << c.window << ")";
}

// The table is shared by the page tests and the window tests. It is also compared whole and in
// this order with index().contexts(), so a context added to the help needs a row here.
const ContextCase contextCases[] = {
    {100, "No Timer File Is Open"},
    {400, "Import Halvern Accounts Lists"},
    {600, "main window"},
    {700, "Edit Activity"},
    {800, "Customer:Job List"},
    {900, "Contact Information"},
    {1000, "Replace"},
    {1100, "Choose a Default Name"},
    {1200, "Remember Activities"},
    {1300, "Export Time Activities: choosing the activities"},
    {1400, "Export Time Activities: exporting time"},
    {1800, "Time Activity Log"},
    {1900, "Choose a Replacement Name"},
};

// The lazy match, with dot matching newlines, takes the first title even when it spans lines.
// simplified() folds the inner whitespace so that a wrapped title still equals the index title.
// With no match, the result is empty.
QString pageTitleTag(const QString& html) {
    static const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    return title.match(html).captured(1).simplified();
}

// Only the first plain "<h1>" without attributes is read, in the same way as the title.
QString pageHeading(const QString& html) {
    static const QRegularExpression h1(QStringLiteral("<h1>(.*?)</h1>"),
                                       QRegularExpression::DotMatchesEverythingOption);
    return h1.match(html).captured(1).simplified();
}

// --- The index format ----------------------------------------------------------------------------

TEST(HelpIndexParse, ReadsPagesInOrderWithTheirItems) {
    // The sample covers the format's leniencies: a "#" comment, a blank line, blanks around
    // values, keywords split at ";" with empty entries dropped (so "one; two ;; three" gives
    // three), context numbers split at commas or blanks, and repeated keyword lines adding up.
    QStringList errors;
    const HelpIndex index = HelpIndex::parse("# comment\n"
                                             "[start.html]\n"
                                             "title: Start here\n"
                                             "keywords: one; two ;; three\n"
                                             "\n"
                                             "[child.html]\n"
                                             "title:  A child page \n"
                                             "level: 1\n"
                                             "context: 700, 710 720\n"
                                             "keywords: Alpha\n"
                                             "keywords: beta\n"
                                             "[next.html]\n"
                                             "title: Next\n",
                                             &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_EQ(index.pages().size(), 3);
    // The first page listed becomes the contents page.
    EXPECT_EQ(index.contentsPage(), QStringLiteral("start.html"));
    const auto& child = index.pages()[1];
    EXPECT_EQ(child.title, QStringLiteral("A child page"));
    EXPECT_EQ(child.level, 1);
    EXPECT_EQ(child.keywords, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta")}));
    EXPECT_EQ(index.pages()[0].keywords.size(), 3);
    // A page with no level line stands at level 0.
    EXPECT_EQ(index.pages()[2].level, 0);
    EXPECT_EQ(index.pageForContext(710), QStringLiteral("child.html"));
    EXPECT_EQ(index.pageForContext(720), QStringLiteral("child.html"));
    // A context that no page claims gives an empty file name.
    EXPECT_TRUE(index.pageForContext(600).isEmpty());
    EXPECT_EQ(index.contexts(), (QList<int>{700, 710, 720}));

    // Keywords come sorted without regard to case.
    QStringList sorted;
    for (const auto& k : index.keywords())
        sorted << k.keyword;
    EXPECT_EQ(sorted, (QStringList{"Alpha", "beta", "one", "three", "two"}));
}

// Each sample holds exactly one faulty line, which must give one error while the rest of the index
// still loads.
struct BadIndexCase {
    const char* name;
    const char* text;
    const char* error; // part of the problem reported
    int pages;         // pages left after the bad line is skipped
    int context;       // a context number to look up afterwards (0: none)
    const char* page;  // the page it must belong to ("" for none)
};

void PrintTo(const BadIndexCase& c, std::ostream* os) {
    *os << c.name;
}

class HelpIndexProblems : public ::testing::TestWithParam<BadIndexCase> {};

TEST_P(HelpIndexProblems, AreReportedAndSkipped) {
    const auto& c = GetParam();
    QStringList errors;
    const HelpIndex index = HelpIndex::parse(c.text, &errors);
    // A single error is required, so a fault must not also cause follow-on errors. In
    // "UnclosedPage", for example, the title under the malformed line reports nothing more.
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors[0].contains(QLatin1String(c.error))) << errors[0].toStdString();
    EXPECT_EQ(index.pages().size(), c.pages);
    if (c.context != 0) {
        // The lookup shows which claim survived. A repeated context keeps its first page, a bad
        // token leaves the valid numbers on the same line in place, and a dropped page takes its
        // contexts with it.
        EXPECT_EQ(index.pageForContext(c.context), QLatin1String(c.page));
    }
}

// The third value of each row is the number of pages left. A page without a title, a repeated page
// or a page in a folder is dropped entirely, while an unknown item, a second title or a line
// without a colon drops only that line.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelpIndexProblems,
    ::testing::Values(
        BadIndexCase{"ItemBeforeAnyPage", "title: Lost\n[a.html]\ntitle: A\n", "before any page", 1, 0, ""},
        BadIndexCase{"ContextUsedTwice", "[a.html]\ntitle: A\ncontext: 5\n[b.html]\ntitle: B\ncontext: 5\n",
                     "already belongs to a.html", 2, 5, "a.html"},
        BadIndexCase{"ContextNotANumber", "[a.html]\ntitle: A\ncontext: 7 x7\n", "no help context number", 1,
                     7, "a.html"},
        BadIndexCase{"NegativeContext", "[a.html]\ntitle: A\ncontext: -3\n", "no help context number", 1, -3,
                     ""},
        BadIndexCase{"LevelSkipsAStep", "[a.html]\ntitle: A\n[b.html]\ntitle: B\nlevel: 2\n",
                     "more than one level", 2, 0, ""},
        BadIndexCase{"FirstPageBelowTop", "[a.html]\ntitle: A\nlevel: 1\n", "more than one level", 1, 0, ""},
        BadIndexCase{"PageWithoutTitle", "[a.html]\ncontext: 9\n[b.html]\ntitle: B\n", "has no title", 1, 9,
                     ""},
        BadIndexCase{"PageListedTwice", "[a.html]\ntitle: A\n[a.html]\ntitle: again\n", "listed twice", 1, 0,
                     ""},
        BadIndexCase{"PageInAFolder", "[sub/a.html]\ntitle: A\n[b.html]\ntitle: B\n", "file name", 1, 0, ""},
        BadIndexCase{"UnknownItem", "[a.html]\ntitle: A\ncolour: red\n", "unknown item", 1, 0, ""},
        BadIndexCase{"SecondTitle", "[a.html]\ntitle: A\ntitle: B\n", "second title", 1, 0, ""},
        BadIndexCase{"NoColon", "[a.html]\ntitle: A\njust words\n", "name: value", 1, 0, ""},
        BadIndexCase{"UnclosedPage", "[a.html\ntitle: A\n", "malformed page line", 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A level may rise by only one step at a time but may fall back any number of steps, as from 2 to
// 0 here.
TEST(HelpIndexParse, LevelsFollowTheTreeInContentsOrder) {
    QStringList errors;
    const HelpIndex index =
        HelpIndex::parse("[a.html]\ntitle: A\n[b.html]\ntitle: B\nlevel: 1\n[c.html]\ntitle: C\nlevel: 2\n"
                         "[d.html]\ntitle: D\nlevel: 0\n",
                         &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    QList<int> levels;
    for (const auto& p : index.pages())
        levels << p.level;
    EXPECT_EQ(levels, (QList<int>{0, 1, 2, 0}));
}

// --- Text and search helpers ---------------------------------------------------------------------

struct TermsCase {
    const char* query;
    QStringList terms;
};

void PrintTo(const TermsCase& c, std::ostream* os) {
    *os << "'" << c.query << "'";
}

class SearchTerms : public ::testing::TestWithParam<TermsCase> {};

// searchTerms splits a query into the words or phrases a search needs.
TEST_P(SearchTerms, SplitAtBlanksAndKeepQuotedPhrases) {
    EXPECT_EQ(platform::searchTerms(QString::fromUtf8(GetParam().query)), GetParam().terms);
}

// Runs of blanks count as one break. A quoted phrase stays one term with its blanks folded and
// trimmed, and an unclosed quote runs to the end. A query of blanks or an empty pair of quotes
// gives no terms.
INSTANTIATE_TEST_SUITE_P(Cases, SearchTerms,
                         ::testing::Values(TermsCase{"duration", {"duration"}},
                                           TermsCase{"  keep   all ", {"keep", "all"}},
                                           TermsCase{"\"Keep All\" replace", {"Keep All", "replace"}},
                                           TermsCase{"\"  spaced   phrase \"", {"spaced phrase"}},
                                           TermsCase{"\"unclosed phrase", {"unclosed phrase"}},
                                           TermsCase{"   ", {}}, TermsCase{"\"\"", {}}));

// The head, title included, is dropped along with comments and tags. Paragraph and cell breaks
// each become one blank. Named and numeric entities are decoded (&#65; and &#x42; give "AB"), a
// no-break space merges with the blank before it, and an unknown entity is kept as written.
TEST(HelpText, DropsTagsAndHeadAndDecodesEntities) {
    const QString html = QStringLiteral(
        "<html><head><title>Hidden title</title></head><body><!-- a note -->"
        "<p>Click <b>OK</b>.</p><table><tr><td>Date</td><td>Name</td></tr></table>"
        "<p>&quot;90&quot; &amp; &lt;None&gt; &#65;&#x42; &nbsp;end&unknown;</p></body></html>");
    EXPECT_EQ(platform::htmlToPlainText(html),
              QStringLiteral("Click OK. Date Name \"90\" & <None> AB end&unknown;"));
}

// --- The help that comes with the program ------------------------------------------------------

TEST(BuiltInHelp, LoadsWithoutProblems) {
    QStringList errors;
    // Loading the resource folder directly reports any problem that builtIn() would otherwise keep
    // quiet. The page count is a floor, so removing pages by mistake shows up.
    const HelpLibrary library = HelpLibrary::load(QStringLiteral(":/help"), &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_GE(library.index().pages().size(), 14);
}

class ContextPages : public ::testing::TestWithParam<ContextCase> {};

// For each context, the page must exist, its index title must name the window, and the page's own
// title tag and first heading must equal that title.
TEST_P(ContextPages, LeadToAPageThatNamesTheWindow) {
    const auto& c = GetParam();
    const QString file = help().index().pageForContext(c.context);
    ASSERT_FALSE(file.isEmpty()) << "no page for help context " << c.context;
    ASSERT_TRUE(help().hasPage(file)) << file.toStdString();
    const auto* page = help().index().page(file);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->title.contains(QLatin1String(c.window), Qt::CaseInsensitive))
        << "context " << c.context << ": \"" << page->title.toStdString() << "\"";
    // The page calls itself what the contents call it.
    EXPECT_EQ(pageTitleTag(help().html(file)), page->title) << file.toStdString();
    EXPECT_EQ(pageHeading(help().html(file)), page->title) << file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, ContextPages, ::testing::ValuesIn(contextCases),
                         [](const auto& info) { return std::to_string(info.param.context); });

// The help must not claim context numbers the program never asks for.
TEST(BuiltInHelp, HasNoContextNumberBeyondTheProgramsWindows) {
    QList<int> expected;
    for (const auto& c : contextCases)
        expected << c.context;
    EXPECT_EQ(help().index().contexts(), expected);
}

// The check runs both ways: every index page has a file, keywords and a matching title, and every
// HTML file in the resource is listed in the index.
TEST(BuiltInHelp, EveryPageOfTheContentsExistsAndEveryPageIsInTheContents) {
    std::set<QString> listed;
    for (const auto& p : help().index().pages()) {
        EXPECT_TRUE(help().hasPage(p.file)) << p.file.toStdString();
        EXPECT_FALSE(p.keywords.isEmpty()) << p.file.toStdString() << " has no index keywords";
        EXPECT_EQ(pageTitleTag(help().html(p.file)), p.title) << p.file.toStdString();
        listed.insert(p.file);
    }
    const QStringList files =
        QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")}, QDir::Files);
    EXPECT_FALSE(files.isEmpty());
    for (const QString& f : files)
        EXPECT_TRUE(listed.count(f)) << f.toStdString() << " is not in the contents";
    EXPECT_EQ(help().index().contentsPage(), QStringLiteral("index.html"));
}

// Each href is scanned. Any colon counts as a scheme, and pages may link only to other pages. An
// href splits at "#", so "page.html#part" means file "page.html" with anchor "part", and a bare
// "#part" means the same page. An anchor must appear as name="part" in its target.
TEST(BuiltInHelp, EveryLinkBetweenPagesResolves) {
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    QStringList broken;
    int links = 0;
    for (const auto& p : help().index().pages()) {
        auto it = href.globalMatch(help().html(p.file));
        while (it.hasNext()) {
            const QString target = it.next().captured(1);
            ++links;
            if (target.contains(u':')) {
                broken << p.file + QStringLiteral(" -> ") + target +
                              QStringLiteral(" (pages link only to pages)");
                continue;
            }
            const qsizetype hash = target.indexOf(u'#');
            const QString file = hash < 0 ? target : target.first(hash);
            const QString anchor = hash < 0 ? QString() : target.sliced(hash + 1);
            const QString targetFile = file.isEmpty() ? p.file : file;
            if (!help().hasPage(targetFile)) {
                broken << p.file + QStringLiteral(" -> ") + target;
                continue;
            }
            if (!anchor.isEmpty() &&
                !help().html(targetFile).contains(QStringLiteral("name=\"") + anchor + u'"'))
                broken << p.file + QStringLiteral(" -> ") + target + QStringLiteral(" (no such anchor)");
        }
    }
    // The link floor makes sure the pattern really matched, so that no links cannot pass as no
    // broken links.
    EXPECT_GT(links, 50);
    EXPECT_TRUE(broken.isEmpty()) << broken.join(u'\n').toStdString();
}

// An exact href for each page shows that the contents page links to it directly.
TEST(BuiltInHelp, TheContentsPageLeadsToEveryPage) {
    const QString contents = help().html(help().index().contentsPage());
    for (const auto& p : help().index().pages()) {
        if (p.file != help().index().contentsPage()) {
            EXPECT_TRUE(contents.contains(QStringLiteral("href=\"") + p.file + u'"')) << p.file.toStdString();
        }
    }
}

struct SearchCase {
    const char* query;
    const char* expectedPage; // a page the search must find
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << "'" << c.query << "' finds " << c.expectedPage;
}

class HelpSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(HelpSearch, FindsThePageThatExplainsIt) {
    const auto hits = help().search(QString::fromUtf8(GetParam().query));
    QStringList found;
    for (const auto& hit : hits)
        found << hit.file;
    EXPECT_TRUE(found.contains(QLatin1String(GetParam().expectedPage))) << found.join(u' ').toStdString();
    // Every page found holds every word of the query.
    for (const auto& hit : hits)
        for (const QString& term : platform::searchTerms(QString::fromUtf8(GetParam().query)))
            EXPECT_TRUE(help().text(hit.file).contains(term, Qt::CaseInsensitive) ||
                        hit.title.contains(term, Qt::CaseInsensitive))
                << hit.file.toStdString() << " lacks " << term.toStdString();
}

// The rows cover case folding ("DURATION"), a term with a colon, quoted phrases and numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelpSearch,
    ::testing::Values(SearchCase{"duration", "editor.html"}, SearchCase{"DURATION 1:30", "typing.html"},
                      SearchCase{"\"Keep All\"", "replace.html"}, SearchCase{"Ctrl+1", "mainwindow.html"},
                      SearchCase{"condense backup", "timerfiles.html"},
                      SearchCase{"\"Time defaults to billable\"", "defaultname.html"},
                      SearchCase{"32000", "rememberacts.html"}, SearchCase{"Vantoro", "exporting.html"},
                      SearchCase{"Create New Timer File", "nofile.html"}));

TEST(BuiltInHelp, SearchFindsNothingForUnknownWordsOrAnEmptyQuery) {
    EXPECT_TRUE(help().search(QStringLiteral("xyzzy")).isEmpty());
    // One unknown term empties the result, even beside a known one.
    EXPECT_TRUE(help().search(QStringLiteral("duration xyzzy")).isEmpty());
    EXPECT_TRUE(help().search(QStringLiteral("   ")).isEmpty());
    // A word in a page's markup only is no hit.
    EXPECT_TRUE(help().search(QStringLiteral("cellpadding")).isEmpty());
}

// Where the query matches a page title, that page comes first.
TEST(BuiltInHelp, SearchRanksAPageNamedByTheWordFirst) {
    const auto hits = help().search(QStringLiteral("Contact Information"));
    ASSERT_FALSE(hits.isEmpty());
    EXPECT_EQ(hits.first().file, QStringLiteral("contact.html"));
}

// --- The service and its window ------------------------------------------------------------------

class RecordingHelp : public platform::HelpService {
public:
    void showContents() override { calls << QStringLiteral("contents"); }
    void showIndex() override { calls << QStringLiteral("index"); }
    void showSearch() override { calls << QStringLiteral("search"); }
    void showContext(int context) override { calls << QString::number(context); }
    QStringList calls;
};

TEST(HelpServiceInstance, IsTheInstalledServiceOrASilentDefault) {
    RecordingHelp recording;
    // Once installed, instance() forwards to this object.
    platform::HelpService::install(&recording);
    platform::HelpService::instance().showContext(700);
    platform::HelpService::instance().showSearch();
    EXPECT_EQ(recording.calls, (QStringList{"700", "search"}));
    // Installing null brings back a default service, which records nothing here.
    platform::HelpService::install(nullptr);
    EXPECT_NE(&platform::HelpService::instance(), &recording);
    platform::HelpService::instance().showContext(700); // the default shows nothing and must not fail
    EXPECT_EQ(recording.calls.size(), 2);
}

class HelpWindowTest : public ChronelTest {
protected:
    // The window does not exist until help is first asked for, so every widget lookup may return
    // null before then.
    template <typename T> T* child(const char* name) {
        auto* w = service.window();
        return w ? w->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    // The title read from the browser's document shows that the page was really loaded, not just
    // named.
    QString shownTitle() {
        return child<QTextBrowser>("HelpBrowser")->document()->metaInformation(QTextDocument::DocumentTitle);
    }
    QString contentsSelection() {
        auto* item = child<QTreeWidget>("ContentsTree")->currentItem();
        return item ? item->text(0) : QString();
    }

    HelpWindowService service;
};

class HelpWindowContexts : public HelpWindowTest, public ::testing::WithParamInterface<ContextCase> {};

TEST_P(HelpWindowContexts, ShowTheWindowsPageBesideTheContents) {
    // Whatever pane was in front before, the contents come to the front.
    service.showIndex();
    service.showContext(GetParam().context);
    HelpWindow* w = service.window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->currentPane(), HelpWindow::Pane::Contents);
    const QString file = help().index().pageForContext(GetParam().context);
    EXPECT_EQ(w->currentPage(), file);
    EXPECT_EQ(child<QTextBrowser>("HelpBrowser")->source().fileName(), file);
    // The page was really rendered, and the contents tree stands on it.
    EXPECT_EQ(shownTitle(), help().index().page(file)->title);
    EXPECT_EQ(contentsSelection(), help().index().page(file)->title);
}

INSTANTIATE_TEST_SUITE_P(Windows, HelpWindowContexts, ::testing::ValuesIn(contextCases),
                         [](const auto& info) { return std::to_string(info.param.context); });

TEST_F(HelpWindowTest, ActivityEditorHelpRendersItsDurationForms) {
    service.showContext(700);
    auto* browser = child<QTextBrowser>("HelpBrowser");
    ASSERT_NE(browser, nullptr);
    // The source URL shows that pages are loaded straight from the resource.
    EXPECT_EQ(browser->source().toString(), QStringLiteral("qrc:/help/editor.html"));
    const QString text = browser->toPlainText();
    for (const char* form : {"90", "1 1/2", "1.5", "1:30"})
        EXPECT_TRUE(text.contains(QLatin1String(form))) << form;
}

TEST_F(HelpWindowTest, OneWindowServesEveryRequest) {
    service.showContents();
    HelpWindow* first = service.window();
    ASSERT_NE(first, nullptr);
    // The first window's page and title are kept so that the same window can be recognised after
    // it is hidden and asked for again.
    EXPECT_EQ(first->currentPage(), QStringLiteral("index.html"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral(" Chronel Help"));
    first->hide(); // the user closed it
    service.showContext(1800);
    EXPECT_EQ(service.window(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->currentPage(), QStringLiteral("log.html"));
    // The contents come back on the contents page.
    service.showContents();
    EXPECT_EQ(first->currentPage(), QStringLiteral("index.html"));
}

// An unknown context falls back to the contents page instead of opening nothing.
TEST_F(HelpWindowTest, UnknownContextShowsTheContents) {
    service.showContext(4242);
    ASSERT_NE(service.window(), nullptr);
    EXPECT_EQ(service.window()->currentPage(), QStringLiteral("index.html"));
}

TEST_F(HelpWindowTest, IndexFilterNarrowsTheKeywordsAndEnterOpensThePage) {
    service.showIndex();
    HelpWindow* w = service.window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->currentPane(), HelpWindow::Pane::Index);
    auto* filter = child<QLineEdit>("IndexFilter");
    auto* list = child<QListWidget>("IndexList");
    ASSERT_TRUE(filter && list);
    // Each keyword entry has exactly one row in the full list.
    const int all = list->count();
    EXPECT_EQ(all, help().index().keywords().size());

    // The filter keeps rows that contain the text anywhere, ignoring case, and it moves the
    // current row to one that starts with the text.
    QTest::keyClicks(filter, QStringLiteral("durat"));
    ASSERT_GT(list->count(), 0);
    EXPECT_LT(list->count(), all);
    for (int row = 0; row < list->count(); ++row)
        EXPECT_TRUE(list->item(row)->text().contains(QLatin1String("durat"), Qt::CaseInsensitive))
            << list->item(row)->text().toStdString();
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_TRUE(list->currentItem()->text().startsWith(QLatin1String("durat"), Qt::CaseInsensitive));

    // Down in the filter box moves through the keywords; Enter opens the keyword's page.
    const int before = list->currentRow();
    QTest::keyClick(filter, Qt::Key_Down);
    // Down moves one row and stops at the last row.
    EXPECT_EQ(list->currentRow(), std::min(before + 1, list->count() - 1));
    const QString chosen = list->currentItem()->text();
    QTest::keyClick(filter, Qt::Key_Return);
    const auto keywords = help().index().keywords();
    // A row shows its keyword alone, or the keyword followed by " — " and more text when the
    // keyword needs to be told apart, so both forms are matched back to a keyword.
    const auto match = std::find_if(keywords.cbegin(), keywords.cend(), [&](const platform::HelpKeyword& k) {
        return chosen == k.keyword || chosen.startsWith(k.keyword + QStringLiteral(" \u2014 "));
    });
    ASSERT_NE(match, keywords.cend()) << chosen.toStdString();
    EXPECT_EQ(w->currentPage(), match->file);

    // A filter with no match empties the list, and clearing it brings back every row.
    QTest::keyClicks(filter, QStringLiteral("xyzzy"));
    EXPECT_EQ(list->count(), 0);
    filter->clear();
    EXPECT_EQ(list->count(), all);
}

TEST_F(HelpWindowTest, IndexKeywordOnSeveralPagesNamesEachPage) {
    service.showIndex();
    auto* filter = child<QLineEdit>("IndexFilter");
    auto* list = child<QListWidget>("IndexList");
    ASSERT_TRUE(filter && list);
    // "Replace Customer:Job" is a keyword of both replacement windows.
    filter->setText(QStringLiteral("Replace Customer:Job"));
    // A keyword shared by two pages gives two rows with different texts.
    ASSERT_EQ(list->count(), 2);
    EXPECT_NE(list->item(0)->text(), list->item(1)->text());
    EXPECT_TRUE(list->item(0)->text().contains(QLatin1String("Replace:")) ||
                list->item(1)->text().contains(QLatin1String("Replace:")));
}

// The results list must match what the library's own search finds for the same word.
TEST_F(HelpWindowTest, SearchListsPagesAndDoubleClickOpensOneAtTheWord) {
    service.showSearch();
    HelpWindow* w = service.window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->currentPane(), HelpWindow::Pane::Search);
    auto* text = child<QLineEdit>("SearchText");
    auto* results = child<QListWidget>("SearchResults");
    ASSERT_TRUE(text && results);

    QTest::keyClicks(text, QStringLiteral("duration"));
    QTest::keyClick(text, Qt::Key_Return);
    const QString editorTitle = help().index().page(QStringLiteral("editor.html"))->title;
    const auto items = results->findItems(editorTitle, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(results->count(), help().search(QStringLiteral("duration")).size());

    QListWidgetItem* item = items.first();
    results->scrollToItem(item);
    const QPoint at = results->visualItemRect(item).center();
    // A single click comes first to select the row; the double click then opens the page.
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(results->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(w->currentPage(), QStringLiteral("editor.html"));
    auto* browser = child<QTextBrowser>("HelpBrowser");
    // The page opens with the searched word selected in the browser.
    EXPECT_EQ(browser->textCursor().selectedText().toLower(), QStringLiteral("duration"));

    // The menu's search starts with an empty query again.
    service.showSearch();
    EXPECT_TRUE(text->text().isEmpty());
    EXPECT_EQ(results->count(), 0);
    EXPECT_EQ(w->currentPage(), QStringLiteral("editor.html"));
}

TEST_F(HelpWindowTest, SearchWithoutHitsSaysSo) {
    service.showSearch();
    HelpWindow* w = service.window();
    ASSERT_NE(w, nullptr);
    // search() returns the number of hits. With none, the status label must still say something.
    EXPECT_EQ(w->search(QStringLiteral("xyzzy")), 0);
    EXPECT_EQ(child<QListWidget>("SearchResults")->count(), 0);
    EXPECT_FALSE(child<QLabel>("SearchStatus")->text().isEmpty());
}

TEST_F(HelpWindowTest, ContentsFollowLinksAndBackReturns) {
    service.showContext(600);
    HelpWindow* w = service.window();
    ASSERT_NE(w, nullptr);
    auto* browser = child<QTextBrowser>("HelpBrowser");
    // A link of the page, as the browser follows it (relative to the page shown).
    browser->setSource(QUrl(QStringLiteral("log.html")));
    EXPECT_EQ(w->currentPage(), QStringLiteral("log.html"));
    EXPECT_EQ(contentsSelection(), help().index().page(QStringLiteral("log.html"))->title);
    auto* back = child<QToolButton>("BackButton");
    // Back returns to the page shown for context 600, and the contents tree follows it.
    ASSERT_TRUE(back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(w->currentPage(), QStringLiteral("mainwindow.html"));
    EXPECT_EQ(contentsSelection(), help().index().page(QStringLiteral("mainwindow.html"))->title);
}

TEST_F(HelpWindowTest, ChoosingInTheContentsOpensThePage) {
    service.showContents();
    auto* tree = child<QTreeWidget>("ContentsTree");
    ASSERT_NE(tree, nullptr);
    // The tree holds every page once, nested as the index says.
    const auto items = tree->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
    ASSERT_EQ(items.size(), help().index().pages().size());
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    const auto typing = tree->findItems(help().index().page(QStringLiteral("typing.html"))->title,
                                        Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(typing.size(), 1);
    ASSERT_NE(typing.first()->parent(), nullptr);
    // The parent check shows that index levels turn into tree nesting.
    EXPECT_EQ(typing.first()->parent()->text(0), help().index().page(QStringLiteral("editor.html"))->title);

    // Choosing an item opens its page, with no further action needed.
    tree->setCurrentItem(typing.first());
    EXPECT_EQ(service.window()->currentPage(), QStringLiteral("typing.html"));
}

TEST_F(HelpWindowTest, HelpAskedForFromADialogCanBeUsedAboveIt) {
    QDialog dialog;
    bool helpWasModal = false;
    bool helpWasInFront = false;
    // The single shot fires inside the dialog's own event loop, so help is asked for while the
    // dialog is modal. Help must then be application-modal itself and be the active modal widget,
    // so that it can be used above the dialog. Closing help and rejecting the dialog ends exec().
    QTimer::singleShot(0, &dialog, [&] {
        service.showContext(900);
        HelpWindow* w = service.window();
        helpWasModal = w && w->windowModality() == Qt::ApplicationModal && w->isVisible();
        helpWasInFront = QApplication::activeModalWidget() == w;
        if (w)
            w->close();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(helpWasModal);
    EXPECT_TRUE(helpWasInFront);

    // From the main window it is an ordinary window again.
    service.showContents();
    ASSERT_NE(service.window(), nullptr);
    EXPECT_EQ(service.window()->windowModality(), Qt::NonModal);
    EXPECT_TRUE(service.window()->isVisible());
}

} // namespace

namespace {

// A link whose text begins or ends with a blank underlines the blank.
TEST(BuiltInHelp, NoLinkUnderlinesABlank) {
    // Each page is rendered with QTextDocument and walked block by block. Neighbouring fragments
    // with the same href are joined into one link, so formatting inside a link does not split it.
    // A link is reported when its text starts or ends with a blank, or has one just inside quote
    // marks, such as a quote followed by a space.
    QStringList bad;
    for (const auto& p : help().index().pages()) {
        QTextDocument page;
        page.setHtml(help().html(p.file));
        for (QTextBlock block = page.begin(); block.isValid(); block = block.next()) {
            QString href;
            QString text;
            const auto flush = [&] {
                // a blank just inside quotes is underlined as well
                QString inner = text.trimmed();
                while (!inner.isEmpty() && QStringLiteral("\"'\u201c\u201d").contains(inner.front()))
                    inner.remove(0, 1);
                while (!inner.isEmpty() && QStringLiteral("\"'\u201c\u201d").contains(inner.back()))
                    inner.chop(1);
                if (!href.isEmpty() && (text != text.trimmed() || inner != inner.trimmed()))
                    bad << p.file + QStringLiteral(": \"") + text + QStringLiteral("\" -> ") + href;
                href.clear();
                text.clear();
            };
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const QString fragmentHref =
                    fragment.charFormat().isAnchor() ? fragment.charFormat().anchorHref() : QString();
                // A change of href ends the link collected so far. Text outside links is never
                // collected.
                if (fragmentHref != href)
                    flush();
                href = fragmentHref;
                if (!href.isEmpty())
                    text += fragment.text();
            }
            // A link cannot run past the end of a block, so each block ends with a flush.
            flush();
        }
    }
    EXPECT_TRUE(bad.isEmpty()) << bad.join(u'\n').toStdString();
}

// Every title of the contents is shown whole, and the pane keeps its width whichever of contents,
// index and search is in front.
TEST_F(HelpWindowTest, TheContentsPaneShowsWholeTitlesAndKeepsItsWidth) {
    service.showContents();
    HelpWindow* w = service.window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto* tree = child<QTreeWidget>("ContentsTree");
    auto* panes = child<QTabWidget>("HelpPanes");
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(panes, nullptr);
    // Each item is scrolled into view first, then its left edge plus the width of its text must
    // fit inside the viewport.
    const QFontMetrics metrics(tree->font());
    const auto items = tree->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
    ASSERT_FALSE(items.isEmpty());
    for (QTreeWidgetItem* item : items) {
        tree->scrollToItem(item);
        const QRect place = tree->visualItemRect(item);
        EXPECT_LE(place.left() + metrics.horizontalAdvance(item->text(0)), tree->viewport()->width())
            << item->text(0).toStdString();
    }
    // The width of the pane group is recorded and must stay the same through each pane switch,
    // including a second Search, and after a search fills the results. processEvents lets the
    // layout settle before each reading.
    const int width = panes->width();
    for (HelpWindow::Pane pane : {HelpWindow::Pane::Index, HelpWindow::Pane::Search,
                                  HelpWindow::Pane::Contents, HelpWindow::Pane::Search}) {
        w->showPane(pane);
        QApplication::processEvents();
        EXPECT_EQ(panes->width(), width) << int(pane);
    }
    w->search(QStringLiteral("activity"));
    QApplication::processEvents();
    EXPECT_EQ(panes->width(), width) << "after a search";
}

} // namespace

// The service gets a loader instead of a library. Making the service must not call the loader or
// create a window. The first request calls it once, and later requests of every kind reuse the
// result.
TEST_F(ChronelTest, TheHelpServiceReadsItsPagesOnlyWhenHelpIsFirstAskedFor) {
    const HelpLibrary library = HelpLibrary::load(QStringLiteral(":/help"));
    int loads = 0;
    HelpWindowService service([&]() -> const HelpLibrary& {
        ++loads;
        return library;
    });
    EXPECT_EQ(loads, 0) << "made without reading the pages";
    EXPECT_FALSE(service.libraryLoaded());
    EXPECT_EQ(service.window(), nullptr);

    service.showContext(700);
    EXPECT_EQ(loads, 1);
    ASSERT_NE(service.window(), nullptr);
    EXPECT_EQ(service.window()->currentPage(), library.index().pageForContext(700));
    service.showIndex();
    service.showSearch();
    service.showContents();
    EXPECT_EQ(loads, 1) << "read once";
    EXPECT_EQ(service.window()->currentPage(), library.index().contentsPage());
}
