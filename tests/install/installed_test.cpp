// An installed Chronel, as a user gets it: the build installed with `cmake --install` into a
// throwaway prefix, its programs run from there by a user who may not write the installed tree
// (nobody, when the tests run as root), with a throwaway home; and the Debian package cpack builds.

#include "appinfo.h"
#include "export_data.h"
#include "platform/help.h"
#include "store/engine/dao.h"
#include "store/state.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <optional>

#include <pwd.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// status stays -1 when the program did not end normally, so a crash never reads as a zero exit
// code.
struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// Runs a program to its end and collects its output; environment and working directory are taken
// from the test process unless given.
Outcome run(const QString& program, const QStringList& arguments,
            const std::optional<QProcessEnvironment>& environment = std::nullopt,
            const QString& workingDirectory = QString()) {
    QProcess process;
    if (environment)
        process.setProcessEnvironment(*environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    // Waits up to 300000 ms, five minutes; a longer run fails the test but the outcome is still
    // returned.
    EXPECT_TRUE(process.waitForFinished(300000)) << program.toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// The list of installed files, one pattern a line, relative to the prefix.
QStringList expectedFiles() {
    // Blank lines and lines starting with # are skipped, so the list may hold comments.
    QFile list(QStringLiteral(CHRONEL_INSTALLED_FILES));
    EXPECT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList patterns;
    for (const QString& line : QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'))) {
        const QString pattern = line.trimmed();
        if (!pattern.isEmpty() && !pattern.startsWith(QLatin1Char('#')))
            patterns << pattern;
    }
    return patterns;
}

// Every file matches a pattern of the list, and every pattern matches a file.
void expectListedFiles(const QStringList& files, const QString& base) {
    // An empty list would pass both checks without testing anything, hence the assertion.
    const QStringList patterns = expectedFiles();
    ASSERT_FALSE(patterns.isEmpty());
    // One counter per pattern; a file matching several patterns counts for each of them.
    QList<int> matches(patterns.size(), 0);
    for (const QString& file : files) {
        bool listed = false;
        for (qsizetype i = 0; i < patterns.size(); ++i) {
            // base is put in front of each pattern, so one list serves both the prefix, with an
            // empty base, and the package's "usr/".
            const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(base + patterns[i]));
            if (re.match(file).hasMatch()) {
                ++matches[i];
                listed = true;
            }
        }
        EXPECT_TRUE(listed) << "not in dist/installed-files: " << file.toStdString();
    }
    for (qsizetype i = 0; i < patterns.size(); ++i)
        EXPECT_GT(matches[i], 0) << "missing: " << (base + patterns[i]).toStdString();
}

// The whole suite shares one installed tree.
class InstalledTree : public ChronelTest {
protected:
    // Installs the build once into a temporary prefix, copies the sanitizer suppressions beside it
    // and picks the user the programs run as.
    static void SetUpTestSuite() {
        root_ = new QTemporaryDir;
        ASSERT_TRUE(root_->isValid());
        // Paths are built from the resolved path, so every path the tests compare is free of
        // symbolic links.
        const QString top = QDir(root_->path()).canonicalPath();
        // Owner rwx, others r-x: the user the programs run as may enter the temporary folder but
        // not write in it.
        QFile::setPermissions(top, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        prefix_ = top + QStringLiteral("/prefix");
        const Outcome installed = run(QStringLiteral(CHRONEL_CMAKE),
                                      {QStringLiteral("--install"), QStringLiteral(CHRONEL_BUILD_DIR),
                                       QStringLiteral("--prefix"), prefix_});
        ASSERT_EQ(installed.status, 0) << installed.err.toStdString();
        // The sanitizers' suppressions, where the user can read them.
        suppressions_ = top + QStringLiteral("/lsan.supp");
        ASSERT_TRUE(QFile::copy(QStringLiteral(CHRONEL_LSAN_SUPPRESSIONS), suppressions_));
        // Read-only for everyone, so the programs can read it when they run as nobody.
        QFile::setPermissions(suppressions_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        // Root may write anything: the programs run as nobody. Any other user is kept from
        // writing the tree by its permissions.
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            ASSERT_NE(nobody, nullptr);
            uid_ = nobody->pw_uid;
            gid_ = nobody->pw_gid;
        } else {
            uid_ = ::geteuid();
            gid_ = ::getegid();
            // Removes every write bit under the prefix, so the installed programs, run as this
            // same user, cannot change their own tree.
            ASSERT_EQ(
                run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a-w"), prefix_}).status,
                0);
        }
    }

    static void TearDownTestSuite() {
        // Gives the owner write permission back, so the temporary folder can be deleted with
        // everything in it.
        run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), prefix_});
        delete root_;
        root_ = nullptr;
    }

    // Each test gets its own home, named after the test, under the shared temporary folder and
    // owned by the user the programs run as.
    void SetUp() override {
        ChronelTest::SetUp();
        ASSERT_NE(root_, nullptr);
        home = QDir(root_->path()).canonicalPath() + QStringLiteral("/home-") +
               QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(QDir().mkpath(home));
        giveToUser(home);
    }

    static QString installed(const QString& relative) { return prefix_ + QLatin1Char('/') + relative; }

    // The file or folder becomes the user's.
    void giveToUser(const QString& path) {
        // Without root this changes ownership to the same user and group, which leaves the file as
        // it is.
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid_, gid_), 0);
    }

    // A file the user owns in the home folder, copied from source.
    QString userCopy(const QString& source, const QString& name) {
        // The copy is rw-r--r-- and the user's own, so the programs may write it while the source
        // stays untouched.
        const QString target = home + QLatin1Char('/') + name;
        EXPECT_TRUE(QFile::copy(source, target)) << source.toStdString();
        QFile::setPermissions(target,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        giveToUser(target);
        return target;
    }

    // What the user's programs see: the throwaway home, no display, and no folders of the test's own.
    QProcessEnvironment userEnvironment() const {
        // The new environment starts empty; only the listed variables reach the program, so
        // DISPLAY and the test's own folders never do.
        const QProcessEnvironment mine = QProcessEnvironment::systemEnvironment();
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        // Points LeakSanitizer at the copy the user can read.
        env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + suppressions_);
        // Sanitizer settings and the language are passed on when the test has them set.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LANG"})
            if (mine.contains(QString::fromLatin1(name)))
                env.insert(QString::fromLatin1(name), mine.value(QString::fromLatin1(name)));
        return env;
    }

    // The program and its arguments as the user runs them.
    std::pair<QString, QStringList> asUser(const QString& program, const QStringList& arguments) const {
        // Without root the programs already run as the user, with no change.
        if (::geteuid() != 0)
            return {program, arguments};
        // setpriv changes real and effective ids to the chosen user and drops root's extra groups;
        // "--" ends setpriv's own options so the program's arguments reach the program.
        return {QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=%1").arg(uid_), QStringLiteral("--regid=%1").arg(gid_),
                            QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
                    arguments};
    }

    Outcome runInstalled(const QString& program, const QStringList& arguments,
                         std::optional<QProcessEnvironment> env = std::nullopt) {
        // Programs are always taken from the installed bin folder and started from the test's
        // home.
        const auto [command, args] = asUser(installed(QStringLiteral("bin/") + program), arguments);
        return run(command, args, env ? *env : userEnvironment(), home);
    }

    QString home;
    static inline QTemporaryDir* root_ = nullptr;
    static inline QString prefix_;
    static inline QString suppressions_;
    static inline uid_t uid_ = 0;
    static inline gid_t gid_ = 0;
};

