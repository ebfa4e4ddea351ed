/*
 * Builds the help window, with its contents tree, keyword index and search panes beside a text
 * browser that shows the pages, and builds the service that creates this window on the first
 * request and brings it forward. Every way of choosing a page ends in openPage, which sets the
 * browser's source. The browser's sourceChanged signal then runs pageChanged, which moves the
 * contents tree to the page shown, while syncingContents_ keeps that move from opening the page
 * again. The service loads its library only when first needed. It places the window over the
 * window that asked when the help is not yet visible, and it makes the help modal when a modal
 * dialog asked.
 */
#include "platform/helpwindow.h"
#include "platform/screenfit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {

namespace {

// Item data roles: FileRole holds the page file on tree and list items, and TermsRole holds the
// search terms on search results.
constexpr int FileRole = Qt::UserRole;
constexpr int TermsRole = Qt::UserRole + 1;

} // namespace

HelpWindow::HelpWindow(const HelpLibrary& library, QWidget* parent)
    : QWidget(parent, Qt::Window), library_(library) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral(" Chronel Help"));
    resize(860, 620);

    // Contents: the pages as a tree.
    contents_ = new QTreeWidget;
    contents_->setObjectName(QStringLiteral("ContentsTree"));
    contents_->setHeaderHidden(true);
    contents_->setColumnCount(1);
    // A title is never cut: the column is as wide as the widest, and scrolls in a narrowed pane.
    contents_->setTextElideMode(Qt::ElideNone);
    contents_->header()->setStretchLastSection(false);
    contents_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The tree is filled before its signals are connected, so filling it opens no page.
    buildContents();
    connect(contents_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Ignored while pageChanged moves the selection, because that page is already shown;
        // otherwise selecting an item with the keys or the mouse opens its page.
        if (item && !syncingContents_)
            openPage(item->data(0, FileRole).toString());
    });
    connect(contents_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { openPage(item->data(0, FileRole).toString()); });

    // Index: keywords, narrowed by what is typed above them.
    auto* indexPane = new QWidget;
    auto* indexLayout = new QVBoxLayout(indexPane);
    auto* indexLabel = new QLabel(QStringLiteral("Type the first letters of a &keyword:"));
    indexFilter_ = new QLineEdit;
    indexFilter_->setObjectName(QStringLiteral("IndexFilter"));
    indexFilter_->setClearButtonEnabled(true);
    indexLabel->setBuddy(indexFilter_);
    indexList_ = new QListWidget;
    indexList_->setObjectName(QStringLiteral("IndexList"));
    indexList_->setUniformItemSizes(true);
    auto* indexShow = new QPushButton(QStringLiteral("&Display"));
    indexShow->setObjectName(QStringLiteral("IndexDisplay"));
    indexLayout->addWidget(indexLabel);
    indexLayout->addWidget(indexFilter_);
    indexLayout->addWidget(indexList_, 1);
    indexLayout->addWidget(indexShow, 0, Qt::AlignRight);
    // Filled once with every keyword before the filter is connected.
    fillIndex(QString());
    connect(indexFilter_, &QLineEdit::textChanged, this, &HelpWindow::fillIndex);
    // Enter in the filter opens the keyword that is current in the list, which fillIndex sets
    // after each keystroke.
    connect(indexFilter_, &QLineEdit::returnPressed, this,
            [this] { openIndexItem(indexList_->currentItem()); });
    connect(indexList_, &QListWidget::itemActivated, this, &HelpWindow::openIndexItem);
    connect(indexShow, &QPushButton::clicked, this, [this] { openIndexItem(indexList_->currentItem()); });
    // Up and Down in the filter box move through the keywords, as in a list.
    indexFilter_->installEventFilter(this);

    // Search: the pages that hold every word typed.
    auto* searchPane = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPane);
    auto* searchLabel = new QLabel(QStringLiteral("Type the &words to find:"));
    searchText_ = new QLineEdit;
    searchText_->setObjectName(QStringLiteral("SearchText"));
    searchLabel->setBuddy(searchText_);
    auto* searchButton = new QPushButton(QStringLiteral("&List Topics"));
    searchButton->setObjectName(QStringLiteral("SearchButton"));
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchText_, 1);
    searchRow->addWidget(searchButton);
    searchStatus_ = new QLabel;
    searchStatus_->setObjectName(QStringLiteral("SearchStatus"));
    searchStatus_->setWordWrap(true); // a longer status must not widen the pane
    searchResults_ = new QListWidget;
    searchResults_->setObjectName(QStringLiteral("SearchResults"));
    auto* searchShow = new QPushButton(QStringLiteral("&Display"));
    searchShow->setObjectName(QStringLiteral("SearchDisplay"));
    searchLayout->addWidget(searchLabel);
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(searchStatus_);
    searchLayout->addWidget(searchResults_, 1);
    searchLayout->addWidget(searchShow, 0, Qt::AlignRight);
    connect(searchText_, &QLineEdit::returnPressed, this, &HelpWindow::runSearch);
    connect(searchButton, &QPushButton::clicked, this, &HelpWindow::runSearch);
    connect(searchResults_, &QListWidget::itemActivated, this, &HelpWindow::openSearchItem);
    connect(searchShow, &QPushButton::clicked, this,
            [this] { openSearchItem(searchResults_->currentItem()); });

    panes_ = new QTabWidget;
    panes_->setObjectName(QStringLiteral("HelpPanes"));
    panes_->addTab(contents_, QStringLiteral("&Contents"));
    panes_->addTab(indexPane, QStringLiteral("I&ndex"));
    panes_->addTab(searchPane, QStringLiteral("&Search"));

    // The page, with Back and Forward above it.
    browser_ = new QTextBrowser;
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    // Links to outside addresses are handed to the system rather than replacing the help page.
    browser_->setOpenExternalLinks(true);
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::pageChanged);
    back_ = new QToolButton;
    back_->setObjectName(QStringLiteral("BackButton"));
    back_->setText(QStringLiteral("< &Back"));
    back_->setEnabled(false);
    forward_ = new QToolButton;
    forward_->setObjectName(QStringLiteral("ForwardButton"));
    forward_->setText(QStringLiteral("&Forward >"));
    forward_->setEnabled(false);
    // Back and Forward are enabled and disabled by the browser's own history signals, so they
    // follow every way of moving between pages.
    connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
    auto* pagePane = new QWidget;
    auto* pageLayout = new QVBoxLayout(pagePane);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back_);
    buttons->addWidget(forward_);
    buttons->addStretch(1);
    pageLayout->addLayout(buttons);
    pageLayout->addWidget(browser_, 1);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(panes_);
    splitter->addWidget(pagePane);
    // Only the page side grows when the window is widened.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // The panes start wide enough for every title of the contents, whatever the font, and keep
    // their width whichever of them is in front.
    const int paneWidth =
        std::max(260, contentsWidth() + 2 * panes_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8);
    // The panes start at least 260 pixels wide and the page at 600 pixels.
    splitter->setSizes({paneWidth, 600});
    // The window is widened when its width cannot hold both panes; its height stays as set above.
    resize(std::max(width(), paneWidth + 600), height());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
}

