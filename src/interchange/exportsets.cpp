// The list entries an export writes: read in one query per list over the IDs the activities use,
// ancestors first.

#include "interchange/exportfields.h"
#include "interchange/timeexport.h"

#include "store/access.h"
#include "store/shared.h"
#include "store/state.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace interchange {

using namespace exportfields;

namespace {

// Where a list with levels keeps an entry's parent: the table, the column of the entry's key and
// the column of its parent's.
struct Levels {
    const char* table;
    const char* keyColumn;
    const char* parentColumn;
};

// The keys ids and all their ancestors on the table, each once, in key order; a parent that is no
// entry ends its chain. The walk takes the highest key waiting next: it goes through the table
// once, from its end, visiting each page while it is at hand, since parents are made before their
// children and so lie close below them.
std::vector<qint64> withAncestors(const std::vector<qint64>& ids, const Levels& levels) {
    dao::Statement walk =
        exportQuery(QStringLiteral("WITH RECURSIVE w(value) AS (SELECT value FROM json_each(?1) UNION "
                                   "SELECT CAST(ifnull(t.\"%3\", 0) AS INTEGER) FROM w CROSS JOIN \"%1\" t "
                                   "ON t.\"%2\" = w.value ORDER BY 1 DESC) SELECT value FROM w")
                        .arg(QLatin1String(levels.table), QLatin1String(levels.keyColumn),
                             QLatin1String(levels.parentColumn)));
    std::vector<qint64> keys;
    try {
        walk.bindText(1, idArray(ids));
        dao::ForwardReader r = walk.query();
        while (r.next())
            keys.push_back(r.toInt(0));
        r.close();
    } catch (const dao::DbError&) {
        walk.close();
        HandleDamagedFile();
    }
    walk.close();
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Reads the rows of a set's query: the entry's key, parent, level, two more fixed columns (the
// name's type, or whether the service item's row exists; whether the entry is marked exported),
// then the cells. With levels, the entries' ancestors are read too. All rows come from one pass
// over the keys in key order, each row once: on a large list page after page, an ancestor beside
// its children, rather than a pass for each level, each reading the same pages again.
std::vector<ExportSet::Member> readMembers(const QString& sql, const std::vector<qint64>& ids,
                                           const CellColumns& cells, const Levels* levels) {
    std::vector<ExportSet::Member> members;
    if (ids.empty())
        return members;
    std::vector<qint64> keys = ids;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (levels)
        keys = withAncestors(keys, *levels);
    dao::Statement query = exportQuery(sql);
    try {
        query.bindText(1, idArray(keys));
        dao::ForwardReader r = query.query();
        while (r.next()) {
            ExportSet::Member m;
            m.key = r.toInt(0);
            m.parent = r.toInt(1);
            m.level = static_cast<int>(r.toInt(2));
            m.type = static_cast<int>(r.toInt(3));
            m.found = m.type != 0;
            m.marked = r.toInt(4) != 0;
            m.cells = cells.read(r, 5);
            members.push_back(std::move(m));
        }
        r.close();
    } catch (const dao::DbError&) {
        query.close();
        HandleDamagedFile();
    }
    query.close();
    return members;
}

} // namespace

void ExportSet::AddItems(const std::vector<qint64>& keys, std::vector<Member>&& rows, bool withAncestors) {
    QHash<qint64, size_t> rowOf;
    rowOf.reserve(static_cast<qsizetype>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        rowOf.insert(rows[i].key, i); // keys are unique on every list
    QSet<qint64> added;
    auto append = [&](size_t row) {
        if (added.contains(rows[row].key))
            return;
        added.insert(rows[row].key);
        // Each row joins once; its key, parent and level stay readable for the walks after.
        members_.push_back(std::move(rows[row]));
    };
    std::vector<std::optional<size_t>> ancestors;
    for (const qint64 key : keys) {
        const auto found = rowOf.constFind(key);
        if (found == rowOf.constEnd())
            continue;
        if (withAncestors) {
            const Member& entry = rows[*found];
            // A missing ancestor ends the walk; the places above it stay empty and are skipped.
            ancestors.assign(static_cast<size_t>(std::max(0, entry.level)), std::nullopt);
            qint64 parent = entry.parent;
            for (size_t i = ancestors.size(); i-- > 0;) {
                const auto up = rowOf.constFind(parent);
                if (up == rowOf.constEnd())
                    break;
                ancestors[i] = *up;
                parent = rows[*up].parent;
            }
            for (const auto& ancestor : ancestors)
                if (ancestor)
                    append(*ancestor);
        }
        append(*found);
    }
}

// Each set is read in one query over the IDs the activities use (for the lists with levels, and
// their ancestors), with the columns its rows are written from. A name goes to the set of its
// Type.
qint64 ExportWriter::BuildExportSets(const std::vector<ExportActivity>& rows) {
    for (ExportSet& set : sets_)
        set.RemoveAll();
    // The IDs in the order the activities first use them, each once.
    std::array<std::vector<qint64>, SetCount> ids;
    std::array<QSet<qint64>, SetCount> seen;
    auto use = [&](SetIndex which, qint64 id) {
        if (!seen[which].contains(id)) {
            seen[which].insert(id);
            ids[which].push_back(id);
        }
    };
    static const Levels custLevels{"Customer Info", "Name ID", "Parent"};
    static const Levels classLevels{"Classes", "ID", "Parent"};
    static const Levels itemLevels{"Service Item Info", "Item ID", "Parent"};
    for (const ExportActivity& a : rows) {
        use(CustJobs, a.custJobId);
        use(Classes, a.classId);
        use(Employees, a.nameId);
        use(Items, a.serviceId);
    }

    sets_[CustJobs].AddItems(
        ids[CustJobs],
        readMembers(QStringLiteral("SELECT ci.\"Name ID\", ifnull(ci.\"Parent\", 0), ci.\"Indent Level\", 1, "
                                   "n.\"Exported\" IS -1") +
                        custCells().selectList() +
                        QStringLiteral(" FROM json_each(:PIDs) w CROSS JOIN \"Customer Info\" ci"
                                       " ON ci.\"Name ID\" = w.value"
                                       " LEFT JOIN \"Names\" n ON n.\"ID\" = ci.\"Name ID\""
                                       " LEFT JOIN \"Job Info\" j ON j.\"Cust ID\" = ci.\"ID\""
                                       " LEFT JOIN \"Contact Info\" c ON c.\"Ref ID\" = ci.\"Name ID\""),
                    ids[CustJobs], custCells(), &custLevels),
        true);

    std::vector<ExportSet::Member> names = readMembers(
        QStringLiteral("SELECT n.\"ID\", 0, 0, n.\"Type\", 0") + nameCells().selectList() +
            QStringLiteral(
                " FROM json_each(:PIDs) w CROSS JOIN \"Names\" n ON n.\"ID\" = w.value"
                " LEFT JOIN \"Employee Info\" e ON n.\"Type\" = 1 AND e.\"Name ID\" = n.\"ID\""
                " LEFT JOIN \"Vendor Info\" v ON n.\"Type\" = 2 AND v.\"Name ID\" = n.\"ID\""
                " LEFT JOIN \"Contact Info\" c ON n.\"Type\" IN (2, 3) AND c.\"Ref ID\" = n.\"ID\""),
        ids[Employees], nameCells(), nullptr);
    // Each name list keeps the order of first use. Only a name's own list is joined: employees
    // have no contact row.
    // Each row goes to its list once, moved there with its cells.
    std::array<std::vector<ExportSet::Member>, 3> ofType;
    for (ExportSet::Member& m : names)
        if (m.type >= 1 && m.type <= 3)
            ofType[static_cast<size_t>(m.type - 1)].push_back(std::move(m));
    for (const SetIndex which : {Employees, Vendors, OtherNames}) {
        const int type = which == Employees ? 1 : which == Vendors ? 2 : 3;
        sets_[which].AddItems(ids[Employees], std::move(ofType[static_cast<size_t>(type - 1)]), false);
    }

    sets_[Classes].AddItems(
        ids[Classes],
        readMembers(QStringLiteral("SELECT k.\"ID\", ifnull(k.\"Parent\", 0), k.\"Indent Level\", 1, 0") +
                        classCells().selectList() +
                        QStringLiteral(" FROM json_each(:PIDs) w CROSS JOIN \"Classes\" k "
                                       "ON k.\"ID\" = w.value"),
                    ids[Classes], classCells(), &classLevels),
        true);

    sets_[Items].AddItems(
        ids[Items],
        readMembers(QStringLiteral("SELECT s.\"Item ID\", ifnull(s.\"Parent\", 0), s.\"Indent Level\", "
                                   "i.\"ID\" IS NOT NULL, 0") +
                        itemCells().selectList() +
                        QStringLiteral(" FROM json_each(:PIDs) w CROSS JOIN \"Service Item Info\" s"
                                       " ON s.\"Item ID\" = w.value"
                                       " LEFT JOIN \"Items\" i ON i.\"ID\" = s.\"Item ID\""),
                    ids[Items], itemCells(), &itemLevels),
        true);

    qint64 total = rows.empty() ? 0 : static_cast<qint64>(rows.size()) + 1;
    for (const ExportSet& set : sets_)
        total += set.Count() > 0 ? set.Count() + 1 : 0;
    return total;
}

} // namespace interchange
