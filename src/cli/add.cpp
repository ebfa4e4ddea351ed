// chronel-cli add: a finished activity, with the activity editor's rules.

#include "activities/activityrules.h"
#include "cli/cli.h"
#include "cli/options.h"

#include <cstdio>

namespace cli {

int runAdd(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Adds a finished time activity to TIMERFILE with the activity editor's rules: the date\n"
        "and duration in the forms the editor's fields take (a date from 1970 to 2069, a duration\n"
        "up to 23:59 written 90, 1 1/2, 1.5 or 1:30), names that are entries of their lists (see\n"
        "chronel-cli list; \"\" for none), and a billable activity with a customer:job and a\n"
        "service item. Without --person the file's default name is taken, without --billable or\n"
        "--not-billable the file's default. A refused activity writes nothing. The new\n"
        "activity's number is written to standard output."));
    parser.addPositionalArgument(QStringLiteral("TIMERFILE"), QStringLiteral("the timer file (.tdb)"));
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("the day of the work (M/d/yyyy)"),
                                  QStringLiteral("DATE"));
    const QCommandLineOption duration(QStringLiteral("duration"),
                                      QStringLiteral("how long (90, 1 1/2, 1.5, 1:30)"),
                                      QStringLiteral("DURATION"));
    const QCommandLineOption customer(QStringLiteral("customer"),
                                      QStringLiteral("the customer:job, full name"), QStringLiteral("NAME"));
    const QCommandLineOption item(QStringLiteral("item"), QStringLiteral("the service item, full name"),
                                  QStringLiteral("NAME"));
    const QCommandLineOption person(QStringLiteral("person"), QStringLiteral("who did the work"),
                                    QStringLiteral("NAME"));
    const QCommandLineOption klass(QStringLiteral("class"), QStringLiteral("the class"),
                                   QStringLiteral("NAME"));
    const QCommandLineOption billable(QStringLiteral("billable"), QStringLiteral("the time is billable"));
    const QCommandLineOption notBillable(QStringLiteral("not-billable"),
                                         QStringLiteral("the time is not billable"));
    const QCommandLineOption note(QStringLiteral("note"), QStringLiteral("a note"), QStringLiteral("TEXT"));
    parser.addOptions({date, duration, customer, item, person, klass, billable, notBillable, note});
    // An engaged result is the exit status to end with at once (help shown or bad arguments); an
    // empty one lets the command go on.
    if (const auto done = parseCommandLine(parser, QStringLiteral("add"), arguments, 1, 1))
        return *done;
    // These four options have no default, so each is checked by hand in this order, and only the
    // first missing one is named, by its first name: with neither --date nor --item given the line
    // reads "add: --date is required (see 'chronel-cli add --help')".
    for (const QCommandLineOption* required : {&date, &duration, &customer, &item}) {
        if (!parser.isSet(*required)) {
            say(QStringLiteral("add: --%1 is required (see 'chronel-cli add --help')")
                    .arg(required->names().first()));
            return Usage;
        }
    }
    // The two flags contradict each other, so both together end the command with the usage status
    // before the timer file is opened.
    if (parser.isSet(billable) && parser.isSet(notBillable)) {
        say(QStringLiteral("add: give --billable or --not-billable, not both"));
        return Usage;
    }

    // All usage errors are caught above, so a wrong command line (status 2) never opens the timer
    // file; from here a failure answers 1.
    if (!openForCommand(QStringLiteral("add"), parser.positionalArguments().constFirst()))
        return Failure;
    activityrules::ActivityInput input;
    input.date = parser.value(date);
    input.duration = parser.value(duration);
    input.custJob = parser.value(customer);
    input.item = parser.value(item);
    input.name = parser.value(person);
    input.klass = parser.value(klass);
    // When neither flag is given, input.billable keeps the value ActivityInput starts with, which
    // leaves the choice to addActivity; otherwise --billable gives true and --not-billable gives
    // false.
    if (parser.isSet(billable) || parser.isSet(notBillable))
        input.billable = parser.isSet(billable);
    input.note = parser.value(note);
    const activityrules::AddResult result = activityrules::addActivity(input);
    // A negative id means the rules refused the activity and nothing was written; the refusal can
    // break its lines with carriage returns, which become newlines so the terminal shows them as
    // separate lines.
    if (result.id < 0) {
        QString refusal = result.refusal;
        refusal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        say(QStringLiteral("add: ") + refusal);
        return Failure;
    }
    // Only the new activity's number goes to standard output, so a script can capture it apart
    // from the messages on standard error; a failed flush answers 1 even though the activity is
    // already stored.
    std::printf("%d\n", result.id);
    return std::fflush(stdout) == 0 ? Success : Failure;
}

} // namespace cli
