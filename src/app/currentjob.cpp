/*
 * Runs the main window: it builds the clock, the activity list, the three buttons and the menus,
 * and wires them to ActivityTimer, the file commands and the dialogs. Enabling has two layers: the
 * *Wanted_ flags hold what the file state asks for, formEnabled_ is off while a working message is
 * up, and a control is on only when both allow it. Load runs start-up (single-copy lock, settings,
 * loading message, opening the file). ShutDown runs once, and closing the window may only hide it
 * to the tray. openFileObjects and closeFileObjects open and close the recordsets and queries of a
 * file.
 */
#include "app/currentjob.h"

#include "app/aboutbox.h"
#include "app/appwindows.h"
#include "app/clockfont.h"
#include "app/idledialogs.h"
#include "app/opendboptions.h"
#include "app/prefsdialogs.h"
#include "maintenance/filecommands.h"
#include "maintenance/repairflow.h"
#include "maintenance/updatewindow.h"
#include "platform/help.h"
#include "platform/messages.h"
#include "platform/oledate.h"
#include "platform/programend.h"
#include "platform/settings.h"
#include "platform/singleinstance.h"
#include "resources/strings.h"
#include "store/shared.h"
#include "store/state.h"
#include "ui/arrowicons.h"
#include "ui/combolist.h"
#include "ui/menubarchanges.h"
#include "ui/winpos.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

