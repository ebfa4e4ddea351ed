#pragma once

#include "ui/windows.h"

class CurrentJob;

// What windows ask of each other, answered by the main window, which owns the activity editor.
// There is no Time Activity Log yet.
class AppWindows final : public Windows {
public:
    explicit AppWindows(CurrentJob& window) : window_(window) {}

    ActivityLogView* activityLog() override { return nullptr; }
    void reloadEditorLists() override;
    void refillEditorList(int list) override;
    bool showContactInfo(int custJobId) override;

private:
    CurrentJob& window_;
};
