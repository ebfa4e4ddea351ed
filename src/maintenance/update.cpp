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
#include <limits>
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

QString quoted(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

int findField(const std::vector<dao::FieldInfo>& fields, const QString& name) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

bool hasOldIdIndex(const dao::TableDef& def) {
    for (const auto& index : def.indexes)
        if (!index.fields.isEmpty() &&
            index.fields.first().compare(QLatin1String("Old ID"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// What a field holds, as far as copying a stored value unchanged is concerned.
enum class Kind { Whole, Flag, Real, Text, Bytes };

Kind kindOf(dao::FieldType type) {
    switch (type) {
    case dao::FieldType::Boolean:
        return Kind::Flag;
    case dao::FieldType::Integer:
    case dao::FieldType::Long:
        return Kind::Whole;
    case dao::FieldType::Double:
    case dao::FieldType::Date:
        return Kind::Real;
    case dao::FieldType::Binary:
        return Kind::Bytes;
    case dao::FieldType::Text:
    case dao::FieldType::Memo:
        break;
    }
    return Kind::Text;
}

// An SQL condition, true when the stored value of column is what a recordset would store in the
// field `to` after reading it from a field of type `from`: then the value can be copied as it is.
// Empty when values of that field can never be copied unread.
QString keptAsItIs(const QString& column, dao::FieldType from, const dao::FieldInfo& to) {
    if (kindOf(from) != kindOf(to.type))
        return {};
    const QString x = column;
    const QString isInteger = QStringLiteral("typeof(") + x + QStringLiteral(") = 'integer'");
    const QString isText = QStringLiteral("typeof(") + x + QStringLiteral(") = 'text'");
    QString kept;
    switch (to.type) {
    case dao::FieldType::Boolean:
        kept = isInteger + QStringLiteral(" AND ") + x + QStringLiteral(" IN (0, -1)");
        break;
    case dao::FieldType::Integer:
        kept = isInteger + QStringLiteral(" AND ") + x + QStringLiteral(" BETWEEN -32768 AND 32767");
        break;
    case dao::FieldType::Long:
        kept =
            isInteger + QStringLiteral(" AND ") + x + QStringLiteral(" BETWEEN -2147483648 AND 2147483647");
        break;
    case dao::FieldType::Double:
    case dao::FieldType::Date:
        // a whole number beyond 2^53 would lose digits on its way through a double
        kept = QStringLiteral("typeof(") + x + QStringLiteral(") = 'real' OR (") + isInteger +
               QStringLiteral(" AND ") + x +
               QStringLiteral(" BETWEEN -9007199254740992 AND 9007199254740992)");
        break;
    case dao::FieldType::Text:
        // UTF-8 never has fewer bytes than the text has characters
        kept = isText;
        if (to.size > 0)
            kept += QStringLiteral(" AND length(CAST(") + x + QStringLiteral(" AS BLOB)) <= ") +
                    QString::number(to.size);
        break;
    case dao::FieldType::Memo:
        kept = isText;
        break;
    case dao::FieldType::Binary:
        kept = QStringLiteral("typeof(") + x + QStringLiteral(") = 'blob'");
        break;
    }
    return QStringLiteral("(") + x + QStringLiteral(" IS NULL OR (") + kept + QStringLiteral("))");
}

// Rows copied by one statement between two looks at the Cancel button.
constexpr qint64 kRowsPerStep = 8192;

struct BulkPlan {
    const dao::TableDef& oldDef;
    const dao::TableDef& workDef;
    const std::vector<int>& destination;  // work field of each old column, or -1
    const std::vector<QString>& refersTo; // table each old column refers to, or empty
    int oldKeyColumn;                     // the old column of the work table's key, or -1
    QString keyField;                     // the first field of the work table's "PrimaryKey"
    bool keyIsId;
    int workOldId;
    int nameColumn; // the old column whose names give "UnQualName", or -1
    int workUnqualified;
};

enum BulkOutcome {
    BulkCopied = TimerFileUpdate::Updated,
    BulkCancelled = TimerFileUpdate::Cancelled,
    NotInBulk = 3
};

bool anyRow(dao::Database& db, const QString& sql) {
    dao::Statement probe = db.prepare(sql);
    auto rows = probe.query();
    const bool found = rows.next();
    rows.close();
    probe.close();
    return found;
}

// Copies one table of the attached old file with a few statements, when that gives exactly what
// copying its rows one by one through a recordset gives: every value stays as it is stored, no key
// meets a row of the template, and references can be looked up by "Old ID" in the work file. The
// caller holds a transaction level for the table and gives it up unless the answer is BulkCopied.
int copyInBulk(dao::Database& work, const BulkPlan& p, const QSet<QString>& foundByOldId,
               platform::Progress& progress, qint64& done) {
    const auto& oldFields = p.oldDef.fields;
    const auto& workFields = p.workDef.fields;
    // Old keys are unique and whole, so that "Old ID" names one row.
    if (p.workOldId < 0 || oldFields.empty() || !oldFields.front().autoIncrement)
        return NotInBulk;
    const QString table = quoted(p.workDef.name);
    const QString oldTable = quoted(p.oldDef.name);
    if (anyRow(work, QStringLiteral("SELECT 1 FROM main.") + table +
                         QStringLiteral(" WHERE \"Old ID\" IS NOT NULL LIMIT 1")))
        return NotInBulk; // a template row that carries an old key of its own

    const QString oldKey = QStringLiteral("o.") + quoted(oldFields.front().name);
    QStringList kept{QStringLiteral("typeof(") + oldKey + QStringLiteral(") = 'integer' AND ") + oldKey +
                     QStringLiteral(" BETWEEN -2147483648 AND 2147483647")};
    QStringList targets, values;
    QStringList sameTable; // fields naming rows of their own table
    QString keyValue = p.keyIsId ? oldKey : QString();
    const int columns = static_cast<int>(oldFields.size());
    for (int c = 1; c < columns; ++c) {
        const int f = p.destination[static_cast<size_t>(c)];
        const QString& referred = p.refersTo[static_cast<size_t>(c)];
        if (f < 0)
            continue;
        const QString column = QStringLiteral("o.") + quoted(oldFields[static_cast<size_t>(c)].name);
        const QString condition =
            keptAsItIs(column, oldFields[static_cast<size_t>(c)].type, workFields[static_cast<size_t>(f)]);
        if (condition.isEmpty())
            return NotInBulk;
        kept << condition;
        QString value = column;
        if (!referred.isEmpty()) {
            const dao::TableDef refDef = work.TableDefs(referred);
            if (!hasOldIdIndex(refDef) || findField(refDef.fields, QStringLiteral("Old ID")) < 0)
                return NotInBulk;
            if (refDef.name.compare(p.workDef.name, Qt::CaseInsensitive) == 0) {
                if (c == p.oldKeyColumn)
                    return NotInBulk;
                sameTable << quoted(workFields[static_cast<size_t>(f)].name);
            } else {
                // a table not copied yet holds only the template's rows, which must not answer for
                // an old key
                const QString refKey = refDef.name.toLower();
                if (!foundByOldId.contains(refKey) &&
                    anyRow(work, QStringLiteral("SELECT 1 FROM main.") + quoted(refDef.name) +
                                     QStringLiteral(" WHERE \"Old ID\" IS NOT NULL LIMIT 1")))
                    return NotInBulk;
                value = QStringLiteral("coalesce((SELECT r.rowid FROM main.") + quoted(refDef.name) +
                        QStringLiteral(" AS r WHERE r.\"Old ID\" = ") + column + QStringLiteral("), ") +
                        column + QLatin1Char(')');
            }
        }
        if (c == p.oldKeyColumn)
            keyValue = value;
        targets << quoted(workFields[static_cast<size_t>(f)].name);
        values << value;
    }
    if (!p.keyIsId && p.oldKeyColumn >= 0 && keyValue.isEmpty())
        return NotInBulk;
    const dao::FieldInfo* unqualified =
        p.nameColumn >= 0 ? &workFields[static_cast<size_t>(p.workUnqualified)] : nullptr;
    // a name left Null leaves "UnQualName" as the old row has it, or Null
    if (unqualified &&
        ((unqualified->type != dao::FieldType::Text && unqualified->type != dao::FieldType::Memo) ||
         !unqualified->defaultValue.isNull()))
        return NotInBulk;
    // Every old row is looked at before it is copied: a value that would be converted, or a key
    // the template holds already (that row is replaced, not added), leaves the table to the
    // row-by-row copy.
    QString odd =
        QStringLiteral("NOT coalesce((") + kept.join(QStringLiteral(") AND (")) + QStringLiteral("), 0)");
    if (!keyValue.isEmpty())
        odd += QStringLiteral(" OR (") + keyValue + QStringLiteral(") IN (SELECT t.") + quoted(p.keyField) +
               QStringLiteral(" FROM main.") + table + QStringLiteral(" AS t)");

    // Names shown indented: worked out here, then written with their rows from a table of their own
    // that the connection forgets when it closes.
    if (unqualified) {
        work.prepare(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"indented names\" (\"Shown\" TEXT)"))
            .exec();
        work.prepare(QStringLiteral("DELETE FROM temp.\"indented names\"")).exec();
        const QString name = QStringLiteral("o.") + quoted(oldFields[static_cast<size_t>(p.nameColumn)].name);
        dao::Statement read = work.prepare(
            QStringLiteral("SELECT ") + oldKey + QStringLiteral(", ") + name + QStringLiteral(" FROM old.") +
            oldTable + QStringLiteral(" AS o WHERE ") + name + QStringLiteral(" IS NOT NULL"));
        dao::Statement write = work.prepare(
            QStringLiteral("INSERT INTO temp.\"indented names\" (rowid, \"Shown\") VALUES (?1, ?2)"));
        qint64 written = 0;
        for (auto rows = read.query(); rows.next();) {
            const QString shown = IndentName(rows.toString(1));
            // a row whose indented name does not fit would not be copied at all
            if (unqualified->type == dao::FieldType::Text && unqualified->size > 0 &&
                shown.size() > unqualified->size)
                return NotInBulk;
            write.bindInt(1, rows.toInt(0));
            write.bindText(2, shown);
            write.exec();
            if ((++written & 0xfff) == 0 && progress.cancelRequested())
                return BulkCancelled;
        }
        read.close();
        write.close();
        const QString lookUp =
            QStringLiteral("(SELECT i.\"Shown\" FROM temp.\"indented names\" AS i WHERE i.rowid = ") +
            oldKey + QLatin1Char(')');
        const QString target = quoted(unqualified->name);
        const qsizetype at = targets.indexOf(target);
        if (at >= 0)
            values[at] = QStringLiteral("CASE WHEN ") + name + QStringLiteral(" IS NULL THEN ") + values[at] +
                         QStringLiteral(" ELSE ") + lookUp + QStringLiteral(" END");
        else {
            targets << target;
            values << lookUp;
        }
    }

    // The rows in their old order, so that new keys come out as they would one by one; a step at a
    // time, so that Cancel is heard while a large table is copied.
    targets << QStringLiteral("\"Old ID\"");
    values << oldKey;
    const QString step = QStringLiteral(" FROM old.") + oldTable +
                         QStringLiteral(" AS o WHERE o.rowid > ?1 AND o.rowid <= ?2");
    dao::Statement check = work.prepare(QStringLiteral("SELECT 1") + step + QStringLiteral(" AND (") + odd +
                                        QStringLiteral(") LIMIT 1"));
    dao::Statement insert =
        work.prepare(QStringLiteral("INSERT INTO main.") + table + QStringLiteral(" (") +
                     targets.join(QLatin1Char(',')) + QStringLiteral(") SELECT ") +
                     values.join(QLatin1Char(',')) + step + QStringLiteral(" ORDER BY o.rowid"));
    dao::Statement stepEnd =
        work.prepare(QStringLiteral("SELECT max(r) FROM (SELECT o.rowid AS r FROM old.") + oldTable +
                     QStringLiteral(" AS o WHERE o.rowid > ?1 ORDER BY o.rowid LIMIT ?2)"));
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        stepEnd.bindInt(1, after);
        stepEnd.bindInt(2, kRowsPerStep);
        auto last = stepEnd.query();
        if (!last.next() || last.isNull(0))
            break;
        const qint64 upTo = last.toInt(0);
        last.close();
        check.bindInt(1, after);
        check.bindInt(2, upTo);
        auto found = check.query();
        const bool anyOdd = found.next();
        found.close();
        if (anyOdd)
            return NotInBulk;
        insert.bindInt(1, after);
        insert.bindInt(2, upTo);
        done += insert.exec();
        progress.setValue(done);
        after = upTo;
        if (progress.cancelRequested())
            return BulkCancelled;
    }
    check.close();
    insert.close();
    stepEnd.close();

    // A field naming a row of its own table: the rows were written with the old keys, now every
    // one that names a copied row names its new key; others (-1 for the top level) stay.
    for (const QString& field : sameTable) {
        work.prepare(QStringLiteral("UPDATE main.") + table + QStringLiteral(" AS t SET ") + field +
                     QStringLiteral(" = m.rowid FROM main.") + table +
                     QStringLiteral(" AS m WHERE m.\"Old ID\" = t.") + field +
                     QStringLiteral(" AND t.\"Old ID\" IS NOT NULL"))
            .exec();
        if (progress.cancelRequested())
            return BulkCancelled;
    }

    return progress.cancelRequested() ? BulkCancelled : BulkCopied;
}

} // namespace

int TimerFileUpdate::DoUpdate() {
    if (setBusyPointer)
        setBusyPointer(true);
    ReturnVal = Updated;
    skipped_ = 0;
    inBulk_.clear();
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
        dao::DBEngine::CompactDatabase(App().TemplateFilePath, work, true);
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

    // Sizing the bar, and the old layout of every table.
    const bool fillUnqualified = OldVer < kFirstWithUnqualified;
    qint64 total = 0;
    QHash<QString, qint64> rowCounts;
    QHash<QString, dao::TableDef> oldDefs;
    for (const QString& t : tables) {
        qint64 rows = 0;
        {
            auto rs = oldDb.OpenRecordset(t, dao::dbOpenTable);
            rows = rs.RecordCount();
            rs.Close();
        }
        rowCounts.insert(t, rows);
        oldDefs.insert(t, oldDb.TableDefs(t));
        total += rows;
        if (progress_.cancelRequested())
            return Cancelled;
    }
    const qint64 range = std::llround(std::nearbyint(static_cast<double>(total) + 6.0));
    progress_.setRange(range);
    qint64 done = 0;

    // From here the old file is read through the work file's connection, so that rows can go from
    // one to the other in a single statement. It is still only read.
    closeQuietly(oldDb);
    {
        dao::Statement attach = workDb.prepare(QStringLiteral("ATTACH DATABASE ?1 AS old"));
        attach.bindText(1, path);
        attach.exec();
        attach.close();
        // the new file's indexes grow in an order of their own: keep their pages in memory
        dao::Statement cache = workDb.prepare(QStringLiteral("PRAGMA main.cache_size = -65536"));
        cache.exec();
        cache.close();
    }

    dao::Transaction transaction;
    // The triggers that keep the info rows' copies of the names the service item list is ordered by
    // would write every copied info row a second time: they are put off, with the index over the
    // copies, and the copies set once, for every row, when all is copied; then the index is built.
    std::vector<std::pair<QString, QString>> putOff; // type and name, text
    {
        dao::Statement read = workDb.prepare(QStringLiteral(
            "SELECT type, name, sql FROM main.sqlite_master WHERE sql IS NOT NULL AND ((type = 'trigger' "
            "AND tbl_name IN ('Items', 'Service Item Info')) OR (type = 'index' AND name = 'Service Item "
            "Info.List Order')) ORDER BY type, name"));
        for (auto rows = read.query(); rows.next();)
            putOff.emplace_back(rows.toString(0).toUpper() + QLatin1Char(' ') + quoted(rows.toString(1)),
                                rows.toString(2));
        read.close();
        for (const auto& object : putOff)
            workDb.prepare(QStringLiteral("DROP ") + object.first).exec();
    }
    // referred table (lower case) -> old ID -> new ID, for the row-by-row copy; a map, so that
    // pointers to its values stay good
    std::map<QString, QHash<qint64, qint64>> newKeys;
    // Tables whose copied rows, and only those, carry their old keys in "Old ID": references to them
    // can be looked up in the work file.
    QSet<QString> foundByOldId;
    QSet<QString> copiedInBulk, keysRead;
    // The keys of a table copied in bulk are read back from the file when a row-by-row copy needs them.
    auto keysOf = [&](const QString& referred) -> QHash<qint64, qint64>* {
        const QString key = referred.toLower();
        auto& keys = newKeys[key];
        if (copiedInBulk.contains(key) && !keysRead.contains(key)) {
            keysRead.insert(key);
            const QString name = workDb.TableDefs(referred).name;
            dao::Statement read =
                workDb.prepare(QStringLiteral("SELECT \"Old ID\", rowid FROM main.") + quoted(name) +
                               QStringLiteral(" WHERE \"Old ID\" IS NOT NULL"));
            for (auto rows = read.query(); rows.next();)
                keys.insert(rows.toInt(0), rows.toInt(1));
            read.close();
        }
        return &keys;
    };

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
        const dao::TableDef& oldDef = oldDefs[table];
        const QString keyField = primary->fields.first();
        const int workKeyField = findField(workDef.fields, keyField);
        const int workOldId = findField(workDef.fields, QStringLiteral("Old ID"));
        const bool keyIsId = keyField.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;

        // Where each old field goes (-1: the new table has no such field, or it is the key the
        // engine gives), and which table a field refers to.
        const int columns = static_cast<int>(oldDef.fields.size());
        std::vector<int> destination(static_cast<size_t>(columns), -1);
        std::vector<QString> refersTo(static_cast<size_t>(columns));
        int oldKeyColumn = -1;
        for (int c = 1; c < columns; ++c) {
            const QString& name = oldDef.fields[static_cast<size_t>(c)].name;
            const int f = findField(workDef.fields, name);
            if (f >= 0 && !workDef.fields[static_cast<size_t>(f)].autoIncrement && f != workOldId)
                destination[static_cast<size_t>(c)] = f;
            for (const auto& ref : kReferences)
                if (table.compare(QLatin1String(ref.table), Qt::CaseInsensitive) == 0 &&
                    name.compare(QLatin1String(ref.field), Qt::CaseInsensitive) == 0)
                    refersTo[static_cast<size_t>(c)] = QString::fromLatin1(ref.refersTo);
            if (f == workKeyField)
                oldKeyColumn = c;
        }
        const QString nameField = qualifiedNameField(table);
        const int nameColumn = nameField.isEmpty() ? -1 : findField(oldDef.fields, nameField);
        const int workUnqualified = findField(workDef.fields, QStringLiteral("UnQualName"));
        const bool fillHere = fillUnqualified && nameColumn >= 0 && workUnqualified >= 0;

        if (!copyRowByRow) {
            const qint64 doneBefore = done;
            dao::Transaction step;
            int outcome = Failed;
            try {
                const BulkPlan plan{oldDef,         workDef,      destination,
                                    refersTo,       oldKeyColumn, keyField,
                                    keyIsId,        workOldId,    fillHere ? nameColumn : -1,
                                    workUnqualified};
                outcome = copyInBulk(workDb, plan, foundByOldId, progress_, done);
            } catch (const dao::DbError& e) {
                // SQLite gives the whole transaction up on a full disk: nothing more can be kept.
                if (e.number() == dao::errDiskFull)
                    throw;
            }
            if (outcome == Cancelled)
                return Cancelled;
            if (outcome == Updated) {
                step.commit();
                copiedInBulk.insert(tableKey);
                foundByOldId.insert(tableKey);
                inBulk_ << table;
                continue;
            }
            // rows that need converting, or keys that collide: every row on its own, as below
            step.rollback();
            done = doneBefore;
            progress_.setValue(done);
        }
        // Whether "Old ID" will name exactly the rows copied here: the template's own rows carry
        // none, and no template row is replaced twice.
        bool oldIdsFound = workOldId >= 0 && !oldDef.fields.empty() && oldDef.fields.front().autoIncrement &&
                           !anyRow(workDb, QStringLiteral("SELECT 1 FROM main.") + quoted(workDef.name) +
                                               QStringLiteral(" WHERE \"Old ID\" IS NOT NULL LIMIT 1"));
        QSet<qint64> replaced;

        std::vector<QHash<qint64, qint64>*> translation(static_cast<size_t>(columns), nullptr);
        for (int c = 1; c < columns; ++c)
            if (!refersTo[static_cast<size_t>(c)].isEmpty())
                translation[static_cast<size_t>(c)] = keysOf(refersTo[static_cast<size_t>(c)]);
        auto& keys = *keysOf(table);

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

        QStringList oldColumns;
        for (const auto& field : oldDef.fields)
            oldColumns << QStringLiteral("o.") + quoted(field.name);
        dao::Statement read = workDb.prepare(QStringLiteral("SELECT ") + oldColumns.join(QLatin1Char(',')) +
                                             QStringLiteral(" FROM old.") + quoted(oldDef.name) +
                                             QStringLiteral(" AS o ORDER BY o.rowid"));
        dao::ForwardReader source = read.query();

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
                    if (replaced.contains(key.toLongLong()))
                        oldIdsFound = false;
                    replaced.insert(key.toLongLong());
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
        read.close();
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
        if (oldIdsFound)
            foundByOldId.insert(tableKey);
        if (progress_.cancelRequested())
            return Cancelled;
    }
    if (!putOff.empty()) {
        workDb.QueryDefs(QStringLiteral("Service Item Info Sort Names")).Execute();
        for (const auto& object : putOff) // the index first
            workDb.prepare(object.second).exec();
    }
    progress_.setValue(++done);
    if (stampVersion) {
        dao::Statement stamp =
            workDb.prepare(QStringLiteral("UPDATE \"Version\" SET \"Version Number\" = ?1 WHERE rowid = "
                                          "(SELECT min(rowid) FROM \"Version\")"));
        stamp.bindInt(1, *stampVersion);
        stamp.exec();
        stamp.close();
    }
    transaction.commit();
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
