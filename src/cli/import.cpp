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
    explicit UnattendedQuestions(TerminalProgress& progress) : progress_(progress) {}
    MergeAnswer askUnseenEntry(const QString&, const QString&, qint32, const dao::Recordset&,
                               qint32*) override {
        return KeepAll;
    }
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
    void readingFinished() override { progress_.finish(); }

private:
    TerminalProgress& progress_;
};

} // namespace

int runImport(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Imports the accounting program's lists from LISTFILE into TIMERFILE, in one step:\n"
                       "on any failure the timer file is left as it was. Entries that activities use but\n"
                       "that the list file no longer has are kept. A name that moved between the\n"
                       "customer:job list and the other names while activities use it stops the import."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("TIMERFILE"), QStringLiteral("the timer file (.tdb)"));
    parser.addPositionalArgument(QStringLiteral("LISTFILE"), QStringLiteral("the list file (.tlx)"));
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
    if (!QFileInfo(positional[1]).isFile()) {
        say(QStringLiteral("import: %1: no such list file").arg(positional[1]));
        return Failure;
    }
    TerminalProgress progress(QStringLiteral("import"));
    UnattendedQuestions questions(progress);
    interchange::ListImport run(questions, &progress);
    // Messages about the file say where in it they arose.
    const QString listFile = positional[1];
    StderrMessages::setContext([&run, &listFile] {
        const QString where = run.readingPosition();
        return where.isEmpty() ? where : listFile + QStringLiteral(", ") + where;
    });
    const auto result = run.RunImport(positional[1]);
    StderrMessages::setContext({});
    progress.finish();
    return result == interchange::ListImport::Result::Committed ? Success : Failure;
}

} // namespace cli
