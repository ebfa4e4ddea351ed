/*
 * Provides the single process-wide AppState and Preferences, each created on its first call, and
 * resets AppState to its start values.
 */
#include "store/state.h"

AppState& App() {
    static AppState state;
    return state;
}

void AppState::reset() {
    TimerDB = dao::Database();
    TimerFilePath.clear();
    TimerFileOpen = false;
    AppName = QStringLiteral("vttimer");
    AppPath.clear();
    TemplateFilePath.clear();
    SampleFilePath.clear();
    InstalledSamplePath.clear();
    FilesFolder.clear();
    OpenFailMessage.clear();
    FileIsNew = false;
}

Preferences& Prefs() {
    static Preferences preferences;
    return preferences;
}
