#pragma once

#include "store/engine/dao.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Every window reaches the timer file through these. A failure never comes back to the caller:
// it is taken as a damaged file, which is repaired, and the program ends.
dao::Recordset GetRecordSet(const QString& name, int type);
dao::QueryDef GetQueryDef(const QString& name);
void ExecuteQuery(dao::QueryDef& query);
// A statement of the caller's own SQL on the open file, and the layout of one of its tables, for
// bulk work; as above, a failure is taken as a damaged file.
dao::Statement PrepareStatement(const QString& sql);
dao::TableDef GetTableDef(const QString& name);

// A callable taken by reference for the length of one call, with no copy of it and no allocation
// (as a std::function would make): every event the program delivers passes through one.
class GuardedCall {
public:
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, GuardedCall>)
        GuardedCall(F&& call) // NOLINT(google-explicit-constructor): taken as the lambda it wraps
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(call)))),
          call_([](void* object) -> bool { return (*static_cast<std::remove_reference_t<F>*>(object))(); }) {}

    bool operator()() const { return call_(object_); }

private:
    void* object_;
    bool (*call_)(void*);
};

// Runs deliver (an event handler, say); a database failure inside it is taken as a damaged file.
bool DeliverGuarded(GuardedCall deliver);

// How the repair of a file the user has just chosen to open ended.
enum class ChosenRepair { Repaired, Cancelled, Failed };

// What becomes of a damaged timer file: the application installs the repair flow. Without one the
// program ends, leaving the file as it is.
class DamagedFileHandler {
public:
    virtual ~DamagedFileHandler() = default;
    // Deals with the damaged open file; the program ends when this returns.
    virtual void handleDamagedFile() = 0;
    // Offers to repair the damaged file at TimerFilePath, which the user has just chosen to open;
    // the program goes on however it ends. Repaired, the file is open again as TimerDB. Without a
    // user to ask it is not repaired.
    virtual ChosenRepair repairChosenFile() { return ChosenRepair::Failed; }
    static void install(DamagedFileHandler* handler); // not owned; nullptr removes it
};

// Hands the damaged open file to the installed handler; the program ends afterwards. Called while
// a FullDiskRaised lives and a full disk is being handled, it raises that to the caller instead.
[[noreturn]] void HandleDamagedFile();

// While one lives, a full disk (dao::errDiskFull) met by the guarded operations, or by any code
// that hands its failure to HandleDamagedFile, is raised to the caller as a dao::DbError instead of
// being taken for a damaged file: for work inside a transaction that its caller gives up, with a
// message of its own, when the disk fills (the list import). Events delivered meanwhile (a
// dialog's, the clock's) keep the rule that a failure is a damaged file: their delivery suspends it.
class FullDiskRaised {
public:
    FullDiskRaised();
    ~FullDiskRaised();
    FullDiskRaised(const FullDiskRaised&) = delete;
    FullDiskRaised& operator=(const FullDiskRaised&) = delete;

    // No FullDiskRaised counts while one of these lives (the delivery of an event).
    class Suspended {
    public:
        Suspended();
        ~Suspended();
        Suspended(const Suspended&) = delete;
        Suspended& operator=(const Suspended&) = delete;

    private:
        int saved_;
    };
};
// Hands a damaged file the user has just chosen to the installed handler; without one it is not
// repaired (Failed).
ChosenRepair RepairChosenFile();

// Per-file settings: each section is a one-row table of the timer file whose fields are the keys.
class CPrefs {
public:
    static bool SaveStrSetting(const QString& section, const QString& key, const QString& value);
    // As SaveStrSetting, for a write inside a transaction the caller gives up when the disk is
    // full: that raises dao::errDiskFull to the caller; other failures are still a damaged file.
    static void SaveStrSettingOrRaiseFull(const QString& section, const QString& key, const QString& value);
    static QString GetStrSetting(const QString& section, const QString& key, const QString& defaultValue);
    // GetStrSetting for several keys of one section, read from one opening of its table: each key
    // paired with its default, the values in the same order.
    static QStringList GetStrSettings(const QString& section,
                                      const std::vector<std::pair<QString, QString>>& keysAndDefaults);
    static bool DeleteStrSetting(const QString& section, const QString& key);
};
