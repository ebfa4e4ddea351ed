// The bash completion of chronel-cli, run by bash as a shell runs it: commands, options, the
// values of --by, and list names from the timer file, quoted for the shell and cut after the last
// ":" as bash replaces only that part of the word.

#include "../activities/summary_data.h"
#include "test_support.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

using namespace testing_support;

namespace {

class CompletionTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        if (QStandardPaths::findExecutable("bash").isEmpty())
            GTEST_SKIP() << "no bash here";
        timerFile = copyTemplate();
        summary_data::fillLists(timerFile);
    }
    // The completions offered for a command line whose last word is being typed.
    QStringList complete(const QStringList& words) {
        QProcess bash;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", binDir() + ":" + env.value("PATH"));
        bash.setProcessEnvironment(env);
        const QString script = QStringLiteral("source \"$1\"; shift; COMP_WORDBREAKS=$' \\t\\n\"\\'><=;|&(:';"
                                              "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _chronel_cli;"
                                              "printf '%s\\n' \"${COMPREPLY[@]}\"");
        bash.start("bash",
                   QStringList{"-c", script, "bash", CHRONEL_SOURCE "/src/cli/chronel-cli.bash"} + words);
        EXPECT_TRUE(bash.waitForFinished(30000));
        return QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    QString timerFile;
};

TEST_F(CompletionTest, CommandsOptionsAndValues) {
    EXPECT_EQ(complete({"chronel-cli", "re"}), (QStringList{"report", "restore", "rebuild"}));
    EXPECT_EQ(complete({"chronel-cli", "report", timerFile, "--b"}), (QStringList{"--billable", "--by"}));
    EXPECT_EQ(complete({"chronel-cli", "report", timerFile, "--by", "w"}), QStringList{"week"});
    EXPECT_EQ(complete({"chronel-cli", "list", timerFile, "c"}), (QStringList{"customers", "classes"}));
}

TEST_F(CompletionTest, FormatsAreThoseTheCommandWrites) {
    EXPECT_EQ(complete({"chronel-cli", "report", timerFile, "--format", ""}),
              (QStringList{"text", "csv", "json"}));
    EXPECT_EQ(complete({"chronel-cli", "status", "--format", ""}), (QStringList{"text", "json"}));
    EXPECT_EQ(complete({"chronel-cli", "import", timerFile, "list.tlx", "--format", ""}),
              (QStringList{"text", "json"}));
}

TEST_F(CompletionTest, ListNamesFromTheTimerFile) {
    EXPECT_EQ(complete({"chronel-cli", "add", timerFile, "--person", "B"}), QStringList{"Bob\\ Ray"});
    EXPECT_EQ(complete({"chronel-cli", "add", timerFile, "--date", "3/9/2026", "--customer", "Acme:R"}),
              (QStringList{"Roof", "Roof:Gutters"}));
    EXPECT_TRUE(complete({"chronel-cli", "add", "--customer", "A"}).isEmpty()); // no timer file yet
}

} // namespace