namespace {

// The line break that joins the lines of versionMessage.
const QString CR = QStringLiteral("\r");

QString res(int number) {
    return LoadResString(number);
}

// The caption comes from the string resources, and the object name lets the action be found by
// name.
QAction* addItem(QMenu* menu, const char* name, int caption) {
    QAction* action = menu->addAction(res(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

// The repair flow's view of the main window.
class CurrentJob::RepairUi : public RepairHost {
public:
    explicit RepairUi(CurrentJob& w) : window(w) {}
    void setBusyPointer(bool busy) override { window.setBusyPointer(busy); }
    void showWorkingMsg(const QString& text) override { ShowWorkingMsg(window, text); }
    void hideWorkingMsg() override { HideWorkingMsg(window); }
    // The working message is spared, so it stays up while the repair runs with the other windows
    // closed.
    void unloadWindowsExceptMain() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &window && w->isVisible() && w->objectName() != QLatin1String("WorkingMsg"))
                w->close();
    }
    void disableFileMenus() override { window.EnableMenus(false); }
    CurrentJob& window;
};

// Controls and menus are built before the repair UI and registries are made, since those reach
// into them. The destructor clears both registrations before these members go.
CurrentJob::CurrentJob(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("CurrentJob"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    IdleTimer.setObjectName(QStringLiteral("IdleTimer"));
    buildControls();
    buildMenus();
    repairUi_ = std::make_unique<RepairUi>(*this);
    repairFlow_ = std::make_unique<RepairFlow>(*repairUi_);
    DamagedFileHandler::install(repairFlow_.get());
    windows_ = std::make_unique<AppWindows>(*this);
    Windows::install(windows_.get());

    // Ctrl+1 shows the version message while this window is active.
    auto* versionKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), this);
    versionKey->setContext(Qt::WindowShortcut);
    connect(versionKey, &QShortcut::activated, this, [this] { ShowMsg(versionMessage()); });
}

CurrentJob::~CurrentJob() {
    DamagedFileHandler::install(nullptr);
    Windows::install(nullptr);
    // setBusyPointer(false) already restores every pushed pointer, so this loop runs at most once.
    while (busyDepth_ > 0)
        setBusyPointer(false);
}

void CurrentJob::buildControls() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("CurrentJobClient"));
    setCentralWidget(central);

    // The connections below make 0 New, 1 Edit and 2 Start/Stop. Turning autoDefault off keeps
    // Enter from pressing them.
    for (int i = 0; i < 3; ++i) {
        Button[static_cast<size_t>(i)] = new QPushButton(central);
        Button[static_cast<size_t>(i)]->setObjectName(QStringLiteral("Button(%1)").arg(i));
        Button[static_cast<size_t>(i)]->setAutoDefault(false);
    }
    Button[1]->setText(res(3501));
    Button[0]->setText(res(3502));
    Button[2]->setText(res(3503));

    ShrinkGrowButton = new QToolButton(central);
    ShrinkGrowButton->setObjectName(QStringLiteral("ShrinkGrowButton"));
    ShrinkGrowButton->setIcon(ShrinkIcon());
    // The tooltip is the Shrink menu caption without its mnemonic ampersand.
    ShrinkGrowButton->setToolTip(res(3526).remove(QLatin1Char('&')));
    connect(ShrinkGrowButton, &QToolButton::clicked, this, [this] {
        // Clicks are ignored while the loading message is shown.
        if (!loadingShown_)
            shrinkOrGrow();
    });

    // Hours, colon and minutes are three labels sharing the clock font, each starting from string
    // 1019.
    const QFont clockFont = ClockFont();
    Label = new QLabel(res(1019), central);
    LabelColon = new QLabel(QStringLiteral(":"), central);
    LabelMin = new QLabel(res(1019), central);
    Label->setObjectName(QStringLiteral("Label"));
    LabelColon->setObjectName(QStringLiteral("LabelColon"));
    LabelMin->setObjectName(QStringLiteral("LabelMin"));
    for (QLabel* l : {Label, LabelColon, LabelMin}) {
        l->setFont(clockFont);
        l->setAlignment(Qt::AlignCenter);
    }

    Label1 = new QLabel(res(3504), central);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Sized without measuring its rows; its drop-down list is built when it first drops down.
    Combo1 = new ListComboBox(central, ListComboBox::DropDown::StyleOwn);
    Combo1->setObjectName(QStringLiteral("Combo1"));

    // Events for the list first pass through this window's eventFilter.
    Combo1->installEventFilter(this);
    // The rows nothing has read yet are fitted while the shown window waits for the user, so that
    // the list's first drop-down finds them made.
    entryFit_ = new IdleRowFitter(Combo1, this);
    entryFit_->setObjectName(QStringLiteral("EntryFit"));
    connect(Combo1, &QComboBox::activated, this, [this] { comboClick(); });
    connect(Button[2], &QPushButton::clicked, this, &CurrentJob::startStopClicked);
    connect(Button[0], &QPushButton::clicked, this, &CurrentJob::newActivity);
    connect(Button[1], &QPushButton::clicked, this, &CurrentJob::editActivity);
    connect(&timer_, &ActivityTimer::started, this, &CurrentJob::clockStarted);
    connect(&timer_, &ActivityTimer::stopped, this, [this](int, bool stored) { clockStopped(stored); });
    connect(&timer_, &ActivityTimer::continued, this, [this](int, int id) { clockContinued(id); });
    connect(&timer_, &ActivityTimer::elapsedTicked, this, &CurrentJob::clockTicked);
    connect(&timer_, &ActivityTimer::report, this, [](const QString& message) { ShowMsg(message); });
    // The record is read as the file opens, before anything can start the clock; the user is told
    // once the window has finished loading the file and shows it, not over the loading.
    connect(&App(), &AppState::fileOpened, this, [this] {
        // The left-open run is kept in leftOpen_ for offerLeftOpenRun, which the queued call runs
        // once the open has finished.
        leftOpen_ = timer_.findLeftOpenRun();
        if (leftOpen_)
            QMetaObject::invokeMethod(this, &CurrentJob::offerLeftOpenRun, Qt::QueuedConnection);
    });
    connect(&timer_, &ActivityTimer::idleQuestion, this,
            [this](int, double, double, const QString& question) { askAboutIdleTime(question); });
    // The desktop hears of a change once the window has followed it.
    connect(&timer_, &ActivityTimer::stateChanged, this, &CurrentJob::desktopStateChanged,
            Qt::QueuedConnection);
    connect(&timer_, &ActivityTimer::activityChanged, this, &CurrentJob::desktopStateChanged,
            Qt::QueuedConnection);
    connect(&App(), &AppState::activitiesChanged, this, &CurrentJob::desktopStateChanged,
            Qt::QueuedConnection);
    connect(&IdleTimer, &QTimer::timeout, this, &CurrentJob::IdleTimerTick);
    // The window is laid out grown at build time, which lets Load skip a second layout.
    layOutGrown();
}

