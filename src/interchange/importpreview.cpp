#include "interchange/importpreview.h"

#include "platform/settings.h"
#include "store/access.h"
#include "store/state.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

// Debian's SQLite has the pre-update hook built in; its header declares it only for builds that
// ask for it.
extern "C" {
int sqlite3_preupdate_old(sqlite3*, int, sqlite3_value**);
int sqlite3_preupdate_new(sqlite3*, int, sqlite3_value**);
}

namespace interchange {

namespace {

const QString kNone = QStringLiteral("<None>");
const QString kSection = QStringLiteral("Import");
const QString kPreviewKey = QStringLiteral("ShowPreview");

// The tables the preview watches. Entry tables hold the entries themselves; info tables hold more
// fields of a name, each row belonging to one name.
enum Watched { TNames, TItems, TClasses, TCustInfo, TJobInfo, TContact, TVendor, TActivities, WatchedCount };

struct WatchedTable {
    const char* table;
    const char* key; // entry tables: the name column; info tables: the column naming the owner
    int firstBit;    // where its fields start in a mask
    std::vector<const char*> fields; // compared
};

// Keys, links, the bookkeeping of the import ("SeenOnImport", "WasOther", "WasCustJob"), the
// indented display name and the levels, which follow from the name, are not compared.
const std::array<WatchedTable, WatchedCount>& watchedTables() {
    static const std::array<WatchedTable, WatchedCount> tables = {{
        {"Names",
         "NameStr",
         0,
         {"RefNum", "TimeStamp", "DelCount", "Salutation", "First", "MidInitial", "Last", "Addr1", "Addr2",
          "Addr3", "Addr4", "Addr5", "Phone"}},
        {"Items", "Name", 32, {"Desc", "RefNum", "TimeStamp", "DelCount"}},
        {"Classes", "Name", 36, {"RefNum", "TimeStamp", "DelCount"}},
        {"Customer Info", "Name ID", 13, {"SAddr1", "SAddr2", "SAddr3", "SAddr4", "SAddr5", "CustType"}},
        {"Job Info", "Cust ID", 19, {"JobDesc", "JobType", "JobStatus", "JobStart", "JobProjEnd", "JobEnd"}},
        {"Contact Info", "Ref ID", 25, {"AltPhone", "Fax", "Contact", "AltContact", "CompanyName"}},
        {"Vendor Info", "Name ID", 30, {"VendType", "Tax ID"}},
        {"Activities", "ID", 0, {"CustJob ID", "Name ID", "Service ID", "Class ID"}},
    }};
    return tables;
}

// The name lists by "Type".
int nameList(qint64 type) {
    switch (type) {
    case 0:
        return ImportPreview::CustJobs;
    case 1:
        return ImportPreview::Employees;
    case 2:
        return ImportPreview::Vendors;
    case 3:
        return ImportPreview::OtherNames;
    default:
        return -1;
    }
}

int entryList(int table, qint64 type) {
    if (table == TNames)
        return nameList(type);
    return table == TItems ? ImportPreview::ServiceItems : ImportPreview::Classes;
}

bool blank(sqlite3_value* v) {
    const int type = sqlite3_value_type(v);
    return type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

// Two values as the user sees them: an empty field and one never written are the same, case
// matters.
bool same(sqlite3_value* a, sqlite3_value* b) {
    const bool emptyA = blank(a);
    const bool emptyB = blank(b);
    if (emptyA || emptyB)
        return emptyA == emptyB;
    const int ta = sqlite3_value_type(a);
    const int tb = sqlite3_value_type(b);
    const bool numberA = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT;
    const bool numberB = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
    if (numberA || numberB) {
        if (!(numberA && numberB))
            return false;
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER)
            return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    }
    const int n = sqlite3_value_bytes(a);
    if (n != sqlite3_value_bytes(b))
        return false;
    const void* pa =
        ta == SQLITE_BLOB ? sqlite3_value_blob(a) : static_cast<const void*>(sqlite3_value_text(a));
    const void* pb =
        tb == SQLITE_BLOB ? sqlite3_value_blob(b) : static_cast<const void*>(sqlite3_value_text(b));
    return std::memcmp(pa, pb, static_cast<size_t>(n)) == 0;
}

QByteArray bytesOf(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return QByteArray();
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QByteArray(text ? text : "", sqlite3_value_bytes(v));
}

qint64 workKey(int table, qint64 id) {
    return (static_cast<qint64>(table) << 32) | static_cast<quint32>(id);
}

} // namespace

bool importPreviewWanted() {
    return GetSetting(App().AppName, kSection, kPreviewKey, QStringLiteral("Y")) != QLatin1String("N");
}

void setImportPreviewWanted(bool wanted) {
    SaveSetting(App().AppName, kSection, kPreviewKey, wanted ? QStringLiteral("Y") : QStringLiteral("N"));
}

// What the hook gathers while the import writes: each row as it was before its first write in the
// run and as the last write left it, as far as the preview compares it.
struct ImportPreview::Watch {
    // Column positions of each watched table: the key column, then the compared fields; the
    // names' "Type" last.
    std::array<std::vector<int>, WatchedCount> columns;
    int typeColumn = -1;

