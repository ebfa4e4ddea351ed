#pragma once

// The File menu's commands that work on timer files themselves: a new file from the template,
// backing up and restoring, condensing and rebuilding. Each closes the open file before it touches
// a file and opens one again afterwards, through the main window's view of the open file.

#include "store/timerfile.h"

class RepairHost;

// Copies the template to a file the user names and opens it.
void NewTimerFile(TimerFileHost& host);
// A compacted copy of the open file under a name the user chooses (remembered per file).
void BackUpTimerFile(TimerFileHost& host);
// A backup compacted back into a timer file, which becomes the current one.
void RestoreTimerFile(TimerFileHost& host);
// Compacts the open file, keeping the uncondensed file as its backup.
void CondenseTimerFile(TimerFileHost& host);
// Repairs a file the user chooses; the file that was open is open again afterwards.
void RebuildTimerFile(TimerFileHost& host, RepairHost& repair);