void CurrentJob::buildMenus() {
    QMenuBar* bar = menuBar();
    File = bar->addMenu(res(3505));
    File->setObjectName(QStringLiteral("File"));
    ImportLists = addItem(File, "ImportLists", 3506);
    FileExport = addItem(File, "FileExport", 3507);
    File->addSeparator();
    FileMenuNewDB = addItem(File, "FileMenuNewDB", 3508);
    FileOpenDatabaseAction = addItem(File, "FileOpenDatabase", 3509);
    FileCloseDatabaseAction = addItem(File, "FileCloseDatabase", 3510);
    File->addSeparator();
    Preferences = File->addMenu(res(3511));
    Preferences->setObjectName(QStringLiteral("Preferences"));
    // The submenu's action carries the name too, and EnableMenus turns the whole Preferences
    // submenu off through it.
    Preferences->menuAction()->setObjectName(QStringLiteral("Preferences"));
    DefName = addItem(Preferences, "DefName", 3512);
    NumRecent = addItem(Preferences, "NumRecent", 3513);
    PrefsRestoreOneTimes = addItem(Preferences, "PrefsRestoreOneTimes", 3514);
    PrefsShowTimeInTaskBar = addItem(Preferences, "PrefsShowTimeInTaskBar", 3666);
    // The check state follows the setting read in Load.
    PrefsShowTimeInTaskBar->setCheckable(true);
    PrefsIdleTime = Preferences->addAction(QStringLiteral("Time &away..."));
    PrefsIdleTime->setObjectName(QStringLiteral("PrefsIdleTime"));
    PrefsKeepInTray =
        Preferences->addAction(QStringLiteral("&Keep running in the tray when the main window is closed"));
    PrefsKeepInTray->setObjectName(QStringLiteral("PrefsKeepInTray"));
    PrefsKeepInTray->setCheckable(true);
    PrefsReminder = Preferences->addAction(QStringLiteral("&Reminder when nothing is timed..."));
    PrefsReminder->setObjectName(QStringLiteral("PrefsReminder"));
    addImportExportPrefsItem(Preferences, this);
    File->addSeparator();
    FileMenuBackUp = addItem(File, "FileMenuBackUp", 3515);
    FileMenuRestore = addItem(File, "FileMenuRestore", 3516);
    FileMenuCondense = addItem(File, "FileMenuCondense", 3517);
    FileMenuRebuild = addItem(File, "FileMenuRebuild", 3518);
    File->addSeparator();
    Exit = addItem(File, "Exit", 3519);

    TimeMenu = bar->addMenu(res(3520));
    TimeMenu->setObjectName(QStringLiteral("TimeMenu"));
    NewAct = addItem(TimeMenu, "NewAct", 3521);
    EditAct = addItem(TimeMenu, "EditAct", 3522);
    Start = addItem(TimeMenu, "Start", 3523);

    View = bar->addMenu(res(3524));
    View->setObjectName(QStringLiteral("View"));
    ActList = addItem(View, "ActList", 3525);
    Shrink = addItem(View, "Shrink", 3526);
    CustJobList = addItem(View, "CustJobList", 3527);

    Help = bar->addMenu(res(1001));
    Help->setObjectName(QStringLiteral("Help"));
    HelpMenuContents = addItem(Help, "HelpMenuContents", 3528);
    HelpMenuThisWindow = addItem(Help, "HelpMenuThisWindow", 3529);
    HelpMenuHelpOnHelp = addItem(Help, "HelpMenuHelpOnHelp", 3530);
    HelpMenuAbout = addItem(Help, "HelpMenuAbout", 3531);

    connect(FileOpenDatabaseAction, &QAction::triggered, this, [this] { FileOpenDatabase(*this); });
    connect(FileCloseDatabaseAction, &QAction::triggered, this, [this] { FileCloseDatabase(*this); });
    connect(FileMenuNewDB, &QAction::triggered, this, [this] { NewTimerFile(*this); });
    connect(FileMenuBackUp, &QAction::triggered, this, [this] { BackUpTimerFile(*this); });
    connect(FileMenuRestore, &QAction::triggered, this, [this] { RestoreTimerFile(*this); });
    connect(FileMenuCondense, &QAction::triggered, this, [this] { CondenseTimerFile(*this); });
    connect(FileMenuRebuild, &QAction::triggered, this, [this] { RebuildTimerFile(*this, *repairUi_); });
    connect(Exit, &QAction::triggered, this, &CurrentJob::exitProgram);
    connect(DefName, &QAction::triggered, this, &CurrentJob::defaultNameCommand);
    connect(NumRecent, &QAction::triggered, this, &CurrentJob::rememberActsCommand);
    connect(PrefsRestoreOneTimes, &QAction::triggered, this, &CurrentJob::restoreOneTimes);
    connect(PrefsShowTimeInTaskBar, &QAction::triggered, this, &CurrentJob::toggleShowTime);
    connect(PrefsIdleTime, &QAction::triggered, this, &CurrentJob::idleTimeCommand);
    connect(PrefsKeepInTray, &QAction::triggered, this, &CurrentJob::toggleKeepInTray);
    connect(PrefsReminder, &QAction::triggered, this, &CurrentJob::reminderCommand);
    connect(Shrink, &QAction::triggered, this, &CurrentJob::shrinkOrGrow);
    connect(CustJobList, &QAction::triggered, this, &CurrentJob::custJobListCommand);
    connect(ImportLists, &QAction::triggered, this, [this] { ::ImportLists(*this); });
    connect(ActList, &QAction::triggered, this, &CurrentJob::activityLogCommand);
    connect(FileExport, &QAction::triggered, this, [this] { runFileExport(*this); });
    connect(Start, &QAction::triggered, this, &CurrentJob::startStopClicked);
    connect(NewAct, &QAction::triggered, this, &CurrentJob::newActivity);
    connect(EditAct, &QAction::triggered, this, &CurrentJob::editActivity);
    connect(HelpMenuContents, &QAction::triggered, this,
            [] { platform::HelpService::instance().showContents(); });
    connect(HelpMenuThisWindow, &QAction::triggered, this,
            [] { platform::HelpService::instance().showIndex(); });
    connect(HelpMenuHelpOnHelp, &QAction::triggered, this,
            [] { platform::HelpService::instance().showSearch(); });
    connect(HelpMenuAbout, &QAction::triggered, this, &CurrentJob::showAbout);

    // When a command is over (after its last message) the main window takes the keyboard again,
    // so that its menus answer at once: the window system may have left no window active. Help
    // stays in front of it.
    for (QMenu* menu : {File, Preferences, TimeMenu, View, Help})
        for (QAction* action : menu->actions())
            if (!action->menu() && !action->isSeparator() && action != HelpMenuContents &&
                action != HelpMenuThisWindow && action != HelpMenuHelpOnHelp)
                connect(action, &QAction::triggered, this, &CurrentJob::commandDone);
}

