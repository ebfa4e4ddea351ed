#pragma once

// The main window: the clock, the buttons, the current-activity list and the menus. Loading it
// starts the program; closing it ends the program.

#include "app/timerfile.h"
#include "interchange/workingmsg.h"
#include "platform/singleinstance.h"
#include "store/access.h"
#include "store/engine/dao.h"

#include <QMainWindow>
#include <QTimer>

#include <array>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

class CurrentJob : public QMainWindow, public TimerFileHost, public WorkingHost {
    Q_OBJECT
public:
    explicit CurrentJob(QWidget* parent = nullptr);
    ~CurrentJob() override;

    // The start-up sequence; false when another copy runs and the program must end at once.
    bool Load(const QString& commandLine);

    // Public operations other windows use.
    void EnableMenus(bool enable) override;
    void EnableForm(bool enable) override;
    void EnableTimeCommands(bool edit, bool newAct) override;
    void ShowHelp(int helpContext);

    bool isShrunk() const { return shrunk_; }
    void shrinkOrGrow();
    // The version message of Ctrl+1.
    QString versionMessage() const;

    // The main window's recordsets for the open file.
    dao::Recordset activities;
    dao::QueryDef todaysQuery;
    dao::Recordset todays;
    dao::QueryDef recentQuery;
    dao::Recordset recent;

    QTimer Timer1;
    QTimer IdleTimer;
    int ActivityID = -1;

    // TimerFileHost
    void HideLoadingMessage() override;
    void activateWindow() override;
    void setBusyPointer(bool busy) override;
    void showWorkingMsg(const QString& text) override;
    void hideWorkingMsg() override;
    void setCaption(const QString& caption) override;
    void showHelpContents() override;
    void openFileObjects() override;
    void loadEditorLists() override;
    void fillActivityList() override;
    void selectFirstEntry() override;
    void limitToNewFile() override;
    void closeFileObjects() override;

    // WorkingHost
    QWidget* hostWidget() override { return this; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void layOutGrown();
    void layOutShrunk();
    void ShowLoadingMessage();
    void ShutDown();
    void showOpenDBOptions();
    void defaultNameCommand();
    void rememberActsCommand();
    void restoreOneTimes();
    void toggleShowTime();
    void showAbout();

    std::array<QPushButton*, 3> Button{};
    QToolButton* ShrinkGrowButton = nullptr;
    QLabel* Label = nullptr;
    QLabel* LabelColon = nullptr;
    QLabel* LabelMin = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;

    QMenu* File = nullptr;
    QMenu* Preferences = nullptr;
    QMenu* TimeMenu = nullptr;
    QMenu* View = nullptr;
    QMenu* Help = nullptr;
    QAction* ImportLists = nullptr;
    QAction* FileExport = nullptr;
    QAction* FileMenuNewDB = nullptr;
    QAction* FileOpenDatabaseAction = nullptr;
    QAction* FileCloseDatabaseAction = nullptr;
    QAction* DefName = nullptr;
    QAction* NumRecent = nullptr;
    QAction* PrefsRestoreOneTimes = nullptr;
    QAction* PrefsShowTimeInTaskBar = nullptr;
    QAction* FileMenuBackUp = nullptr;
    QAction* FileMenuRestore = nullptr;
    QAction* FileMenuCondense = nullptr;
    QAction* FileMenuRebuild = nullptr;
    QAction* Exit = nullptr;
    QAction* NewAct = nullptr;
    QAction* EditAct = nullptr;
    QAction* Start = nullptr;
    QAction* ActList = nullptr;
    QAction* Shrink = nullptr;
    QAction* CustJobList = nullptr;
    QAction* HelpMenuContents = nullptr;
    QAction* HelpMenuThisWindow = nullptr;
    QAction* HelpMenuHelpOnHelp = nullptr;
    QAction* HelpMenuAbout = nullptr;

    platform::SingleInstance instance_;
    bool shrunk_ = false;
    bool loadingShown_ = false;
    bool shutDown_ = false;
    int busyDepth_ = 0;

    class RepairUi;
    std::unique_ptr<StoreUi> repairUi_;
};
