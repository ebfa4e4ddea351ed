#pragma once

#include "store/engine/dao.h"

#include <QString>

#include <functional>

// Every window reaches the timer file through these. A failure never comes back to the caller:
// it is taken as a damaged file, which is repaired, and the program ends.
dao::Recordset GetRecordSet(const QString& name, int type);
dao::QueryDef GetQueryDef(const QString& name);
void ExecuteQuery(dao::QueryDef& query);

// Runs deliver (an event handler, say); a database failure inside it is taken as a damaged file.
bool DeliverGuarded(const std::function<bool()>& deliver);

// Asks to repair the damaged timer file, repairs it and ends the program.
[[noreturn]] void HandleDamagedFile();

// Repairs and compacts the timer file. With shutDownAfter the program ends afterwards; without it
// the answer is true when the file was repaired and the program goes on.
bool RepairTimerFile(bool shutDownAfter);

// What the repair flow asks of the windows. The window layer installs its own; until then there
// are no windows to unload, disable or show a message in.
class StoreUi {
public:
    virtual ~StoreUi() = default;
    virtual void setBusyPointer(bool busy);
    virtual void showWorkingMsg(const QString& text);
    virtual void hideWorkingMsg();
    virtual void unloadWindowsExceptMain();
    virtual void disableFileMenus();
    virtual void processEvents();

    static StoreUi& instance();
    static void install(StoreUi* ui); // not owned; nullptr goes back to the default
};

// Per-file settings: each section is a one-row table of the timer file whose fields are the keys.
class CPrefs {
public:
    static bool SaveStrSetting(const QString& section, const QString& key, const QString& value);
    static QString GetStrSetting(const QString& section, const QString& key, const QString& defaultValue);
    static bool DeleteStrSetting(const QString& section, const QString& key);
};
