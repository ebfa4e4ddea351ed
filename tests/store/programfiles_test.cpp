// Where the program finds its own files (beside it, or in ../share/chronel of an installed tree),
// and an installed program's practice file: the user's own copy of the installed sample.

#include "store/engine/collation.h"
#include "store/programfiles.h"
#include "store/shared.h"
#include "store/state.h"
#include "test_support.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

using namespace testing_support;

namespace {

void execute(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    dao::registerListCollation(db);
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

struct LayoutCase {
    const char* name;
    bool templateBeside;
    bool sharedFolder;
    const char* dataPath; // relative to the tree
    bool installed;
};

class LocateProgramFilesTest : public ChronelTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LocateProgramFilesTest, FindsTheDataBesideTheProgramOrInTheSharedFolder) {
    const LayoutCase& c = GetParam();
    const QString tree = QDir(tempPath(QStringLiteral("tree"))).absolutePath() + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("bin")));
    if (c.templateBeside) {
        ASSERT_TRUE(QFile::copy(templatePath(), tree + QStringLiteral("bin/NewTimer.tdb")));
    }
    if (c.sharedFolder) {
        ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("share/chronel")));
    }
    // Given as GetAppPath gives it, and without the separator.
    for (const QString& appPath : {tree + QStringLiteral("bin/"), tree + QStringLiteral("bin")}) {
        const ProgramFiles files = LocateProgramFiles(appPath);
        EXPECT_EQ(files.dataPath, tree + QString::fromLatin1(c.dataPath));
        EXPECT_EQ(files.installed, c.installed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LocateProgramFilesTest,
    ::testing::Values(LayoutCase{"BuildFolder", true, false, "bin/", false},
                      LayoutCase{"Installed", false, true, "share/chronel/", true},
                      // a build folder beside an installed tree still runs from its own files
                      LayoutCase{"BuildFolderWinsOverAShareFolder", true, true, "bin/", false},
                      // with neither, a missing template is reported beside the program
                      LayoutCase{"NothingFound", false, false, "bin/", false}),
    [](const auto& info) { return std::string(info.param.name); });

// An installed tree in the test's folder: the template and the sample in share/chronel, the user's
// data and documents folders beside it.
class PracticeFileTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        const QString tree = QDir(tempPath(QStringLiteral("usr"))).absolutePath();
        data = tree + QStringLiteral("/share/chronel/");
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_TRUE(QFile::copy(templatePath(), data + QStringLiteral("NewTimer.tdb")));
        ASSERT_TRUE(QFile::copy(samplePath(), data + QStringLiteral("Sample.tdb")));
        userData = tempPath(QStringLiteral("home/.local/share/Chronel"));
        documents = tempPath(QStringLiteral("home/Documents"));
        SetUpProgramPaths(tree + QStringLiteral("/bin"), ProgramFiles{data, true}, userData, documents);
        copy = userData + QStringLiteral("/Sample.tdb");
    }

    void setVersion(const QString& path, int version) {
        execute(path, QStringLiteral("UPDATE \"Version\" SET \"Version Number\" = %1").arg(version));
    }

    int version(const QString& path) {
        auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, false, true);
        auto rs = db.OpenRecordset(QStringLiteral("Version"), dao::dbOpenSnapshot);
        const int number = rs.value(QStringLiteral("Version Number")).toInt();
        rs.Close();
        db.Close();
        return number;
    }

    QString data, userData, documents, copy;
};

TEST_F(PracticeFileTest, AnInstalledProgramKeepsItsFilesApartFromTheUsers) {
    const auto& app = App();
    EXPECT_EQ(app.TemplateFilePath, data + QStringLiteral("NewTimer.tdb"));
    EXPECT_EQ(app.InstalledSamplePath, data + QStringLiteral("Sample.tdb"));
    EXPECT_EQ(app.SampleFilePath, copy);
    EXPECT_EQ(DefaultFileFolder(), documents + QLatin1Char('/'));

    // From the build folder: the sample itself, and dialogs start in the program folder.
    SetUpProgramPaths(binDir(), ProgramFiles{binDir() + QLatin1Char('/'), false}, userData, documents);
    EXPECT_EQ(app.SampleFilePath, samplePath());
    EXPECT_TRUE(app.InstalledSamplePath.isEmpty());
    EXPECT_EQ(DefaultFileFolder(), binDir() + QLatin1Char('/'));
    EXPECT_TRUE(PreparePracticeFile());
    EXPECT_FALSE(QFile::exists(copy));
}

TEST_F(PracticeFileTest, TheFirstUseCopiesTheSampleAndLaterUsesKeepTheCopy) {
    EXPECT_TRUE(PreparePracticeFile());
    ASSERT_TRUE(QFile::exists(copy));
    EXPECT_EQ(fileBytes(copy), fileBytes(data + QStringLiteral("Sample.tdb")));

    // The user's practice stays.
    execute(copy, QStringLiteral("DELETE FROM \"Activities\""));
    const QByteArray practised = fileBytes(copy);
    EXPECT_TRUE(PreparePracticeFile());
    EXPECT_EQ(fileBytes(copy), practised);

    // A copy that is gone is made again.
    ASSERT_TRUE(QFile::remove(copy));
    EXPECT_TRUE(PreparePracticeFile());
    EXPECT_EQ(fileBytes(copy), fileBytes(data + QStringLiteral("Sample.tdb")));
}

TEST_F(PracticeFileTest, OnlyACopyOfAnOlderVersionIsReplaced) {
    const int current = version(App().TemplateFilePath);
    const struct {
        int version;
        bool replaced;
    } cases[] = {{current - 1, true}, {current, false}, {current + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        QFile::remove(copy);
        ASSERT_TRUE(PreparePracticeFile());
        setVersion(copy, c.version);
        EXPECT_TRUE(PreparePracticeFile());
        EXPECT_EQ(version(copy), c.replaced ? current : c.version);
    }
}

TEST_F(PracticeFileTest, ACopyThatCannotBeMadeLeavesNothingBehind) {
    // The data folder's place is taken by a file.
    ASSERT_TRUE(QDir().mkpath(tempPath(QStringLiteral("home/.local/share"))));
    QFile blocker(userData);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(PreparePracticeFile());
    EXPECT_FALSE(QFile::exists(copy));
}

} // namespace
