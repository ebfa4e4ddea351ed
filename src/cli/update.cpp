// chronel-cli update: converts a timer file of an older data version, as opening it in the program
// does: the old file is kept as the backup and the converted copy takes its name.

#include "maintenance/update.h"
#include "cli/cli.h"
#include "cli/options.h"
#include "maintenance/safefile.h"
#include "resources/strings.h"
#include "store/shared.h"
#include "store/state.h"

namespace cli {

namespace {

// Answers the update's question about replacing an existing backup: yes only with --force (the
// command refuses earlier without it, so the question is not expected otherwise).
class ForcedMessages : public StderrMessages {
public:
    int show(const QString& prompt, int buttons, const QString& title) override {
        if ((buttons & 0x7) == platform::vbYesNo)
            return platform::vbYes;
        return StderrMessages::show(prompt, buttons, title);
    }
};

// The timer file is opened as the program holds it, for this process alone; the template only to
// read, shared with whoever else reads it (another command, a program starting), and so also where
// the user may not write it (an installed program's).
std::optional<int> versionIn(const QString& path, bool readOnly) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true, readOnly);
    dao::Recordset rs = db.OpenRecordset(QStringLiteral("Version"), dao::dbOpenSnapshot);
    std::optional<int> version;
    if (rs.RecordCount() > 0 && !rs.value(QStringLiteral("Version Number")).isNull())
        version = rs.value(QStringLiteral("Version Number")).toInt();
    rs.Close();
    db.Close();
    return version;
}

} // namespace

int runUpdate(const QStringList& arguments) {
    QCommandLineParser parser;
    QString path;
    if (const auto done = parseTimerFileCommand(
            parser, QStringLiteral("update"),
            QStringLiteral(
                "Converts TIMERFILE of an older data version to this program's version. The old file\n"
                "is kept under its name with .bdb (an existing .bdb is replaced only with --force);\n"
                "on any failure TIMERFILE is left as it was."),
            arguments, &path))
        return *done;
    auto& app = App();
    std::optional<int> version;
    std::optional<int> wanted;
    try {
        version = versionIn(path, false);
        wanted = versionIn(app.TemplateFilePath, true);
    } catch (const dao::DbError& e) {
        say(QStringLiteral("update: %1: %2 ('chronel-cli check' tells whether it is damaged)")
                .arg(path, e.description()));
        return Failure;
    }
    if (!version || !wanted) {
        say(QStringLiteral("update: %1: ").arg(path) + text(3661) + QLatin1Char(' ') + text(3664));
        return Failure;
    }
    if (*version == *wanted) {
        say(QStringLiteral("update: %1 is of this program's version already").arg(path));
        return Success;
    }
    if (*version > *wanted) {
        say(QStringLiteral("update: %1: ").arg(path) + text(3662) + QLatin1Char(' ') + text(3663));
        return Failure;
    }
    const QString backup = maintenance::withLastThree(path, QStringLiteral("bdb"));
    if (!mayReplace(QStringLiteral("update"), backup, parser))
        return Failure;

    static ForcedMessages messages;
    platform::MessageService::install(&messages);
    app.TimerFilePath = path;
    TerminalProgress progress(QStringLiteral("update"));
    TimerFileUpdate update(progress);
    update.OldVer = *version;
    update.NewVer = *wanted;
    update.stampVersion = *wanted; // with the rows, so that a failure leaves the old file as it was
    const int result = update.DoUpdate();
    progress.finish();
    if (result != TimerFileUpdate::Updated) {
        say(QStringLiteral("update: %1: ").arg(path) +
            (result == TimerFileUpdate::Cancelled ? text(3660) : text(3661) + QLatin1Char(' ') + text(3664)));
        return Failure;
    }
    say(QStringLiteral("update: ") + text(3659) + QStringLiteral(" The old file was kept as: ") + backup);
    return Success;
}

} // namespace cli
