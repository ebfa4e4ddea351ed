#pragma once

// The main window as the maintenance commands see it: records what they ask of it, and converts an
// older file with the update's logic (no window).

#include "maintenance/update.h"
#include "store/timerfile.h"

#include <QStringList>

class RecordingHost : public TimerFileHost {
public:
    void EnableForm(bool) override {}
    void EnableMenus(bool) override {}
    void EnableTimeCommands(bool, bool) override {}
    void HideLoadingMessage() override {}
    void activateWindow() override { ++activations; }
    void setBusyPointer(bool) override {}
    void showWorkingMsg(const QString& text) override { working << text; }
    void hideWorkingMsg() override { ++hides; }
    void setCaption(const QString&) override {}
    void showHelpContents() override {}
    void openFileObjects() override {}
    void loadEditorLists() override {}
    void fillActivityList() override {}
    void selectFirstEntry() override {}
    void limitToNewFile() override {}
    void closeFileObjects() override {}
    int updateTimerFile(int oldVersion, int newVersion) override {
        platform::NoProgress none;
        TimerFileUpdate update(progress ? *progress : none);
        update.OldVer = oldVersion;
        update.NewVer = newVersion;
        ++updates;
        return update.DoUpdate();
    }

    platform::Progress* progress = nullptr;
    QStringList working;
    int hides = 0;
    int activations = 0;
    int updates = 0;
};
