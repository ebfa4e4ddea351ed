// chronel-cli condense: compacts a timer file, keeping the uncondensed file as its backup, as the
// File menu's Condense does.

#include "cli/cli.h"
#include "cli/options.h"
#include "maintenance/fileoperations.h"
#include "maintenance/safefile.h"
#include "resources/strings.h"
#include "store/shared.h"

namespace cli {

using maintenance::FileResult;

// Condenses the one timer file named on the command line; parseTimerFileCommand has already
// refused a missing file or one another program holds, so condenseFile only sees a free file.
int runCondense(const QStringList& arguments) {
    QCommandLineParser parser;
    QString path;
    if (const auto done = parseTimerFileCommand(
            parser, QStringLiteral("condense"),
            QStringLiteral(
                "Compacts TIMERFILE: the uncondensed file is kept under its name with .bdb, and the\n"
                "compacted copy takes its place in one step. An existing .bdb is replaced only with\n"
                "--force."),
            arguments, &path))
        return *done;
    // The backup and the working copy are both named from the timer file's path through
    // withLastThree with a string-table text, so they sit beside it.
    const QString backup = maintenance::withLastThree(path, LoadResString(3545));
    const QString temp = maintenance::withLastThree(path, LoadResString(3562));
    // Only the backup is guarded: without --force an existing backup stops the command before
    // anything is touched.
    if (!mayReplace(QStringLiteral("condense"), backup, parser))
        return Failure;
    QString problem;
    switch (maintenance::condenseFile(path, backup, temp)) {
    case FileResult::Done:
        say(QStringLiteral("condense: ") + text(3574) + QLatin1Char('\n') + text(3575) + QLatin1Char(' ') +
            backup);
        return Success;
    case FileResult::TargetProtected:
        problem = text(3549) + QLatin1Char('\n') + text(3564) + backup + text(3565);
        break;
    case FileResult::TempNotRemoved:
        problem = text(3567) + QLatin1Char('\n') + text(3568) + temp + text(3565);
        break;
    // Running out of disk and a failed compaction both get the same two-line message.
    case FileResult::DiskFull:
    case FileResult::CompactFailed:
        problem = text(3569) + QLatin1Char('\n') + text(3570);
        break;
    case FileResult::KeepFailed:
        problem = text(3571) + QLatin1Char('\n') + text(3572) + path + text(3573) + backup;
        break;
    // KeepFailed and ReplaceFailed share the first line but name different moves: the timer file
    // to the backup, or the compacted copy onto the timer file.
    case FileResult::ReplaceFailed:
        problem = text(3571) + QLatin1Char('\n') + text(3572) + temp + text(3573) + path;
        break;
    }
    say(QStringLiteral("condense: ") + problem);
    return Failure;
}

} // namespace cli
