// chronel-cli import: the list import without windows.

#include "cli/cli.h"
#include "interchange/listimport.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace cli {

namespace {

// Nobody can answer: an entry in use that the file no longer has is kept (as Keep All would),
// and a moved name in use stops the import, since a replacement cannot be chosen here.
class UnattendedQuestions : public interchange::ImportQuestions {
public:
    // Keeps a reference to the command's progress, which must outlive these questions, as it does
    // in runImport.
    explicit UnattendedQuestions(TerminalProgress& progress) : progress_(progress) {}
    // Answers KeepAll to every unseen entry in use, without looking at its arguments.
    MergeAnswer askUnseenEntry(const QString&, const QString&, qint32, const dao::Recordset&,
                               qint32*) override {
        return KeepAll;
    }
    // A replaceType of 100 selects the wording for a customer:job that activities name as the
    // worker; any other value gets the wording for an other name used as a customer:job. Either
    // message is said before the -1 answer.
    qint32 askReplacementName(int replaceType, const QString& name, const dao::Recordset&) override {
        say(replaceType == 100
                ? QStringLiteral(
                      "import: '%1' is now a customer:job but activities name it as the person who did "
                      "the work; choose a replacement in Chronel's import")
                      .arg(platform::quotedValue(name))
                : QStringLiteral(
                      "import: '%1' is now an other name but activities use it as their customer:job; "
                      "choose a replacement in Chronel's import")
                      .arg(platform::quotedValue(name)));
        return -1;
    }
    // Ends the terminal progress when the import reports that reading is finished; runImport calls
    // finish again after the run.
    void readingFinished() override { progress_.finish(); }
    // The summary is printed after the commit, or instead of it on a dry run.
    bool wantsPreview() override { return true; }
    // Decides the outcome: a dry run discards the transaction, giving the Discarded result that
    // runImport still counts as success, and any other run commits.
    PreviewAnswer previewImport(const interchange::ImportPreview& preview) override {
        // The entries are read while the import's transaction still holds what they come from.
        if (details)
            preview.loadEntries();
        return dryRun ? DiscardImport : CommitImport;
    }
    // Set by runImport before the import starts; details is true only with the text format, the
    // one summary that lists entries.
    bool dryRun = false;
    bool details = false;

private:
    TerminalProgress& progress_;
};

} // namespace

// Runs the list import with nobody to answer: checks the command line, opens the timer file,
// checks the list file, lets ListImport run with UnattendedQuestions, and prints the summary.
int runImport(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Imports the accounting program's lists from LISTFILE into TIMERFILE, in one step:\n"
                       "on any failure the timer file is left as it was. Entries that activities use but\n"
                       "that the list file no longer has are kept. A name that moved between the\n"
                       "customer:job list and the other names while activities use it stops the import.\n"
                       "What the import changed is printed, list by list, on standard output."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("TIMERFILE"), QStringLiteral("the timer file (.tdb)"));
    parser.addPositionalArgument(QStringLiteral("LISTFILE"), QStringLiteral("the list file (.tlx)"));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"),
        QStringLiteral("import inside the transaction, print what it changed, and keep nothing: the\n"
                       "timer file stays exactly as it was"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("the summary as 'text' (the default) or 'json'"),
                                    QStringLiteral("FORMAT"), QStringLiteral("text"));
    const QCommandLineOption details(QStringLiteral("details"),
                                     QStringLiteral("with the text summary, every entry under its list"));
    parser.addOption(dryRun);
    parser.addOption(format);
    parser.addOption(details);
    QStringList args{QStringLiteral("chronel-cli import")};
    args += arguments;
    if (!parser.parse(args)) {
        say(QStringLiteral("import: ") + parser.errorText());
        return Usage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fprintf(stdout, "%s", qPrintable(parser.helpText()));
        return Success;
    }
    const QString formatName = parser.value(format);
    if (formatName != QLatin1String("text") && formatName != QLatin1String("json")) {
        say(QStringLiteral("import: --format takes 'text' or 'json'"));
        return Usage;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2) {
        say(QStringLiteral("import: give TIMERFILE and LISTFILE (see 'chronel-cli import --help')"));
        return Usage;
    }
    QString error;
    if (!openTimerFile(positional[0], &error)) {
        say(QStringLiteral("import: ") + error);
        return Failure;
    }
    // The timer file is opened first, so a bad timer file is reported even when the list file is
    // also missing.
    if (!QFileInfo(positional[1]).isFile()) {
        say(QStringLiteral("import: %1: no such list file").arg(positional[1]));
        return Failure;
    }
    TerminalProgress progress(QStringLiteral("import"));
    UnattendedQuestions questions(progress);
    questions.dryRun = parser.isSet(dryRun);
    questions.details = parser.isSet(details) && formatName == QLatin1String("text");
    interchange::ListImport run(questions, &progress);
    // Messages about the file say where in it they arose.
    const QString listFile = positional[1];
    // While reading, every message gets a context: the list file's path, a comma and the reading
    // position, or nothing when readingPosition is empty. The lambda captures run and listFile by
    // reference, so it is cleared right after RunImport.
    StderrMessages::setContext([&run, &listFile] {
        const QString where = run.readingPosition();
        return where.isEmpty() ? where : listFile + QStringLiteral(", ") + where;
    });
    const auto result = run.RunImport(positional[1]);
    StderrMessages::setContext({});
    progress.finish();
    using Result = interchange::ListImport::Result;
    // Committed and Discarded are the only results that leave a summary to print; any other result
    // returns Failure with none.
    if (result != Result::Committed && result != Result::Discarded)
        return Failure;
    // What was committed (or, on a dry run, what would have been), on standard output.
    const QByteArray summary = formatName == QLatin1String("json")
                                   ? run.preview().toJson() + '\n'
                                   : run.preview().toText(parser.isSet(details)).toUtf8();
    // JSON gets a newline appended here; text takes --details as given, and the entries it lists
    // were loaded in previewImport only when details was set.
    std::fwrite(summary.constData(), 1, static_cast<size_t>(summary.size()), stdout);
    std::fflush(stdout);
    return Success;
}

} // namespace cli
