#include "cli/cli.h"

namespace cli {

int runExport(const QStringList& arguments);
int runImport(const QStringList& arguments);
int runStatus(const QStringList& arguments);
int runStart(const QStringList& arguments);
int runStop(const QStringList& arguments);
int runToggle(const QStringList& arguments);

const std::vector<Command>& commands() {
    static const std::vector<Command> all{
        {QStringLiteral("import"), QStringLiteral("import the accounting program's lists into a timer file"),
         runImport},
        {QStringLiteral("export"), QStringLiteral("write unexported time activities to an export file"),
         runExport},
        {QStringLiteral("status"), QStringLiteral("show what the running Chronel times"), runStatus},
        {QStringLiteral("start"), QStringLiteral("start the running Chronel's clock"), runStart},
        {QStringLiteral("stop"), QStringLiteral("stop the running Chronel's clock"), runStop},
        {QStringLiteral("toggle"), QStringLiteral("start or stop the running Chronel's clock"), runToggle},
    };
    return all;
}

} // namespace cli
