#include "maintenance/repairflow.h"

#include "platform/messages.h"
#include "platform/programend.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/shared.h"
#include "store/state.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

const QString CR = QStringLiteral("\r");

void saveNormalShutDown() {
    SaveSetting(App().AppName, reg::Startup, reg::LastShutDown, reg::Normal);
}

// The end of a repair that could not be done: the next start opens no file.
[[noreturn]] void repairFailed(RepairHost& ui) {
    ui.hideWorkingMsg();
    ui.setBusyPointer(false);
    ShowMsg(LoadResString(8011), platform::vbCritical);
    if (!GetSetting(App().AppName, reg::Startup, reg::Database).isEmpty())
        DeleteSetting(App().AppName, reg::Startup, reg::Database);
    saveNormalShutDown();
    EndProgram();
}

// How a repair ends that cannot be done.
enum class OnFailure {
    End,      // the program ends, and the next start opens no file
    GiveBack, // the caller is told, and the program goes on
};

bool repairAndReopen(RepairHost& ui, bool shutDownAfter, OnFailure onFailure);

} // namespace

void RepairHost::setBusyPointer(bool) {}
void RepairHost::showWorkingMsg(const QString&) {}
void RepairHost::hideWorkingMsg() {}
void RepairHost::unloadWindowsExceptMain() {}
void RepairHost::disableFileMenus() {}
void RepairHost::processEvents() {
    QCoreApplication::processEvents();
}

void RepairFlow::handleDamagedFile() {
    RepairHost& ui = host_;
    ui.setBusyPointer(false);
    const int answer = ShowMsg(LoadResString(8002), platform::vbOKCancel | platform::vbCritical);
    if (answer != platform::vbOK) {
        ShowMsg(LoadResString(8003));
        EndProgram();
    }
    ui.setBusyPointer(true);
    // From here on nothing may stop the repair.
    try {
        App().TimerDB.closeAllObjects();
    } catch (...) {
    }
    ui.unloadWindowsExceptMain();
    RepairTimerFile(ui, true);
    EndProgram();
}

namespace maintenance {

RepairOutcome repairFile(const QString& path, const QString& templatePath) {
    RepairOutcome outcome;
    try {
        outcome.damagedCopy = dao::DBEngine::RepairDatabase(path, templatePath).damagedCopy;
    } catch (const dao::DbError& e) {
        if (e.number() == dao::errDiskFull)
            outcome.result = RepairResult::DiskFull;
        return outcome;
    }
    // A repair that cannot be finished puts the damaged original back in its place (the kept copy
    // is the original itself), so that the file is as it was before.
    const auto putBack = [&] {
        if (!outcome.damagedCopy.isEmpty() && std::rename(QFile::encodeName(outcome.damagedCopy).constData(),
                                                          QFile::encodeName(path).constData()) == 0)
            outcome.damagedCopy.clear();
    };
    const QString tempPath = path.left(path.size() - 3) + LoadResString(3562);
    if (FileExists(tempPath) && !QFile::remove(tempPath)) {
        putBack();
        return outcome;
    }
    try {
        dao::DBEngine::CompactDatabase(path, tempPath);
    } catch (const dao::DbError& e) {
        if (e.number() == dao::errDiskFull)
            outcome.result = RepairResult::DiskFull;
        QFile::remove(tempPath);
        putBack();
        return outcome;
    }
    // The compacted copy takes the file's place in one step, so that a failure keeps the original.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(tempPath);
        putBack();
        return outcome;
    }
    outcome.result = RepairResult::Repaired;
    return outcome;
}

} // namespace maintenance

// The file was chosen just now, so nothing of it is loaded yet and the program need not restart.
ChosenRepair RepairFlow::repairChosenFile() {
    RepairHost& ui = host_;
    ui.setBusyPointer(false);
    if (ShowMsg(LoadResString(8002), platform::vbOKCancel | platform::vbCritical) != platform::vbOK)
        return ChosenRepair::Cancelled;
    ui.setBusyPointer(true);
    return repairAndReopen(ui, false, OnFailure::GiveBack) ? ChosenRepair::Repaired : ChosenRepair::Failed;
}

bool RepairTimerFile(RepairHost& ui, bool shutDownAfter) {
    return repairAndReopen(ui, shutDownAfter, OnFailure::End);
}

namespace {

bool repairAndReopen(RepairHost& ui, bool shutDownAfter, OnFailure onFailure) {
    auto& app = App();
    const auto failed = [&] {
        if (onFailure == OnFailure::End)
            repairFailed(ui);
        ui.hideWorkingMsg();
        ui.setBusyPointer(false);
        return false;
    };
    ui.showWorkingMsg(LoadResString(8005) + app.TimerFilePath + QStringLiteral("..."));
    ui.setBusyPointer(true);
    ui.processEvents();

    try {
        app.TimerDB.Close();
    } catch (...) {
    }
    auto& workspace = dao::DBEngine::Workspaces(0);
    while (workspace.transactionDepth() > 0) {
        try {
            workspace.Rollback();
        } catch (...) {
            break;
        }
    }

    const QString templatePath = app.TemplateFilePath.isEmpty()
                                     ? app.AppPath + QStringLiteral("NewTimer.") + QStringLiteral("tdb")
                                     : app.TemplateFilePath;
    const maintenance::RepairOutcome outcome = maintenance::repairFile(app.TimerFilePath, templatePath);
    if (outcome.result == maintenance::RepairResult::Failed)
        return failed();
    if (outcome.result == maintenance::RepairResult::DiskFull) {
        ui.hideWorkingMsg();
        ui.setBusyPointer(false);
        ShowMsg(LoadResString(8006) + CR + LoadResString(8007));
        if (!shutDownAfter)
            return false;
        ShowMsg(LoadResString(8008));
        EndProgram();
    }
    // The damaged original is never thrown away: the user is told where it is.
    const QString keptNote =
        outcome.damagedCopy.isEmpty()
            ? QString()
            : CR + CR + QStringLiteral("The damaged file was kept as:") + CR + outcome.damagedCopy;

    try {
        app.TimerDB = workspace.OpenDatabase(app.TimerFilePath, true);
    } catch (const dao::DbError&) {
        return failed();
    }
    ui.hideWorkingMsg();
    if (!app.TimerFileOpen)
        ui.disableFileMenus();
    ui.setBusyPointer(false);

    if (shutDownAfter) {
        ShowMsg(LoadResString(8009) + keptNote);
        saveNormalShutDown();
        EndProgram();
    }
    ShowMsg(LoadResString(8010) + keptNote);
    return true;
}

} // namespace
