#include "interchange/importpreview.h"

#include "platform/settings.h"
#include "store/access.h"
#include "store/state.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <unordered_map>

namespace interchange {

namespace {

// A table of the lists copied when the import begins. Entry tables hold the entries themselves
// (their key is the entry's); info tables hold more fields of a name, keyed by the name's ID.
struct Copied {
    const char* copy;                // the temporary table
    const char* table;               // the table of the timer file
    const char* key;                 // its column naming the entry
    int entryTable;                  // 0 "Names", 1 "Items", 2 "Classes"; -1 for an info table of a name
    int firstBit;                    // where its fields start in a mask
    std::vector<const char*> fields; // compared
};

// Keys, links, the bookkeeping of the import ("SeenOnImport", "WasOther", "WasCustJob"), the
// indented display name and the levels, which follow from the name, are not compared.
const std::vector<Copied>& copiedTables() {
    static const std::vector<Copied> tables = {
        {"pv_names",
         "Names",
         "ID",
         0,
         0,
         {"RefNum", "TimeStamp", "DelCount", "Salutation", "First", "MidInitial", "Last", "Addr1", "Addr2",
          "Addr3", "Addr4", "Addr5", "Phone"}},
        {"pv_cust",
         "Customer Info",
         "Name ID",
         -1,
         13,
         {"SAddr1", "SAddr2", "SAddr3", "SAddr4", "SAddr5", "CustType"}},
        {"pv_job",
         "Job Info",
         "Cust ID",
         -1,
         19,
         {"JobDesc", "JobType", "JobStatus", "JobStart", "JobProjEnd", "JobEnd"}},
        {"pv_contact",
         "Contact Info",
         "Ref ID",
         -1,
         25,
         {"AltPhone", "Fax", "Contact", "AltContact", "CompanyName"}},
        {"pv_vendor", "Vendor Info", "Name ID", -1, 30, {"VendType", "Tax ID"}},
        {"pv_items", "Items", "ID", 1, 32, {"Desc", "RefNum", "TimeStamp", "DelCount"}},
        {"pv_classes", "Classes", "ID", 2, 36, {"RefNum", "TimeStamp", "DelCount"}},
    };
    return tables;
}

QString quoted(const char* name) {
    return QLatin1Char('"') + QString::fromLatin1(name) + QLatin1Char('"');
}

void run(const QString& sql) {
    PrepareStatement(sql).exec();
}

// The name column of an entry table.
const char* nameColumn(int entryTable) {
    return entryTable == 0 ? "NameStr" : "Name";
}

// The list of a name by its "Type".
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

int entryList(int entryTable, qint64 type) {
    if (entryTable == 0)
        return nameList(type);
    return entryTable == 1 ? ImportPreview::ServiceItems : ImportPreview::Classes;
}

// The mask of the fields of a row pair that differ. Case matters (the columns compare without it);
// an empty field and one never written are the same to the user.
QString changedMask(const Copied& t, const char* after, const char* before) {
    QStringList parts;
    for (size_t i = 0; i < t.fields.size(); ++i)
        parts << QStringLiteral("((IFNULL(%1.%3, '') <> IFNULL(%2.%3, '') COLLATE BINARY) << %4)")
                     .arg(QString::fromLatin1(after), QString::fromLatin1(before), quoted(t.fields[i]))
                     .arg(t.firstBit + static_cast<int>(i));
    return QLatin1Char('(') + parts.join(QStringLiteral(" | ")) + QLatin1Char(')');
}

// The mask of the fields of one row that hold a value (an info row that came or went).
QString filledMask(const Copied& t, const char* row) {
    QStringList parts;
    for (size_t i = 0; i < t.fields.size(); ++i)
        parts << QStringLiteral("((IFNULL(%1.%2, '') <> '') << %3)")
                     .arg(QString::fromLatin1(row), quoted(t.fields[i]))
                     .arg(t.firstBit + static_cast<int>(i));
    return QLatin1Char('(') + parts.join(QStringLiteral(" | ")) + QLatin1Char(')');
}

QString fieldList(const Copied& t, const char* row) {
    QStringList parts;
    for (const char* f : t.fields)
        parts << QString::fromLatin1(row) + QLatin1Char('.') + quoted(f);
    return parts.join(QStringLiteral(", "));
}

// What the comparison gathers for one entry before it becomes an Entry.
struct Work {
    int list = -1;
    ImportPreview::Kind kind = ImportPreview::Changed;
    QString name;
    QString oldName;
    int fromList = -1;
    quint64 fields = 0;
};

qint64 workKey(int entryTable, qint64 id) {
    return (static_cast<qint64>(entryTable) << 32) | static_cast<quint32>(id);
}

const QString kNone = QStringLiteral("<None>");
const QString kSection = QStringLiteral("Import");
const QString kPreviewKey = QStringLiteral("ShowPreview");

} // namespace

bool importPreviewWanted() {
    return GetSetting(App().AppName, kSection, kPreviewKey, QStringLiteral("Y")) != QLatin1String("N");
}

void setImportPreviewWanted(bool wanted) {
    SaveSetting(App().AppName, kSection, kPreviewKey, wanted ? QStringLiteral("Y") : QStringLiteral("N"));
}

ImportPreview::ImportPreview() = default;

ImportPreview::~ImportPreview() = default;

void ImportPreview::begin() {
    lists_ = {};
    for (auto& ids : unseen_)
        ids.clear();
    maxKeys_.clear();
    dropCopies();
    for (const Copied& t : copiedTables()) {
        const QString fields = fieldList(t, "t");
        QStringList declared;
        for (const char* f : t.fields)
            declared << quoted(f);
        if (t.entryTable >= 0) {
            // The entry itself: its key, list and name beside the compared fields.
            run(QStringLiteral("CREATE TEMP TABLE %1 (k INTEGER PRIMARY KEY, type, name, %2)")
                    .arg(QString::fromLatin1(t.copy), declared.join(QStringLiteral(", "))));
            run(QStringLiteral("INSERT INTO temp.%1 SELECT t.\"ID\", %2, t.%3, %4 FROM main.%5 t")
                    .arg(QString::fromLatin1(t.copy),
                         t.entryTable == 0 ? QStringLiteral("t.\"Type\"") : QStringLiteral("NULL"),
                         quoted(nameColumn(t.entryTable)), fields, quoted(t.table)));
        } else {
            run(QStringLiteral("CREATE TEMP TABLE %1 (k INTEGER PRIMARY KEY, %2)")
                    .arg(QString::fromLatin1(t.copy), declared.join(QStringLiteral(", "))));
            // Job Info belongs to a name through its Customer Info row.
            const QString from = qstrcmp(t.table, "Job Info") == 0
                                     ? QStringLiteral("main.\"Job Info\" t JOIN main.\"Customer Info\" c "
                                                      "ON c.\"ID\" = t.\"Cust ID\"")
                                     : QStringLiteral("main.") + quoted(t.table) + QStringLiteral(" t");
            const QString owner = qstrcmp(t.table, "Job Info") == 0 ? QStringLiteral("c.\"Name ID\"")
                                                                    : QStringLiteral("t.") + quoted(t.key);
            run(QStringLiteral("INSERT OR IGNORE INTO temp.%1 SELECT %2, %3 FROM %4 WHERE %2 IS NOT NULL")
                    .arg(QString::fromLatin1(t.copy), owner, fields, from));
        }
        dao::ForwardReader max =
            PrepareStatement(QStringLiteral("SELECT IFNULL(MAX(\"ID\"), 0) FROM main.") + quoted(t.table))
                .query();
        maxKeys_.push_back(max.next() ? max.toInt(0) : 0);
        max.close();
    }
    run(QStringLiteral("CREATE TEMP TABLE pv_acts (k INTEGER PRIMARY KEY, nameId, custJobId, serviceId, "
                       "classId)"));
    run(QStringLiteral("INSERT INTO temp.pv_acts SELECT \"ID\", \"Name ID\", \"CustJob ID\", \"Service ID\", "
                       "\"Class ID\" FROM main.\"Activities\""));
    begun_ = true;
}

void ImportPreview::noteUnseen() {
    if (!begun_)
        return;
    for (int table = 0; table < 3; ++table) {
        unseen_[static_cast<size_t>(table)].clear();
        const char* names[] = {"Names", "Items", "Classes"};
        dao::Statement select = PrepareStatement(
            QStringLiteral("SELECT \"ID\" FROM main.%1 WHERE IFNULL(\"SeenOnImport\", 0) = 0 "
                           "AND %2 IS NOT ?1")
                .arg(quoted(names[table]), quoted(nameColumn(table))));
        select.bindText(1, kNone);
        dao::ForwardReader rows = select.query();
        while (rows.next())
            unseen_[static_cast<size_t>(table)].insert(static_cast<qint32>(rows.toInt(0)));
    }
}

void ImportPreview::finish() {
    if (!begun_)
        return;
    std::unordered_map<qint64, Work> work;
    const std::vector<Copied>& tables = copiedTables();

    // The entries: removed, moved, renamed, changed, then added.
    for (size_t ti = 0; ti < tables.size(); ++ti) {
        const Copied& t = tables[ti];
        if (t.entryTable < 0)
            continue;
        const QString typeAfter = t.entryTable == 0 ? QStringLiteral("a.\"Type\"") : QStringLiteral("NULL");
        const QString name = quoted(nameColumn(t.entryTable));
        dao::Statement changed = PrepareStatement(
            QStringLiteral(
                "SELECT b.k, b.type, b.name, a.\"ID\" IS NULL, %1, a.%2, %3 AS m FROM temp.%4 b "
                "LEFT JOIN main.%5 a ON a.\"ID\" = b.k WHERE b.name IS NOT ?1 AND (a.\"ID\" IS NULL "
                "OR m <> 0 OR a.%2 IS NOT b.name COLLATE BINARY OR %1 IS NOT b.type)")
                .arg(typeAfter, name, changedMask(t, "a", "b"), QString::fromLatin1(t.copy),
                     quoted(t.table)));
        changed.bindText(1, kNone);
        dao::ForwardReader rows = changed.query();
        while (rows.next()) {
            Work w;
            const int before = entryList(t.entryTable, rows.toInt(1));
            if (rows.toInt(3)) {
                w.list = before;
                w.kind = Removed;
                w.name = rows.toString(2);
            } else {
                w.list = entryList(t.entryTable, rows.toInt(4));
                w.name = rows.toString(5);
                w.fields = static_cast<quint64>(rows.toInt(6));
                const QString oldName = rows.toString(2);
                if (w.name != oldName)
                    w.oldName = oldName;
                if (w.list != before) {
                    w.kind = Moved;
                    w.fromList = before;
                } else {
                    w.kind = w.oldName.isNull() ? Changed : Renamed;
                }
            }
            if (w.list >= 0)
                work.emplace(workKey(t.entryTable, rows.toInt(0)), std::move(w));
        }
        dao::Statement added = PrepareStatement(
            QStringLiteral("SELECT a.\"ID\", %1, a.%2 FROM main.%3 a WHERE a.\"ID\" > ?1 AND a.%2 IS NOT ?2")
                .arg(typeAfter, name, quoted(t.table)));
        added.bindInt(1, maxKeys_[ti]);
        added.bindText(2, kNone);
        rows = added.query();
        while (rows.next()) {
            Work w;
            w.kind = Added;
            w.list = entryList(t.entryTable, rows.toInt(1));
            w.name = rows.toString(2);
            if (w.list >= 0)
                work.emplace(workKey(t.entryTable, rows.toInt(0)), std::move(w));
        }
    }

    // An entry as it stands now, for one that changed only in its info rows or was kept.
    dao::Statement nameNow = PrepareStatement(
        QStringLiteral("SELECT \"Type\", \"NameStr\" FROM main.\"Names\" WHERE \"ID\" = ?1"));
    dao::Statement itemNow =
        PrepareStatement(QStringLiteral("SELECT 0, \"Name\" FROM main.\"Items\" WHERE \"ID\" = ?1"));
    dao::Statement classNow =
        PrepareStatement(QStringLiteral("SELECT 0, \"Name\" FROM main.\"Classes\" WHERE \"ID\" = ?1"));
    auto entryNow = [&](int entryTable, qint64 id, Work* w) {
        dao::Statement& s = entryTable == 0 ? nameNow : entryTable == 1 ? itemNow : classNow;
        s.bindInt(1, id);
        dao::ForwardReader row = s.query();
        const bool found = row.next();
        if (found) {
            w->list = entryList(entryTable, row.toInt(0));
            w->name = row.toString(1);
        }
        row.close();
        return found && w->list >= 0 && w->name != kNone;
    };

    // The fields of the names' info rows.
    auto addFields = [&](qint64 nameId, quint64 fields) {
        const auto at = work.find(workKey(0, nameId));
        if (at != work.end()) {
            if (at->second.kind != Added && at->second.kind != Removed)
                at->second.fields |= fields;
            return;
        }
        Work w;
        w.kind = Changed;
        w.fields = fields;
        if (entryNow(0, nameId, &w))
            work.emplace(workKey(0, nameId), std::move(w));
    };
    for (size_t ti = 0; ti < tables.size(); ++ti) {
        const Copied& t = tables[ti];
        if (t.entryTable >= 0)
            continue;
        const bool job = qstrcmp(t.table, "Job Info") == 0;
        const QString join =
            job ? QStringLiteral("LEFT JOIN main.\"Customer Info\" c ON c.\"Name ID\" = b.k LEFT JOIN "
                                 "main.\"Job Info\" a ON a.\"Cust ID\" = c.\"ID\"")
                : QStringLiteral("LEFT JOIN main.%1 a ON a.%2 = b.k").arg(quoted(t.table), quoted(t.key));
        dao::Statement changed = PrepareStatement(
            QStringLiteral(
                "SELECT b.k, CASE WHEN a.\"ID\" IS NULL THEN %1 ELSE %2 END AS m FROM temp.%3 b %4 "
                "WHERE m <> 0")
                .arg(filledMask(t, "b"), changedMask(t, "a", "b"), QString::fromLatin1(t.copy), join));
        dao::ForwardReader rows = changed.query();
        while (rows.next())
            addFields(rows.toInt(0), static_cast<quint64>(rows.toInt(1)));
        const QString from =
            job ? QStringLiteral("main.\"Job Info\" a JOIN main.\"Customer Info\" c ON c.\"ID\" = "
                                 "a.\"Cust ID\"")
                : QStringLiteral("main.") + quoted(t.table) + QStringLiteral(" a");
        const QString owner = job ? QStringLiteral("c.\"Name ID\"") : QStringLiteral("a.") + quoted(t.key);
        dao::Statement added = PrepareStatement(
            QStringLiteral("SELECT %1, %2 AS m FROM %3 WHERE a.\"ID\" > ?1 AND m <> 0 AND NOT EXISTS "
                           "(SELECT 1 FROM temp.%4 b WHERE b.k = %1)")
                .arg(owner, filledMask(t, "a"), from, QString::fromLatin1(t.copy)));
        added.bindInt(1, maxKeys_[ti]);
        rows = added.query();
        while (rows.next())
            if (!rows.isNull(0))
                addFields(rows.toInt(0), static_cast<quint64>(rows.toInt(1)));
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
    work.clear();
    compareActivities();
    dropCopies();
    begun_ = false;
}

void ImportPreview::compareActivities() {
    struct Link {
        const char* copy;   // column of pv_acts
        const char* column; // of "Activities"
        int entryTable;
        int list; // -1: by the name's list before the import
    };
    static const Link links[] = {{"custJobId", "CustJob ID", 0, CustJobs},
                                 {"nameId", "Name ID", 0, -1},
                                 {"serviceId", "Service ID", 1, ServiceItems},
                                 {"classId", "Class ID", 2, Classes}};
    const char* copies[] = {"pv_names", "pv_items", "pv_classes"};
    const char* tables[] = {"Names", "Items", "Classes"};
    for (const Link& link : links) {
        dao::Statement groups = PrepareStatement(
            QStringLiteral(
                "SELECT b.%1, a.%2, count(*) FROM temp.pv_acts b JOIN main.\"Activities\" a ON a.\"ID\" "
                "= b.k WHERE a.%2 IS NOT b.%1 GROUP BY b.%1, a.%2")
                .arg(QString::fromLatin1(link.copy), quoted(link.column)));
        dao::Statement before = PrepareStatement(
            QStringLiteral("SELECT type, name FROM temp.%1 WHERE k = ?1").arg(copies[link.entryTable]));
        dao::Statement now =
            PrepareStatement(QStringLiteral("SELECT %1 FROM main.%2 WHERE \"ID\" = ?1")
                                 .arg(quoted(nameColumn(link.entryTable)), quoted(tables[link.entryTable])));
        dao::ForwardReader rows = groups.query();
        while (rows.next()) {
            Entry e;
            e.kind = ActivitiesReplaced;
            e.id = static_cast<qint32>(rows.toInt(1));
            e.activities = rows.toInt(2);
            int list = link.list;
            before.bindInt(1, rows.toInt(0));
            dao::ForwardReader old = before.query();
            if (old.next()) {
                e.oldName = old.toString(1);
                if (list < 0)
                    list = nameList(old.toInt(0));
            }
            old.close();
            now.bindInt(1, rows.toInt(1));
            dao::ForwardReader current = now.query();
            if (current.next())
                e.name = current.toString(0);
            current.close();
            if (list < 0)
                continue;
            ListSummary& summary = lists_[static_cast<size_t>(list)];
            summary.counts[ActivitiesReplaced] += e.activities;
            summary.entries.push_back(std::move(e));
        }
    }
}

void ImportPreview::dropCopies() {
    for (const Copied& t : copiedTables())
        run(QStringLiteral("DROP TABLE IF EXISTS temp.") + QString::fromLatin1(t.copy));
    run(QStringLiteral("DROP TABLE IF EXISTS temp.pv_acts"));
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

QStringList ImportPreview::fieldNames(quint64 fields) {
    QStringList names;
    for (const Copied& t : copiedTables())
        for (size_t i = 0; i < t.fields.size(); ++i)
            if (fields & (quint64{1} << (t.firstBit + static_cast<int>(i))))
                names << QString::fromLatin1(t.fields[i]);
    return names;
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
