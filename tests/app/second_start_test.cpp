// A second start of the program while this test's main window runs as the first copy: the second
// asks the first over the session bus to show its window, and passes on the file it was given.

#include "bus_fixture.h"
#include "platform/settings.h"
#include "platform/singleinstance.h"
#include "store/state.h"

#include <QCoreApplication>
#include <QDir>

using namespace testing_support;

namespace {

const std::vector<BusFixture::Activity> kDay = {{"Acme", "Consulting", 0, 0.0, ""}};

class SecondStartTest : public BusFixture {
protected:
    void SetUp() override {
        BusFixture::SetUp();
        // The second copy's settings live here; the lock the first copy holds is where the second
        // looks for it.
        environment.insert(QStringLiteral("HOME"), tempPath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), tempPath(QStringLiteral("config")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        lockFolder = tempPath(QStringLiteral("config/") + App().AppName);
        firstCopyLock = std::make_unique<platform::SingleInstance>(lockFolder);
        ASSERT_TRUE(firstCopyLock->tryLock(App().AppName));
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString lockFolder;
    std::unique_ptr<platform::SingleInstance> firstCopyLock;
};

TEST_F(SecondStartTest, ShowsTheFirstCopysWindowAndEndsQuietly) {
    build(kDay);
    start();
    window->hide();
    // A message box would wait for an answer that never comes: the run would be cut off.
    const Outcome second = runServing(QStringLiteral("chronel"), {}, environment, 20000);
    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(App().TimerFilePath, path) << "no file named: the open one stays";
    EXPECT_FALSE(QDir(lockFolder).exists(App().AppName + QStringLiteral(".ini")))
        << "the second copy writes no settings";
}

TEST_F(SecondStartTest, PassesOnTheFileNamedOnItsCommandLine) {
    build(kDay);
    start();
    const QString other = copySample(QStringLiteral("Other.tdb"));
    window->showMinimized();
    const Outcome second = runServing(QStringLiteral("chronel"), {other}, environment, 20000);
    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(App().TimerFileOpen);
    EXPECT_EQ(App().TimerFilePath, other);
    EXPECT_EQ(GetSetting(App().AppName, reg::Startup, reg::Database, QString()), other);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(SecondStartTest, TheTemplateIsNotPassedOn) {
    build(kDay);
    start();
    const Outcome second =
        runServing(QStringLiteral("chronel"), {App().TemplateFilePath}, environment, 20000);
    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(App().TimerFilePath, path);
}

} // namespace
