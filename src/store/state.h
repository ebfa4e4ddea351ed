#pragma once

#include "store/engine/dao.h"

#include <QObject>
#include <QString>

// The process-wide state of the open timer file, shared by every window. It owns the open file,
// and its signals tell every window of changes to it.
class AppState : public QObject {
    Q_OBJECT
public:
    dao::Database TimerDB;      // the open timer file, opened exclusively
    QString TimerFilePath;      // "" or "<None>" when there is none
    bool TimerFileOpen = false; // a timer file is open and loaded
    QString AppName = QStringLiteral("vttimer");
    QString AppPath; // the program folder, ending in one separator
    QString TemplateFilePath;
    QString SampleFilePath;
    // An installed program's sample, of which SampleFilePath is the user's own copy; empty when
    // the program runs from its build folder, where SampleFilePath is the sample itself.
    QString InstalledSamplePath;
    // Where file dialogs start with no remembered path: empty for the program folder, the user's
    // documents folder in an installed program (DefaultFileFolder).
    QString FilesFolder;
    // What the last failed open has to tell the user, and whether the open file has no lists yet.
    QString OpenFailMessage;
    bool FileIsNew = false;

    // Back to no file and no paths, as at start.
    void reset();

signals:
    // Activities were added, changed or deleted.
    void activitiesChanged();
    // The lists (names, customers:jobs, items, classes) were changed by an import.
    void listsChanged();
    // The open file is about to be closed: windows holding its records let go of them.
    void fileClosing();
    // A timer file was opened and loaded (the main window's list is filled).
    void fileOpened();
};

AppState& App();

// The user's preferences: those kept in the open timer file and the taskbar clock.
struct Preferences {
    QString DefaultName;
    int Billable = 0;
    int RecentDays = 30;
    QString ImportFile;
    QString ExportFile;
    bool ShowTimeOnTaskBar = true;
};

Preferences& Prefs();

// Registry names of the start-up section.
namespace reg {
inline const QString Startup = QStringLiteral("Startup");
inline const QString Database = QStringLiteral("Database");
inline const QString LastShutDown = QStringLiteral("LastShutDown");
inline const QString Running = QStringLiteral("Running");
inline const QString Normal = QStringLiteral("Normal");
} // namespace reg
