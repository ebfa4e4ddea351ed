/*
 * Supplies the fallback for Windows. Until install() stores an implementation, instance() answers
 * a static NoWindows. Its log is nullptr and each request does nothing, answering false, nothing
 * or -1.
 */
#include "ui/windows.h"

namespace {

class NoWindows final : public Windows {
public:
    ActivityLogView* activityLog() override { return nullptr; }
    void reloadEditorLists() override {}
};

Windows*& installed() {
    static Windows* windows = nullptr;
    return windows;
}

} // namespace

void Windows::refillEditorList(int) {}

bool Windows::showContactInfo(int) {
    return false;
}

bool Windows::exportActivities(const std::vector<qint32>&) {
    return false;
}

void Windows::showInActivityLog(const std::vector<qint32>&, double, double) {}

std::optional<int> Windows::editActivity(int) {
    return std::nullopt;
}

int Windows::timedActivityId() const {
    return -1;
}

// The static fallback lasts for the program's run, so callers may keep the reference even after
// install(nullptr).
Windows& Windows::instance() {
    static NoWindows none;
    Windows* windows = installed();
    return windows ? *windows : none;
}

void Windows::install(Windows* windows) {
    installed() = windows;
}