// A modal dialog still open keeps the keyboard, and a hidden or minimized window is not brought
// up.
void CurrentJob::commandDone() {
    if (isVisible() && !isMinimized() && !QApplication::activeModalWidget())
        activateWindow();
}

// ---------------------------------------------------------------------------------------------
// Enabling

void CurrentJob::EnableMenus(bool enable) {
    // Turning off Preferences->menuAction() disables the whole submenu.
    for (QAction* a : {ImportLists, FileExport, FileCloseDatabaseAction, FileMenuBackUp, FileMenuCondense,
                       Preferences->menuAction()})
        a->setEnabled(enable);
    setViewEnabled(enable);
    setShrinkGrowEnabled(enable);
    setListEnabled(enable);
    // Turning the menus off also empties the list, so no entry of a closed file stays on view.
    if (!enable)
        Combo1->clear();
}

// While a working message is up the form is off; turning it on again gives the Time and View
// menus, the list and the shrink button back the state the file asks for, so that a failed open
// leaves no command on that needs a file.
void CurrentJob::EnableForm(bool enable) {
    formEnabled_ = enable;
    const MenuBarChanges menus(menuBar()); // the four titles change together
    for (QMenu* m : {File, Help})
        m->menuAction()->setEnabled(enable);
    // A menu the file wants stays off while the form is off. For example, with timeWanted_ true
    // and formEnabled_ false the Time menu is off, and EnableForm(true) turns it on.
    TimeMenu->menuAction()->setEnabled(enable && timeWanted_);
    View->menuAction()->setEnabled(enable && viewWanted_);
    ShrinkGrowButton->setEnabled(enable && shrinkWanted_);
    Combo1->setEnabled(enable && listWanted_);
}

