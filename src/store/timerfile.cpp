#include "store/timerfile.h"

#include "platform/messages.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/pendingexport.h"
#include "store/programfiles.h"
#include "store/shared.h"
#include "store/state.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <limits>
#include <optional>

namespace {

const QString CR = QStringLiteral("\r");

QString res(int number) {
    return LoadResString(number);
}

bool noFile(const QString& path) {
    return path.isEmpty() || path == res(1068);
}

void closeTimerDB() {
    try {
        App().TimerDB.Close();
    } catch (const dao::DbError&) {
    }
}

// The data version of a usual file in one statement: the first row (by key) of its "Version" table,
// converted as the table's recordset converts it; nothing when that cannot tell (no such table, no
// row, a null, an error), which the recordset then tells as it always has. Opening the table's
// recordset would first read the table's description and its keys.
std::optional<int> readUsualVersion(dao::Database& db) {
    try {
        // Bracketed names: a double-quoted name of no column would be read as a text.
        dao::Statement first = db.prepare(QStringLiteral(
            "SELECT [Version Number] FROM [Version] WHERE EXISTS (SELECT 1 FROM sqlite_master WHERE "
            "type = 'table' AND name = 'Version' COLLATE NOCASE) ORDER BY rowid LIMIT 1"));
        dao::ForwardReader row = first.query();
        std::optional<int> version;
        if (row.next() && !row.isNull(0))
            version = row.value(0).toInt();
        first.close();
        return version;
    } catch (const dao::DbError&) {
        return std::nullopt;
    }
}

// Reads the data version of an open file; false when it has none.
bool readVersion(dao::Database& db, int* version) {
    if (const std::optional<int> usual = readUsualVersion(db)) {
        *version = *usual;
        return true;
    }
    auto rs = db.OpenRecordset(QStringLiteral("Version"), dao::dbOpenDynaset);
    if (rs.RecordCount() == 0)
        return false;
    const QVariant v = rs.value(QStringLiteral("Version Number"));
    rs.Close();
    if (v.isNull())
        return false;
    *version = v.toInt();
    return true;
}

QString couldNotUpdate(const QString& path, const QString& reason) {
    return res(3661) + CR + CR + path + CR + CR + reason;
}

// Set while a file the user has just chosen is being opened: damage found in it then gets the
// repair after which the program goes on, instead of the one that ends it.
bool openingChosenFile = false;
struct ChosenFileDamaged {};

[[noreturn]] void damagedWhileOpening() {
    if (openingChosenFile)
        throw ChosenFileDamaged{};
    HandleDamagedFile();
}

// A file that cannot be read as a timer file is a damaged one only when the repair can read
// something of it; anything else (a text file, a list file, an empty file) is simply not a timer
// file, and the repair would only fail on it.
bool repairable(const QString& path) {
    const auto& app = App();
    return QFileInfo(path).isReadable() &&
           dao::DBEngine::IsRepairable(path, app.TemplateFilePath.isEmpty()
                                                 ? app.AppPath + QStringLiteral("NewTimer.tdb")
                                                 : app.TemplateFilePath);
}

QString cannotOpen(const QString& path) {
    return res(3622) + CR + CR + path + CR + CR + res(3625) + CR + res(3626);
}

void openNamedFile(TimerFileHost& host);

} // namespace

int OpenTimerFile(TimerFileHost& host, OpenFrom from) {
    auto& app = App();
    if (app.TimerFileOpen)
        return 0;
    host.setBusyPointer(true);
    QCoreApplication::processEvents();
    host.EnableForm(false);

    app.TimerFilePath = GetSetting(app.AppName, reg::Startup, reg::Database, QString());
    if (noFile(app.TimerFilePath)) {
        host.setBusyPointer(false);
        host.EnableForm(true);
        return 0;
    }
    if (app.TimerFilePath.compare(app.SampleFilePath, Qt::CaseInsensitive) == 0)
        PreparePracticeFile();

    bool chosen = from == OpenFrom::Chosen;
    while (true) {
        try {
            const QScopedValueRollback<bool> damageGoesBack(openingChosenFile, chosen);
            openNamedFile(host);
            return 0;
        } catch (const ChosenFileDamaged&) {
        }
        closeTimerDB();
        const ChosenRepair repair = RepairChosenFile();
        closeTimerDB();
        if (repair != ChosenRepair::Repaired) {
            host.setBusyPointer(false);
            host.EnableForm(true);
            host.EnableMenus(false);
            // A cancel was the user's own answer: nothing more to say.
            app.OpenFailMessage = repair == ChosenRepair::Cancelled
                                      ? QString()
                                      : res(3622) + CR + CR + app.TimerFilePath + CR + CR +
                                            QStringLiteral("The file is damaged and could not be repaired.") +
                                            CR + res(3664);
            return 0;
        }
        // The repaired file is opened from the start; damage found in it now is the usual kind.
        chosen = false;
    }
}

