#pragma once

#include "store/engine/dao.h"

#include <QString>

#include <functional>

// The process-wide state of the open timer file, shared by every window.
struct AppState {
    dao::Database TimerDB;      // the open timer file, opened exclusively
    QString TimerFilePath;      // "" or "<None>" when there is none
    bool TimerFileOpen = false; // a timer file is open and loaded
    QString AppName = QStringLiteral("vttimer");
    QString AppPath;            // the program folder, ending in one separator
    QString TemplateFilePath;
    QString SampleFilePath;
};

AppState& App();

// The program's per-file settings and the state of the last open, held for the main window.
struct Session {
    QString DefaultName;
    int Billable = 0;
    int RecentDays = 30;
    QString ImportFile;
    QString ExportFile;
    bool ShowTimeOnTaskBar = true;
    QString OpenFailMessage;
    bool FileIsNew = false;
    // Converts a file of an older data version; answers 0 done, 1 failed, 2 cancelled.
    std::function<int(int oldVersion, int newVersion)> UpdateTimerFile;
};

Session& Sess();


// Registry names of the start-up section.
namespace reg {
inline const QString Startup = QStringLiteral("Startup");
inline const QString Database = QStringLiteral("Database");
inline const QString LastShutDown = QStringLiteral("LastShutDown");
inline const QString Running = QStringLiteral("Running");
inline const QString Normal = QStringLiteral("Normal");
} // namespace reg
