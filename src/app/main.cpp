#include "app/application.h"
#include "app/currentjob.h"
#include "platform/desktopidle.h"
#include "platform/helpwindow.h"
#include "platform/qtservices.h"
#include "platform/settings.h"
#include "store/shared.h"
#include "store/state.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    ChronelApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Chronel"));
    platform::QtMessageService messages;
    platform::QtFileDialogService fileDialogs;
    platform::HelpWindowService help;
    platform::MessageService::install(&messages);
    platform::FileDialogService::install(&fileDialogs);
    platform::HelpService::install(&help);
    platform::DesktopIdleSource idle;
    platform::IdleSource::install(&idle);

    // The whole command line, when there is one, names the timer file to open.
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const QString commandLine = arguments.join(QLatin1Char(' ')).trimmed();

    auto& app = App();
    app.AppPath = GetAppPath();
    CurrentJob window;
    if (!window.Load(commandLine))
        return 0;
    const int result = QApplication::exec();
    platform::syncSettings();
    return result;
}