namespace {

// Opening steps from the exclusive open of TimerFilePath on.
void openNamedFile(TimerFileHost& host) {
    auto& app = App();
    auto& prefs = Prefs();
    try {
        app.TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(app.TimerFilePath, true);
    } catch (const dao::DbError& e) {
        // A file that is there and readable but is no sound database is damaged, not absent.
        if (e.number() == dao::errUnrecognizedFormat && repairable(app.TimerFilePath))
            damagedWhileOpening();
        host.setBusyPointer(false);
        host.EnableForm(true);
        host.EnableMenus(false);
        if (e.number() == dao::errOpenedExclusively)
            app.OpenFailMessage =
                res(3622) + CR + CR + app.TimerFilePath + CR + CR + res(3623) + CR + res(3624);
        else
            app.OpenFailMessage = cannotOpen(app.TimerFilePath);
        return;
    }

    if (!CheckVersion(host)) {
        closeTimerDB();
        host.setBusyPointer(false);
        host.EnableForm(true);
        host.EnableMenus(false);
        host.activateWindow();
        return;
    }

    // An export ended between its marks and its file's rename is finished first.
    if (const QString unfinished = CompletePendingExport(); !unfinished.isEmpty())
        ShowMsg(unfinished, platform::vbExclamation);

    try {
        // One row tells: the list is not copied to be counted.
        dao::ForwardReader names =
            app.TimerDB.OpenForwardOnly(QStringLiteral("Employees Vendors And Other Names"));
        app.FileIsNew = !names.next();
        names.close();
    } catch (const dao::DbError&) {
        damagedWhileOpening();
    }
    openingChosenFile = false; // from here on the file is loaded into the windows
    if (app.FileIsNew) {
        host.HideLoadingMessage();
        if (ShowMsg(res(3628), platform::vbYesNo) == platform::vbYes)
            host.showHelpContents();
    }

    const QStringList startup = CPrefs::GetStrSettings(QStringLiteral("Prefs - Startup"),
                                                       {{QStringLiteral("DefaultName"), QString()},
                                                        {QStringLiteral("RecentDays"), QStringLiteral("30")},
                                                        {QStringLiteral("ImportFile"), res(3632)},
                                                        {QStringLiteral("ExportFile"), res(3632)},
                                                        {QStringLiteral("Billable"), res(3635)}});
    prefs.DefaultName = startup[0];
    prefs.RecentDays = qBound(0, qRound(startup[1].trimmed().toDouble()), 32000);
    prefs.ImportFile = startup[2];
    prefs.ExportFile = startup[3];
    prefs.Billable = qRound(startup[4].trimmed().toDouble());

    host.openFileObjects();

    if (!app.FileIsNew) {
        host.hideLoadingMessageFormOff();
        host.loadEditorLists();
        host.showWorkingMsg(res(3638));
    }

    if (app.FileIsNew)
        host.limitToNewFile();
    else
        host.EnableMenus(true);

    host.fillActivityList();
    if (app.FileIsNew)
        host.EnableTimeCommands(false, false);

    host.selectFirstEntry();
    host.setCaption(BuildCaption());
    host.hideWorkingMsg();
    if (app.FileIsNew)
        host.limitToNewFile();

    qCInfo(lcFiles, "opened %s", qPrintable(app.TimerFilePath));
    if (app.TimerFilePath.compare(app.SampleFilePath, Qt::CaseInsensitive) == 0)
        ShowMsg(res(3639) + CR + res(3640));

    app.TimerFileOpen = true;
    host.setBusyPointer(false);
    emit app.fileOpened();
}

} // namespace