    struct Touched {
        bool existed = false; // there before the run
        bool deleted = false;
        qint64 oldType = -1;
        qint64 newType = -1;
        QByteArray oldName;
        QByteArray newName;
        quint64 fields = 0;
    };
    std::unordered_map<qint64, Touched> entries;     // by workKey
    std::unordered_map<qint64, quint64> ownerFields; // names' info rows, by the name's ID
    std::unordered_map<qint64, quint64> jobFields;   // by the "Customer Info" row's ID
    std::unordered_map<qint64, qint64> custOwner;    // "Customer Info" ID -> name ID
    // An info row deleted, its compared values, until a row for the same owner comes back.
    std::map<std::pair<int, qint64>, std::vector<QByteArray>> deletedInfo;
    struct Links {
        std::array<qint64, 4> before{};
        std::array<qint64, 4> after{};
        unsigned changed = 0;
    };
    std::unordered_map<qint64, Links> activities;

    sqlite3_value* value(sqlite3* db, bool old, int column) {
        sqlite3_value* v = nullptr;
        (old ? sqlite3_preupdate_old : sqlite3_preupdate_new)(db, column, &v);
        return v;
    }
    quint64 changedMask(sqlite3* db, int table) {
        const std::vector<int>& cols = columns[static_cast<size_t>(table)];
        const int firstBit = watchedTables()[static_cast<size_t>(table)].firstBit;
        quint64 mask = 0;
        for (size_t i = 1; i < cols.size(); ++i)
            if (!same(value(db, true, cols[i]), value(db, false, cols[i])))
                mask |= quint64{1} << (firstBit + static_cast<int>(i) - 1);
        return mask;
    }
    quint64 filledMask(sqlite3* db, int table, bool old) {
        const std::vector<int>& cols = columns[static_cast<size_t>(table)];
        const int firstBit = watchedTables()[static_cast<size_t>(table)].firstBit;
        quint64 mask = 0;
        for (size_t i = 1; i < cols.size(); ++i)
            if (!blank(value(db, old, cols[i])))
                mask |= quint64{1} << (firstBit + static_cast<int>(i) - 1);
        return mask;
    }

