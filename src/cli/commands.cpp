#include "cli/cli.h"

namespace cli {

int runExport(const QStringList& arguments);

const std::vector<Command>& commands() {
    static const std::vector<Command> all{
        {QStringLiteral("export"), QStringLiteral("write unexported time activities to an export file"),
         runExport},
    };
    return all;
}

} // namespace cli
