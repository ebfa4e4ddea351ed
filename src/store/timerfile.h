#pragma once

// Opening, checking and closing the timer file, the sample file, and choosing files.

#include <QString>

#include "store/state.h"

// What opening and closing a timer file asks of the main window.
class TimerFileHost {
public:
    virtual ~TimerFileHost() = default;
    virtual void EnableForm(bool enable) = 0;
    virtual void EnableMenus(bool enable) = 0;
    virtual void EnableTimeCommands(bool edit, bool newAct) = 0;
    virtual void HideLoadingMessage() = 0;
    // Takes the loading message down for a step that keeps the window disabled (the editor's lists):
    // the window ends disabled, as after HideLoadingMessage and EnableForm(false).
    virtual void hideLoadingMessageFormOff() {
        HideLoadingMessage();
        EnableForm(false);
    }
    virtual void activateWindow() = 0;
    virtual void setBusyPointer(bool busy) = 0;
    virtual void showWorkingMsg(const QString& text) = 0;
    virtual void hideWorkingMsg() = 0;
    virtual void setCaption(const QString& caption) = 0;
    virtual void showHelpContents() = 0;
    // The main window's recordsets for the open file, and what it builds from them.
    virtual void openFileObjects() = 0;
    virtual void loadEditorLists() = 0;
    virtual void fillActivityList() = 0;
    virtual void selectFirstEntry() = 0;
    // A new file offers only the import and closing: no timing, no view, no list.
    virtual void limitToNewFile() = 0;
    // Stops the clock (storing the duration), unloads the log and the editor, closes the recordsets.
    virtual void closeFileObjects() = 0;
    // Converts the open file of an older data version; answers 0 done, 1 failed, 2 cancelled.
    virtual int updateTimerFile(int oldVersion, int newVersion) = 0;
};

// Where the file to open was named. A damaged file named by the setting is repaired and the program
// ends; one the user has just chosen is offered the repair too, but when that is cancelled or
// fails no file is open and the program goes on.
enum class OpenFrom { Setting, Chosen };

// Opens the file that "Startup"/"Database" names, when none is open.
int OpenTimerFile(TimerFileHost& host, OpenFrom from = OpenFrom::Setting);
bool CheckVersion(TimerFileHost& host);
void CloseTimerFile(TimerFileHost& host);
void OpenSampleFile(TimerFileHost& host);
QString BuildCaption();

// The File menu's Open and Close commands.
void FileOpenDatabase(TimerFileHost& host);
void FileCloseDatabase(TimerFileHost& host);

// Lets the user choose a file; "" when nothing usable was chosen.
QString ChooseFile(const QString& currentPath, const QString& title, const QString& filter,
                   const QString& defaultExt, bool save);
// True when the user should not go on with a file of another kind than expected.
bool IsWrongFileType(const QString& fileName, const QString& expectedExt);