void CurrentJob::setViewEnabled(bool enable) {
    // The wanted state is recorded even while the form is off, so EnableForm can restore it later.
    viewWanted_ = enable;
    View->menuAction()->setEnabled(enable && formEnabled_);
}

void CurrentJob::setShrinkGrowEnabled(bool enable) {
    shrinkWanted_ = enable;
    ShrinkGrowButton->setEnabled(enable && formEnabled_);
}

void CurrentJob::EnableTimeCommands(bool edit, bool newAct) {
    // The Time title is on when either command is allowed. For example, with edit false and newAct
    // true the menu, NewAct and Button[0] are on, while EditAct, Start and Buttons 1 and 2 are
    // off.
    timeWanted_ = edit || newAct;
    TimeMenu->menuAction()->setEnabled(timeWanted_ && formEnabled_);
    NewAct->setEnabled(newAct);
    Button[0]->setEnabled(newAct);
    for (QAction* a : {EditAct, Start})
        a->setEnabled(edit);
    Button[1]->setEnabled(edit);
    Button[2]->setEnabled(edit);
}

void CurrentJob::limitToNewFile() {
    // Everything is turned off first, which also clears the list, and then only Import Lists and
    // Close are turned back on.
    EnableMenus(false);
    ImportLists->setEnabled(true);
    FileCloseDatabaseAction->setEnabled(true);
    timeWanted_ = false;
    TimeMenu->menuAction()->setEnabled(false);
    setViewEnabled(false);
    setListEnabled(false);
    setShrinkGrowEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Messages, pointer, help

void CurrentJob::setBusyPointer(bool busy) {
    // Busy pointers nest, but one false call restores them all. For example, after three true
    // calls, one false call makes three restores and leaves busyDepth_ at 0.
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++busyDepth_;
    } else {
        while (busyDepth_ > 0) {
            QApplication::restoreOverrideCursor();
            --busyDepth_;
        }
    }
}

void CurrentJob::showWorkingMsg(const QString& text) {
    ShowWorkingMsg(*this, text);
}

void CurrentJob::hideWorkingMsg() {
    HideWorkingMsg(*this);
}

void CurrentJob::ShowLoadingMessage() {
    // The working message turns the form off anyway; turned off before the window shows, the menu
    // bar is not laid out again for each menu it turns off.
    EnableForm(false);
    show();
    ShowWorkingMsg(*this, res(3652));
    // The flag is set after the message is up, and the shrink button ignores clicks while it is
    // set.
    loadingShown_ = true;
}

void CurrentJob::HideLoadingMessage() {
    // This does nothing unless the message is shown, so Load can call it on several of its paths
    // without hiding it twice.
    if (!loadingShown_)
        return;
    loadingShown_ = false;
    HideWorkingMsg(*this);
}

// The menus and controls stay off from the loading message to the list loading: the window is not
// painted with them on in between.
void CurrentJob::hideLoadingMessageFormOff() {
    if (loadingShown_) {
        loadingShown_ = false;
        HideWorkingMsg(*this, AfterWorkingMsg::KeepFormOff);
    }
    // The form is turned off whether or not a loading message was shown.
    EnableForm(false);
}