    void entryRow(sqlite3* db, int op, int table, qint64 key) {
        const std::vector<int>& cols = columns[static_cast<size_t>(table)];
        quint64 mask = 0;
        if (op == SQLITE_UPDATE) {
            // A row written again as it was is passed over until something of it changes.
            mask = changedMask(db, table);
            if (!mask && same(value(db, true, cols[0]), value(db, false, cols[0])) &&
                (table != TNames || sqlite3_value_int64(value(db, true, typeColumn)) ==
                                        sqlite3_value_int64(value(db, false, typeColumn))) &&
                entries.find(workKey(table, key)) == entries.end())
                return;
        }
        const auto [at, added] = entries.try_emplace(workKey(table, key));
        Touched& t = at->second;
        if (op == SQLITE_INSERT) {
            if (added)
                t.existed = false;
        } else if (added) {
            t.existed = true;
            t.oldName = bytesOf(value(db, true, cols[0]));
            t.oldType = table == TNames ? sqlite3_value_int64(value(db, true, typeColumn)) : 0;
        }
        if (op == SQLITE_DELETE) {
            t.deleted = true;
            return;
        }
        t.deleted = false;
        t.newName = bytesOf(value(db, false, cols[0]));
        t.newType = table == TNames ? sqlite3_value_int64(value(db, false, typeColumn)) : 0;
        t.fields |= mask;
    }

    void infoRow(sqlite3* db, int op, int table, qint64 rowKey) {
        const std::vector<int>& cols = columns[static_cast<size_t>(table)];
        quint64 mask = 0;
        if (op == SQLITE_UPDATE) {
            mask = changedMask(db, table);
            if (!mask)
                return; // (the levels, written again for every entry of a chain)
        }
        const bool old = op == SQLITE_DELETE;
        const qint64 owner = sqlite3_value_int64(value(db, old, cols[0]));
        // A job's customer row that goes can no longer be read at the end.
        if (table == TCustInfo && op == SQLITE_DELETE)
            custOwner[rowKey] = owner;
        if (op == SQLITE_DELETE) {
            std::vector<QByteArray> values;
            for (size_t i = 1; i < cols.size(); ++i)
                values.push_back(bytesOf(value(db, true, cols[i])));
            deletedInfo.emplace(std::make_pair(table, owner), std::move(values));
            return;
        }
        if (op == SQLITE_INSERT) {
            const auto gone = deletedInfo.find({table, owner});
            if (gone == deletedInfo.end()) {
                mask = filledMask(db, table, false);
            } else {
                // A row for the same owner comes back (a name moved lists): what differs from it.
                const int firstBit = watchedTables()[static_cast<size_t>(table)].firstBit;
                for (size_t i = 1; i < cols.size(); ++i)
                    if (bytesOf(value(db, false, cols[i])) != gone->second[i - 1])
                        mask |= quint64{1} << (firstBit + static_cast<int>(i) - 1);
                deletedInfo.erase(gone);
            }
        }
        if (mask)
            (table == TJobInfo ? jobFields : ownerFields)[owner] |= mask;
    }

    void activityRow(sqlite3* db, int op, qint64 key) {
        if (op != SQLITE_UPDATE)
            return;
        const std::vector<int>& cols = columns[TActivities];
        Links* links = nullptr;
        for (int i = 0; i < 4; ++i) {
            const qint64 before = sqlite3_value_int64(value(db, true, cols[static_cast<size_t>(i) + 1]));
            const qint64 after = sqlite3_value_int64(value(db, false, cols[static_cast<size_t>(i) + 1]));
            if (before == after)
                continue;
            if (!links)
                links = &activities[key];
            if (!(links->changed & (1u << i)))
                links->before[static_cast<size_t>(i)] = before;
            links->after[static_cast<size_t>(i)] = after;
            links->changed |= 1u << i;
        }
    }