TEST_F(InstalledTree, HoldsTheListedFilesAndTheHelpPagesBuiltIn) {
    QStringList files;
    // Hidden files are listed too, so a stray dotfile under the prefix would fail the check.
    QDirIterator it(prefix_, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(prefix_.size() + 1);
    expectListedFiles(files, QString());

    // The installed pages are the very help the program has built in.
    QStringList errors;
    const auto pages = platform::HelpLibrary::load(installed(QStringLiteral("share/chronel/help")), &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    const auto& builtIn = platform::HelpLibrary::builtIn();
    // Same number of pages first, then each built-in page's HTML is compared with the installed
    // file of the same name.
    ASSERT_EQ(pages.index().pages().size(), builtIn.index().pages().size());
    for (const auto& page : builtIn.index().pages())
        EXPECT_EQ(pages.html(page.file), builtIn.html(page.file)) << page.file.toStdString();
}

TEST_F(InstalledTree, BothProgramsShowTheProjectsVersionWithoutADisplay) {
    const struct {
        const char* program;
        const char* expected;
    } cases[] = {{"chronel", "chronel " CHRONEL_VERSION "\n"},
                 {"chronel-cli", "chronel-cli " CHRONEL_VERSION "\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const Outcome r = runInstalled(QString::fromLatin1(c.program), {QStringLiteral("--version")});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QString::fromLatin1(c.expected));
    }
    // --help must also work without a display; only the first line of the usage text is compared.
    const Outcome help = runInstalled(QStringLiteral("chronel"), {QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: chronel [TIMERFILE]\n")))
        << help.out.toStdString();
}

TEST_F(InstalledTree, TheCommandLineImportsAndExportsOnFilesMadeFromTheInstalledTemplate) {
    const QString templateFile = installed(QStringLiteral("share/chronel/NewTimer.tdb"));
    // Kept to check at the end that neither command changed the installed template.
    const QByteArray templateBefore = fileBytes(templateFile);

    const QString firm = userCopy(templateFile, QStringLiteral("Firm.tdb"));
    const QString lists =
        userCopy(QStringLiteral(CHRONEL_FIXTURES "/lists_small.tlx"), QStringLiteral("lists.tlx"));
    const Outcome imported =
        runInstalled(QStringLiteral("chronel-cli"), {QStringLiteral("import"), firm, lists});
    EXPECT_EQ(imported.status, 0) << imported.err.toStdString();
    // Opens the imported file in this process to count its Names rows.
    openAsTimerFile(firm);
    auto names = App().TimerDB.OpenRecordset(QStringLiteral("Names"), dao::dbOpenTable);
    // More than four rows means the import added names.
    EXPECT_GT(names.RecordCount(), 4) << "only the four <None> rows";
    names.Close();
    // The database is closed before the next file is filled and exported.
    App().TimerDB.Close();

    const QString books = userCopy(templateFile, QStringLiteral("Books.tdb"));
    export_data::fill(books);
    const QString out = home + QStringLiteral("/march.tlx");
    // --through limits the export by date; four TIMEACT rows are expected up to that date.
    const Outcome exported = runInstalled(
        QStringLiteral("chronel-cli"),
        {QStringLiteral("export"), books, out, QStringLiteral("--through"), QStringLiteral("3/8/1998")});
    EXPECT_EQ(exported.status, 0) << exported.err.toStdString();
    // Counting with the leading CRLF matches TIMEACT only at the start of a row, not inside a
    // field.
    EXPECT_EQ(fileBytes(out).count("\r\nTIMEACT\t"), 4);

    EXPECT_EQ(fileBytes(templateFile), templateBefore) << "the installed template was written";
}

TEST_F(InstalledTree, TheProgramStartsIntoAPracticeCopyInTheHomeFolderAndFindsItsHelp) {
    // The practice file's place in the user's data folder; it is passed as the file to open.
    const QString practice = home + QStringLiteral("/.local/share/" CHRONEL_APP_NAME "/Sample.tdb");
    const QString data = installed(QStringLiteral("share/chronel/"));
    QProcessEnvironment env = userEnvironment();
    // offscreen lets the window program start with no display; the logging rule turns on the
    // chronel.files messages the checks below read from standard error.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("chronel.files.info=true"));

    // It starts into the practice file, then waits on the message that says so: it is ended there.
    const auto [command, args] = asUser(installed(QStringLiteral("bin/chronel")), {practice});
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home);
    program.start(command, args);
    ASSERT_TRUE(program.waitForStarted());
    QString log;
    const QString opened = QStringLiteral("opened ") + practice;
    // Reads standard error up to 60 times, one second each, until the opened line appears or the
    // program stops running.
    for (int waited = 0; !log.contains(opened) && program.state() == QProcess::Running && waited < 60;
         ++waited) {
        program.waitForReadyRead(1000);
        log += QString::fromLocal8Bit(program.readAllStandardError());
    }
    // Taken before the kill, so a program that ended or crashed by itself fails the test.
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished();
    // What the program wrote between the last read and the kill is still checked.
    log += QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(running) << log.toStdString();
    EXPECT_TRUE(log.contains(opened)) << log.toStdString();

    // data ends in a slash, so these read, for example, "template
    // <prefix>/share/chronel/NewTimer.tdb".
    EXPECT_TRUE(log.contains(QStringLiteral("template ") + data + QStringLiteral("NewTimer.tdb")))
        << log.toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("practice file copied from ") + data + QStringLiteral("Sample.tdb")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("help pages from ") + data + QStringLiteral("help")))
        << log.toStdString();
    // The practice copy was made in the home folder.
    EXPECT_TRUE(QFileInfo(practice).isFile());
    // The settings stay where they always were, under the application name "vttimer".
    const QSettings settings(home + QStringLiteral("/.config/vttimer/vttimer.ini"), QSettings::IniFormat);
    // The settings record the practice file as the database to open at startup.
    EXPECT_EQ(settings.value(QStringLiteral("Startup/Database")).toString(), practice);
}

TEST_F(InstalledTree, TheDesktopEntryAndTheMetadataPassTheirValidators) {
    const Outcome desktop = run(QStringLiteral("desktop-file-validate"),
                                {installed(QStringLiteral("share/applications/" CHRONEL_APP_ID ".desktop"))});
    // A zero exit status alone is not enough: the next check requires no output at all, so hints
    // and warnings fail too.
    EXPECT_EQ(desktop.status, 0) << desktop.out.toStdString() << desktop.err.toStdString();
    EXPECT_EQ(desktop.out + desktop.err, QString()) << "hints or warnings";
    // --no-net keeps the metadata check from using the network.
    const Outcome metadata =
        run(QStringLiteral("appstreamcli"),
            {QStringLiteral("validate"), QStringLiteral("--no-net"),
             installed(QStringLiteral("share/metainfo/" CHRONEL_APP_ID ".metainfo.xml"))});
    EXPECT_EQ(metadata.status, 0) << metadata.out.toStdString() << metadata.err.toStdString();
}

TEST_F(InstalledTree, TheManualPagesRenderCleanlyAndCoverEveryCommand) {
    const auto page = [this](const char* name) {
        // gzip -dc writes the decompressed page to standard output; the page's text is that
        // output.
        return run(QStringLiteral("gzip"),
                   {QStringLiteral("-dc"),
                    installed(QStringLiteral("share/man/man1/")) + QString::fromLatin1(name)})
            .out;
    };
    for (const char* name : {"chronel.1.gz", "chronel-cli.1.gz"}) {
        SCOPED_TRACE(name);
        const QString source = page(name);
        ASSERT_FALSE(source.isEmpty());
        const QString roff = home + QStringLiteral("/page.1");
        QFile file(roff);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(source.toUtf8());
        file.close();
        // -ww turns on all warnings and -z discards the rendered text, so standard error holds
        // only warnings or errors, and it must be empty.
        const Outcome rendered =
            run(QStringLiteral("groff"), {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"),
                                          QStringLiteral("-Tutf8"), roff});
        EXPECT_EQ(rendered.status, 0);
        EXPECT_EQ(rendered.err, QString());
    }

    // The commands as chronel-cli --help lists them: each has its section in the manual page.
    const Outcome help = runInstalled(QStringLiteral("chronel-cli"), {QStringLiteral("--help")});
    ASSERT_EQ(help.status, 0);
    // Takes the text between "Commands:\n" and the next blank line, then the first word of each
    // line as a command's name.
    const QString commandList =
        help.out.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    QStringList commands;
    for (const QString& line : commandList.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        commands << line.trimmed().section(QLatin1Char(' '), 0, 0);
    ASSERT_FALSE(commands.isEmpty()) << help.out.toStdString();
    const QString manual = page("chronel-cli.1.gz");
    for (const QString& command : commands) {
        // A ".SS" heading at a line's start, the name perhaps in quotes, followed by a space or
        // quote, so a heading for a longer name that begins with the command does not count.
        const QRegularExpression section(
            QStringLiteral("^\\.SS \"?%1[ \"]").arg(QRegularExpression::escape(command)),
            QRegularExpression::MultilineOption);
        EXPECT_TRUE(section.match(manual).hasMatch()) << "no section for " << command.toStdString();
    }
}

// The Debian package: the listed files under /usr, and dependencies worked out from the programs.
TEST_F(InstalledTree, TheDebianPackageHoldsTheFilesAndNamesTheLibraries) {
    const QString packages = home + QStringLiteral("/packages");
    // cpack runs in the build folder with the build's CPackConfig.cmake and writes into the test's
    // home.
    const Outcome built =
        run(QStringLiteral(CHRONEL_CPACK),
            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
             QStringLiteral(CHRONEL_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), packages},
            std::nullopt, QStringLiteral(CHRONEL_BUILD_DIR));
    ASSERT_EQ(built.status, 0) << built.out.toStdString() << built.err.toStdString();
    const QStringList debs = QDir(packages).entryList({QStringLiteral("chronel_*.deb")}, QDir::Files);
    // Exactly one package is expected, so the file checked below is the one just built.
    ASSERT_EQ(debs.size(), 1) << debs.join(QLatin1Char(' ')).toStdString();
    const QString deb = packages + QLatin1Char('/') + debs.first();

    const Outcome contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
    ASSERT_EQ(contents.status, 0) << contents.err.toStdString();
    QStringList files;
    // In the listing, lines for plain files start with "-", the first letter of their mode; the
    // path after " ./" is kept.
    for (const QString& line : contents.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1Char('-')))
            files << line.section(QStringLiteral(" ./"), 1);
    // Every packaged file lies under usr/, so the same list is checked with that base.
    expectListedFiles(files, QStringLiteral("usr/"));

    const auto field = [&deb](const char* name) {
        return run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QString::fromLatin1(name)})
            .out.trimmed();
    };
    EXPECT_EQ(field("Package"), QStringLiteral("chronel"));
    EXPECT_EQ(field("Version"), QStringLiteral(CHRONEL_VERSION));
    EXPECT_TRUE(
        field("Description").startsWith(QStringLiteral("time tracker that works beside Halvern Accounts\n")));
    const QString depends = field("Depends");
    // The name must stand at the start or after ", ", and be followed by a space, comma or the
    // end, so a longer name that begins with it does not count.
    const auto dependsOn = [&depends](const char* library) {
        return depends.contains(
            QRegularExpression(QStringLiteral("(^|, )%1( |,|$)").arg(QString::fromLatin1(library))));
    };
    for (const char* library :
         {"libqt6core6", "libqt6dbus6", "libqt6gui6", "libqt6widgets6", "qt6-qpa-plugins"})
        EXPECT_TRUE(dependsOn(library)) << library << " not in: " << depends.toStdString();
    // SQLite is either a library the package needs or built into the programs, never both.
    EXPECT_EQ(dependsOn("libsqlite3-0"), CHRONEL_SHARED_SQLITE == 1) << depends.toStdString();
}

} // namespace
