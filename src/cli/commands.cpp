/*
 * Holds the table that main dispatches on: each entry pairs a command word with the one-line
 * summary shown in the usage overview and the function that runs it. Each run function takes the
 * arguments after the command word and answers an exit status. main walks this table in order,
 * both to print the overview and to find the command, so the order here is the order users see.
 */
#include "cli/cli.h"

namespace cli {

int runExport(const QStringList& arguments);
int runImport(const QStringList& arguments);
int runReport(const QStringList& arguments);
int runAdd(const QStringList& arguments);
int runList(const QStringList& arguments);
int runBackup(const QStringList& arguments);
int runRestore(const QStringList& arguments);
int runCondense(const QStringList& arguments);
int runRebuild(const QStringList& arguments);
int runUpdate(const QStringList& arguments);
int runCheck(const QStringList& arguments);
int runStatus(const QStringList& arguments);
int runStart(const QStringList& arguments);
int runStop(const QStringList& arguments);
int runToggle(const QStringList& arguments);

// Built once, on the first call, as a function-local static, and returned by reference, so every
// caller sees the same vector. Command words must stay distinct: main runs the first entry whose
// name equals the typed word, so a duplicate would never be reached.
const std::vector<Command>& commands() {
    static const std::vector<Command> all{
        {QStringLiteral("import"), QStringLiteral("import the accounting program's lists into a timer file"),
         runImport},
        {QStringLiteral("export"), QStringLiteral("write unexported time activities to an export file"),
         runExport},
        {QStringLiteral("report"),
         QStringLiteral("total the time of a range of days by customer:job, item, person, ..."), runReport},
        {QStringLiteral("add"), QStringLiteral("add a finished time activity"), runAdd},
        {QStringLiteral("list"),
         QStringLiteral("write the entries of a list (customers, items, people, classes)"), runList},
        {QStringLiteral("backup"), QStringLiteral("write a compacted copy of a timer file"), runBackup},
        {QStringLiteral("restore"), QStringLiteral("restore a backup into a timer file"), runRestore},
        {QStringLiteral("condense"),
         QStringLiteral("compact a timer file, keeping the old one as its backup"), runCondense},
        {QStringLiteral("rebuild"), QStringLiteral("repair a damaged timer file"), runRebuild},
        {QStringLiteral("update"), QStringLiteral("convert a timer file of an older version"), runUpdate},
        {QStringLiteral("check"), QStringLiteral("tell whether a timer file is sound, damaged or old"),
         runCheck},
        {QStringLiteral("status"), QStringLiteral("show what the running Chronel times"), runStatus},
        {QStringLiteral("start"), QStringLiteral("start the running Chronel's clock"), runStart},
        {QStringLiteral("stop"), QStringLiteral("stop the running Chronel's clock"), runStop},
        {QStringLiteral("toggle"), QStringLiteral("start or stop the running Chronel's clock"), runToggle},
    };
    return all;
}

} // namespace cli
