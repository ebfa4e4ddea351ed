// chronel-cli report: where the time of a range of days went, as the log's summary shows it.

#include "activities/summaryformat.h"
#include "activities/timesummary.h"
#include "cli/cli.h"
#include "cli/options.h"

#include <cstdio>

namespace cli {

// Parses the report command's options, checks the grouping, the format and the dates, opens the
// timer file, fills in any missing end of the range, then summarizes and writes the result to
// standard output. Each usage error is reported through say and returns Usage before the file is
// opened, and a file that cannot be opened returns Failure. summary::summarize builds the summary
// from the grouping, the two days and whether only billable activities count. One of toCsv, toJson
// or toText renders it, and the exit code is Success only when standard output flushes without
// error.
int runReport(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Totals the time activities of TIMERFILE from one day to another by a grouping: each\n"
                       "group's time, its billable part and its share of the range. Every activity counts\n"
                       "its duration to the nearest minute, as the Time Activity Log shows it. Without\n"
                       "--from and --to the range runs from the first activity to the last."));
    parser.addPositionalArgument(QStringLiteral("TIMERFILE"), QStringLiteral("the timer file (.tdb)"));
    const QCommandLineOption from(QStringLiteral("from"),
                                  QStringLiteral("the first day, M/d/yyyy or yyyy-mm-dd"),
                                  QStringLiteral("DATE"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("the last day, M/d/yyyy or yyyy-mm-dd"),
                                QStringLiteral("DATE"));
    const QCommandLineOption by(
        QStringLiteral("by"),
        QStringLiteral("the grouping: customer (customers:jobs as a tree), item, person, "
                       "class, day, week or month (default: customer)"),
        QStringLiteral("GROUPING"), QStringLiteral("customer"));
    const QCommandLineOption billable(QStringLiteral("billable"),
                                      QStringLiteral("count billable activities only"));
    const QCommandLineOption format(
        QStringLiteral("format"),
        QStringLiteral("text (an aligned table), csv (group,minutes,billable_minutes,share,level) or json "
                       "(default: text)"),
        QStringLiteral("FORMAT"), QStringLiteral("text"));
    parser.addOptions({from, to, by, billable, format});
    // Exactly one positional argument is taken. When parseCommandLine returns a value, the command
    // ends with that code; an empty optional means parsing succeeded and the run goes on.
    if (const auto done = parseCommandLine(parser, QStringLiteral("report"), arguments, 1, 1))
        return *done;

    // An unknown name gives an empty optional, which the next check turns into a usage error.
    const auto grouping = summary::groupingFromName(parser.value(by));
    if (!grouping) {
        say(QStringLiteral(
                "report: '%1' is no grouping; use customer, item, person, class, day, week or month")
                .arg(parser.value(by)));
        return Usage;
    }
    const QString form = parser.value(format);
    if (form != QLatin1String("text") && form != QLatin1String("csv") && form != QLatin1String("json")) {
        say(QStringLiteral("report: '%1' is no format; use text, csv or json").arg(form));
        return Usage;
    }
    std::optional<QDate> first;
    std::optional<QDate> last;
    // One loop serves both options, each pair tying an option to the date it fills. An option that
    // is not set leaves its date empty for the defaults filled in after opening.
    for (const auto& [option, date] : {std::pair{&from, &first}, std::pair{&to, &last}}) {
        if (!parser.isSet(*option))
            continue;
        *date = parseDate(parser.value(*option));
        if (!*date) {
            say(QStringLiteral("report: '%1' is not a date from 1970 to 2069 (M/d/yyyy or yyyy-mm-dd)")
                    .arg(parser.value(*option)));
            return Usage;
        }
    }
    // Compared only when both ends are given; an end left open is filled in below.
    if (first && last && *first > *last) {
        say(QStringLiteral("report: --from is after --to"));
        return Usage;
    }

    // The dates are checked before opening, so a usage error never touches the file. The defaults
    // below need the open file's activity days.
    if (!openForCommand(QStringLiteral("report"), parser.positionalArguments().constFirst()))
        return Failure;
    if (!first || !last) {
        const auto days = summary::allActivityDays();
        const QDate today = QDate::currentDate();
        // Without --from, the range starts at the first activity day. With no activity at all it
        // starts at --to if given, otherwise today, so a file without activities and only --to
        // gives a one-day range at that day.
        if (!first)
            first = days ? days->first : (last ? *last : today);
        // The last day is the last activity day but never before first. A --from later than every
        // activity gives a one-day range at --from, and with no activity the range is just first.
        if (!last)
            last = days ? std::max(days->second, *first) : *first;
    }
    const summary::Summary result = summary::summarize(*grouping, *first, *last, parser.isSet(billable));
    const QByteArray out = form == QLatin1String("csv")    ? summary::toCsv(result)
                           : form == QLatin1String("json") ? summary::toJson(result)
                                                           : summary::toText(result);
    std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    // An error writing standard output, such as into a closed pipe, surfaces at the flush and
    // makes the exit code Failure.
    return std::fflush(stdout) == 0 ? Success : Failure;
}

} // namespace cli
