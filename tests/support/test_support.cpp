/*
 * Implements the shared test fixture and helpers: scripted message and file-dialog services that
 * hand out queued answers and record each request, a timer that acts on the next modal window,
 * file helpers, and paths to the built template and sample. ChronelTest::SetUp redirects settings
 * to a temporary folder, installs the scripted services, clock and program end, and copies the
 * template and sample into the test folder. TearDown checks that every scripted answer was used,
 * closes the databases, resets the application state and uninstalls the services in the reverse of
 * SetUp's order.
 */
#include "test_support.h"

#include "platform/settings.h"
#include "store/access.h"
#include "store/state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QWidget>

namespace testing_support {

void ScriptedMessages::answerNext(int answer, const QString& expectedText) {
    answers_.push_back({answer, expectedText});
}

// Each prompt is recorded, even an unexpected one. With no queued answer the test fails, but the
// box still returns the platform's default answer for its buttons so the code under test can go
// on. An empty expected text accepts any prompt.
int ScriptedMessages::show(const QString& prompt, int buttons, const QString& title) {
    prompts_.push_back({prompt, buttons, title});
    if (answers_.empty()) {
        ADD_FAILURE() << "Unexpected message box: " << prompt.toStdString();
        return platform::defaultAnswer(buttons);
    }
    const Answer next = answers_.front();
    answers_.pop_front();
    if (!next.expected.isEmpty()) {
        EXPECT_TRUE(prompt.contains(next.expected))
            << "Message box shows \"" << prompt.toStdString() << "\", expected \""
            << next.expected.toStdString() << "\"";
    }
    return next.answer;
}

void ScriptedMessages::clear() {
    answers_.clear();
    prompts_.clear();
}

// An unexpected dialog fails the test and yields an empty path.
QString ScriptedFileDialogs::choose(const platform::FileDialogRequest& request) {
    requests_.push_back(request);
    if (answers_.empty()) {
        ADD_FAILURE() << "Unexpected file dialog: " << request.title.toStdString();
        return {};
    }
    const QString next = answers_.front();
    answers_.pop_front();
    return next;
}

// Polls every 10 ms from the event loop, so it acts only once the caller enters a loop, such as
// the modal window's own. On the first visible modal widget, or once timeoutMs has passed with
// none, the timer is stopped and deleted later and the clock freed, so the action runs at most
// once. The timer is stopped before the action runs, so the action may open its own nested loop
// without being called again.
void onNextModal(std::function<void(QWidget*)> action, int timeoutMs) {
    auto* timer = new QTimer;
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, action, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            delete elapsed;
            action(modal);
            return;
        }
        if (elapsed->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete elapsed;
            ADD_FAILURE() << "No modal window opened";
        }
    });
    timer->start(10);
}

// An empty array when the file cannot be opened.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Overwrites one whole 4096-byte page with 0xA5 bytes, counted from the end: pageFromEnd 1 is the
// last page. For example, 10 pages with pageFromEnd 2 writes at offset 8*4096. The file must have
// more than pageFromEnd + 2 pages, so the first pages are never touched.
void damagePage(const QString& path, int pageFromEnd) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 pageSize = 4096;
    const qint64 pages = f.size() / pageSize;
    ASSERT_GT(pages, pageFromEnd + 2);
    f.seek((pages - pageFromEnd) * pageSize);
    f.write(QByteArray(static_cast<int>(pageSize), '\xA5'));
    f.close();
}

QString binDir() {
    return QStringLiteral(CHRONEL_BIN_DIR);
}
QString templatePath() {
    return binDir() + QStringLiteral("/NewTimer.tdb");
}
QString samplePath() {
    return binDir() + QStringLiteral("/Sample.tdb");
}

void ChronelTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(settingsDir_.isValid());
    platform::setSettingsFolder(settingsDir_.path());
    // Programs the test starts (chronel-cli, chronel) keep their settings in the same folder, not in
    // the user's: test programs run side by side.
    savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
    // Whether the variable was set is kept apart from its value, so TearDown can unset it instead
    // of leaving it set to an empty value.
    hadConfigHome_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsDir_.path()));
    platform::MessageService::install(&messages);
    platform::FileDialogService::install(&fileDialogs);
    platform::Clock::install(&clock);
    platform::ProgramEnd::install(&programEnd);
    App().reset();
    App().AppPath = binDir() + QLatin1Char('/');
    // The program's own template and sample, as copies: test programs run side by side, and each
    // opens these files exclusively now and then.
    App().TemplateFilePath = dir_.filePath(QStringLiteral("NewTimer.tdb"));
    App().SampleFilePath = dir_.filePath(QStringLiteral("Sample.tdb"));
    ASSERT_TRUE(QFile::copy(templatePath(), App().TemplateFilePath));
    ASSERT_TRUE(QFile::copy(samplePath(), App().SampleFilePath));
    // Owner read and write are set on the copies so tests can change them, whatever the source's
    // mode.
    QFile::setPermissions(App().TemplateFilePath, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(App().SampleFilePath, QFile::ReadOwner | QFile::WriteOwner);
    Prefs() = Preferences{};
}

// Databases are closed before the application state is reset. DamagedFileHandler is cleared too,
// though SetUp does not install one, because a test may have.
void ChronelTest::TearDown() {
    if (hadConfigHome_)
        qputenv("XDG_CONFIG_HOME", savedConfigHome_);
    else
        qunsetenv("XDG_CONFIG_HOME");
    EXPECT_FALSE(messages.pending()) << "A scripted message answer was not used";
    EXPECT_FALSE(fileDialogs.pending()) << "A scripted file dialog answer was not used";
    App().TimerDB.Close();
    dao::DBEngine::Workspaces(0).Close();
    App().reset();
    Prefs() = Preferences{};
    platform::ProgramEnd::install(nullptr);
    platform::Clock::install(nullptr);
    platform::FileDialogService::install(nullptr);
    platform::MessageService::install(nullptr);
    DamagedFileHandler::install(nullptr);
}

// Any earlier file of that name is removed first, because QFile::copy does not overwrite an
// existing file.
QString ChronelTest::copyTemplate(const QString& name) {
    const QString target = dir_.filePath(name);
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(templatePath(), target)) << templatePath().toStdString();
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

QString ChronelTest::copySample(const QString& name) {
    const QString target = dir_.filePath(name);
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(samplePath(), target)) << samplePath().toStdString();
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// Opens the file through workspace 0 and marks it as the open timer file; TearDown closes it.
void ChronelTest::openAsTimerFile(const QString& path) {
    App().TimerFilePath = path;
    App().TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    App().TimerFileOpen = true;
}

// Reads from the settings folder set in SetUp; a key that is not there gives "<missing>".
QString ChronelTest::setting(const QString& section, const QString& key) {
    return GetSetting(App().AppName, section, key, QStringLiteral("<missing>"));
}

} // namespace testing_support
