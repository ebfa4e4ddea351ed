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
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace testing_support;

namespace {

// Shorthand for LoadResString, so expected captions and messages are built from the same string
// resources the code under test loads, not written out.
QString res(int n) {
    return LoadResString(n);
}

// Fixture for the installed-program tests: it holds the main window a test starts with start(),
// and installed() lays out the folders of an installed program before that.
class DesktopTest : public ChronelTest {
protected:
    // The window is closed and deleted before the base teardown runs; it stays null in a test that
    // never called start(), so the check keeps that case from deleting nothing.
    void TearDown() override {
        if (window) {
            window->close();
            delete window;
        }
        ChronelTest::TearDown();
    }

    // The paths of an installed program: its data in usr/share/chronel, the user's folders in home.
    void installed() {
        // The tree is made absolute so the paths built from it match the absolute paths the tests
        // compare with later.
        const QString tree = QDir(tempPath(QStringLiteral("usr"))).absolutePath();
        // The data folder ends in a slash so file names can be appended to it directly, here and
        // when the sample's bytes are read in the practice test.
        data = tree + QStringLiteral("/share/chronel/");
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_TRUE(QFile::copy(templatePath(), data + QStringLiteral("NewTimer.tdb")));
        ASSERT_TRUE(QFile::copy(samplePath(), data + QStringLiteral("Sample.tdb")));
        // Kept absolute because the dialog test compares it with the absolute form of each
        // dialog's starting folder.
        documents = QDir(tempPath(QStringLiteral("home/Documents"))).absolutePath();
        ASSERT_TRUE(QDir().mkpath(documents));
        // The program's paths are the bin folder next to the data, the data folder with the true
        // flag, the user's data folder under home/.local/share/Chronel and the documents folder.
        SetUpProgramPaths(tree + QStringLiteral("/bin"), ProgramFiles{data, true},
                          tempPath(QStringLiteral("home/.local/share/Chronel")), documents);
    }

    // Loads with an empty path, so the window opens what the settings name or asks the user. A
    // failed ASSERT here returns only from this helper, not from the test.
    void start() {
        window = new CurrentJob;
        ASSERT_TRUE(window->Load(QString()));
    }

    // The action is found by its object name among the window's children; the name goes into the
    // failure message so a missing action is identified.
    void trigger(const QString& name) {
        auto* action = window->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        action->trigger();
    }

    CurrentJob* window = nullptr;
    QString data, documents;
};

TEST_F(DesktopTest, TheNamesComeFromTheIdButTheSettingsStayWhereTheyWere) {
    // The application name is kept here and restored at the end, so later tests see the name they
    // started with.
    const QString name = QCoreApplication::applicationName();
    SetApplicationIdentity();
    // org.chronel.Chronel: the organisation's domain, reversed, and the application's name.
    QStringList id = QCoreApplication::organizationDomain().split(QLatin1Char('.'));
    // For a domain of chronel.org, split gives [chronel, org], reversal gives [org, chronel], and
    // the name appended makes org.chronel.Chronel.
    std::reverse(id.begin(), id.end());
    id << QCoreApplication::applicationName();
    EXPECT_EQ(id.join(QLatin1Char('.')), QStringLiteral(CHRONEL_APP_ID));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral(CHRONEL_APP_ID));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral(CHRONEL_VERSION));

    QTemporaryDir folder;
    // Settings are sent to a temporary folder, which QTemporaryDir deletes when the test ends.
    platform::setSettingsFolder(folder.path());
    SaveSetting(App().AppName, reg::Startup, reg::Database, QStringLiteral("Firm.tdb"));
    platform::syncSettings();
    // Even after the identity changed the application name, the settings file is found under
    // vttimer/vttimer.ini in that folder.
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("vttimer/vttimer.ini"))));
    QCoreApplication::setApplicationName(name);
}