void CurrentJob::activateWindow() {
    QMainWindow::activateWindow();
    // Raising it brings the window in front as well as giving it the keyboard.
    raise();
}

void CurrentJob::setCaption(const QString& caption) {
    // While the window is shrunk, its title is left as it is.
    if (!shrunk_)
        setWindowTitle(caption);
}

void CurrentJob::showHelpContents() {
    platform::HelpService::instance().showContents();
}

void CurrentJob::ShowHelp(int helpContext) {
    platform::HelpService::instance().showContext(helpContext);
}

QString CurrentJob::versionMessage() const {
    // The database release is string 3601 unless a file is open and its Version table has a
    // non-null Version Number. The text then joins major, minor, patch and database release on
    // separate lines.
    QString databaseRelease = res(3601);
    if (App().TimerFileOpen) {
        auto version = GetRecordSet(QStringLiteral("Version"), dao::dbOpenSnapshot);
        if (version.RecordCount() > 0 && !version.value(QStringLiteral("Version Number")).isNull())
            databaseRelease = platform::numText(
                static_cast<qint64>(version.value(QStringLiteral("Version Number")).toInt()));
        version.Close();
    }
    return res(505) + platform::numText(static_cast<qint64>(CHRONEL_VERSION_MAJOR)) + CR + res(3602) +
           platform::numText(static_cast<qint64>(CHRONEL_VERSION_MINOR)) + CR + res(3603) +
           platform::numText(static_cast<qint64>(CHRONEL_VERSION_PATCH)) + CR + res(3604) + databaseRelease;
}

void CurrentJob::showAbout() {
    AboutBox about(this);
    about.exec();
}

// ---------------------------------------------------------------------------------------------
// The open file's objects

