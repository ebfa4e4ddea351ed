// Chronel as an installed desktop application: the names and icon the desktop knows it by, the
// version in the About box, the practice file in the user's own data folder, and file dialogs
// that start in the documents folder.

#include "app/currentjob.h"
#include "app/identity.h"
#include "appinfo.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/programfiles.h"
#include "store/state.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace testing_support;

namespace {

QString res(int n) {
    return LoadResString(n);
}

class DesktopTest : public ChronelTest {
protected:
    void TearDown() override {
        if (window) {
            window->close();
            delete window;
        }
        ChronelTest::TearDown();
    }

    // The paths of an installed program: its data in usr/share/chronel, the user's folders in home.
    void installed() {
        const QString tree = QDir(tempPath(QStringLiteral("usr"))).absolutePath();
        data = tree + QStringLiteral("/share/chronel/");
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_TRUE(QFile::copy(templatePath(), data + QStringLiteral("NewTimer.tdb")));
        ASSERT_TRUE(QFile::copy(samplePath(), data + QStringLiteral("Sample.tdb")));
        documents = QDir(tempPath(QStringLiteral("home/Documents"))).absolutePath();
        ASSERT_TRUE(QDir().mkpath(documents));
        SetUpProgramPaths(tree + QStringLiteral("/bin"), ProgramFiles{data, true},
                          tempPath(QStringLiteral("home/.local/share/Chronel")), documents);
    }

    void start() {
        window = new CurrentJob;
        ASSERT_TRUE(window->Load(QString()));
    }

    void trigger(const QString& name) {
        auto* action = window->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        action->trigger();
    }

    CurrentJob* window = nullptr;
    QString data, documents;
};

TEST_F(DesktopTest, TheNamesComeFromTheIdButTheSettingsStayWhereTheyWere) {
    const QString name = QCoreApplication::applicationName();
    SetApplicationIdentity();
    // org.chronel.Chronel: the organisation's domain, reversed, and the application's name.
    QStringList id = QCoreApplication::organizationDomain().split(QLatin1Char('.'));
    std::reverse(id.begin(), id.end());
    id << QCoreApplication::applicationName();
    EXPECT_EQ(id.join(QLatin1Char('.')), QStringLiteral(CHRONEL_APP_ID));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral(CHRONEL_APP_ID));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral(CHRONEL_VERSION));

    QTemporaryDir folder;
    platform::setSettingsFolder(folder.path());
    SaveSetting(App().AppName, reg::Startup, reg::Database, QStringLiteral("Firm.tdb"));
    platform::syncSettings();
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("vttimer/vttimer.ini"))));
    QCoreApplication::setApplicationName(name);
}

TEST_F(DesktopTest, EveryWindowCarriesTheIconAndTheAboutBoxTheVersion) {
    const QIcon icon = ApplicationIcon();
    for (int size : {16, 24, 32, 48, 256})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    QApplication::setWindowIcon(icon);

    onNextModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(1)")), Qt::LeftButton);
    });
    start();
    EXPECT_EQ(window->windowIcon().cacheKey(), icon.cacheKey());
    QStringList texts;
    onNextModal([&](QWidget* about) {
        EXPECT_EQ(about->windowIcon().cacheKey(), icon.cacheKey());
        for (auto* label : about->findChildren<QLabel*>())
            texts << label->text();
        QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
    });
    trigger(QStringLiteral("HelpMenuAbout"));
    EXPECT_TRUE(texts.contains(res(505) + QStringLiteral(CHRONEL_VERSION))) << texts.join(u'|').toStdString();
    QApplication::setWindowIcon(QIcon());
}

TEST_F(DesktopTest, AnInstalledProgramPractisesOnTheUsersOwnCopyOfTheSample) {
    installed();
    const QString copy = App().SampleFilePath;
    const QByteArray installedSample = fileBytes(data + QStringLiteral("Sample.tdb"));
    onNextModal([](QWidget* dialog) {
        dialog->findChild<QRadioButton*>(QStringLiteral("Option1(1)"))->click();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
    });
    messages.answerNext(platform::vbOK, res(3639) + QStringLiteral("\r") + res(3640));
    start();
    ASSERT_TRUE(App().TimerFileOpen);
    EXPECT_EQ(App().TimerFilePath, copy);
    EXPECT_EQ(setting(reg::Startup, reg::Database), copy);
    EXPECT_EQ(window->windowTitle(), QStringLiteral(" Chronel - Sample"));

    // The next start opens the same copy; one that is gone is made again.
    window->close();
    delete window;
    window = nullptr;
    ASSERT_FALSE(App().TimerFileOpen);
    ASSERT_TRUE(QFile::remove(copy));
    messages.answerNext(platform::vbOK, res(3639));
    start();
    EXPECT_TRUE(App().TimerFileOpen);
    EXPECT_EQ(App().TimerFilePath, copy);
    EXPECT_EQ(fileBytes(data + QStringLiteral("Sample.tdb")), installedSample)
        << "the installed sample changed";
}

// With no path remembered, the commands that choose a file start in the documents folder.
TEST_F(DesktopTest, AnInstalledProgramsDialogsStartInTheDocumentsFolder) {
    installed();
    onNextModal([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(1)")), Qt::LeftButton);
    });
    start();
    const struct {
        const char* command;
        int firstMessage; // 0: none
    } cases[] = {{"FileMenuNewDB", 0}, {"FileOpenDatabase", 0}, {"FileMenuRestore", 3588}};
    for (const auto& c : cases) {
        const char* command = c.command;
        SCOPED_TRACE(command);
        if (c.firstMessage)
            messages.answerNext(platform::vbOK, res(c.firstMessage));
        fileDialogs.answerNext(QString());
        const size_t before = fileDialogs.requests().size();
        trigger(QString::fromLatin1(command));
        ASSERT_EQ(fileDialogs.requests().size(), before + 1);
        EXPECT_EQ(QDir(fileDialogs.requests().back().initialDir).absolutePath(), documents);
    }
}

} // namespace
