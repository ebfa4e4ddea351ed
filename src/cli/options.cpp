/*
 * Gives the commands their shared command-line handling: parseCommandLine reads the arguments and
 * ends a command early for --help or a bad line, and parseTimerFileCommand builds on it for
 * one-file commands that keep a backup, adding --force and then fileIsFree. The other helpers open
 * a timer file, guard existing files, read dates and fetch string-table texts, saying why whenever
 * they answer no.
 */
#include "cli/options.h"

#include "activities/datetext.h"
#include "cli/cli.h"
#include "resources/strings.h"
#include "store/engine/dao.h"
#include "store/shared.h"

#include <QFileInfo>

#include <cstdio>

namespace cli {

std::optional<int> parseCommandLine(QCommandLineParser& parser, const QString& command,
                                    const QStringList& arguments, int minPositional, int maxPositional) {
    parser.addHelpOption();
    // The parser reports the first element as the program name, so it is the command's words
    // rather than the program path.
    if (!parser.parse(QStringList{QStringLiteral("chronel-cli ") + command} + arguments)) {
        say(command + QStringLiteral(": ") + parser.errorText() +
            QStringLiteral(" (see 'chronel-cli %1 --help')").arg(command));
        return Usage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // The usage line names the program by its path; it names the command here.
        QString help = parser.helpText();
        // Everything between 'Usage: ' (seven characters) and ' [options]' is replaced by the
        // command, so 'Usage: PATH [options] TIMERFILE' becomes 'Usage: chronel-cli condense
        // [options] TIMERFILE'; without the marker the text is left as it is.
        const qsizetype options = help.indexOf(QStringLiteral(" [options]"));
        if (help.startsWith(QStringLiteral("Usage: ")) && options > 0)
            help.replace(7, options - 7, QStringLiteral("chronel-cli ") + command);
        std::fputs(help.toLocal8Bit().constData(), stdout);
        return Success;
    }
    const qsizetype count = parser.positionalArguments().size();
    if (count < minPositional || count > maxPositional) {
        say(QStringLiteral("%1: wrong number of arguments (see 'chronel-cli %1 --help')").arg(command));
        return Usage;
    }
    return std::nullopt;
}

QCommandLineOption forceOption(const QString& description) {
    return QCommandLineOption(QStringLiteral("force"), description);
}

bool mayReplace(const QString& command, const QString& file, const QCommandLineParser& parser) {
    // The option is looked up by name, so the parser must have it added, as forceOption provides.
    if (!FileExists(file) || parser.isSet(QStringLiteral("force")))
        return true;
    say(QStringLiteral("%1: %2 exists; --force replaces it").arg(command, file));
    return false;
}

std::optional<int> parseTimerFileCommand(QCommandLineParser& parser, const QString& command,
                                         const QString& description, const QStringList& arguments,
                                         QString* path) {
    parser.setApplicationDescription(description);
    parser.addPositionalArgument(QStringLiteral("TIMERFILE"), QStringLiteral("the timer file (.tdb)"));
    parser.addOption(forceOption(QStringLiteral("replace an existing backup")));
    if (const auto done = parseCommandLine(parser, command, arguments, 1, 1))
        return done;
    *path = parser.positionalArguments().constFirst();
    // Checked after parsing, so --help and usage errors are answered without the file having to
    // exist.
    if (!fileIsFree(command, *path))
        return Failure;
    return std::nullopt;
}

std::optional<QDate> parseDate(const QString& text) {
    // ISO is tried first and anything else goes to checkDateText; either way the year must fall
    // from kFirstDateYear to kLastDateYear.
    QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        const DateCheck check = checkDateText(text);
        if (!check.isDate)
            return std::nullopt;
        date = check.date;
    }
    if (date.year() < kFirstDateYear || date.year() > kLastDateYear)
        return std::nullopt;
    return date;
}

bool openForCommand(const QString& command, const QString& path) {
    QString error;
    if (openTimerFile(path, &error))
        return true;
    say(command + QStringLiteral(": ") + error);
    return false;
}

bool fileIsFree(const QString& command, const QString& path) {
    if (!QFileInfo(path).isFile()) {
        say(QStringLiteral("%1: %2: no such file").arg(command, path));
        return false;
    }
    try {
        // A trial open, closed at once; only the opened-exclusively error stops the command, and
        // any other database error lets it go on.
        dao::DBEngine::Workspaces(0).OpenDatabase(path, true).Close();
    } catch (const dao::DbError& e) {
        if (e.number() == dao::errOpenedExclusively) {
            say(QStringLiteral("%1: %2: the file is open in another program").arg(command, path));
            return false;
        }
    }
    return true;
}

QString text(int number) {
    QString line = LoadResString(number);
    // Each carriage return becomes a newline, so a text 'A\rB' prints as two lines.
    line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return line;
}

} // namespace cli
