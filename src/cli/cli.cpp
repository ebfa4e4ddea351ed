/*
 * Implements the shared pieces of chronel-cli: lines on standard error that are also counted, the
 * progress bar, the message service with its optional context, and opening and closing the timer
 * file held in App(). openTimerFile opens the file exclusively, compares its data version with the
 * template's, sets App().TimerFilePath and TimerFileOpen, and then finishes any pending export;
 * closeTimerFile undoes the opening without throwing. The damaged-file handler takes its error
 * text from describeCurrentError, which only sees an exception while one is being handled, then
 * rolls back, closes the file and says how it was left.
 */
#include "cli/cli.h"

#include "interchange/exporttemp.h"
#include "resources/strings.h"
#include "store/engine/dao.h"
#include "store/pendingexport.h"
#include "store/state.h"

#include <QFileInfo>

#include <unistd.h>

namespace cli {

namespace {

// The bar's width in cells: at 40% it fills 16 of 40.
constexpr int kBarWidth = 40;
constexpr qint64 kRedrawMs = 100;

int versionOf(dao::Database& db) {
    auto rs = db.OpenRecordset(QStringLiteral("Version"), dao::dbOpenSnapshot);
    // Unlike check's reading, a table with no rows gives -1 here, and a null value reads as 0
    // through toInt; either differs from a template of a positive version, so the file is refused.
    const int version = rs.RecordCount() > 0 ? rs.value(QStringLiteral("Version Number")).toInt() : -1;
    rs.Close();
    return version;
}

} // namespace

namespace {
// Counts every call to say() for the life of the process, so that a command failing without a word
// can still be given one.
int said = 0;
} // namespace

void say(const QString& line) {
    ++said;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

int linesSaid() {
    return said;
}

// With no exception in flight, current_exception is null and the text is empty; an engine error
// gives resource text 7563 followed by its number, " - " and its description, and an unknown
// exception also gives an empty text.
QString describeCurrentError() {
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return QString();
    try {
        std::rethrow_exception(current);
    } catch (const dao::DbError& e) {
        return LoadResString(7563) + QString::number(e.number()) + QStringLiteral(" - ") + e.description();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QString();
}

void CliDamagedFile::handleDamagedFile() {
    auto& app = App();
    const QString error = describeCurrentError();
    bool unfinished = false;
    try {
        auto& workspace = dao::DBEngine::Workspaces(0);
        // Every open transaction level is rolled back, then the file's unfinished work; an engine
        // error on the way counts as unfinished, so the message then gives the cautious warning
        // about the journal.
        while (workspace.transactionDepth() > 0)
            workspace.Rollback();
        unfinished = app.TimerDB.RollbackUnfinished();
    } catch (const dao::DbError&) {
        unfinished = true;
    }
    // The file is closed and unfinished export temporaries removed whether or not the rollbacks
    // succeeded.
    closeTimerFile();
    interchange::RemoveUnfinishedExportTemps();
    QString text = command_ + QStringLiteral(": ") + app.TimerFilePath +
                   QStringLiteral(": the timer file could not be read or written");
    if (!error.isEmpty())
        text += QStringLiteral(" (") + error + QLatin1Char(')');
    text += unfinished ? QStringLiteral("; it is right only beside its journal: open it with Chronel before "
                                        "you copy or back it up")
                       : QStringLiteral("; it is left as it was before the command");
    say(text);
}

TerminalProgress::TerminalProgress(QString label, std::FILE* out)
    : label_(std::move(label)), out_(out), terminal_(isatty(fileno(out)) != 0) {}

TerminalProgress::~TerminalProgress() {
    finish();
}

void TerminalProgress::setRange(qint64 total) {
    total_ = total;
}

void TerminalProgress::setValue(qint64 done) {
    if (total_ <= 0)
        return;
    // The percentage is capped at 100 when done exceeds total: with total 250, done 101 gives 40
    // and done 300 gives 100.
    const int percent = static_cast<int>(std::min<qint64>(100, done * 100 / total_));
    if (percent == shown_)
        return;
    // A skipped draw leaves shown_ as it was, so the next call is compared with what was last
    // drawn; 100% is never held back on a terminal.
    if (terminal_) {
        if (percent < 100 && sinceDraw_.isValid() && sinceDraw_.elapsed() < kRedrawMs)
            return;
    } else if (percent / 10 == shown_ / 10 && shown_ >= 0) {
        return;
    }
    draw(percent);
}

void TerminalProgress::draw(int percent) {
    shown_ = percent;
    sinceDraw_.start();
    const QByteArray label = label_.toLocal8Bit();
    if (terminal_) {
        const int filled = percent * kBarWidth / 100;
        // The leading carriage return brings the cursor back to the start of the line, so each
        // draw overwrites the last.
        std::fprintf(out_, "\r%s [%s%s] %3d%%", label.constData(), QByteArray(filled, '#').constData(),
                     QByteArray(kBarWidth - filled, ' ').constData(), percent);
    } else {
        // Plain lines are rounded down to tens: 47% prints "label: 40%".
        std::fprintf(out_, "%s: %d%%\n", label.constData(), percent / 10 * 10);
    }
    std::fflush(out_);
}

void TerminalProgress::finish() {
    // finished_ lets finish run once, so the destructor after an explicit finish writes nothing
    // more.
    if (finished_)
        return;
    finished_ = true;
    // The newline is only needed when a bar was drawn on a terminal, so that the next output
    // starts on its own line.
    if (terminal_ && shown_ >= 0) {
        std::fputc('\n', out_);
        std::fflush(out_);
    }
}

namespace {
std::function<QString()>& messageContext() {
    // A function-local static is made on first use, so setContext works whatever the order of
    // static initialisation.
    static std::function<QString()> context;
    return context;
}
} // namespace

void StderrMessages::setContext(std::function<QString()> context) {
    messageContext() = std::move(context);
}

// The title is ignored: the prompt's carriage returns become newlines, the text is trimmed and,
// when a context answers a non-empty text, prefixed with it.
int StderrMessages::show(const QString& prompt, int buttons, const QString&) {
    QString text = prompt;
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text = text.trimmed();
    if (const auto& context = messageContext()) {
        const QString where = context();
        if (!where.isEmpty())
            text = where + QStringLiteral(": ") + text;
    }
    say(text);
    return platform::defaultAnswer(buttons);
}

bool openTimerFile(const QString& path, QString* error) {
    auto& app = App();
    // A path that does not exist, or names a directory, is refused with a plain message before the
    // engine is asked.
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("%1: no such timer file").arg(path);
        return false;
    }
    try {
        app.TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    } catch (const dao::DbError& e) {
        *error = e.number() == dao::errOpenedExclusively
                     ? QStringLiteral("%1: the timer file is open in another program").arg(path)
                     : QStringLiteral("%1: %2").arg(path, e.description());
        return false;
    }
    // The path is recorded before the version check; after a refusal it stays recorded while the
    // file is closed.
    app.TimerFilePath = path;
    try {
        auto templateDb = dao::DBEngine::Workspaces(0).OpenDatabase(app.TemplateFilePath, false, true);
        const int wanted = versionOf(templateDb);
        templateDb.Close();
        const int version = versionOf(app.TimerDB);
        // Any difference refuses: an older file is sent to Chronel to be converted, a newer one
        // cannot be used.
        if (version != wanted) {
            *error =
                version < wanted
                    ? QStringLiteral("%1: the timer file is of an older version; open it in Chronel first")
                          .arg(path)
                    : QStringLiteral("%1: the timer file is of a newer version").arg(path);
            closeTimerFile();
            return false;
        }
    } catch (const dao::DbError& e) {
        *error = QStringLiteral("%1: %2").arg(path, e.description());
        closeTimerFile();
        return false;
    }
    // TimerFileOpen becomes true only once the version matches.
    app.TimerFileOpen = true;
    // An export ended between its marks and its file's rename is finished first.
    if (const QString unfinished = CompletePendingExport(); !unfinished.isEmpty())
        say(unfinished);
    return true;
}

void closeTimerFile() {
    auto& app = App();
    // Errors while closing are swallowed so that failure paths can close freely; TimerFileOpen
    // always ends false.
    try {
        app.TimerDB.Close();
    } catch (const dao::DbError&) {
    }
    app.TimerFileOpen = false;
}

} // namespace cli
