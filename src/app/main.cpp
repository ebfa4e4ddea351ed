#include "app/application.h"
#include "app/appstyle.h"
#include "app/currentjob.h"
#include "app/identity.h"
#include "app/remindernotice.h"
#include "app/trayicon.h"
#include "appinfo.h"
#include "desktop/clockbus.h"
#include "platform/desktopidle.h"
#include "platform/firstidle.h"
#include "platform/helpwindow.h"
#include "platform/messages.h"
#include "platform/qtservices.h"
#include "platform/settings.h"
#include "store/programfiles.h"
#include "store/shared.h"
#include "store/state.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// Answered before the application starts: neither needs a display.
std::optional<int> answerAlone(int argc, char* argv[]) {
    if (argc != 2)
        return std::nullopt;
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("chronel %s\n", CHRONEL_VERSION);
        return 0;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: chronel [TIMERFILE]\n"
                    "Starts Chronel, the time tracker, and opens TIMERFILE (a .tdb file); without it,\n"
                    "the timer file used last. The whole command line is the file's path.\n\n"
                    "  --help     show this text\n"
                    "  --version  show the version\n");
        return 0;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    if (const auto answered = answerAlone(argc, argv))
        return *answered;
    ChronelApplication application(argc, argv);
    SetApplicationIdentity();
    InstallAppStyle();

    const ProgramFiles files = LocateProgramFiles(GetAppPath());
    SetUpProgramPaths(GetAppPath(), files, UserDataFolder(), DocumentsFolder());
    // An installed program reads its help pages from its data folder; the build folder has none
    // there and shows the pages built in. Either is read when help is first asked for.
    const QString helpFolder = HelpFolder(files);
    if (!helpFolder.isEmpty())
        qCInfo(lcFiles, "help pages from %s (read when help is first shown)", qPrintable(helpFolder));
    std::optional<platform::HelpLibrary> installedHelp;
    platform::HelpWindowService help([&installedHelp, helpFolder]() -> const platform::HelpLibrary& {
        if (!helpFolder.isEmpty()) {
            QStringList errors;
            installedHelp = platform::HelpLibrary::load(helpFolder, &errors);
            for (const QString& e : std::as_const(errors))
                qCWarning(lcFiles, "help: %s", qPrintable(e));
            if (installedHelp->index().pages().isEmpty()) {
                qCWarning(lcFiles, "help: no pages in %s; showing the pages built in",
                          qPrintable(helpFolder));
                installedHelp.reset();
            } else {
                qCInfo(lcFiles, "help pages read from %s (%d)", qPrintable(helpFolder),
                       static_cast<int>(installedHelp->index().pages().size()));
            }
        }
        return installedHelp ? *installedHelp : platform::HelpLibrary::builtIn();
    });

    platform::QtMessageService messages;
    platform::QtFileDialogService fileDialogs;
    platform::MessageService::install(&messages);
    platform::FileDialogService::install(&fileDialogs);
    platform::HelpService::install(&help);
    platform::DesktopIdleSource idle;
    platform::IdleSource::install(&idle);

    // The whole command line, when there is one, names the timer file to open.
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const QString commandLine = arguments.join(QLatin1Char(' ')).trimmed();

    // The program ends when the main window closes (or from Exit), not when its last visible
    // window goes: a message box closed while the window waits in the tray must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    std::unique_ptr<TrayIcon> tray;
    CurrentJob window;
    window.setTrayAvailable([&tray] { return tray && QSystemTrayIcon::isSystemTrayAvailable(); });
    window.setActivateFirstCopy([](const QString& path) {
        QString refusal;
        const bool answered = desktop::activateRunningCopy(path, &refusal);
        if (!refusal.isEmpty())
            ShowMsg(refusal);
        return answered;
    });
    // What the start changes in the settings is written together once its window is up: at the
    // first idle moment, which may be a question the opening of the file asks.
    platform::holdSettingsWrites();
    platform::whenFirstIdle(&window, platform::writeHeldSettings);
    if (!window.Load(commandLine)) {
        platform::writeHeldSettings();
        return 0;
    }
    // The rest of the start is not needed to show the window, and is done right after it is shown
    // and painted: the clock on the session bus (for status bars, scripts and chronel-cli), in the
    // tray where the desktop has one, and the reminder when nothing is timed.
    std::unique_ptr<desktop::ClockBus> bus;
    std::unique_ptr<ReminderNotice> reminder;
    platform::whenFirstIdle(&window, [&window, &bus, &tray, &reminder] {
        // Without a bus (or with the name taken) the program runs as before, only without it.
        bus = std::make_unique<desktop::ClockBus>(window);
        QString busError;
        if (bus->registerOn(QDBusConnection::sessionBus(), &busError))
            QObject::connect(&window, &CurrentJob::desktopStateChanged, bus.get(),
                             &desktop::ClockBus::notifyChanged);
        else
            qWarning("chronel: the clock is not on the session bus: %s", qPrintable(busError));
        if (QSystemTrayIcon::isSystemTrayAvailable())
            tray = std::make_unique<TrayIcon>(window);
        // Through the desktop's notifications, or the tray without them.
        reminder = std::make_unique<ReminderNotice>(window, QDBusConnection::sessionBus());
        reminder->setTray(tray.get());
    });
    const int result = QApplication::exec();
    platform::syncSettings();
    return result;
}
