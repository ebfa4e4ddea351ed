#pragma once

#include "ui/windows.h"

class CurrentJob;

// File, Export Time Activities, run for the main window.
void runFileExport(CurrentJob& window);

// What windows ask of each other, answered by the main window, which owns the activity editor.
// There is no Time Activity Log yet.
class AppWindows final : public Windows {
public:
    explicit AppWindows(CurrentJob& window) : window_(window) {}

    ActivityLogView* activityLog() override { return nullptr; }
    void reloadEditorLists() override;
    void refillEditorList(int list) override;
    bool showContactInfo(int custJobId) override;
    bool exportActivities(const std::vector<qint32>& chosenActivityIds) override;

private:
    CurrentJob& window_;
};