bool CheckVersion(TimerFileHost& host) {
    auto& app = App();
    int oldVersion = 0;
    int newVersion = 0;
    try {
        if (!readVersion(app.TimerDB, &oldVersion)) {
            app.OpenFailMessage = couldNotUpdate(app.TimerFilePath, res(3664));
            return false;
        }
    } catch (const dao::DbError&) {
        if (repairable(app.TimerFilePath))
            damagedWhileOpening();
        app.OpenFailMessage = cannotOpen(app.TimerFilePath);
        return false;
    }

    try {
        // Read, never written: an installed template is not the user's to write. Its version is
        // read from its pages where it can be, without opening all of its schema.
        const std::optional<qint64> peeked = dao::DBEngine::PeekFirstInteger(
            app.TemplateFilePath, QStringLiteral("Version"), QStringLiteral("Version Number"));
        bool found = peeked && *peeked >= std::numeric_limits<qint16>::min() &&
                     *peeked <= std::numeric_limits<qint16>::max();
        if (found) {
            newVersion = static_cast<int>(*peeked);
        } else {
            auto templateDb = dao::DBEngine::Workspaces(0).OpenDatabase(app.TemplateFilePath, false, true);
            found = readVersion(templateDb, &newVersion);
            templateDb.Close();
        }
        if (!found) {
            app.OpenFailMessage = couldNotUpdate(app.TimerFilePath, res(3664));
            return false;
        }
    } catch (const dao::DbError& e) {
        if (e.number() == dao::errOpenedExclusively) {
            app.OpenFailMessage = res(3654) + CR + CR + app.TemplateFilePath + CR + CR + res(3655);
            closeTimerDB();
        } else {
            app.OpenFailMessage = couldNotUpdate(app.TimerFilePath, res(3664));
        }
        return false;
    }

    if (oldVersion == newVersion)
        return true;
    if (oldVersion > newVersion) {
        app.OpenFailMessage = couldNotUpdate(app.TimerFilePath, res(3662) + CR + res(3663));
        return false;
    }

    host.HideLoadingMessage();
    const QString backup = app.TimerFilePath.left(app.TimerFilePath.size() - 3) + QStringLiteral("bdb");
    if (ShowMsg(res(3656) + CR + res(3657) + CR + backup, platform::vbOKCancel | platform::vbExclamation) ==
        platform::vbCancel) {
        app.OpenFailMessage = res(3658);
        closeTimerDB();
        return false;
    }
    closeTimerDB();
    const int answer = host.updateTimerFile(oldVersion, newVersion);
    if (answer == 2) {
        app.OpenFailMessage = res(3660);
        return false;
    }
    if (answer == 0) {
        try {
            app.TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(app.TimerFilePath, true);
            auto version = app.TimerDB.OpenRecordset(QStringLiteral("Version"), dao::dbOpenDynaset);
            version.Edit();
            version.setValue(QStringLiteral("Version Number"), newVersion);
            version.Update();
            version.Close();
            ShowMsg(res(3659));
            return true;
        } catch (const dao::DbError&) {
            closeTimerDB();
        }
    }
    app.OpenFailMessage = couldNotUpdate(app.TimerFilePath, res(3664));
    return false;
}

QString BuildCaption() {
    const QString name = GetFileName(App().TimerFilePath);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return res(3500) + QStringLiteral(" - ") + (dot < 0 ? name : name.left(dot));
}

void CloseTimerFile(TimerFileHost& host) {
    auto& app = App();
    if (!app.TimerFileOpen && !app.TimerDB.isOpen())
        return;
    host.setBusyPointer(true);
    QCoreApplication::processEvents();
    emit app.fileClosing();
    host.closeFileObjects();
    try {
        app.TimerDB.closeAllObjects();
    } catch (const dao::DbError&) {
    }
    closeTimerDB();
    host.EnableMenus(false);
    host.EnableTimeCommands(false, false);
    app.TimerFileOpen = false;
    host.setCaption(res(3500));
    host.setBusyPointer(false);
}

