#pragma once

// The help window: contents, index and search beside the page, and the help service that shows it.

#include "platform/help.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;

namespace platform {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    enum class Pane { Contents = 0, Index = 1, Search = 2 };

    // The library must outlive the window.
    explicit HelpWindow(const HelpLibrary& library, QWidget* parent = nullptr);

    void showPane(Pane pane);
    Pane currentPane() const;

    // Shows a page of the library; false (and nothing changes) when there is no such page.
    bool openPage(const QString& file);
    // The file name of the page shown, empty when none.
    QString currentPage() const;

    // Fills the search box, lists the pages found and answers how many there are.
    int search(const QString& query);
    // Empties the search box and the list of pages found.
    void clearSearch();

    QTextBrowser* browser() const { return browser_; }

    // Opens on the screen of the window that asks (nullptr: where it is), as large as it likes up to
    // what that screen's free area holds, centred over the asking window and never outside the screen.
    void placeOver(const QWidget* asker);

private:
    void buildContents();
    int contentsWidth() const;
    void fillIndex(const QString& filter);
    void openIndexItem(QListWidgetItem* item);
    void openSearchItem(QListWidgetItem* item);
    void runSearch();
    void pageChanged(const QUrl& url);
    bool eventFilter(QObject* watched, QEvent* event) override;

    const HelpLibrary& library_;
    QTabWidget* panes_ = nullptr;
    QTreeWidget* contents_ = nullptr;
    QLineEdit* indexFilter_ = nullptr;
    QListWidget* indexList_ = nullptr;
    QLineEdit* searchText_ = nullptr;
    QListWidget* searchResults_ = nullptr;
    QLabel* searchStatus_ = nullptr;
    QTextBrowser* browser_ = nullptr;
    QToolButton* back_ = nullptr;
    QToolButton* forward_ = nullptr;
    bool syncingContents_ = false;
};

// Shows help in one help window, made on first use and raised on every later one. The service owns
// the window, so it must end while the application still exists.
class HelpWindowService : public HelpService {
public:
    // The pages come from the library the loader gives, asked for once, when help is first
    // wanted (reading and indexing every page is no work for the program's start). The library
    // must outlive the service.
    using Loader = std::function<const HelpLibrary&()>;
    // The built-in help.
    HelpWindowService();
    explicit HelpWindowService(const HelpLibrary& library);
    explicit HelpWindowService(Loader loader);
    ~HelpWindowService() override;
    HelpWindowService(const HelpWindowService&) = delete;
    HelpWindowService& operator=(const HelpWindowService&) = delete;

    void showContents() override;
    void showIndex() override;
    void showSearch() override;
    void showContext(int context) override;

    // The help window, or nullptr before the first request.
    HelpWindow* window() const { return window_; }

    // Whether the library has been asked for yet.
    bool libraryLoaded() const { return library_ != nullptr; }

private:
    HelpWindow& present();
    const HelpLibrary& library();

    Loader loader_;
    const HelpLibrary* library_ = nullptr;
    QPointer<HelpWindow> window_;
};

} // namespace platform
