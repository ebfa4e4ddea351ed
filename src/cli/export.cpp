// chronel-cli export: all unexported activities through a date into an export file, as File,
// Export does with its first choice.

#include "cli/cli.h"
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
    for (const QString& format : {QStringLiteral("M/d/yyyy"), QStringLiteral("yyyy-MM-dd")}) {
        const QDate date = QDate::fromString(text, format);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

} // namespace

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
    parser.addOption(through);
    parser.addOption(force);
    if (!parser.parse(QStringList{QStringLiteral("chronel-cli export")} + arguments)) {
        say(QStringLiteral("export: ") + parser.errorText());
        return Usage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fprintf(stdout, "%s", qPrintable(parser.helpText()));
        return Success;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2) {
        say(QStringLiteral("export: give TIMERFILE and EXPORTFILE (see --help)"));
        return Usage;
    }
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
    const QString exportFile = files.at(1);
    if (QFileInfo::exists(exportFile) && !parser.isSet(force)) {
        say(QStringLiteral("export: %1 exists; --force replaces it").arg(exportFile));
        return Failure;
    }

    QString error;
    if (!openTimerFile(files.at(0), &error)) {
        say(QStringLiteral("export: ") + error);
        return Failure;
    }
    interchange::ExportSelection selection;
    if (!selection.SelectUnexportedThrough(endDate))
        return Failure;

    interchange::ExportWriter writer;
    if (!writer.OpenFile(exportFile)) {
        say(LoadResString(6509) + writer.GetLastErrorStr());
        return Failure;
    }
    Prefs().ExportFile = exportFile;
    writer.WriteHeader();
    CPrefs::SaveStrSetting(LoadResString(3541), LoadResString(3633), exportFile);
    TerminalProgress progress(QStringLiteral("export"));
    const bool written = writer.Run(selection.SelectedRows, &progress);
    progress.finish();
    return written ? Success : Failure;
}

} // namespace cli