void HelpWindow::buildContents() {
    // Each page hangs under the nearest page before it that stands one level higher.
    QList<QTreeWidgetItem*> parents;
    for (const HelpPage& page : library_.index().pages()) {
        // parents holds the chain from a top-level page down to the last page added; cutting it to
        // the new page's level leaves that page's parent at the end. Example: levels 0, 1, 2, 1
        // put the second level-1 page under the level-0 page, beside the first one. The index
        // accepts only levels at most one deeper than the page before, so the chain is always long
        // enough.
        while (parents.size() > page.level)
            parents.removeLast();
        auto* item = parents.isEmpty() ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(parents.last());
        item->setText(0, page.title);
        item->setData(0, FileRole, page.file);
        parents.append(item);
    }
    contents_->expandAll();
}

void HelpWindow::placeOver(const QWidget* asker) {
    // Uses the screen of the asking window, else this window's own screen, else the primary
    // screen; with no screen at all, the window stays where it is.
    QScreen* screen = asker ? asker->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    // The frame on each side is the difference between the framed rectangle and the inner one;
    // before the window system has framed the window, the two are equal and every margin is 0.
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                   outer.bottom() - inner.bottom());
    if (frame.isNull()) {
        // Never shown: the window system's frame is not known yet; allow for a title bar and borders
        // (with room for a resize handle along the bottom).
        constexpr int border = 8;
        frame = QMargins(border, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + border,
                         border, border);
    }
    setGeometry(
        fitWithin(screen->availableGeometry(), size(), frame, asker ? asker->frameGeometry() : QRect()));
}

