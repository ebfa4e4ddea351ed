#include "cli/cli.h"

namespace cli {

int runExport(const QStringList& arguments);
int runImport(const QStringList& arguments);

const std::vector<Command>& commands() {
    static const std::vector<Command> all{
        {QStringLiteral("import"), QStringLiteral("import the accounting program's lists into a timer file"),
         runImport},
        {QStringLiteral("export"), QStringLiteral("write unexported time activities to an export file"),
         runExport},
    };
    return all;
}

} // namespace cli
