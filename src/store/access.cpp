/*
 * Sends every access to the timer file through wrappers that turn a dao::DbError into
 * HandleDamagedFile, which calls the installed handler and then ends the program. A count of
 * living FullDiskRaised guards, zeroed by Suspended, lets a full disk be thrown to the guard's
 * caller instead. CPrefs keeps settings as fields of a section table's first row.
 */
#include "store/access.h"

#include "platform/programend.h"
#include "store/shared.h"
#include "store/state.h"

#include <exception>
#include <utility>

namespace {

DamagedFileHandler* installedHandler = nullptr;
int fullDiskRaised = 0; // FullDiskRaised guards living, outside a suspension

// Inside a FullDiskRaised, raises a full disk being handled to the guard's caller, with the
// engine's words for it (not those of the statement that met it).
void raiseFullDiskToGuard() {
    // Returns at once outside every guard, so the failure stays a damaged file.
    if (fullDiskRaised == 0)
        return;
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return;
    int number = 0;
    try {
        // Rethrown only to read the number; anything but a dao::DbError leaves it 0 and falls
        // through to the damaged-file path.
        std::rethrow_exception(current);
    } catch (const dao::DbError& e) {
        number = e.number();
    } catch (...) {
    }
    if (number == dao::errDiskFull)
        throw dao::DbError(dao::errDiskFull, dao::DbError::diskFullText());
}

} // namespace

FullDiskRaised::FullDiskRaised() {
    ++fullDiskRaised;
}

FullDiskRaised::~FullDiskRaised() {
    --fullDiskRaised;
}

// Zeroes the count for the suspension and keeps the old value, so the guards still living count
// again once the destructor restores it.
FullDiskRaised::Suspended::Suspended() : saved_(std::exchange(fullDiskRaised, 0)) {}

FullDiskRaised::Suspended::~Suspended() {
    fullDiskRaised = saved_;
}

dao::Recordset GetRecordSet(const QString& name, int type) {
    try {
        // HandleDamagedFile never returns, so no value is needed after the catch; the same holds
        // for the wrappers below.
        return App().TimerDB.OpenRecordset(name, type);
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
}

dao::QueryDef GetQueryDef(const QString& name) {
    try {
        return App().TimerDB.QueryDefs(name);
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
}

dao::Statement PrepareStatement(const QString& sql) {
    try {
        return App().TimerDB.prepare(sql);
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
}

dao::TableDef GetTableDef(const QString& name) {
    try {
        return App().TimerDB.TableDefs(name);
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
}

void ExecuteQuery(dao::QueryDef& query) {
    try {
        query.Execute();
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
}

bool DeliverGuarded(GuardedCall deliver) {
    try {
        return deliver();
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
}

void HandleDamagedFile() {
    // Checked first: inside a guard a full disk leaves here as a throw, before the handler sees
    // it.
    raiseFullDiskToGuard();
    if (installedHandler)
        installedHandler->handleDamagedFile();
    // Without windows there is nobody to ask: the program ends, leaving the file as it is.
    EndProgram(1);
}

ChosenRepair RepairChosenFile() {
    return installedHandler ? installedHandler->repairChosenFile() : ChosenRepair::Failed;
}

void DamagedFileHandler::install(DamagedFileHandler* handler) {
    installedHandler = handler;
}

namespace {

void saveSetting(const QString& section, const QString& key, const QString& value, bool raiseFull) {
    dao::Recordset rs = GetRecordSet(section, dao::dbOpenTable);
    try {
        // A section is one row: an existing first row is edited, an empty table gets its row
        // added.
        if (rs.RecordCount() > 0) {
            rs.MoveFirst();
            rs.Edit();
        } else {
            rs.AddNew();
        }
        rs.setValue(key, value);
        rs.Update();
        rs.Close();
    } catch (const dao::DbError& e) {
        // Rethrows the original error; any other failure, or a full disk from SaveStrSetting, goes
        // to HandleDamagedFile, which may still raise it under a FullDiskRaised.
        if (raiseFull && e.number() == dao::errDiskFull)
            throw;
        HandleDamagedFile();
    }
}

} // namespace

bool CPrefs::SaveStrSetting(const QString& section, const QString& key, const QString& value) {
    saveSetting(section, key, value, false);
    return true;
}

void CPrefs::SaveStrSettingOrRaiseFull(const QString& section, const QString& key, const QString& value) {
    saveSetting(section, key, value, true);
}

QString CPrefs::GetStrSetting(const QString& section, const QString& key, const QString& defaultValue) {
    return GetStrSettings(section, {{key, defaultValue}}).front();
}

QStringList CPrefs::GetStrSettings(const QString& section,
                                   const std::vector<std::pair<QString, QString>>& keysAndDefaults) {
    dao::Recordset rs = GetRecordSet(section, dao::dbOpenTable);
    QStringList results;
    results.reserve(static_cast<qsizetype>(keysAndDefaults.size()));
    // The defaults fill the results first, so an empty table answers all of them.
    for (const auto& keyAndDefault : keysAndDefaults)
        results.append(keyAndDefault.second);
    try {
        if (rs.RecordCount() > 0) {
            rs.MoveFirst();
            for (size_t i = 0; i < keysAndDefaults.size(); ++i) {
                const QString stored = NullToStr(rs.value(keysAndDefaults[i].first));
                // An empty stored value keeps the default, so a value saved as empty reads back as
                // its default.
                if (!stored.isEmpty())
                    results[static_cast<qsizetype>(i)] = stored;
            }
        }
        rs.Close();
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
    return results;
}

bool CPrefs::DeleteStrSetting(const QString& section, const QString& key) {
    // Deleting stores an empty string, which GetStrSetting then reads as the default; the answer
    // is SaveStrSetting's, always true.
    return SaveStrSetting(section, key, QString(QLatin1String("")));
}