TEST_F(DesktopTest, EveryWindowCarriesTheIconAndTheAboutBoxTheVersion) {
    const QIcon icon = ApplicationIcon();
    for (int size : {16, 24, 32, 48, 256})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    // Set on the application so dialogs can be checked against it; it is cleared again at the end
    // so later tests start with no icon.
    QApplication::setWindowIcon(icon);

    // The first modal dialog the start shows must carry the application's icon; cacheKey is equal
    // for copies of one QIcon. Button(1) dismisses it.
    onNextModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(1)")), Qt::LeftButton);
    });
    start();
    EXPECT_EQ(window->windowIcon().cacheKey(), icon.cacheKey());
    QStringList texts;
    // The About box is checked for the same icon; every label's text is gathered before Button(0)
    // closes it.
    onNextModal([&](QWidget* about) {
        EXPECT_EQ(about->windowIcon().cacheKey(), icon.cacheKey());
        for (auto* label : about->findChildren<QLabel*>())
            texts << label->text();
        QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
    });
    trigger(QStringLiteral("HelpMenuAbout"));
    // One label must read resource 505 followed directly by the version; on failure all texts,
    // joined with '|', are printed.
    EXPECT_TRUE(texts.contains(res(505) + QStringLiteral(CHRONEL_VERSION))) << texts.join(u'|').toStdString();
    QApplication::setWindowIcon(QIcon());
}

// Every image the icon gives: of each size asked for, in each mode and state, as a pixmap, its
// reported size and painted into a square.
void expectSameImages(QIcon deferred, QIcon eager) {
    // Only the deferred icon is checked for being null; the eager one is the reference it must
    // match in every way.
    EXPECT_FALSE(deferred.isNull());
    for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            // The trace encodes mode and state as mode*10 + state: Selected (3) with On (0) shows
            // as 30.
            SCOPED_TRACE(static_cast<int>(mode) * 10 + static_cast<int>(state));
            EXPECT_EQ(deferred.availableSizes(mode, state), eager.availableSizes(mode, state));
            // Sizes that fall between and beyond the icon's files make both icons choose and scale
            // an image, not only hand back one file as it is.
            for (const int size : {8, 16, 20, 24, 31, 32, 40, 48, 64, 100, 256, 300}) {
                SCOPED_TRACE(size);
                const QSize asked(size, size);
                EXPECT_EQ(deferred.actualSize(asked, mode, state), eager.actualSize(asked, mode, state));
                EXPECT_EQ(deferred.pixmap(asked, mode, state).toImage(),
                          eager.pixmap(asked, mode, state).toImage());
                // The reference starts as a copy of the same size and format; both are filled
                // transparent so pixels the icon does not cover compare equal.
                QImage painted(asked, QImage::Format_ARGB32_Premultiplied);
                QImage reference = painted;
                painted.fill(Qt::transparent);
                reference.fill(Qt::transparent);
                QPainter onDeferred(&painted);
                deferred.paint(&onDeferred, QRect(QPoint(0, 0), asked), Qt::AlignCenter, mode, state);
                // Each painter is ended before the image is compared, so its painting is finished.
                onDeferred.end();
                QPainter onEager(&reference);
                eager.paint(&onEager, QRect(QPoint(0, 0), asked), Qt::AlignCenter, mode, state);
                onEager.end();
                EXPECT_EQ(painted, reference);
            }
        }
    }
}

