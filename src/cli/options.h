#pragma once

// What the commands of chronel-cli share in reading their command lines.

#include <QCommandLineParser>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace cli {

// Reads a command's arguments into parser (with --help added). Answers the exit status when the
// command is done already: Success after --help was printed to standard output, Usage after a
// wrong command line was told on standard error (also when the number of positional arguments is
// not from minPositional to maxPositional). Answers nothing when the command goes on.
std::optional<int> parseCommandLine(QCommandLineParser& parser, const QString& command,
                                    const QStringList& arguments, int minPositional, int maxPositional);

// The option of the commands that would replace an existing file, with what it replaces.
QCommandLineOption forceOption(const QString& description);

// Whether a command may write file: yes when it does not exist or the command line has --force;
// otherwise says so ("FILE exists; --force replaces it").
bool mayReplace(const QString& command, const QString& file, const QCommandLineParser& parser);

// The command line of a command that rewrites one timer file and keeps the old file beside it as
// its backup (condense, update): TIMERFILE, and --force to replace an existing backup. Answers
// the exit status when the command is done already (as parseCommandLine does, or Failure when the
// file is missing or another program holds it); otherwise *path is the timer file.
std::optional<int> parseTimerFileCommand(QCommandLineParser& parser, const QString& command,
                                         const QString& description, const QStringList& arguments,
                                         QString* path);

// A date as the date boxes take it (month first: 3/8/2026, 3/8/26) or as yyyy-mm-dd, from 1970 to
// 2069; nothing otherwise.
std::optional<QDate> parseDate(const QString& text);

// Opens the timer file as the program does; says why not (prefixed by the command's name) when it
// cannot be used.
bool openForCommand(const QString& command, const QString& path);

// A timer file that no program holds open: says why not when it is missing or in use.
bool fileIsFree(const QString& command, const QString& path);

// The number of the string table's text, for messages shared with the windows; lines joined by
// carriage returns become lines of their own.
QString text(int number);

} // namespace cli
