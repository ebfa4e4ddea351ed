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
    const char* copy;                // the copy, in the private database "pv"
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

// The list of an entry of an entry table, as SQL: a name's by its "Type" (NULL for a type the
// import does not know).
QString listSql(int entryTable, const QString& type) {
    if (entryTable == 0)
        return QStringLiteral("(CASE %1 WHEN 0 THEN %2 WHEN 1 THEN %3 WHEN 2 THEN %4 WHEN 3 THEN %5 END)")
            .arg(type)
            .arg(ImportPreview::CustJobs)
            .arg(ImportPreview::Employees)
            .arg(ImportPreview::Vendors)
            .arg(ImportPreview::OtherNames);
    return QString::number(entryTable == 1 ? ImportPreview::ServiceItems : ImportPreview::Classes);
}

// Whether any field of one row holds a value, as a condition.
QString anyFilled(const Copied& t, const char* row) {
    QStringList parts;
    for (const char* f : t.fields)
        parts << QStringLiteral("IFNULL(%1.%2, '') <> ''").arg(QString::fromLatin1(row), quoted(f));
    return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// Whether the fields of a row pair differ, as one comparison of the two rows' values.
QString rowsDiffer(const Copied& t, const char* after, const char* before) {
    QStringList a, b;
    for (const char* f : t.fields) {
        a << QStringLiteral("IFNULL(%1.%2, '') COLLATE BINARY").arg(QString::fromLatin1(after), quoted(f));
        b << QStringLiteral("IFNULL(%1.%2, '')").arg(QString::fromLatin1(before), quoted(f));
    }
    return QStringLiteral("(%1) IS NOT (%2)").arg(a.join(QStringLiteral(", ")), b.join(QStringLiteral(", ")));
}

// The entries of the comparison live in one table keyed by entry table and ID.
constexpr qint64 kTableStride = qint64{1} << 32;

qint64 keyBase(int entryTable) {
    return entryTable * kTableStride;
}

int entryTableOfList(int list) {
    return list == ImportPreview::ServiceItems ? 1 : list == ImportPreview::Classes ? 2 : 0;
}

const Copied& copiedEntryTable(int entryTable) {
    for (const Copied& t : copiedTables())
        if (t.entryTable == entryTable)
            return t;
    return copiedTables().front();
}

// The info rows of a name: its own table, or for "Job Info" the name's "Customer Info" row in
// between. "a" is the info row, "owner" the name's ID.
struct InfoJoin {
    QString fromOwner; // joins "a" to a name whose ID is "owner"
    QString rows;      // every info row "a" with its "owner"
    QString owner;
};

InfoJoin infoJoin(const Copied& t, const QString& ownerId) {
    if (qstrcmp(t.table, "Job Info") == 0)
        return {
            QStringLiteral("LEFT JOIN main.\"Customer Info\" c ON c.\"Name ID\" = %1 LEFT JOIN main.\"Job "
                           "Info\" a ON a.\"Cust ID\" = c.\"ID\"")
                .arg(ownerId),
            QStringLiteral("main.\"Job Info\" a JOIN main.\"Customer Info\" c ON c.\"ID\" = a.\"Cust ID\""),
            QStringLiteral("c.\"Name ID\"")};
    return {QStringLiteral("LEFT JOIN main.%1 a ON a.%2 = %3").arg(quoted(t.table), quoted(t.key), ownerId),
            QStringLiteral("main.") + quoted(t.table) + QStringLiteral(" a"),
            QStringLiteral("a.") + quoted(t.key)};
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
    loaded_ = {};
    replaced_ = {};
    maxKeys_.clear();
    prepare();
    dropCopies();
    compared_ = false;
    materialized_ = false;
    for (const Copied& t : copiedTables()) {
        QStringList declared, fields;
        for (const char* f : t.fields) {
            declared << quoted(f);
            fields << QStringLiteral("t.") + quoted(f);
        }
        if (t.entryTable >= 0) {
            // The entry itself: its key, list and name beside the compared fields.
            run(QStringLiteral("CREATE TABLE pv.%1 (k INTEGER PRIMARY KEY, type, name, %2)")
                    .arg(QString::fromLatin1(t.copy), declared.join(QStringLiteral(", "))));
            run(QStringLiteral("INSERT INTO pv.%1 SELECT t.\"ID\", %2, t.%3, %4 FROM main.%5 t")
                    .arg(QString::fromLatin1(t.copy),
                         t.entryTable == 0 ? QStringLiteral("t.\"Type\"") : QStringLiteral("NULL"),
                         quoted(nameColumn(t.entryTable)), fields.join(QStringLiteral(", ")),
                         quoted(t.table)));
        } else {
            // Info rows under their name's ID; Job Info belongs to it through its Customer Info row.
            run(QStringLiteral("CREATE TABLE pv.%1 (k INTEGER PRIMARY KEY, %2)")
                    .arg(QString::fromLatin1(t.copy), declared.join(QStringLiteral(", "))));
            const bool job = qstrcmp(t.table, "Job Info") == 0;
            const QString from =
                job ? QStringLiteral("main.\"Job Info\" t JOIN main.\"Customer Info\" c ON c.\"ID\" "
                                     "= t.\"Cust ID\"")
                    : QStringLiteral("main.") + quoted(t.table) + QStringLiteral(" t");
            const QString owner =
                job ? QStringLiteral("c.\"Name ID\"") : QStringLiteral("t.") + quoted(t.key);
            run(QStringLiteral("INSERT OR IGNORE INTO pv.%1 SELECT %2, %3 FROM %4 WHERE %2 IS NOT NULL")
                    .arg(QString::fromLatin1(t.copy), owner, fields.join(QStringLiteral(", ")), from));
        }
        dao::ForwardReader max =
            PrepareStatement(QStringLiteral("SELECT IFNULL(MAX(\"ID\"), 0) FROM main.") + quoted(t.table))
                .query();
        maxKeys_.push_back(max.next() ? max.toInt(0) : 0);
        max.close();
    }
    // The activities change only where the clean-up replaces an entry in them: each is copied as it
    // was when that happens, rather than all of them now.
    run(QStringLiteral("CREATE TEMP TABLE pv_acts (k INTEGER PRIMARY KEY, nameId, custJobId, serviceId, "
                       "classId)"));
    run(QStringLiteral(
        "CREATE TEMP TRIGGER pv_acts_u BEFORE UPDATE OF \"Name ID\", \"CustJob ID\", \"Service "
        "ID\", \"Class ID\" ON main.\"Activities\" BEGIN INSERT OR IGNORE INTO pv_acts VALUES "
        "(OLD.\"ID\", OLD.\"Name ID\", OLD.\"CustJob ID\", OLD.\"Service ID\", OLD.\"Class ID\"); "
        "END"));
    run(QStringLiteral("CREATE TABLE pv.pv_unseen (key INTEGER PRIMARY KEY)"));
    begun_ = true;
}

void ImportPreview::noteUnseen() {
    if (!begun_)
        return;
    const char* names[] = {"Names", "Items", "Classes"};
    for (int table = 0; table < 3; ++table) {
        dao::Statement select = PrepareStatement(
            QStringLiteral("INSERT OR IGNORE INTO pv.pv_unseen SELECT %1 + \"ID\" FROM main.%2 WHERE "
                           "IFNULL(\"SeenOnImport\", 0) = 0 AND %3 IS NOT ?1")
                .arg(keyBase(table))
                .arg(quoted(names[table]), quoted(nameColumn(table))));
        select.bindText(1, kNone);
        select.exec();
    }
}

namespace {

// Every entry of an entry table that was there before the import, with its list and what became
// of it: columns key, list, kind (NULL when nothing changed) and fromList. ?1 is "<None>". A
// kind is the first that holds of: removed, kept (not in the file, still there), moved, renamed,
// changed in its own fields, changed in its info rows (only for a name whose own row did not).
QString classifySql(int entryTable, const std::vector<qint64>& maxKeys) {
    const Copied& t = copiedEntryTable(entryTable);
    const QString typeAfter = entryTable == 0 ? QStringLiteral("a.\"Type\"") : QStringLiteral("NULL");
    const QString name = quoted(nameColumn(entryTable));
    const qint64 base = keyBase(entryTable);
    // A name's info rows that changed, went, or came (inside each test "a" is the info row).
    QString info;
    if (entryTable == 0) {
        QStringList tests;
        for (size_t ti = 0; ti < copiedTables().size(); ++ti) {
            const Copied& i = copiedTables()[ti];
            if (i.entryTable >= 0)
                continue;
            const QString copy = QString::fromLatin1(i.copy);
            tests << QStringLiteral(
                         "EXISTS (SELECT 1 FROM pv.%1 ib %2 WHERE ib.k = b.k AND ((a.\"ID\" IS NULL "
                         "AND %3) OR (a.\"ID\" IS NOT NULL AND %4)))")
                         .arg(copy, infoJoin(i, QStringLiteral("ib.k")).fromOwner, anyFilled(i, "ib"),
                              rowsDiffer(i, "a", "ib"));
            const InfoJoin now = infoJoin(i, QString());
            tests << QStringLiteral(
                         "(EXISTS (SELECT 1 FROM %1 WHERE %2 = b.k AND a.\"ID\" > %3 AND %4) AND NOT "
                         "EXISTS (SELECT 1 FROM pv.%5 ib WHERE ib.k = b.k))")
                         .arg(now.rows, now.owner)
                         .arg(maxKeys[ti])
                         .arg(anyFilled(i, "a"), copy);
        }
        info = QStringLiteral(" WHEN %1 THEN %2")
                   .arg(tests.join(QStringLiteral(" OR ")))
                   .arg(ImportPreview::Changed);
    }
    return QStringLiteral(
               "SELECT %1 + b.k AS key, CASE WHEN a.\"ID\" IS NULL THEN %2 ELSE %3 END AS list, CASE WHEN "
               "a.\"ID\" "
               "IS NULL THEN %4 WHEN %1 + b.k IN (SELECT key FROM pv.pv_unseen) THEN %5 WHEN %6 IS NOT "
               "b.type "
               "THEN %7 WHEN a.%8 IS NOT b.name COLLATE BINARY THEN %9 WHEN %10 THEN %11%12 END AS kind, %2 "
               "AS "
               "fromList FROM pv.%13 b LEFT JOIN main.%14 a ON a.\"ID\" = b.k WHERE b.name IS NOT ?1")
        .arg(base)
        .arg(listSql(entryTable, QStringLiteral("b.type")), listSql(entryTable, typeAfter))
        .arg(ImportPreview::Removed)
        .arg(ImportPreview::Kept)
        .arg(typeAfter)
        .arg(ImportPreview::Moved)
        .arg(name)
        .arg(ImportPreview::Renamed)
        .arg(rowsDiffer(t, "a", "b"))
        .arg(ImportPreview::Changed)
        .arg(info, QString::fromLatin1(t.copy), quoted(t.table));
}

// The entries the import added to an entry table: columns key, list. ?1 is the largest key before
// the import, ?2 "<None>".
QString addedSql(int entryTable) {
    const Copied& t = copiedEntryTable(entryTable);
    return QStringLiteral(
               "SELECT %1 + a.\"ID\" AS key, %2 AS list FROM main.%3 a WHERE a.\"ID\" > ?1 AND a.%4 IS "
               "NOT ?2")
        .arg(keyBase(entryTable))
        .arg(listSql(entryTable, entryTable == 0 ? QStringLiteral("a.\"Type\"") : QStringLiteral("NULL")),
             quoted(t.table), quoted(nameColumn(entryTable)));
}

size_t entryTableIndex(int entryTable) {
    const std::vector<Copied>& tables = copiedTables();
    for (size_t i = 0; i < tables.size(); ++i)
        if (tables[i].entryTable == entryTable)
            return i;
    return 0;
}

} // namespace

void ImportPreview::finish() {
    if (!begun_)
        return;
    run(QStringLiteral("DROP TRIGGER IF EXISTS temp.pv_acts_u"));
    for (int table = 0; table < 3; ++table) {
        dao::Statement classify = PrepareStatement(
            QStringLiteral("SELECT list, kind FROM (%1) WHERE kind IS NOT NULL AND list IS NOT NULL")
                .arg(classifySql(table, maxKeys_)));
        classify.bindText(1, kNone);
        dao::ForwardReader rows = classify.query();
        while (rows.next())
            ++lists_[static_cast<size_t>(rows.toInt(0))].counts[static_cast<size_t>(rows.toInt(1))];
        rows.close();
        dao::Statement added = PrepareStatement(addedSql(table));
        added.bindInt(1, maxKeys_[entryTableIndex(table)]);
        added.bindText(2, kNone);
        rows = added.query();
        while (rows.next())
            if (!rows.isNull(1))
                ++lists_[static_cast<size_t>(rows.toInt(1))].counts[Added];
    }
    compareActivities();
    begun_ = false;
    compared_ = true;
}

const ImportPreview::ListSummary& ImportPreview::list(List which) const {
    if (!loaded_[which])
        loadList(which);
    return lists_[which];
}

void ImportPreview::loadEntries() const {
    for (int l = 0; l < ListCount; ++l)
        list(static_cast<List>(l));
}

void ImportPreview::loadList(int which) const {
    ListSummary& summary = lists_[static_cast<size_t>(which)];
    summary.entries.clear();
    if (compared_) {
        loaded_[static_cast<size_t>(which)] = true;
        if (!materialized_) {
            // What became of each entry, kept for the lists read after this one.
            run(QStringLiteral("CREATE TABLE pv.pv_out (key INTEGER PRIMARY KEY, list, kind, fromList)"));
            for (int table = 0; table < 3; ++table) {
                dao::Statement changed = PrepareStatement(
                    QStringLiteral(
                        "INSERT INTO pv.pv_out SELECT key, list, kind, fromList FROM (%1) WHERE kind "
                        "IS NOT NULL")
                        .arg(classifySql(table, maxKeys_)));
                changed.bindText(1, kNone);
                changed.exec();
                dao::Statement added = PrepareStatement(
                    QStringLiteral("INSERT INTO pv.pv_out SELECT key, list, %1, NULL FROM (%2)")
                        .arg(Added)
                        .arg(addedSql(table)));
                added.bindInt(1, maxKeys_[entryTableIndex(table)]);
                added.bindText(2, kNone);
                added.exec();
            }
            materialized_ = true;
        }
        const int entryTable = entryTableOfList(which);
        const Copied& t = copiedEntryTable(entryTable);
        const qint64 base = keyBase(entryTable);
        const QString name = quoted(nameColumn(entryTable));
        // The fields of the names' info rows that changed, came or went.
        std::unordered_map<qint32, quint64> infoFields;
        if (entryTable == 0) {
            for (size_t ti = 0; ti < copiedTables().size(); ++ti) {
                const Copied& info = copiedTables()[ti];
                if (info.entryTable >= 0)
                    continue;
                const InfoJoin copied = infoJoin(info, QStringLiteral("b.k"));
                dao::ForwardReader rows =
                    PrepareStatement(
                        QStringLiteral("SELECT b.k, CASE WHEN a.\"ID\" IS NULL THEN %1 ELSE %2 END "
                                       "FROM pv.%3 b %4")
                            .arg(filledMask(info, "b"), changedMask(info, "a", "b"),
                                 QString::fromLatin1(info.copy), copied.fromOwner))
                        .query();
                while (rows.next())
                    infoFields[static_cast<qint32>(rows.toInt(0))] |= static_cast<quint64>(rows.toInt(1));
                const InfoJoin now = infoJoin(info, QString());
                dao::Statement added = PrepareStatement(
                    QStringLiteral(
                        "SELECT %1, %2 FROM %3 WHERE a.\"ID\" > ?1 AND %1 IS NOT NULL AND NOT EXISTS "
                        "(SELECT 1 FROM pv.%4 b WHERE b.k = %1)")
                        .arg(now.owner, filledMask(info, "a"), now.rows, QString::fromLatin1(info.copy)));
                added.bindInt(1, maxKeys_[ti]);
                rows = added.query();
                while (rows.next())
                    infoFields[static_cast<qint32>(rows.toInt(0))] |= static_cast<quint64>(rows.toInt(1));
            }
        }
        dao::Statement select = PrepareStatement(
            QStringLiteral(
                "SELECT o.key - %1, o.kind, o.fromList, a.%2, b.name, CASE WHEN a.\"ID\" IS NULL OR b.k "
                "IS NULL THEN 0 ELSE %3 END FROM pv.pv_out o LEFT JOIN main.%4 a ON a.\"ID\" = o.key "
                "- %1 LEFT JOIN pv.%5 b ON b.k = o.key - %1 WHERE o.key BETWEEN %1 AND %6 AND "
                "o.list = ?1 ORDER BY o.kind, o.key")
                .arg(base)
                .arg(name, changedMask(t, "a", "b"), quoted(t.table), QString::fromLatin1(t.copy))
                .arg(base + kTableStride - 1));
        select.bindInt(1, which);
        dao::ForwardReader rows = select.query();
        while (rows.next()) {
            Entry e;
            e.kind = static_cast<Kind>(rows.toInt(1));
            e.id = static_cast<qint32>(rows.toInt(0));
            const QString before = rows.toString(4);
            e.name = e.kind == Removed ? before : rows.toString(3);
            if (e.kind != Removed && e.kind != Added && !rows.isNull(4) && before != e.name)
                e.oldName = before;
            if (e.kind == Moved)
                e.fromList = static_cast<int>(rows.toInt(2));
            if (e.kind != Added && e.kind != Removed) {
                e.fields = static_cast<quint64>(rows.toInt(5));
                const auto info = infoFields.find(e.id);
                if (info != infoFields.end())
                    e.fields |= info->second;
            }
            summary.entries.push_back(std::move(e));
        }
    }
    const std::vector<Entry>& replaced = replaced_[static_cast<size_t>(which)];
    summary.entries.insert(summary.entries.end(), replaced.begin(), replaced.end());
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
        // The entry replaced as it was: copied when it changed or went, else as it stands.
        dao::Statement before = PrepareStatement(
            QStringLiteral("SELECT type, name FROM pv.%1 WHERE k = ?1 UNION ALL SELECT %2, %3 FROM main.%4 "
                           "WHERE \"ID\" = ?1 LIMIT 1")
                .arg(QString::fromLatin1(copies[link.entryTable]),
                     link.entryTable == 0 ? QStringLiteral("\"Type\"") : QStringLiteral("NULL"),
                     quoted(nameColumn(link.entryTable)), quoted(tables[link.entryTable])));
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
            lists_[static_cast<size_t>(list)].counts[ActivitiesReplaced] += e.activities;
            replaced_[static_cast<size_t>(list)].push_back(std::move(e));
        }
    }
}