// The width the contents tree needs to show every title whole, its scroll bar included.
int HelpWindow::contentsWidth() const {
    // Each item adds one indentation for every level, the root's included: a page two levels down
    // adds three indentations to the width of its text. Searching for "*" with MatchRecursive
    // visits every item. The total adds the focus margins, a scroll bar, both frames and 8 pixels
    // of slack.
    const QFontMetrics metrics(contents_->font());
    int widest = 0;
    const auto items = contents_->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
    for (const QTreeWidgetItem* item : items) {
        int depth = 1; // the root's decoration
        for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            ++depth;
        widest =
            std::max(widest, depth * contents_->indentation() + metrics.horizontalAdvance(item->text(0)));
    }
    const QStyle* style = contents_->style();
    return widest + 2 * style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, contents_) +
           style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, contents_) + 2 * contents_->frameWidth() +
           8;
}

void HelpWindow::fillIndex(const QString& filter) {
    // Pages are counted per keyword ignoring case, so "Date" and "date" on two pages are both
    // shown with their page titles.
    const QList<HelpKeyword> all = library_.index().keywords();
    QHash<QString, int> pagesPerKeyword;
    for (const HelpKeyword& k : all)
        ++pagesPerKeyword[k.keyword.toLower()];
    const QString wanted = filter.trimmed();

    indexList_->clear();
    for (const HelpKeyword& k : all) {
        // The filter matches anywhere in the keyword, ignoring case; an empty or blank filter
        // shows every keyword.
        if (!wanted.isEmpty() && !k.keyword.contains(wanted, Qt::CaseInsensitive))
            continue;
        const HelpPage* page = library_.index().page(k.file);
        QString shown = k.keyword;
        // One keyword on several pages: tell them apart by the page.
        if (pagesPerKeyword.value(k.keyword.toLower()) > 1 && page)
            shown += QStringLiteral(" \u2014 ") + page->title;
        auto* item = new QListWidgetItem(shown, indexList_);
        item->setData(FileRole, k.file);
        if (page)
            item->setToolTip(page->title);
    }
    // Keywords that begin with what was typed come before those that only contain it.
    if (!wanted.isEmpty()) {
        // Only the current row moves and the list stays alphabetical. Example: typing "key" makes
        // "keyboard" current even though "date keys" comes before it.
        for (int row = 0; row < indexList_->count(); ++row) {
            if (indexList_->item(row)->text().startsWith(wanted, Qt::CaseInsensitive)) {
                indexList_->setCurrentRow(row);
                return;
            }
        }
    }
    if (indexList_->count() > 0)
        indexList_->setCurrentRow(0);
}

void HelpWindow::openIndexItem(QListWidgetItem* item) {
    if (item)
        openPage(item->data(FileRole).toString());
}

