// chronel-cli backup: a compacted copy of a timer file, as the File menu's Back Up makes it.

#include "cli/cli.h"
#include "cli/options.h"
#include "maintenance/fileoperations.h"
#include "maintenance/safefile.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/shared.h"
#include "store/state.h"

namespace cli {

using maintenance::FileResult;

int runBackup(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a compacted copy of TIMERFILE to BACKUPFILE (by default the last backup's path\n"
        "of this file, else its name with .bdb). An existing BACKUPFILE is replaced only with\n"
        "--force, and only once the new copy is complete."));
    parser.addPositionalArgument(QStringLiteral("TIMERFILE"), QStringLiteral("the timer file (.tdb)"));
    parser.addPositionalArgument(QStringLiteral("BACKUPFILE"), QStringLiteral("the backup to write (.bdb)"),
                                 QStringLiteral("[BACKUPFILE]"));
    parser.addOption(forceOption(QStringLiteral("replace an existing file")));
    if (const auto done = parseCommandLine(parser, QStringLiteral("backup"), arguments, 1, 2))
        return *done;
    const QStringList files = parser.positionalArguments();
    const QString path = files.at(0);
    // Opening first ends the command with 1 when the timer file cannot be used, before any backup
    // is written; the file is closed again before mayReplace and the copy.
    if (!openForCommand(QStringLiteral("backup"), path))
        return Failure;
    // An explicit BACKUPFILE wins; without it the path comes from a stored preference, and when
    // that is empty it is derived from TIMERFILE's path by maintenance::withLastThree.
    QString backup =
        files.size() > 1 ? files.at(1) : CPrefs::GetStrSetting(LoadResString(3541), LoadResString(3542), {});
    if (backup.isEmpty())
        backup = maintenance::withLastThree(path, LoadResString(3545));
    closeTimerFile();
    if (!mayReplace(QStringLiteral("backup"), backup, parser))
        return Failure;
    const FileResult result = maintenance::backUpFile(path, backup);
    // Only a protected target gets its own second line; every other failed result shares one
    // message, and the command answers 1.
    if (result != FileResult::Done) {
        say(QStringLiteral("backup: ") + text(3549) + QLatin1Char('\n') +
            (result == FileResult::TargetProtected ? text(3550) : text(3551)));
        return Failure;
    }
    // The file is reopened only to store the backup's path; when it cannot be reopened, the
    // short-circuit skips the store and leaves remembered true, so no line about the path is
    // added.
    const bool remembered =
        !openForCommand(QStringLiteral("backup"), path) || maintenance::rememberBackupPath(backup);
    say(QStringLiteral("backup: %1 (%2)").arg(text(3554), backup));
    // The backup is made: a disk with no room left to remember its path is said, and is no failure.
    if (!remembered)
        say(QStringLiteral("backup: ") +
            maintenance::backupPathNotKept().replace(QLatin1Char('\r'), QLatin1Char(' ')));
    return Success;
}

} // namespace cli