void ImportPreview::prepare() {
    dao::ForwardReader attached =
        PrepareStatement(QStringLiteral("SELECT 1 FROM pragma_database_list WHERE name = 'pv'")).query();
    const bool there = attached.next();
    attached.close();
    // A private database file of its own, which goes whole when it is detached.
    if (there)
        return;
    run(QStringLiteral("ATTACH DATABASE '' AS pv"));
    // Nothing of it outlives the import: its changes need neither a journal file nor a sync, and
    // it takes no part in the commit of the timer file (which stays the simple commit of one file).
    run(QStringLiteral("PRAGMA pv.journal_mode = MEMORY"));
    run(QStringLiteral("PRAGMA pv.synchronous = OFF"));
}

void ImportPreview::release() {
    compared_ = false;
    begun_ = false;
    materialized_ = false;
    run(QStringLiteral("DROP TRIGGER IF EXISTS temp.pv_acts_u"));
    run(QStringLiteral("DROP TABLE IF EXISTS temp.pv_acts"));
    dao::ForwardReader attached =
        PrepareStatement(QStringLiteral("SELECT 1 FROM pragma_database_list WHERE name = 'pv'")).query();
    const bool there = attached.next();
    attached.close();
    if (there)
        run(QStringLiteral("DETACH DATABASE pv"));
}

void ImportPreview::dropCopies() {
    run(QStringLiteral("DROP TRIGGER IF EXISTS temp.pv_acts_u"));
    run(QStringLiteral("DROP TABLE IF EXISTS temp.pv_acts"));
    for (const Copied& t : copiedTables())
        run(QStringLiteral("DROP TABLE IF EXISTS pv.") + QString::fromLatin1(t.copy));
    for (const char* table : {"pv_unseen", "pv_out"})
        run(QStringLiteral("DROP TABLE IF EXISTS pv.") + QString::fromLatin1(table));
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
        const ListSummary& summary = details ? list(static_cast<List>(l)) : lists_[static_cast<size_t>(l)];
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
