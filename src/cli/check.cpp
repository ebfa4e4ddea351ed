// chronel-cli check: whether a timer file is sound, damaged, or of another version, found as the
// program finds it when it opens the file; with --repair a damaged file is repaired as the
// program would repair it.

#include "cli/cli.h"
#include "cli/options.h"
#include "store/engine/dao.h"
#include "store/state.h"

#include <QSet>

namespace cli {

int repairAndTell(const QString& command, const QString& path);

namespace {

// The order in which examine looks: InUse or Damaged when the file cannot be opened, then the
// version's Older and Newer, and only then damage inside a file of the wanted version.
enum class State { Sound, Damaged, Older, Newer, InUse };

struct Finding {
    State state = State::Sound;
    QString detail;
};

// The data version of an open file; nothing when it has none to read.
std::optional<int> versionOf(dao::Database& db) {
    // The first row of the Version table is read; a table with no rows, or a null Version Number,
    // gives nothing, which examine counts as damage.
    dao::Recordset rs = db.OpenRecordset(QStringLiteral("Version"), dao::dbOpenSnapshot);
    std::optional<int> version;
    if (rs.RecordCount() > 0 && !rs.value(QStringLiteral("Version Number")).isNull())
        version = rs.value(QStringLiteral("Version Number")).toInt();
    rs.Close();
    return version;
}

// What the program relies on when it opens and uses the file: the template's tables and stored
// queries are all there, and the database's own check finds every page whole.
QString damageIn(dao::Database& db, dao::Database& templateDb) {
    // The sets make each lookup constant-time; the first template table missing from db ends the
    // check with its name, so stored queries and pages are not looked at then.
    const QStringList tables = db.tableNames();
    const QSet<QString> haveTables(tables.begin(), tables.end());
    for (const QString& table : templateDb.tableNames())
        if (!haveTables.contains(table))
            return QStringLiteral("the table \"%1\" is missing").arg(table);
    const QStringList queries = db.queryDefNames();
    const QSet<QString> haveQueries(queries.begin(), queries.end());
    for (const QString& query : templateDb.queryDefNames())
        if (!haveQueries.contains(query))
            return QStringLiteral("the stored query \"%1\" is missing").arg(query);
    // The argument caps the report at 20 problem rows; a sound database answers a single row "ok",
    // so every other row is a problem, and all of them are joined with "; ".
    dao::Statement integrity = db.prepare(QStringLiteral("PRAGMA integrity_check(20)"));
    dao::ForwardReader rows = integrity.query();
    QStringList problems;
    while (rows.next())
        if (rows.toString(0) != QLatin1String("ok"))
            problems << rows.toString(0);
    rows.close();
    integrity.close();
    return problems.isEmpty() ? QString() : problems.join(QStringLiteral("; "));
}

Finding examine(const QString& path) {
    auto& workspace = dao::DBEngine::Workspaces(0);
    dao::Database db;
    try {
        // This open is exclusive; a refusal because another program holds the file is told apart
        // from every other error, which counts as damage with the engine's text.
        db = workspace.OpenDatabase(path, true);
    } catch (const dao::DbError& e) {
        if (e.number() == dao::errOpenedExclusively)
            return {State::InUse, QString()};
        return {State::Damaged, e.description()};
    }
    Finding finding;
    try {
        dao::Database templateDb = workspace.OpenDatabase(App().TemplateFilePath, false, true);
        const std::optional<int> wanted = versionOf(templateDb);
        const std::optional<int> version = versionOf(db);
        // A missing version is damage whatever the template holds; when the template itself has no
        // version, the Older and Newer tests are skipped and only damage is checked.
        if (!version) {
            finding = {State::Damaged, QStringLiteral("it has no data version")};
        } else if (wanted && *version < *wanted) {
            finding = {
                State::Older,
                QStringLiteral("version %1; this program's files are version %2").arg(*version).arg(*wanted)};
        } else if (wanted && *version > *wanted) {
            finding = {
                State::Newer,
                QStringLiteral("version %1; this program's files are version %2").arg(*version).arg(*wanted)};
        } else if (const QString damage = damageIn(db, templateDb); !damage.isEmpty()) {
            finding = {State::Damaged, damage};
        }
        templateDb.Close();
    } catch (const dao::DbError& e) {
        finding = {State::Damaged, e.description()};
    }
    // A failure to close is ignored, so the finding already made stands.
    try {
        db.Close();
    } catch (const dao::DbError&) {
    }
    return finding;
}

} // namespace

int runCheck(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Opens TIMERFILE as the program does and tells whether it is sound, damaged, or of an\n"
        "older (or newer) version. The exit status is 0 for a sound file, 1 otherwise. With\n"
        "--repair a damaged file is repaired as the program would repair it, the damaged\n"
        "original kept beside it; a file of an older version is converted by 'chronel-cli\n"
        "update'."));
    parser.addPositionalArgument(QStringLiteral("TIMERFILE"), QStringLiteral("the timer file (.tdb)"));
    const QCommandLineOption repair(QStringLiteral("repair"), QStringLiteral("repair a damaged file"));
    parser.addOption(repair);
    if (const auto done = parseCommandLine(parser, QStringLiteral("check"), arguments, 1, 1))
        return *done;
    const QString path = parser.positionalArguments().constFirst();
    if (!fileIsFree(QStringLiteral("check"), path))
        return Failure;
    const Finding finding = examine(path);
    // Only Sound answers 0; every other state answers 1, and Damaged falls through to the lines
    // below the switch.
    switch (finding.state) {
    case State::Sound:
        say(QStringLiteral("check: %1 is sound").arg(path));
        return Success;
    case State::InUse:
        say(QStringLiteral("check: %1: the file is open in another program").arg(path));
        return Failure;
    case State::Older:
        say(QStringLiteral("check: %1 is of an older version (%2); 'chronel-cli update' converts it")
                .arg(path, finding.detail));
        return Failure;
    case State::Newer:
        say(QStringLiteral("check: %1 is of a newer version (%2); it cannot be used")
                .arg(path, finding.detail));
        return Failure;
    case State::Damaged:
        break;
    }
    // The damage is reported even when --repair is given, before the repair starts; without
    // --repair the command ends here with 1.
    say(QStringLiteral("check: %1 is damaged: %2").arg(path, finding.detail));
    if (!parser.isSet(repair))
        return Failure;
    // With --repair the exit status is the repair's own, so a repaired file can still end with 0.
    return repairAndTell(QStringLiteral("check"), path);
}

} // namespace cli
