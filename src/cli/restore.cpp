// chronel-cli restore: a backup compacted back into a timer file, as the File menu's Restore does.

#include "cli/cli.h"
#include "cli/options.h"
#include "maintenance/fileoperations.h"
#include "resources/strings.h"
#include "store/shared.h"
#include "store/state.h"

namespace cli {

using maintenance::FileResult;

// Restores a backup into a timer file after a series of checks, each of which ends the command
// with Failure. The backup must be free, the target must not have the template's file name, and an
// existing target needs leave from mayReplace and must itself be free. maintenance::restoreFile
// does the work. Any result but Done is reported, with one message for a protected target and
// another for every other failure.
int runRestore(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Restores BACKUPFILE into TIMERFILE as a compacted copy. An existing TIMERFILE is\n"
                       "replaced only with --force, and only once the restored copy is complete."));
    parser.addPositionalArgument(QStringLiteral("BACKUPFILE"), QStringLiteral("the backup (.bdb)"));
    parser.addPositionalArgument(QStringLiteral("TIMERFILE"),
                                 QStringLiteral("the timer file to restore to (.tdb)"));
    parser.addOption(forceOption(QStringLiteral("replace an existing file")));
    if (const auto done = parseCommandLine(parser, QStringLiteral("restore"), arguments, 2, 2))
        return *done;
    const QString backup = parser.positionalArguments().at(0);
    const QString target = parser.positionalArguments().at(1);
    if (!fileIsFree(QStringLiteral("restore"), backup))
        return Failure;
    // Compared by file name alone and without case, so a target of that name in any folder is
    // refused.
    if (GetFileName(target).compare(GetFileName(App().TemplateFilePath), Qt::CaseInsensitive) == 0) {
        say(QStringLiteral("restore: ") + text(3593) + QLatin1Char(' ') + target + QLatin1Char('\n') +
            text(3580));
        return Failure;
    }
    if (!mayReplace(QStringLiteral("restore"), target, parser))
        return Failure;
    // Checked only when the target exists, since a new file has nobody else holding it.
    if (FileExists(target) && !fileIsFree(QStringLiteral("restore"), target))
        return Failure;
    const FileResult result = maintenance::restoreFile(backup, target);
    if (result != FileResult::Done) {
        say(QStringLiteral("restore: ") + text(3596) + QLatin1Char('\n') +
            (result == FileResult::TargetProtected ? text(3597) : text(3551)));
        return Failure;
    }
    say(QStringLiteral("restore: %1 (%2)").arg(text(3598), target));
    return Success;
}

} // namespace cli