void HelpWindow::openSearchItem(QListWidgetItem* item) {
    // Nothing is searched when the page is not in the library. Otherwise the terms are tried in
    // query order, and the first one found in the page is selected.
    if (!item || !openPage(item->data(FileRole).toString()))
        return;
    // Show the first place where a word of the search stands.
    for (const QString& term : item->data(TermsRole).toStringList())
        if (browser_->find(term))
            break;
}

void HelpWindow::runSearch() {
    search(searchText_->text());
}

// Also called with a query from outside the window, and the box is updated to show that query. The
// terms are worked out here only to tell an empty query, which clears the status and returns 0,
// from one that finds nothing. Each result carries the terms so that openSearchItem can find them
// in the page. Returns the number of hits.
int HelpWindow::search(const QString& query) {
    if (searchText_->text() != query)
        searchText_->setText(query);
    searchResults_->clear();
    const QStringList terms = searchTerms(query);
    if (terms.isEmpty()) {
        searchStatus_->clear();
        return 0;
    }
    const QList<HelpHit> hits = library_.search(query);
    for (const HelpHit& hit : hits) {
        auto* item = new QListWidgetItem(hit.title, searchResults_);
        item->setData(FileRole, hit.file);
        item->setData(TermsRole, terms);
    }
    if (hits.isEmpty()) {
        searchStatus_->setText(QStringLiteral("No topics found."));
    } else {
        searchStatus_->setText(hits.size() == 1 ? QStringLiteral("1 topic found.")
                                                : QStringLiteral("%1 topics found.").arg(hits.size()));
        searchResults_->setCurrentRow(0);
    }
    return int(hits.size());
}

void HelpWindow::clearSearch() {
    searchText_->clear();
    searchResults_->clear();
    searchStatus_->clear();
}

void HelpWindow::showPane(Pane pane) {
    // The cast relies on Pane's values matching the tab positions added in the constructor:
    // contents, index, search.
    panes_->setCurrentIndex(int(pane));
    switch (pane) {
    case Pane::Contents:
        contents_->setFocus();
        break;
    case Pane::Index:
        indexFilter_->setFocus();
        // Selecting the filter text lets the next typing replace the previous filter.
        indexFilter_->selectAll();
        break;
    case Pane::Search:
        searchText_->setFocus();
        searchText_->selectAll();
        break;
    }
}

HelpWindow::Pane HelpWindow::currentPane() const {
    return Pane(panes_->currentIndex());
}

// Returns false, and changes nothing, for a file the library has no HTML for. Setting the same
// address again is skipped, so reopening the page already shown leaves the browser as it is.
bool HelpWindow::openPage(const QString& file) {
    if (!library_.hasPage(file))
        return false;
    const QUrl url(library_.pageUrl(file));
    if (browser_->source() != url)
        browser_->setSource(url);
    return true;
}

QString HelpWindow::currentPage() const {
    const QUrl source = browser_->source();
    // The last segment of the address's path, "editor.html" for "qrc:/help/editor.html"; empty
    // before any page has been shown.
    return source.isEmpty() ? QString() : source.fileName();
}