TEST_F(DesktopTest, TheProgramsIconGivesTheImagesOfItsFilesReadWhenFirstWanted) {
    QStringList files;
    // Every PNG in the resource folder :/icons becomes one file of the eager icon, which is what
    // the program's own icon must match.
    const QDir sizes(QStringLiteral(":/icons"));
    for (const QString& file : sizes.entryList({QStringLiteral("*.png")}, QDir::Files))
        files.append(sizes.filePath(file));
    ASSERT_GE(files.size(), 5);
    QIcon eager;
    for (const QString& file : std::as_const(files))
        eager.addFile(file);
    expectSameImages(ApplicationIcon(), eager);

    // Files of their own, changed after the icon is made and before it is first used: the icon
    // shows them as they are then.
    QTemporaryDir folder;
    QStringList own;
    for (const int size : {16, 32, 48}) {
        QImage image(size, size, QImage::Format_ARGB32);
        // The colour depends on the size: 16 gives (80, 0, 175), 32 gives (160, 0, 95) and 48
        // gives (240, 0, 15).
        image.fill(QColor(size * 5, 0, 255 - size * 5));
        own.append(folder.filePath(QStringLiteral("%1.png").arg(size)));
        ASSERT_TRUE(image.save(own.last()));
    }
    // The icon is made first and the 32-pixel file is overwritten afterwards; a green pixel at
    // first use shows the file was read then, not when the icon was made.
    const QIcon deferred = DeferredIcon(own);
    QImage changed(32, 32, QImage::Format_ARGB32);
    changed.fill(Qt::green);
    ASSERT_TRUE(changed.save(own[1]));
    EXPECT_EQ(deferred.pixmap(32, 32).toImage().pixelColor(10, 10), QColor(Qt::green));
    // The reference is built after the change, so it holds the green image too.
    QIcon reference;
    for (const QString& file : std::as_const(own))
        reference.addFile(file);
    expectSameImages(deferred, reference);
    // An empty list of files gives a null icon.
    EXPECT_TRUE(DeferredIcon({}).isNull());
}

TEST_F(DesktopTest, AnInstalledProgramPractisesOnTheUsersOwnCopyOfTheSample) {
    installed();
    // SampleFilePath as installed() set it: the user's copy, not the installed sample.
    const QString copy = App().SampleFilePath;
    // Kept so the end of the test can show the installed sample was never written.
    const QByteArray installedSample = fileBytes(data + QStringLiteral("Sample.tdb"));
    onNextModal([](QWidget* dialog) {
        // The first modal dialog is answered with Option1(1) and Button(0).
        dialog->findChild<QRadioButton*>(QStringLiteral("Option1(1)"))->click();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
    });
    // The first start expects a message made of resources 3639 and 3640 joined by a carriage
    // return; the second start expects 3639 alone.
    messages.answerNext(platform::vbOK, res(3639) + QStringLiteral("\r") + res(3640));
    start();
    ASSERT_TRUE(App().TimerFileOpen);
    EXPECT_EQ(App().TimerFilePath, copy);
    // The copy's path is remembered as the startup database.
    EXPECT_EQ(setting(reg::Startup, reg::Database), copy);
    EXPECT_EQ(window->windowTitle(), QStringLiteral(" Chronel - Sample"));

    // The next start opens the same copy; one that is gone is made again.
    window->close();
    delete window;
    window = nullptr;
    // Closing and deleting the window closes the file, which lets the copy be removed.
    ASSERT_FALSE(App().TimerFileOpen);
    ASSERT_TRUE(QFile::remove(copy));
    messages.answerNext(platform::vbOK, res(3639));
    start();
    EXPECT_TRUE(App().TimerFileOpen);
    EXPECT_EQ(App().TimerFilePath, copy);
    // Practice went on the copy, so the installed sample has the same bytes as before.
    EXPECT_EQ(fileBytes(data + QStringLiteral("Sample.tdb")), installedSample)
        << "the installed sample changed";
}

// With no path remembered, the commands that choose a file start in the documents folder.
TEST_F(DesktopTest, AnInstalledProgramsDialogsStartInTheDocumentsFolder) {
    installed();
    // The first modal dialog at start is dismissed with Button(1), so no file is open and no path
    // is remembered.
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
        // An empty answer cancels the dialog; the count taken before shows each command asked for
        // exactly one dialog.
        fileDialogs.answerNext(QString());
        const size_t before = fileDialogs.requests().size();
        trigger(QString::fromLatin1(command));
        ASSERT_EQ(fileDialogs.requests().size(), before + 1);
        EXPECT_EQ(QDir(fileDialogs.requests().back().initialDir).absolutePath(), documents);
    }
}

} // namespace
