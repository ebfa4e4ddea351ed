#pragma once

// The main window: the clock, the buttons, the current-activity list and the menus. Loading it
// starts the program; closing it ends the program.

#include "activities/activitytimer.h"
#include "activities/editact.h"
#include "activities/timingstore.h"
#include "desktop/clockbus.h"
#include "desktop/traymenu.h"
#include "interchange/importwindow.h"
#include "platform/singleinstance.h"
#include "store/access.h"
#include "store/engine/dao.h"
#include "store/timerfile.h"
#include "ui/fittedentry.h"
#include "ui/workingmsg.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class RepairFlow;
class RepairHost;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class Windows;

class CurrentJob : public QMainWindow,
                   public TimerFileHost,
                   public WorkingHost,
                   public ImportHost,
                   public desktop::ClockControl {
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

    QTimer IdleTimer;

    // The clock: the activity timer owns the run; the window shows it and keeps its list in step.
    ActivityTimer& timer() { return timer_; }
    int ActivityID() const { return timer_.ActivityID(); }
    bool TimerIsRunning() const { return timer_.TimerIsRunning(); }
    double ElapsedTime() const { return timer_.ElapsedTime(); }
    double CurrentDuration() const { return timer_.CurrentDuration(); }
    void StartClock(bool reselect = true);
    void StopClock(bool refill = true);
    void ShowClock(bool showColon, const QVariant& duration);
    void ToggleColon();
    void Timer1Tick() { timer_.tick(); }
    void IdleTimerTick();

    // The current-activity list.
    int RefillActivityList();
    QString FitText(const QString& text, int widthTwips) const;
    void AddActivityFromTemplate(bool clearNote);
    void Repopulate(int NewActId);
    // Selects a list entry as the user would (the list's click runs).
    void setListIndex(int index);

    // TimerFileHost
    void HideLoadingMessage() override;
    void hideLoadingMessageFormOff() override;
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
    int updateTimerFile(int oldVersion, int newVersion) override;

    // WorkingHost
    QWidget* hostWidget() override { return this; }

    // ImportHost: after a committed import the list and every menu come back.
    bool timerIsRunning() const override { return timer_.TimerIsRunning(); }
    void importDone() override {
        Repopulate(ActivityID());
        EnableMenus(true);
    }

    // The activity editor, loaded while a file with lists is open.
    EditActModal* editor() const { return editor_.get(); }
    void newActivity();
    void editActivity();
    // View, Customer:Job List.
    void custJobListCommand();
    // View, Time Activity Log.
    void activityLogCommand();

    // ClockControl: the clock as the desktop (the session bus, the tray) sees and drives it, with
    // the rules of the Start/Stop button and of a click in the list.
    desktop::ClockSnapshot snapshot() const override;
    desktop::Refusal start() override;
    desktop::Refusal stop() override;
    desktop::Refusal selectActivity(int activityId) override;
    void showWindow() override;
    desktop::Refusal openFile(const QString& path) override;
    // What the tray icon's menu is made from.
    desktop::TrayState trayState() const;
    // How a second start reaches this copy (over the session bus); without it, or when it finds no
    // copy, the second start says the program runs already.
    void setActivateFirstCopy(std::function<bool(const QString& commandLine)> activate) {
        activateFirstCopy_ = std::move(activate);
    }
    // Whether the desktop shows the program's tray icon now; closing the window only hides it when
    // the user asked for that and the icon is there to bring it back.
    void setTrayAvailable(std::function<bool()> available) { trayAvailable_ = std::move(available); }
    // File, Exit (and the tray's Exit): ends the program whatever closing the window does.
    void exitProgram();

signals:
    // The clock, the current activity or the open file changed (told once the change settled).
    void desktopStateChanged();
    // The user changed the reminder when nothing is timed.
    void reminderSettingsChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void layOutGrown();
    void layOutShrunk();
    void sizeClock();
    void placeClock(int left, int top);
    void ShowLoadingMessage();
    void ShutDown();
    void showOpenDBOptions();
    void defaultNameCommand();
    void rememberActsCommand();
    void restoreOneTimes();
    void toggleShowTime();
    void toggleKeepInTray();
    void reminderCommand();
    void showAbout();
    void commandDone();
    void computeListLayout();
    // The list's columns as a filling of the list fits them now.
    std::shared_ptr<const EntryColumns> entryColumns() const;
    QString entryText(const QString& customerJob, const QString& serviceItem) const;
    // Adds an entry whose text is fitted when first read.
    void addEntry(const std::shared_ptr<const EntryColumns>& columns, dao::Recordset& rs,
                  const QString& after);
    void comboClick();
    void setStartCaption(const QString& caption);
    void setListEnabled(bool enable);
    void setShrinkGrowEnabled(bool enable);
    void setViewEnabled(bool enable);
    void showNoFile();
    void startStopClicked();
    // The window's side of the timer's signals: whichever view gave the command, the list, the
    // button and the clock follow.
    void clockStarted();
    void clockStopped(bool stored);
    void clockContinued(int continuationId);
    void clockTicked(double elapsed);
    void markTimedEntry();
    // On opening a file left while timing: tells the user and offers to time the activity on.
    void offerLeftOpenRun();
    // The user was away while the clock ran: asks what becomes of the time.
    void askAboutIdleTime(const QString& question);
    void idleTimeCommand();
    void windowStateChanged();
    // Refuses a desktop command the window could not take now (no file, a dialog is open).
    desktop::Refusal desktopRefusal() const;
    bool desktopBusy() const;
    void openNamedFile(const QString& path);
    std::function<bool(const QString&)> activateFirstCopy_;
    std::function<bool()> trayAvailable_;

    std::array<QPushButton*, 3> Button{};
    QToolButton* ShrinkGrowButton = nullptr;
    QLabel* Label = nullptr;
    QLabel* LabelColon = nullptr;
    QLabel* LabelMin = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    // fits the list's rows in the background once the window is shown and idle
    IdleRowFitter* entryFit_ = nullptr;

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
    QAction* PrefsIdleTime = nullptr;
    QAction* PrefsKeepInTray = nullptr;
    QAction* PrefsReminder = nullptr;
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
    // list state
    int columnWidth_ = 0;
    // the list's texts fitted to its columns, kept per font; shared with the entries not yet read
    std::shared_ptr<FontColumnFitter> listFit_ = std::make_shared<FontColumnFitter>();
    int todayCount_ = 0;
    bool noToday_ = true;
    int firstTemplateIndex_ = 10000;
    bool nonActivity_ = false;
    bool keyNavigation_ = false;
    // clock state
    QString shownHours_ = QStringLiteral("00");
    QString shownMinutes_ = QStringLiteral("00");
    bool blinkPhase_ = false;
    bool starting_ = false;
    bool stopping_ = false;
    bool refillOnStop_ = true;
    std::optional<LeftOpenRun> leftOpen_; // found on opening the file, not told of yet
    TimerFileTiming timingStore_;
    ActivityTimer timer_{timingStore_};

    bool formEnabled_ = true;
    bool listWanted_ = true;
    bool timeWanted_ = true;
    bool viewWanted_ = true;
    bool shrinkWanted_ = true;
    bool shrunk_ = false;
    // The grown layout stands as last measured: no font change and no shrinking since.
    bool laidOutGrown_ = false;
    bool loadingShown_ = false;
    bool shutDown_ = false;
    bool keepInTray_ = false;
    bool exitRequested_ = false;
    int busyDepth_ = 0;

    std::unique_ptr<EditActModal> editor_;
    class RepairUi;
    std::unique_ptr<RepairHost> repairUi_;
    std::unique_ptr<RepairFlow> repairFlow_;
    std::unique_ptr<Windows> windows_;
};