void FileOpenDatabase(TimerFileHost& host) {
    auto& app = App();
    QString remembered = app.TimerFilePath;
    if (remembered == res(1068))
        remembered.clear();
    // A file that does not open is not remembered for the next start: the setting goes back.
    const QString rememberedSetting = GetSetting(app.AppName, reg::Startup, reg::Database, QString());
    while (true) {
        const QString chosen = ChooseFile(remembered, res(3645), QStringLiteral("Timer Files (*.tdb)|*.tdb"),
                                          QStringLiteral("tdb"), false);
        if (chosen.isEmpty()) {
            app.TimerFilePath = remembered;
            return;
        }
        if (chosen.compare(app.TemplateFilePath, Qt::CaseInsensitive) == 0) {
            ShowMsg(res(3622) + CR + CR + chosen + CR + CR + res(3580) + CR + CR + res(3594));
            app.TimerFilePath = remembered;
            continue;
        }
        SaveSetting(app.AppName, reg::Startup, reg::Database, chosen);
        CloseTimerFile(host);
        OpenTimerFile(host, OpenFrom::Chosen);
        if (app.TimerFileOpen)
            return;
        if (rememberedSetting.isEmpty())
            DeleteSetting(app.AppName, reg::Startup, reg::Database);
        else
            SaveSetting(app.AppName, reg::Startup, reg::Database, rememberedSetting);
        // No file is open now: nothing that needs one stays on.
        host.EnableTimeCommands(false, false);
        if (!app.OpenFailMessage.isEmpty())
            ShowMsg(app.OpenFailMessage);
        app.TimerFilePath = remembered;
    }
}

void FileCloseDatabase(TimerFileHost& host) {
    CloseTimerFile(host);
    App().TimerFilePath = res(1068);
    SaveSetting(App().AppName, reg::Startup, reg::Database, res(1068));
}

void OpenSampleFile(TimerFileHost& host) {
    auto& app = App();
    const QString remembered = app.TimerFilePath;
    app.TimerFilePath = app.SampleFilePath;
    CloseTimerFile(host);
    SaveSetting(app.AppName, reg::Startup, reg::Database, app.SampleFilePath);
    OpenTimerFile(host);
    if (!app.TimerFileOpen) {
        ShowMsg(res(3650) + CR + CR + app.SampleFilePath + CR + CR + res(3625) + CR + res(3651));
        app.TimerFilePath = remembered;
    }
}

QString ChooseFile(const QString& currentPath, const QString& title, const QString& filter,
                   const QString& defaultExt, bool save) {
    QString startName = GetFileName(currentPath);
    if (startName == res(1068) || startName.isEmpty())
        startName = QStringLiteral("*.") + defaultExt;
    QString startFolder = currentPath.left(currentPath.size() - GetFileName(currentPath).size());
    if (startFolder.isEmpty())
        startFolder = DefaultFileFolder();

    platform::FileDialogRequest request;
    request.save = save;
    request.title = title;
    request.filter = filter + res(8000);
    request.defaultExt = defaultExt;
    request.initialDir = startFolder;
    request.fileName = startName;
    const QString chosen = platform::FileDialogService::instance().choose(request);
    if (chosen.isEmpty())
        return {};

    const QString name = GetFileName(chosen);
    const QString trimmed = name.trimmed();
    if (trimmed.indexOf(QLatin1Char('.')) <= 0) {
        ShowMsg(name + CR + res(3622) + CR + CR + res(3625) + CR + res(3626));
        return {};
    }
    if (name.size() > 210) {
        ShowMsg(name + CR + res(8001), platform::vbExclamation);
        return {};
    }
    QCoreApplication::processEvents();
    if (save)
        return chosen;
    return IsWrongFileType(chosen, defaultExt) ? QString() : chosen;
}

bool IsWrongFileType(const QString& fileName, const QString& expectedExt) {
    const QString ext = GetFileExt(GetFileName(fileName)).toUpper();
    if (ext == expectedExt.toUpper())
        return false;
    int first = 0;
    int second = 0;
    if (ext == QLatin1String("TLX")) {
        first = 8013;
        second = 8014;
    } else if (ext == QLatin1String("BDB")) {
        first = 8015;
        second = 8016;
    } else if (ext == QLatin1String("TDB")) {
        first = 8017;
        second = 8018;
    } else if (ext == res(8019)) {
        first = 8020;
        second = 8021;
    } else if (ext == res(8022)) {
        first = 8023;
        second = 8021;
    } else {
        return false;
    }
    const int answer = ShowMsg(res(first) + CR + res(second) + CR + res(3586),
                               platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton2);
    return answer != platform::vbYes;
}