    static void hook(void* context, sqlite3* db, int op, const char* database, const char* table,
                     long long oldKey, long long newKey) {
        if (std::strcmp(database, "main") != 0)
            return;
        auto* watch = static_cast<Watch*>(context);
        for (int t = 0; t < WatchedCount; ++t) {
            if (std::strcmp(table, watchedTables()[static_cast<size_t>(t)].table) != 0)
                continue;
            const qint64 key = op == SQLITE_INSERT ? newKey : oldKey;
            if (t <= TClasses)
                watch->entryRow(db, op, t, key);
            else if (t == TActivities)
                watch->activityRow(db, op, key);
            else
                watch->infoRow(db, op, t, key);
            return;
        }
    }
};

ImportPreview::ImportPreview() = default;

ImportPreview::~ImportPreview() {
    stopWatching();
}

void ImportPreview::stopWatching() {
    if (watch_ && App().TimerDB.isOpen())
        App().TimerDB.setPreUpdateHook(nullptr, nullptr);
    watch_.reset();
}

void ImportPreview::begin() {
    stopWatching();
    lists_ = {};
    for (auto& ids : unseen_)
        ids.clear();
    watch_ = std::make_unique<Watch>();
    dao::Statement info =
        PrepareStatement(QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"));
    for (int t = 0; t < WatchedCount; ++t) {
        const WatchedTable& table = watchedTables()[static_cast<size_t>(t)];
        info.bindText(1, QString::fromLatin1(table.table));
        QStringList names;
        dao::ForwardReader rows = info.query();
        while (rows.next())
            names << rows.toString(0);
        std::vector<int>& cols = watch_->columns[static_cast<size_t>(t)];
        cols.push_back(static_cast<int>(names.indexOf(QString::fromLatin1(table.key))));
        for (const char* f : table.fields)
            cols.push_back(static_cast<int>(names.indexOf(QString::fromLatin1(f))));
        if (t == TNames)
            watch_->typeColumn = static_cast<int>(names.indexOf(QStringLiteral("Type")));
        if (std::find(cols.begin(), cols.end(), -1) != cols.end() || (t == TNames && watch_->typeColumn < 0))
            throw dao::DbError(dao::errUnknownField,
                               QStringLiteral("The table %1 lacks a field the import preview compares.")
                                   .arg(QString::fromLatin1(table.table)));
    }
    App().TimerDB.setPreUpdateHook(&Watch::hook, watch_.get());
}

void ImportPreview::noteUnseen() {
    if (!watch_)
        return;
    const char* tables[] = {"Names", "Items", "Classes"};
    const char* names[] = {"NameStr", "Name", "Name"};
    for (int table = 0; table < 3; ++table) {
        unseen_[static_cast<size_t>(table)].clear();
        dao::Statement select = PrepareStatement(
            QStringLiteral(
                "SELECT \"ID\" FROM main.\"%1\" WHERE IFNULL(\"SeenOnImport\", 0) = 0 AND \"%2\" IS NOT ?1")
                .arg(QString::fromLatin1(tables[table]), QString::fromLatin1(names[table])));
        select.bindText(1, kNone);
        dao::ForwardReader rows = select.query();
        while (rows.next())
            unseen_[static_cast<size_t>(table)].insert(static_cast<qint32>(rows.toInt(0)));
    }
}

void ImportPreview::finish() {
    if (!watch_)
        return;
    App().TimerDB.setPreUpdateHook(nullptr, nullptr);
    std::unique_ptr<Watch> watch = std::move(watch_);

    struct Work {
        int list = -1;
        Kind kind = Changed;
        QString name;
        QString oldName;
        int fromList = -1;
        quint64 fields = 0;
    };
    std::unordered_map<qint64, Work> work;
    work.reserve(watch->entries.size());
    for (auto& [key, t] : watch->entries) {
        const int table = static_cast<int>(key >> 32);
        Work w;
        if (!t.existed) {
            if (t.deleted)
                continue;
            w.kind = Added;
            w.list = entryList(table, t.newType);
            w.name = QString::fromUtf8(t.newName);
        } else if (t.deleted) {
            w.kind = Removed;
            w.list = entryList(table, t.oldType);
            w.name = QString::fromUtf8(t.oldName);
        } else {
            w.list = entryList(table, t.newType);
            const int before = entryList(table, t.oldType);
            w.name = QString::fromUtf8(t.newName);
            w.fields = t.fields;
            if (t.newName != t.oldName)
                w.oldName = QString::fromUtf8(t.oldName);
            if (w.list != before) {
                w.kind = Moved;
                w.fromList = before;
            } else if (!w.oldName.isNull()) {
                w.kind = Renamed;
            } else if (!w.fields) {
                continue; // written again as it was
            }
        }
        if (w.list < 0 || w.name == kNone || (w.kind == Removed && w.name.isEmpty() && t.oldName.isNull()))
            continue;
        work.emplace(key, std::move(w));
    }

    // An entry as it stands now, for one that changed only in its info rows or was kept.
    dao::Statement nameNow = PrepareStatement(
        QStringLiteral("SELECT \"Type\", \"NameStr\" FROM main.\"Names\" WHERE \"ID\" = ?1"));
    dao::Statement itemNow =
        PrepareStatement(QStringLiteral("SELECT 0, \"Name\" FROM main.\"Items\" WHERE \"ID\" = ?1"));
    dao::Statement classNow =
        PrepareStatement(QStringLiteral("SELECT 0, \"Name\" FROM main.\"Classes\" WHERE \"ID\" = ?1"));
    auto entryNow = [&](int table, qint64 id, Work* w) {
        dao::Statement& s = table == TNames ? nameNow : table == TItems ? itemNow : classNow;
        s.bindInt(1, id);
        dao::ForwardReader row = s.query();
        const bool found = row.next();
        if (found) {
            w->list = entryList(table, row.toInt(0));
            w->name = row.toString(1);
        }
        row.close();
        return found && w->list >= 0 && w->name != kNone;
    };

    // The fields of the names' info rows, on their names.
    auto addFields = [&](qint64 nameId, quint64 fields) {
        const auto at = work.find(workKey(TNames, nameId));
        if (at != work.end()) {
            if (at->second.kind != Added && at->second.kind != Removed)
                at->second.fields |= fields;
            return;
        }
        const auto touched = watch->entries.find(workKey(TNames, nameId));
        if (touched != watch->entries.end() && (!touched->second.existed || touched->second.deleted))
            return;
        Work w;
        w.kind = Changed;
        w.fields = fields;
        if (entryNow(TNames, nameId, &w))
            work.emplace(workKey(TNames, nameId), std::move(w));
    };
    for (const auto& [owner, fields] : watch->ownerFields)
        addFields(owner, fields);
    if (!watch->jobFields.empty()) {
        dao::Statement custOwner = PrepareStatement(
            QStringLiteral("SELECT \"Name ID\" FROM main.\"Customer Info\" WHERE \"ID\" = ?1"));
        for (const auto& [custId, fields] : watch->jobFields) {
            const auto known = watch->custOwner.find(custId);
            if (known != watch->custOwner.end()) {
                addFields(known->second, fields);
                continue;
            }
            custOwner.bindInt(1, custId);
            dao::ForwardReader row = custOwner.query();
            if (row.next())
                addFields(row.toInt(0), fields);
            row.close();
        }
    }
    // An info row that went without coming back: the values it held.
    for (const auto& [tableOwner, values] : watch->deletedInfo) {
        const int table = tableOwner.first;
        const int firstBit = watchedTables()[static_cast<size_t>(table)].firstBit;
        quint64 mask = 0;
        for (size_t i = 0; i < values.size(); ++i)
            if (!values[i].isEmpty())
                mask |= quint64{1} << (firstBit + static_cast<int>(i));
        if (!mask)
            continue;
        if (table == TJobInfo) {
            const auto known = watch->custOwner.find(tableOwner.second);
            if (known != watch->custOwner.end())
                addFields(known->second, mask);
        } else {
            addFields(tableOwner.second, mask);
        }
    }

    // Entries the file did not have that are still there.
    for (int table = 0; table < 3; ++table) {
        for (qint32 id : unseen_[static_cast<size_t>(table)]) {
            const auto at = work.find(workKey(table, id));
            if (at != work.end()) {
                if (at->second.kind != Removed && at->second.kind != Added)
                    at->second.kind = Kept;
                continue;
            }
            const auto touched = watch->entries.find(workKey(table, id));
            if (touched != watch->entries.end() && touched->second.deleted)
                continue;
            Work w;
            w.kind = Kept;
            if (entryNow(table, id, &w))
                work.emplace(workKey(table, id), std::move(w));
        }
    }

    // Into the lists, by kind, each kind in the order of the keys.
    std::vector<std::pair<qint64, Work*>> order;
    order.reserve(work.size());
    for (auto& [key, w] : work)
        order.emplace_back(key, &w);
    std::sort(order.begin(), order.end(), [](const auto& x, const auto& y) {
        if (x.second->list != y.second->list)
            return x.second->list < y.second->list;
        if (x.second->kind != y.second->kind)
            return x.second->kind < y.second->kind;
        return x.first < y.first;
    });
    for (auto& [key, w] : order) {
        ListSummary& summary = lists_[static_cast<size_t>(w->list)];
        Entry e;
        e.kind = w->kind;
        e.id = static_cast<qint32>(key & 0xffffffff);
        e.name = std::move(w->name);
        e.oldName = std::move(w->oldName);
        e.fromList = w->fromList;
        e.fields = w->fields;
        ++summary.counts[static_cast<size_t>(e.kind)];
        summary.entries.push_back(std::move(e));
    }

    // TActivities whose entry was replaced: grouped by the entry before and after.
    std::map<std::tuple<int, qint64, qint64>, qint64> groups;
    for (const auto& [id, links] : watch->activities)
        for (int i = 0; i < 4; ++i)
            if ((links.changed & (1u << i)) &&
                links.before[static_cast<size_t>(i)] != links.after[static_cast<size_t>(i)])
                ++groups[{i, links.before[static_cast<size_t>(i)], links.after[static_cast<size_t>(i)]}];
    auto nameOf = [&](int table, qint64 id, bool before, int* list) {
        const auto touched = watch->entries.find(workKey(table, id));
        if (touched != watch->entries.end() &&
            (before ? touched->second.existed : !touched->second.deleted)) {
            *list = entryList(table, before ? touched->second.oldType : touched->second.newType);
            return QString::fromUtf8(before ? touched->second.oldName : touched->second.newName);
        }
        Work w;
        entryNow(table, id, &w);
        *list = w.list;
        return w.name;
    };
    for (const auto& [link, count] : groups) {
        const auto [which, before, after] = link;
        // "CustJob ID", "Name ID", "Service ID", "Class ID"
        const int table = which <= 1 ? TNames : which == 2 ? TItems : TClasses;
        Entry e;
        e.kind = ActivitiesReplaced;
        e.id = static_cast<qint32>(after);
        e.activities = count;
        int list = -1;
        int unused = -1;
        e.oldName = nameOf(table, before, true, &list);
        e.name = nameOf(table, after, false, &unused);
        if (which == 0)
            list = CustJobs;
        if (list < 0)
            continue;
        ListSummary& summary = lists_[static_cast<size_t>(list)];
        summary.counts[ActivitiesReplaced] += count;
        summary.entries.push_back(std::move(e));
    }
}

bool ImportPreview::isEmpty() const {
    for (const ListSummary& l : lists_)
        for (qint64 n : l.counts)
            if (n)
                return false;
    return true;
}

qint64 ImportPreview::entryCount() const {
    qint64 n = 0;
    for (const ListSummary& l : lists_)
        for (int k = 0; k < KindCount; ++k)
            if (k != ActivitiesReplaced)
                n += l.counts[static_cast<size_t>(k)];
    return n;
}

QStringList ImportPreview::fieldNames(quint64 fields) {
    QStringList names;
    for (int t = 0; t < TActivities; ++t) {
        const WatchedTable& table = watchedTables()[static_cast<size_t>(t)];
        for (size_t i = 0; i < table.fields.size(); ++i)
            if (fields & (quint64{1} << (table.firstBit + static_cast<int>(i))))
                names << QString::fromLatin1(table.fields[i]);
    }
    return names;
}

QString ImportPreview::recordKind(List which) {
    static const char* const kinds[] = {"CUST", "VEND", "OTHERNAME", "EMP", "INVITEM", "CLASS"};
    return QString::fromLatin1(kinds[which]);
}

QString ImportPreview::listName(int which) {
    static const char* const names[] = {"Customer:Jobs", "Vendors",       "Other Names",
                                        "Employees",     "Service Items", "Classes"};
    return which >= 0 && which < ListCount ? QString::fromLatin1(names[which]) : QString();
}

QString ImportPreview::kindKey(Kind kind) {
    static const char* const keys[] = {"added",   "changed", "renamed",           "moved",
                                       "removed", "kept",    "activitiesReplaced"};
    return QString::fromLatin1(keys[kind]);
}

QString ImportPreview::kindTitle(Kind kind) {
    static const char* const titles[] = {
        "Added", "Changed", "Renamed", "Moved", "Removed", "Kept", "Activities replaced"};
    return QString::fromLatin1(titles[kind]);
}

QString ImportPreview::describe(const Entry& entry) {
    const QString arrow = QStringLiteral(" \u2192 ");
    QString text;
    switch (entry.kind) {
    case Renamed:
        text = entry.oldName + arrow + entry.name;
        break;
    case Moved:
        text = entry.name + QStringLiteral(" (from ") + listName(entry.fromList) + QLatin1Char(')');
        if (!entry.oldName.isNull())
            text = entry.oldName + arrow + text;
        break;
    case ActivitiesReplaced:
        return entry.oldName + arrow + entry.name + QStringLiteral(": ") + QString::number(entry.activities) +
               (entry.activities == 1 ? QStringLiteral(" activity") : QStringLiteral(" activities"));
    default:
        text = entry.name;
        break;
    }
    const QStringList fields = fieldNames(entry.fields);
    if (!fields.isEmpty() && entry.kind != Added && entry.kind != Removed)
        text += QStringLiteral(" [") + fields.join(QStringLiteral(", ")) + QLatin1Char(']');
    return text;
}

QString ImportPreview::toText(bool details) const {
    QString text;
    for (int l = 0; l < ListCount; ++l) {
        const ListSummary& summary = lists_[static_cast<size_t>(l)];
        QStringList counts;
        for (int k = 0; k < KindCount; ++k)
            counts << QString::number(summary.counts[static_cast<size_t>(k)]) + QLatin1Char(' ') +
                          kindTitle(static_cast<Kind>(k)).toLower();
        text += listName(l) + QStringLiteral(" (") + recordKind(static_cast<List>(l)) +
                QStringLiteral("): ") + counts.join(QStringLiteral(", ")) + QLatin1Char('\n');
        if (!details)
            continue;
        for (const Entry& e : summary.entries)
            text += QStringLiteral("  ") + kindKey(e.kind) + QStringLiteral(": ") + describe(e) +
                    QLatin1Char('\n');
    }
    return text;
}

QByteArray ImportPreview::toJson() const {
    QJsonObject all;
    for (int l = 0; l < ListCount; ++l) {
        QJsonObject counts;
        for (int k = 0; k < KindCount; ++k)
            counts.insert(kindKey(static_cast<Kind>(k)),
                          static_cast<qint64>(lists_[static_cast<size_t>(l)].counts[static_cast<size_t>(k)]));
        all.insert(recordKind(static_cast<List>(l)), counts);
    }
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

} // namespace interchange
