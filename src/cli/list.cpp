// chronel-cli list: the entries of one of the activity editor's lists, one full name a line, for
// completion and scripts.

#include "activities/activityrules.h"
#include "cli/cli.h"
#include "cli/options.h"

#include <cstdio>

namespace cli {

namespace {

// Pairs each word accepted on the command line with the activityrules list it names.
struct ListName {
    const char* name;
    int list;
};
constexpr ListName kListNames[] = {{"customers", activityrules::CustJobList},
                                   {"items", activityrules::ItemList},
                                   {"people", activityrules::NameList},
                                   {"classes", activityrules::ClassList}};

} // namespace

int runList(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the entries of a list of TIMERFILE, one full name a line, in list order:\n"
        "customers (customers and jobs), items (service items), people (the names that can do\n"
        "the work) or classes; the names that chronel-cli add takes."));
    parser.addPositionalArgument(QStringLiteral("TIMERFILE"), QStringLiteral("the timer file (.tdb)"));
    parser.addPositionalArgument(QStringLiteral("LIST"),
                                 QStringLiteral("customers, items, people or classes"));
    if (const auto done = parseCommandLine(parser, QStringLiteral("list"), arguments, 2, 2))
        return *done;
    const QString wanted = parser.positionalArguments().at(1);
    const ListName* found = nullptr;
    // There is no break, so a later equal name would win, but the four words are distinct and at
    // most one matches.
    for (const ListName& entry : kListNames)
        if (wanted == QLatin1String(entry.name))
            found = &entry;
    if (!found) {
        say(QStringLiteral("list: '%1' is no list; use customers, items, people or classes").arg(wanted));
        return Usage;
    }
    // The list word is checked before the file is opened, so a wrong word is a usage error that
    // never touches the timer file.
    if (!openForCommand(QStringLiteral("list"), parser.positionalArguments().constFirst()))
        return Failure;
    // All names are gathered, each in UTF-8 and ended by a newline, then written in one call; a
    // list with no entries gives empty output.
    QByteArray out;
    for (const QString& name : activityrules::entryNames(found->list)) {
        out += name.toUtf8();
        out += '\n';
    }
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    // A failed flush of standard output makes the command fail.
    return std::fflush(stdout) == 0 ? Success : Failure;
}

} // namespace cli
