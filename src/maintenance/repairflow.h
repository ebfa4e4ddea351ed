#pragma once

// The repair of a damaged timer file: asked for when a guarded access fails, and the Rebuild
// command. It rebuilds the file from what can still be read, compacts it and reopens it.

#include "store/access.h"

#include <QString>

// What the repair flow asks of the windows. The defaults do nothing: no window to tell.
class RepairHost {
public:
    virtual ~RepairHost() = default;
    virtual void setBusyPointer(bool busy);
    virtual void showWorkingMsg(const QString& text);
    virtual void hideWorkingMsg();
    virtual void unloadWindowsExceptMain();
    virtual void disableFileMenus();
    virtual void processEvents();
};

namespace maintenance {

enum class RepairResult { Repaired, DiskFull, Failed };
struct RepairOutcome {
    RepairResult result = RepairResult::Failed;
    QString damagedCopy; // where the damaged original was kept; empty when the file was sound
};

// The file work of a repair on the closed timer file at path: what can be read goes into a fresh
// copy of the template (the damaged original is kept beside it), which is compacted through the
// temporary name (the path with "tmp" for its last three characters) and takes path's name in
// one step. A repair that is not finished leaves the file at path as it was.
RepairOutcome repairFile(const QString& path, const QString& templatePath);

} // namespace maintenance

// Repairs and compacts the open timer file. With shutDownAfter the program ends afterwards; without
// it the answer is true when the file was repaired and the program goes on.
bool RepairTimerFile(RepairHost& host, bool shutDownAfter);

// The flow for a damaged file: asks whether to repair it, repairs it and ends the program; for a
// file the user has just chosen to open, it repairs and reopens it and the program goes on.
class RepairFlow : public DamagedFileHandler {
public:
    explicit RepairFlow(RepairHost& host) : host_(host) {}
    [[noreturn]] void handleDamagedFile() override;
    // Asks as above; a repair that is cancelled or fails leaves the file closed, and the program
    // goes on either way.
    ChosenRepair repairChosenFile() override;

private:
    RepairHost& host_;
};
