// chronel-cli: Chronel's commands without windows, for scripts.

#include "appinfo.h"
#include "cli/cli.h"
#include "interchange/exporttemp.h"
#include "platform/programend.h"
#include "store/engine/dao.h"
#include "store/programfiles.h"
#include "store/shared.h"
#include "store/state.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Lists every command from the table with its name padded to ten columns, so 'condense' (eight
// characters) gets two blanks before the separating space and its summary.
void printOverview(std::FILE* out) {
    std::fprintf(out, "Usage: chronel-cli COMMAND [ARGUMENTS]\n"
                      "Runs a command of Chronel on a timer file without windows.\n\nCommands:\n");
    for (const cli::Command& command : cli::commands())
        std::fprintf(out, "  %-10s %s\n", qPrintable(command.name), qPrintable(command.summary));
    std::fprintf(out,
                 "\n'chronel-cli COMMAND --help' describes a command; 'chronel-cli --version' shows the\n"
                 "version. Messages go to standard error; the exit status is 0 on success, 1 on\n"
                 "failure, 2 for a wrong command line.\n");
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("chronel-cli"));
    cli::StderrMessages messages;
    platform::MessageService::install(&messages);
    // The program paths are filled in before any command runs; the template path is the one that
    // rebuild's repair starts its fresh copy from.
    auto& app = App();
    app.AppPath = GetAppPath();
    const QString dataPath = LocateProgramFiles(app.AppPath).dataPath;
    app.TemplateFilePath = dataPath + QStringLiteral("NewTimer.tdb");
    app.SampleFilePath = dataPath + QStringLiteral("Sample.tdb");

    QStringList arguments = QCoreApplication::arguments();
    // Drops the program path, leaving the command word first.
    arguments.removeFirst();
    if (arguments.isEmpty()) {
        printOverview(stderr);
        return cli::Usage;
    }
    const QString name = arguments.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        printOverview(stdout);
        return cli::Success;
    }
    if (name == QLatin1String("--version")) {
        std::printf("chronel-cli %s\n", CHRONEL_VERSION);
        return cli::Success;
    }
    // For the first command whose name matches, a damaged-file handler named after it is installed
    // for the command's life, and the count of lines already said is kept to tell whether the
    // command reported anything.
    for (const cli::Command& command : cli::commands()) {
        if (command.name == name) {
            cli::CliDamagedFile damaged(name);
            DamagedFileHandler::install(&damaged);
            const int said = cli::linesSaid();
            int status = cli::Failure;
            try {
                status = command.run(arguments);
            } catch (...) {
                // Nothing of a command's own is left unsaid: what stopped it, then the file as it was.
                const QString error = cli::describeCurrentError();
                cli::say(name + QStringLiteral(": ") + (error.isEmpty() ? QStringLiteral("failed") : error));
                // Any transaction the command left open is rolled back until none remain; errors
                // while rolling back are ignored, since the command has already failed.
                try {
                    auto& workspace = dao::DBEngine::Workspaces(0);
                    while (workspace.transactionDepth() > 0)
                        workspace.Rollback();
                } catch (...) {
                }
            }
            // Runs after every command, whether it returned or threw.
            interchange::RemoveUnfinishedExportTemps();
            // A failure that printed nothing still gets one line, so a nonzero exit never comes
            // silently.
            if (status == cli::Failure && cli::linesSaid() == said)
                cli::say(name + QStringLiteral(": failed"));
            cli::closeTimerFile();
            // Uninstalled before damaged, a local of this block, goes out of scope.
            DamagedFileHandler::install(nullptr);
            return status;
        }
    }
    cli::say(QStringLiteral("chronel-cli: unknown command '%1'").arg(name));
    printOverview(stderr);
    return cli::Usage;
}
