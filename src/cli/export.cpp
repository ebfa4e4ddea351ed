// chronel-cli export: all unexported activities through a date into an export file, as File,
// Export does with its first choice.

#include "cli/cli.h"
#include "interchange/exportcheck.h"
#include "interchange/timeexport.h"
#include "platform/oledate.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"

#include <QCommandLineParser>
#include <QDate>
#include <QFileInfo>

namespace cli {

namespace {

// As the date boxes take it (month first), or ISO.
std::optional<QDate> parseDate(const QString& text) {
    // Tries the month-first form and then ISO, answering the first valid date; '3/8/2026' matches
    // the first as 8 March 2026, while '2026-03-08' falls through to the second. The year range is
    // checked by runExport, not here.
    for (const QString& format : {QStringLiteral("M/d/yyyy"), QStringLiteral("yyyy-MM-dd")}) {
        const QDate date = QDate::fromString(text, format);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

} // namespace

// Validates the options, opens the timer file, selects every unexported activity through the end
// date and checks that selection, then either prints the check or writes the export file.
int runExport(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes every unexported time activity through a date, with the list entries it "
                       "uses, to an export file, and marks them exported."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("TIMERFILE"), QStringLiteral("the timer file (.tdb)"));
    parser.addPositionalArgument(QStringLiteral("EXPORTFILE"),
                                 QStringLiteral("the export file to write (.tlx)"));
    const QCommandLineOption through(
        QStringLiteral("through"),
        QStringLiteral("the last date to take, M/d/yyyy or yyyy-mm-dd (default: today)"),
        QStringLiteral("DATE"));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("replace an existing EXPORTFILE"));
    const QCommandLineOption check(
        QStringLiteral("check"),
        QStringLiteral("list the activities that look wrong and write nothing (EXPORTFILE may be left out);\n"
                       "the exit status is 1 when there is any"));
    const QCommandLineOption anyway(QStringLiteral("anyway"),
                                    QStringLiteral("export even when some activities look wrong"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("the list of --check as 'text' (the default) or 'json'"),
                                    QStringLiteral("FORMAT"), QStringLiteral("text"));
    parser.addOption(through);
    parser.addOption(force);
    parser.addOption(check);
    parser.addOption(anyway);
    parser.addOption(format);
    // The parser takes the first element as the program name, so it is the command's own words and
    // its error and help texts name the command.
    if (!parser.parse(QStringList{QStringLiteral("chronel-cli export")} + arguments)) {
        say(QStringLiteral("export: ") + parser.errorText());
        return Usage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fprintf(stdout, "%s", qPrintable(parser.helpText()));
        return Success;
    }
    const QStringList files = parser.positionalArguments();
    const bool checkOnly = parser.isSet(check);
    const QString formatName = parser.value(format);
    if (formatName != QLatin1String("text") && formatName != QLatin1String("json")) {
        say(QStringLiteral("export: --format takes 'text' or 'json'"));
        return Usage;
    }
    // Two files are required, except that --check may be given the timer file alone, since it
    // writes nothing.
    if (files.size() != 2 && !(checkOnly && files.size() == 1)) {
        say(QStringLiteral("export: give TIMERFILE and EXPORTFILE (see --help)"));
        return Usage;
    }
    // The end date is kept as an OLE date in a double; without --through it is today, and a parsed
    // date outside 1970 to 2069 is a usage error rather than a failure.
    double endDate = platform::oleToday();
    if (parser.isSet(through)) {
        const auto date = parseDate(parser.value(through));
        if (!date || date->year() < 1970 || date->year() > 2069) {
            say(QStringLiteral("export: '%1' is not a date from 1970 to 2069 (M/d/yyyy or yyyy-mm-dd)")
                    .arg(parser.value(through)));
            return Usage;
        }
        endDate = platform::toOleDate(*date);
    }
    // QStringList::value yields an empty string when only the timer file was given; that happens
    // only with --check, which skips the existence test and never opens the writer.
    const QString exportFile = files.value(1);
    if (!checkOnly && QFileInfo::exists(exportFile) && !parser.isSet(force)) {
        say(QStringLiteral("export: %1 exists; --force replaces it").arg(exportFile));
        return Failure;
    }

    QString error;
    if (!openTimerFile(files.at(0), &error)) {
        say(QStringLiteral("export: ") + error);
        return Failure;
    }
    interchange::ExportSelection selection;
    // The check runs whether or not anything was selected; only the writing path stops on an empty
    // selection, returning Failure without a message, so main prints the generic 'export: failed'.
    const bool any = selection.SelectUnexportedThrough(endDate);
    // What looks wrong among the activities to send, before anything is written.
    interchange::ExportCheck wrong;
    wrong.Run(selection.SelectedRows);
    if (checkOnly) {
        const QByteArray list =
            formatName == QLatin1String("json") ? wrong.toJson() + '\n' : wrong.toText().toUtf8();
        std::fwrite(list.constData(), 1, static_cast<size_t>(list.size()), stdout);
        std::fflush(stdout);
        return wrong.isEmpty() ? Success : Failure;
    }
    if (!any)
        return Failure;
    // Flagged activities block the export unless --anyway is set; the listing then goes out
    // through say, while --check writes it to standard output.
    if (!wrong.isEmpty() && !parser.isSet(anyway)) {
        say(QStringLiteral("export: %1 of the activities look wrong; nothing was written (--anyway exports "
                           "them all the same):")
                .arg(wrong.flagged().size()));
        say(wrong.toText().trimmed());
        return Failure;
    }

    interchange::ExportWriter writer;
    if (!writer.OpenFile(exportFile)) {
        say(LoadResString(6509) + writer.GetLastErrorStr());
        return Failure;
    }
    // The chosen export file is recorded in the preferences before the header is written, and
    // RememberExportFile must succeed before any activity is written.
    Prefs().ExportFile = exportFile;
    writer.WriteHeader();
    if (!interchange::RememberExportFile(exportFile))
        return Failure; // the writer gives its file up
    TerminalProgress progress(QStringLiteral("export"));
    // Run writes the selected rows while reporting on the terminal, and the exit status follows
    // only its result.
    const bool written = writer.Run(selection.SelectedRows, &progress);
    progress.finish();
    return written ? Success : Failure;
}

} // namespace cli
