/*
 * Finds the program's own data files, sets the paths that the rest of the program reads from
 * App(), and keeps an installed program's practice file current. LocateProgramFiles chooses
 * between the executable's folder and the shared data folder. SetUpProgramPaths turns that choice
 * and the user's folders into App()'s paths. PreparePracticeFile reads those paths, so it must run
 * after SetUpProgramPaths, and it replaces the practice copy only through copyFile, so a failed
 * copy leaves the old file in place.
 */
#include "store/programfiles.h"

#include "store/engine/dao.h"
#include "store/shared.h"
#include "store/state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

// Messages below warning level are dropped unless logging rules enable them, so the qCInfo lines
// here are silent by default.
Q_LOGGING_CATEGORY(lcFiles, "chronel.files", QtWarningMsg)

namespace {

const QString TemplateName = QStringLiteral("NewTimer.tdb");
const QString SampleName = QStringLiteral("Sample.tdb");

// Appends '/' only when it is missing, so '/a' and '/a/' both give '/a/'.
QString withSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The data version of a file, read without taking it; none when it cannot be read.
std::optional<int> dataVersion(const QString& path) {
    // Any database error, whether from opening the file or reading the table, gives none; a table
    // with no rows or a null number also gives none.
    try {
        auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, false, true);
        auto version = db.OpenRecordset(QStringLiteral("Version"), dao::dbOpenSnapshot);
        std::optional<int> number;
        if (version.RecordCount() > 0 && !version.value(QStringLiteral("Version Number")).isNull())
            number = version.value(QStringLiteral("Version Number")).toInt();
        version.Close();
        db.Close();
        return number;
    } catch (const dao::DbError&) {
        return std::nullopt;
    }
}

// Replaces target with a copy of source in one step: a failed copy leaves target as it was.
bool copyFile(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes to a temporary file and replaces target only at commit, so every early
    // return discards the partial copy and leaves target untouched.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    // Reads 64 KiB at a time; an empty chunk means either the end of the file or a read error,
    // which in.error() tells apart below.
    while (!(chunk = in.read(1 << 16)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            return false;
    }
    return in.error() == QFileDevice::NoError && out.commit();
}

} // namespace

ProgramFiles LocateProgramFiles(const QString& appPath) {
    const QString beside = withSeparator(appPath);
    // Example: appPath /opt/x/bin with no template in it leads to a check of /opt/x/share/chronel,
    // and when that is a folder the program counts as installed.
    if (QFileInfo(beside + TemplateName).isFile())
        return {beside, false};
    const QString shared = QDir::cleanPath(beside + QStringLiteral("../share/chronel"));
    if (QFileInfo(shared).isDir())
        return {withSeparator(shared), true};
    return {beside, false};
}

QString HelpFolder(const ProgramFiles& files) {
    // dataPath already ends in '/', so this gives, for example, /opt/x/share/chronel/help; the
    // folder counts only when its help.index file is there.
    const QString folder = files.dataPath + QStringLiteral("help");
    return QFileInfo(folder + QStringLiteral("/help.index")).isFile() ? folder : QString();
}

QString UserDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString DocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void SetUpProgramPaths(const QString& appPath, const ProgramFiles& files, const QString& userDataFolder,
                       const QString& documentsFolder) {
    auto& app = App();
    app.AppPath = withSeparator(appPath);
    app.TemplateFilePath = files.dataPath + TemplateName;
    // Only an installed program gets a per-user practice copy and a documents start folder; the
    // build-folder case clears both, so DefaultFileFolder falls back to AppPath and
    // PreparePracticeFile returns at once.
    if (files.installed) {
        app.InstalledSamplePath = files.dataPath + SampleName;
        app.SampleFilePath = withSeparator(userDataFolder) + SampleName;
        app.FilesFolder = withSeparator(documentsFolder);
    } else {
        app.InstalledSamplePath.clear();
        app.SampleFilePath = files.dataPath + SampleName;
        app.FilesFolder.clear();
    }
    qCInfo(lcFiles, "template %s", qPrintable(app.TemplateFilePath));
    qCInfo(lcFiles, "practice file %s", qPrintable(app.SampleFilePath));
}

bool PreparePracticeFile() {
    const auto& app = App();
    if (app.InstalledSamplePath.isEmpty())
        return true;
    const QString& copy = app.SampleFilePath;
    if (FileExists(copy)) {
        const auto version = dataVersion(copy);
        // Example: a copy at version 3 with a template at version 4 is copied again from the
        // installed sample; a copy at an equal or newer version is kept.
        const auto current = dataVersion(app.TemplateFilePath);
        // A copy that cannot be read is left to opening, which reports or repairs it.
        if (!version || !current || *version >= *current)
            return true;
    }
    // The user data folder may not exist yet on the first run, so it is created before the copy.
    if (!QDir().mkpath(QFileInfo(copy).absolutePath()) || !copyFile(app.InstalledSamplePath, copy)) {
        qCWarning(lcFiles, "could not copy %s to %s", qPrintable(app.InstalledSamplePath), qPrintable(copy));
        return false;
    }
    qCInfo(lcFiles, "practice file copied from %s", qPrintable(app.InstalledSamplePath));
    return true;
}
