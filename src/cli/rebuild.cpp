// chronel-cli rebuild: repairs a timer file as the File menu's Rebuild does, keeping the damaged
// original beside it.

#include "cli/cli.h"
#include "cli/options.h"
#include "maintenance/repairflow.h"
#include "store/state.h"

namespace cli {

// Repairs path and tells what became of it; shared with check --repair.
int repairAndTell(const QString& command, const QString& path) {
    // The template path is the one main sets before any command runs.
    const maintenance::RepairOutcome outcome = maintenance::repairFile(path, App().TemplateFilePath);
    switch (outcome.result) {
    case maintenance::RepairResult::Repaired:
        // The kept damaged copy is named only when repairFile reports one.
        say(command + QStringLiteral(": ") + text(8010) +
            (outcome.damagedCopy.isEmpty()
                 ? QString()
                 : QStringLiteral(" The damaged file was kept as: ") + outcome.damagedCopy));
        return Success;
    // Disk full is told as two string-table lines joined by a space and counts as a failure.
    case maintenance::RepairResult::DiskFull:
        say(command + QStringLiteral(": ") + text(8006) + QLatin1Char(' ') + text(8007));
        return Failure;
    // Failed leaves the switch for the message after it, which any result not handled above also
    // reaches.
    case maintenance::RepairResult::Failed:
        break;
    }
    say(command +
        QStringLiteral(": %1: the file could not be repaired; the damage is too extensive. Restore your "
                       "last backup or create a new file.")
            .arg(path));
    return Failure;
}

// Takes exactly one TIMERFILE and refuses a missing file, or one another program holds, before
// repairAndTell runs.
int runRebuild(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Repairs TIMERFILE: every row that can still be read goes into a fresh copy of the\n"
                       "template, which is compacted and takes the file's place. A damaged original is kept\n"
                       "beside it."));
    parser.addPositionalArgument(QStringLiteral("TIMERFILE"), QStringLiteral("the timer file (.tdb)"));
    if (const auto done = parseCommandLine(parser, QStringLiteral("rebuild"), arguments, 1, 1))
        return *done;
    const QString path = parser.positionalArguments().constFirst();
    if (!fileIsFree(QStringLiteral("rebuild"), path))
        return Failure;
    return repairAndTell(QStringLiteral("rebuild"), path);
}

} // namespace cli