void HelpWindow::pageChanged(const QUrl& url) {
    // Keep the contents tree on the page shown, however it was reached (a link, Back, the index).
    const QString file = url.fileName();
    // Set around setCurrentItem so that currentItemChanged does not open the page a second time.
    syncingContents_ = true;
    const QList<QTreeWidgetItem*> items =
        contents_->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
    for (QTreeWidgetItem* item : items) {
        if (item->data(0, FileRole).toString() == file) {
            contents_->setCurrentItem(item);
            break;
        }
    }
    syncingContents_ = false;
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    // Acts only on key presses in the filter box; every other key and event goes on to the box.
    if (watched == indexFilter_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        int step = 0;
        if (key == Qt::Key_Down)
            step = 1;
        else if (key == Qt::Key_Up)
            step = -1;
        else if (key == Qt::Key_PageDown)
            step = 10;
        else if (key == Qt::Key_PageUp)
            step = -10;
        if (step != 0 && indexList_->count() > 0) {
            // Clamped to the list: PageDown on row 5 of 8 rows goes to row 7; with no current row
            // (-1), Down goes to row 0.
            const int row = std::clamp(indexList_->currentRow() + step, 0, indexList_->count() - 1);
            indexList_->setCurrentRow(row);
            // Returning true keeps the key from the line edit, so the cursor in the filter does
            // not move.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- The service -------------------------------------------------------------------------------

HelpWindowService::HelpWindowService() : loader_(&HelpLibrary::builtIn) {}

// A library given directly is used as it is and must outlive the service; the other constructors
// load one when it is first needed.
HelpWindowService::HelpWindowService(const HelpLibrary& library) : library_(&library) {}

HelpWindowService::HelpWindowService(Loader loader) : loader_(std::move(loader)) {}

// Calls the loader at most once; the reference it returns is kept for every later call.
const HelpLibrary& HelpWindowService::library() {
    if (!library_)
        library_ = &loader_();
    return *library_;
}

HelpWindowService::~HelpWindowService() {
    // The service owns the window it created; when no window was made, nothing is deleted.
    delete window_;
}

HelpWindow& HelpWindowService::present() {
    // The window is created on the first request only and then reused, so its page, history and
    // search stay between requests.
    if (!window_)
        window_ = new HelpWindow(library());
    HelpWindow& w = *window_;
    // The windows of this program are application-modal dialogs. Help asked for from one of them
    // would be shown but could not be used, so it becomes modal above that dialog until it is
    // closed; asked for from the main window, it is an ordinary window again.
    QWidget* modal = QApplication::activeModalWidget();
    // The window that asks: the dialog in front (which the window system may not have activated
    // yet), else the active window.
    QWidget* asker = modal && modal != &w ? modal : QApplication::activeWindow();
    // When the help window itself is active, it is not placed over itself.
    if (asker == &w)
        asker = nullptr;
    // The window is placed only while hidden, so a window the user moved keeps its place while it
    // stays open.
    if (!w.isVisible())
        w.placeOver(asker);
    Qt::WindowModality wanted = modal ? Qt::ApplicationModal : Qt::NonModal;
    if (modal == &w)
        wanted = w.windowModality(); // help itself is the window in front: leave it so
    if (w.windowModality() != wanted) {
        // Modality changes only take effect on a hidden window.
        w.hide();
        w.setWindowModality(wanted);
    }
    // A minimized window is brought back to its normal state before it is raised.
    if (w.isMinimized())
        w.showNormal();
    else
        w.show();
    w.raise();
    w.activateWindow();
    return w;
}

void HelpWindowService::showContents() {
    HelpWindow& w = present();
    w.showPane(HelpWindow::Pane::Contents);
    // The contents request always opens the first page of the index, replacing whatever page was
    // shown.
    w.openPage(library().index().contentsPage());
}

void HelpWindowService::showIndex() {
    HelpWindow& w = present();
    // The index request keeps the page already shown and opens the contents page only when no page
    // is shown.
    if (w.currentPage().isEmpty())
        w.openPage(library().index().contentsPage());
    w.showPane(HelpWindow::Pane::Index);
}

void HelpWindowService::showSearch() {
    HelpWindow& w = present();
    if (w.currentPage().isEmpty())
        w.openPage(library().index().contentsPage());
    // The search pane starts with an empty query and no results on each request.
    w.clearSearch();
    w.showPane(HelpWindow::Pane::Search);
}

void HelpWindowService::showContext(int context) {
    // Goes through showContents so that the window comes up even when the number has no page; in
    // that case the contents page stays shown and only a warning is logged.
    showContents();
    const QString page = library().index().pageForContext(context);
    if (page.isEmpty()) {
        qWarning("Help: no page for help context %d", context);
        return;
    }
    // window_ exists here because showContents created it through present.
    window_->openPage(page);
}

} // namespace platform
