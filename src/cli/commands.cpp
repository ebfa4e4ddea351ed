#include "cli/cli.h"

namespace cli {

int runImport(const QStringList& arguments);

const std::vector<Command>& commands() {
    static const std::vector<Command> all{
        {QStringLiteral("import"), QStringLiteral("import the accounting program's lists into a timer file"),
         runImport},
    };
    return all;
}

} // namespace cli
