#include "maintenance/update.h"

#include "maintenance/safefile.h"
#include "platform/messages.h"
#include "resources/strings.h"
#include "store/engine/dao.h"
#include "store/shared.h"
#include "store/state.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <map>
#include <vector>

using namespace maintenance;

namespace {

const QString CR = QStringLiteral("\r");
QString res(int number) {
    return LoadResString(number);
}

struct Reference {
    const char* table;
    const char* field;
    const char* refersTo;
};

// Every field that holds the key of a row of another table.
const Reference kReferences[] = {
    {"Customer Info", "Name ID", "Names"},
    {"Customer Info", "Parent", "Names"},
    {"Job Info", "Cust ID", "Customer Info"},
    {"Employee Info", "Name ID", "Names"},
    {"Other Name Info", "Name ID", "Names"},
    {"Vendor Info", "Name ID", "Names"},
    {"Contact Info", "Ref ID", "Names"},
    {"Service Item Info", "Item ID", "Items"},
    {"Service Item Info", "Parent", "Items"},
    {"Activities", "CustJob ID", "Names"},
    {"Activities", "Service ID", "Items"},
    {"Activities", "Payroll Item ID", "Payroll Items"},
    {"Activities", "Name ID", "Names"},
    {"Activities", "Class ID", "Classes"},
    // a sub-class names its parent class by key as well
    {"Classes", "Parent", "Classes"},
};

// Tables others refer to are copied first, so that a referring row is written once, with its new
// keys: rewriting keys afterwards under a unique index would collide with keys not yet rewritten.
const char* const kReferredFirst[] = {"Names", "Items", "Payroll Items", "Classes", "Customer Info"};

// Files before this version have no "UnQualName".
constexpr int kFirstWithUnqualified = 25;

bool isEngineTable(const QString& name) {
    return name.startsWith(res(11503), Qt::CaseInsensitive);
}

QString qualifiedNameField(const QString& table) {
    if (table.compare(QLatin1String("Names"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("NameStr");
    if (table.compare(QLatin1String("Items"), Qt::CaseInsensitive) == 0 ||
        table.compare(QLatin1String("Classes"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Name");
    return {};
}

void closeQuietly(dao::Database& db) {
    try {
        if (db.isOpen())
            db.Close();
    } catch (const dao::DbError&) {
    }
}

} // namespace

int TimerFileUpdate::DoUpdate() {
    if (setBusyPointer)
        setBusyPointer(true);
    ReturnVal = Updated;
    skipped_ = 0;
    try {
        ReturnVal = run();
    } catch (const dao::DbError& e) {
        // anything the copy cannot get past: the transaction and the work file are gone
        ReturnVal = Failed;
        if (e.number() == dao::errDiskFull) {
            if (setBusyPointer)
                setBusyPointer(false);
            ShowMsg(res(11502) + CR + res(8007));
        }
    }
    if (setBusyPointer)
        setBusyPointer(false);
    return ReturnVal;
}

int TimerFileUpdate::run() {
    const QString path = App().TimerFilePath;
    const QString backup = withLastThree(path, res(3545));
    const QString work = withLastThree(path, res(11501));

    if (FileExists(backup) &&
        ShowMsg(backup + CR + CR + res(3546) + CR + res(3547),
                platform::vbYesNo | platform::vbExclamation | platform::vbDefaultButton2) != platform::vbYes)
        return Cancelled;

    auto& workspace = dao::DBEngine::Workspaces(0);
    dao::Database oldDb;
    dao::Database workDb;
    // Whatever happens before the renames, the old file stays as it was and no work file is left.
    struct Cleanup {
        dao::Database& oldDb;
        dao::Database& workDb;
        QString work;
        bool keepWork = false;
        ~Cleanup() {
            closeQuietly(workDb);
            closeQuietly(oldDb);
            if (!keepWork)
                removeFile(work);
        }
    } cleanup{oldDb, workDb, work};

    try {
        oldDb = workspace.OpenDatabase(path, true);
    } catch (const dao::DbError&) {
        return Failed;
    }
    if (!removeFile(work))
        return Failed;
    try {
        dao::DBEngine::CompactDatabase(App().TemplateFilePath, work);
    } catch (const dao::DbError& e) {
        if (e.number() == dao::errDiskFull) {
            if (setBusyPointer)
                setBusyPointer(false);
            ShowMsg(res(11502) + CR + res(8007));
        }
        return Failed;
    }
    try {
        workDb = workspace.OpenDatabase(work, true);
    } catch (const dao::DbError& e) {
        if (setBusyPointer)
            setBusyPointer(false);
        QString message = res(3622) + CR + CR + work + CR + CR;
        if (e.number() == dao::errOpenedExclusively)
            message += res(3623) + CR + res(3624);
        else
            message += res(3625) + CR + res(3626);
        ShowMsg(message);
        return Failed;
    }

    // The tables in the order they are copied.
    QStringList tables;
    const QStringList oldTables = oldDb.tableNames();
    for (const char* name : kReferredFirst)
        for (const QString& t : oldTables)
            if (t.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                tables << t;
    for (const QString& t : oldTables)
        if (!isEngineTable(t) && !tables.contains(t, Qt::CaseInsensitive))
            tables << t;

    // Sizing the bar.
    const bool fillUnqualified = OldVer < kFirstWithUnqualified;
    qint64 total = 0;
    QHash<QString, qint64> rowCounts;
    for (const QString& t : tables) {
        qint64 rows = 0;
        {
            auto rs = oldDb.OpenRecordset(t, dao::dbOpenTable);
            rows = rs.RecordCount();
            rs.Close();
        }
        rowCounts.insert(t, rows);
        total += rows;
        if (progress_.cancelRequested())
            return Cancelled;
    }
    const qint64 range = std::llround(std::nearbyint(static_cast<double>(total) + 6.0));
    progress_.setRange(range);
    qint64 done = 0;

    dao::Transaction transaction;
    // referred table (lower case) -> old ID -> new ID; a map, so that pointers to its values stay good
    std::map<QString, QHash<qint64, qint64>> newKeys;

    for (const QString& table : tables) {
        const QString tableKey = table.toLower();
        dao::TableDef workDef;
        try {
            workDef = workDb.TableDefs(table);
        } catch (const dao::DbError&) {
            skipped_ += rowCounts.value(table); // the template has no such table
            done += rowCounts.value(table);
            progress_.setValue(done);
            continue;
        }
        const dao::IndexInfo* primary = nullptr;
        for (const auto& index : workDef.indexes)
            if (index.name.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0)
                primary = &index;
        if (!primary || primary->fields.isEmpty()) {
            skipped_ += rowCounts.value(table);
            continue;
        }
        const QString keyField = primary->fields.first();
        auto findWorkField = [&](const QString& name) {
            for (size_t i = 0; i < workDef.fields.size(); ++i)
                if (workDef.fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                    return static_cast<int>(i);
            return -1;
        };
        const int workKeyField = findWorkField(keyField);
        const int workOldId = findWorkField(QStringLiteral("Old ID"));
        const bool keyIsId = keyField.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;

        auto target = workDb.OpenRecordset(table, dao::dbOpenTable);
        target.setIndex(QStringLiteral("PrimaryKey"));
        // The rows the template brings (a settings row, the fixed payroll items): an old row with
        // the same key replaces their values. Every other row is new.
        QSet<qint64> templateKeys;
        QHash<qint64, qint64> templateIds;
        for (auto rows = workDb.OpenForwardOnly(table); rows.next();) {
            const int k = rows.column(keyField);
            const int id = rows.column(QStringLiteral("ID"));
            if (k >= 0 && !rows.isNull(k)) {
                templateKeys.insert(rows.toInt(k));
                if (id >= 0)
                    templateIds.insert(rows.toInt(k), rows.toInt(id));
            }
        }

        dao::ForwardReader source = oldDb.OpenForwardOnly(table);
        const int columns = source.columnCount();
        // Where each old field goes (-1: the new table has no such field, or it is the key the
        // engine gives), and which old table a field refers to.
        std::vector<int> destination(static_cast<size_t>(columns), -1);
        std::vector<QHash<qint64, qint64>*> translation(static_cast<size_t>(columns), nullptr);
        int oldKeyColumn = -1;
        for (int c = 1; c < columns; ++c) {
            const int f = findWorkField(source.columnName(c));
            if (f >= 0 && !workDef.fields[static_cast<size_t>(f)].autoIncrement && f != workOldId)
                destination[static_cast<size_t>(c)] = f;
            for (const auto& ref : kReferences)
                if (table.compare(QLatin1String(ref.table), Qt::CaseInsensitive) == 0 &&
                    source.columnName(c).compare(QLatin1String(ref.field), Qt::CaseInsensitive) == 0)
                    translation[static_cast<size_t>(c)] =
                        &newKeys[QString::fromLatin1(ref.refersTo).toLower()];
            if (f == workKeyField)
                oldKeyColumn = c;
        }
        const QString nameField = qualifiedNameField(table);
        const int nameColumn = nameField.isEmpty() ? -1 : source.column(nameField);
        const int workUnqualified = findWorkField(QStringLiteral("UnQualName"));
        const bool fillHere = fillUnqualified && nameColumn >= 0 && workUnqualified >= 0;
        auto& keys = newKeys[tableKey];

        // References to rows of the same table that come later: set once the table is through.
        struct Pending {
            dao::Bookmark row;
            int field;
            qint64 oldKey;
        };
        std::vector<Pending> pending;

        qint64 inTable = 0;
        while (source.next()) {
            const qint64 oldId = source.toInt(0);
            std::vector<std::pair<int, qint64>> laterRows;
            QVariant key;
            if (keyIsId) {
                key = oldId;
            } else if (oldKeyColumn >= 0 && !source.isNull(oldKeyColumn)) {
                qint64 k = source.toInt(oldKeyColumn);
                if (auto* map = translation[static_cast<size_t>(oldKeyColumn)]; map && map->contains(k))
                    k = map->value(k);
                key = k;
            }
            try {
                const bool replacing = !key.isNull() && templateKeys.contains(key.toLongLong());
                if (replacing) {
                    target.Seek(QStringLiteral("="), key);
                    target.Edit();
                } else {
                    target.AddNew();
                }
                for (int c = 1; c < columns; ++c) {
                    const int f = destination[static_cast<size_t>(c)];
                    if (f < 0)
                        continue;
                    QVariant value = source.value(c);
                    if (auto* map = translation[static_cast<size_t>(c)]; map && !value.isNull()) {
                        const auto found = map->constFind(value.toLongLong());
                        if (found != map->constEnd())
                            value = *found;
                        else if (map == &keys)
                            laterRows.push_back({f, value.toLongLong()});
                    }
                    target.Fields(f).setValue(value);
                }
                if (fillHere && !source.isNull(nameColumn))
                    target.Fields(workUnqualified).setValue(IndentName(source.toString(nameColumn)));
                if (workOldId >= 0)
                    target.Fields(workOldId).setValue(oldId);
                target.Update();
                keys.insert(oldId,
                            replacing ? templateIds.value(key.toLongLong(), oldId) : target.LastModified());
                for (const auto& [field, oldKey] : laterRows)
                    pending.push_back({target.LastModified(), field, oldKey});
            } catch (const dao::DbError& e) {
                // SQLite gives the whole transaction up on a full disk: nothing more can be kept.
                if (e.number() == dao::errDiskFull)
                    throw;
                try {
                    target.CancelUpdate();
                } catch (const dao::DbError&) {
                }
                ++skipped_;
            }
            progress_.setValue(++done);
            // a large table hears Cancel before it is through
            if ((++inTable & 0x3ff) == 0 && progress_.cancelRequested())
                return Cancelled;
        }
        source.close();
        for (const Pending& p : pending) {
            const auto found = keys.constFind(p.oldKey);
            if (found == keys.constEnd())
                continue; // a key no row has (-1 for the top level) stays as it is
            try {
                target.setBookmark(p.row);
                target.Edit();
                target.Fields(p.field).setValue(*found);
                target.Update();
            } catch (const dao::DbError& e) {
                if (e.number() == dao::errDiskFull)
                    throw;
                ++skipped_;
            }
        }
        target.Close();
        if (progress_.cancelRequested())
            return Cancelled;
    }
    progress_.setValue(++done);
    transaction.commit(); // a full disk here fails the update as anywhere else
    closeQuietly(oldDb);
    closeQuietly(workDb);
    progress_.setValue(++done);

    // The old file takes the backup name beside its own, so that the timer file's name always holds
    // a whole file: first the old one, then the converted one.
    if (!keepAs(path, backup)) {
        ShowMsg(res(3572) + path + res(3573) + backup);
        return Failed;
    }
    progress_.setValue(++done);
    if (!replaceFile(work, path)) {
        ShowMsg(res(3572) + work + res(3573) + path);
        return Failed;
    }
    cleanup.keepWork = true;
    progress_.setValue(++done);
    return Updated;
}