void CurrentJob::openFileObjects() {
    // Errors opening Activities or the query definitions reach the caller. Only the opening of the
    // two query recordsets goes to HandleDamagedFile.
    activities = GetRecordSet(QStringLiteral("Activities"), dao::dbOpenDynaset);
    todaysQuery = GetQueryDef(QStringLiteral("Todays Activities"));
    try {
        todays = todaysQuery.OpenRecordset(dao::dbOpenDynaset);
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
    recentQuery = GetQueryDef(QStringLiteral("Recent Activities By Num Days"));
    try {
        // The recent query covers the number of days set in Prefs().RecentDays.
        recentQuery.setParameter(QStringLiteral("PNumDays"), Prefs().RecentDays);
        recent = recentQuery.OpenRecordset(dao::dbOpenDynaset);
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
    // Queued, so the desktop hears of the state after the opening code has returned.
    QMetaObject::invokeMethod(this, &CurrentJob::desktopStateChanged, Qt::QueuedConnection);
}

void CurrentJob::loadEditorLists() {
    // The editor is made once per file: closeFileObjects resets it, and the next file's lists make
    // a new one over timer_.
    if (!editor_) {
        editor_ = std::make_unique<EditActModal>(timer_, this);
    }
    editor_->LoadEditActModalCombos();
}

void CurrentJob::newActivity() {
    // A new file has no editor until its first import, so the command does nothing then.
    if (!editor_)
        return;
    editor_->ActivityID = -1;
    editor_->exec();
    // editor_ is checked again because a file closed during exec resets it.
    if (editor_ && editor_->ReturnVal)
        Repopulate(editor_->ActivityID);
}

void CurrentJob::editActivity() {
    // Editing needs an editor, an entry for today that is an activity, and a current ID of 0 or
    // more.
    if (!editor_ || noToday_ || nonActivity_ || ActivityID() < 0)
        return;
    try {
        // The timer is moved to the current Activities record's ID. A database error abandons the
        // edit before the editor opens.
        timer_.setActivityID(activities.value(QStringLiteral("ID")).toInt());
    } catch (const dao::DbError&) {
        return;
    }
    editor_->ActivityID = ActivityID();
    editor_->exec();
    if (editor_ && editor_->ReturnVal)
        Repopulate(editor_->ActivityID);
}

int CurrentJob::updateTimerFile(int oldVersion, int newVersion) {
    Update update(this);
    // The versions are narrowed to qint16 for Update. The window is shown before DoUpdate, so it
    // is up while the update works.
    update.OldVer = static_cast<qint16>(oldVersion);
    update.NewVer = static_cast<qint16>(newVersion);
    update.show();
    update.DoUpdate();
    return update.ReturnVal;
}

// With no file the clock shows no time and the button offers a plain start, however the file
// went (closed, never opened, a failed open).
void CurrentJob::showNoFile() {
    ShowClock(false, QVariant());
    setStartCaption(res(3503));
}

void CurrentJob::closeFileObjects() {
    // A running clock is stopped with true while its recordsets are still open.
    if (TimerIsRunning())
        StopClock(true);
    editor_.reset();
    // Idle fitting of list rows is stopped before the recordsets close.
    entryFit_->stop();
    for (dao::Recordset* rs : {&activities, &todays, &recent})
        rs->Close();
    todaysQuery.Close();
    recentQuery.Close();
    showNoFile();
    // The activity -1, zero entries and noToday_ leave editActivity refusing until a file's
    // entries are loaded again.
    timer_.setActivityID(-1);
    todayCount_ = 0;
    noToday_ = true;
    firstTemplateIndex_ = 10000;
    QMetaObject::invokeMethod(this, &CurrentJob::desktopStateChanged, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Start-up and shut-down

bool CurrentJob::Load(const QString& commandLine) {
    auto& app = App();
    auto& prefs = Prefs();
    setWindowTitle(res(3500));
    hide();
    setWindowState(Qt::WindowNoState);

    // The lock fails when another copy holds it. If activateFirstCopy_ is set and succeeds, no
    // message is shown. Either way this copy returns false.
    if (!instance_.tryLock(app.AppName)) {
        // The running copy shows its window (and opens a file named here) in this one's place.
        if (!activateFirstCopy_ || !activateFirstCopy_(commandLine))
            ShowMsg(res(3605));
        return false;
    }

    // LastShutDown stays Running until ShutDown writes Normal, so a run that ends without ShutDown
    // leaves Running behind.
    SaveSetting(app.AppName, reg::Startup, reg::LastShutDown, reg::Running);
    if (app.AppPath.isEmpty())
        app.AppPath = GetAppPath();
    if (app.TemplateFilePath.isEmpty())
        app.TemplateFilePath = app.AppPath + QStringLiteral("NewTimer.") + QStringLiteral("tdb");
    if (app.SampleFilePath.isEmpty())
        app.SampleFilePath = app.AppPath + QStringLiteral("Sample.") + QStringLiteral("tdb");
    // Both changes reach the settings file in one write.
    if (!commandLine.isEmpty() && commandLine.compare(app.TemplateFilePath, Qt::CaseInsensitive) != 0)
        SaveSetting(app.AppName, reg::Startup, reg::Database, commandLine);
    CWinPos::GetPosEx(this, res(3612));
    // The commands that need a file are off before the window first paints behind the loading
    // message: turned off after it, every control would be drawn twice as the file opens.
    EnableMenus(false);
    EnableTimeCommands(false, false);
    ShowLoadingMessage();

    IdleTimer.setInterval(1000);
    IdleTimer.start();
    // The setting is trimmed, read as a number and truncated. "1" or "1.7" gives true, while "0"
    // or text that is not a number gives 0 and so false. A missing setting counts as "1".
    prefs.ShowTimeOnTaskBar =
        static_cast<int>(
            GetSetting(app.AppName, reg::Startup, QStringLiteral("ShowTimeOnTaskBar"), QStringLiteral("1"))
                .trimmed()
                .toDouble()) == 1;
    PrefsShowTimeInTaskBar->setChecked(prefs.ShowTimeOnTaskBar);
    keepInTray_ = keepInTraySetting();
    PrefsKeepInTray->setChecked(keepInTray_);
    timer_.setCurrentDuration(0);
    // The idle threshold is set in seconds. For example, 5 minutes gives 300.
    timer_.setIdleThreshold(static_cast<qint64>(idleMinutesSetting()) * 60);

    // The window was laid out grown when it was built; nothing since has changed what that measured.
    if (shrunk_ || !laidOutGrown_) {
        shrunk_ = false;
        layOutGrown();
    }
    computeListLayout();

    // Both are reset so that what follows reflects only this open.
    app.TimerFileOpen = false;
    app.OpenFailMessage.clear();
    OpenTimerFile(*this);

    const QString named = GetSetting(app.AppName, reg::Startup, reg::Database, QString());
    // Nothing is named when the setting is empty or equals string 1068.
    const bool nothingNamed = named.isEmpty() || named == res(1068);
    // The open-file choices are offered only when nothing was named and no file opened.
    if (nothingNamed && !app.TimerFileOpen) {
        HideLoadingMessage();
        showOpenDBOptions();
    }
    setBusyPointer(true);
    // A named file that failed with a message has the message shown once the loading message is
    // gone.
    if (!nothingNamed && !app.TimerFileOpen && !app.OpenFailMessage.isEmpty()) {
        HideLoadingMessage();
        ShowMsg(app.OpenFailMessage);
    }
    // With no file open, the file commands are forced off and the clock and button show no file.
    if (!app.TimerFileOpen) {
        EnableMenus(false);
        EnableTimeCommands(false, false);
        showNoFile();
    }
    HideLoadingMessage();
    show();
    setBusyPointer(false);
    // Pending paints and queued calls run before Load returns.
    QApplication::processEvents();
    return true;
}

// ReturnVal 0 makes a new file, 1 opens the sample, 2 asks for a file, and any other value does
// nothing.
void CurrentJob::showOpenDBOptions() {
    OpenDBOptions options(this);
    options.exec();
    switch (options.ReturnVal) {
    case 0:
        // Triggering the action also runs its commandDone connection.
        FileMenuNewDB->trigger();
        break;
    case 1:
        OpenSampleFile(*this);
        break;
    case 2:
        FileOpenDatabase(*this);
        break;
    default:
        break;
    }
}

void CurrentJob::ShutDown() {
    // ShutDown runs once, however many paths call it.
    if (shutDown_)
        return;
    shutDown_ = true;
    if (TimerIsRunning())
        StopClock(true);
    HideLoadingMessage();
    CloseTimerFile(*this);
    // The workspace is closed after the timer file.
    dao::DBEngine::Workspaces(0).Close();
    // The position is saved only for the grown window.
    if (!shrunk_)
        CWinPos::SavePosEx(this, res(3612));
    SaveSetting(App().AppName, reg::Startup, reg::LastShutDown, reg::Normal);
    // The settings written here, and LastShutDown, reach storage before the program ends.
    platform::syncSettings();
}

void CurrentJob::exitProgram() {
    // The flag makes closeEvent end the program instead of hiding it in the tray.
    exitRequested_ = true;
    close();
}

void CurrentJob::closeEvent(QCloseEvent* event) {
    // Kept in the tray, closing the window only hides it and the clock goes on; Exit still ends
    // the program, and so does closing when the tray has gone.
    if (keepInTray_ && !exitRequested_ && !shutDown_ && trayAvailable_ && trayAvailable_()) {
        event->ignore();
        hide();
        return;
    }
    ShutDown();
    event->accept();
    QApplication::quit();
}

void CurrentJob::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange)
        windowStateChanged();
    // Another font needs other room: lay the window out again for it.
    if (event->type() == QEvent::FontChange && Label) {
        if (shrunk_)
            layOutShrunk();
        else
            layOutGrown();
        computeListLayout();
    }
    // Becoming active clears keyNavigation_, starting_ and stopping_.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        keyNavigation_ = false;
        starting_ = false;
        stopping_ = false;
    }
    QMainWindow::changeEvent(event);
}
