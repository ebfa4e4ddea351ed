#pragma once

// What every command of chronel-cli shares: the command table, the terminal's progress bar, the
// message service that writes to standard error, and opening a timer file without windows.

#include "platform/messages.h"
#include "platform/progress.h"
#include "store/access.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <vector>

namespace cli {

// Exit statuses.
enum Status { Success = 0, Failure = 1, Usage = 2 };

struct Command {
    QString name;
    QString summary; // one line for the overview of --help
    // Runs the command with the arguments after its name; answers the exit status.
    std::function<int(const QStringList& arguments)> run;
};

// Every command of the program, in the order --help lists them.
const std::vector<Command>& commands();

// A bar redrawn in place on a terminal; plain lines ("import: 40%") at every tenth otherwise.
// Redraws at most every 100 ms, so that setValue costs next to nothing per row.
class TerminalProgress : public platform::Progress {
public:
    TerminalProgress(QString label, std::FILE* out = stderr);
    ~TerminalProgress() override;
    void setRange(qint64 total) override;
    void setValue(qint64 done) override;
    bool cancelRequested() override { return false; }
    // Ends the bar's line.
    void finish();

private:
    void draw(int percent);

    QString label_;
    std::FILE* out_;
    bool terminal_;
    qint64 total_ = 0;
    int shown_ = -1;
    bool finished_ = false;
    QElapsedTimer sinceDraw_;
};

// Messages go to standard error, one line each; a question is answered with its default button,
// since nobody can answer it.
// A value from a file is quoted in at most 80 characters. While a context is set (the import sets
// where it is reading), a message begins with it.
class StderrMessages : public platform::MessageService {
public:
    int show(const QString& prompt, int buttons, const QString& title) override;
    int quotedValueLimit() const override { return 80; }
    // Not owned by anyone else; an empty function removes it.
    static void setContext(std::function<QString()> context);
};

// Opens the timer file at path exclusively, as the program does, and checks its data version
// against the template beside the program. False, with the reason in error, when it cannot be used.
bool openTimerFile(const QString& path, QString* error);
void closeTimerFile();

// Writes a line to standard error.
void say(const QString& line);
// How many lines have been written so far (a failing command that said nothing gets a line).
int linesSaid();

// What becomes of a damaged or full timer file without windows: the file's transaction is rolled
// back and the file closed, so that it lies on the disk as before the command, and standard error
// says what failed (with the engine's error when there is one). The program then ends with 1.
class CliDamagedFile : public DamagedFileHandler {
public:
    explicit CliDamagedFile(QString command) : command_(std::move(command)) {}
    void handleDamagedFile() override;

private:
    QString command_;
};

// The text of an error that ended a command, as the messages give errors: "Error N - text".
QString describeCurrentError();

} // namespace cli
