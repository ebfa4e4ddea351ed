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
#include <queue>

namespace interchange {

using namespace exportfields;

namespace {

// A set's query in its parts: the select list (the entry's key, parent, level, two more fixed
// columns: the name's type, or whether the service item's row exists; whether the entry is marked
// exported; then the cells), the table the keys are found on with its alias and the joins of the
// other tables, and the key column.
struct SetQuery {
    QString select;
    const char* from;
    const char* joins;
    const char* key;
};

ExportSet::Member readMember(const dao::ForwardReader& r, const CellColumns& cells) {
    ExportSet::Member m;
    m.key = r.toInt(0);
    m.parent = r.toInt(1);
    m.level = static_cast<int>(r.toInt(2));
    m.type = static_cast<int>(r.toInt(3));
    m.found = m.type != 0;
    m.marked = r.toInt(4) != 0;
    m.cells = cells.read(r, 5);
    return m;
}

// The rows of the entries with these keys, each key once, in one query over them all.
std::vector<ExportSet::Member> readMembers(const SetQuery& q, const std::vector<qint64>& ids,
                                           const CellColumns& cells) {
    std::vector<ExportSet::Member> members;
    if (ids.empty())
        return members;
    std::vector<qint64> keys = ids;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    dao::Statement query =
        exportQuery(QStringLiteral("SELECT %1 FROM json_each(?1) w CROSS JOIN %2 ON %3 = w.value %4")
                        .arg(q.select, QLatin1String(q.from), QLatin1String(q.key), QLatin1String(q.joins)));
    try {
        query.bindText(1, idArray(keys));
        dao::ForwardReader r = query.query();
        while (r.next())
            members.push_back(readMember(r, cells));
        r.close();
    } catch (const dao::DbError&) {
        query.close();
        HandleDamagedFile();
    }
    query.close();
    return members;
}

// The rows of the entries with these keys and all their ancestors, each key once; a parent that
// is no entry ends its chain, and so does one already reached (a chain that comes round to
// itself). One walk up the list reads them: it takes the highest key waiting next, reads its row
// and puts its parent in line. It goes through the tables once, from their end, visiting each
// page while it is at hand (parents are made before their children and so lie close below them),
// and reads each row once, where a walk that first found the keys and a query that then read
// their rows went through the same pages twice.
std::vector<ExportSet::Member> readMembersWithAncestors(const SetQuery& q, const std::vector<qint64>& ids,
                                                        const CellColumns& cells) {
    std::vector<ExportSet::Member> members;
    if (ids.empty())
        return members;
    std::priority_queue<qint64> waiting;
    QSet<qint64> queued;
    queued.reserve(static_cast<qsizetype>(ids.size()) * 3);
    for (const qint64 id : ids)
        if (!queued.contains(id)) {
            queued.insert(id);
            waiting.push(id);
        }
    dao::Statement row =
        exportQuery(QStringLiteral("SELECT %1 FROM %2 %3 WHERE %4 = ?1")
                        .arg(q.select, QLatin1String(q.from), QLatin1String(q.joins), QLatin1String(q.key)));
    try {
        while (!waiting.empty()) {
            row.bindInt(1, waiting.top());
            waiting.pop();
            dao::ForwardReader r = row.query();
            while (r.next()) {
                members.push_back(readMember(r, cells));
                const qint64 parent = members.back().parent;
                if (!queued.contains(parent)) {
                    queued.insert(parent);
                    waiting.push(parent);
                }
            }
            r.close();
        }
    } catch (const dao::DbError&) {
        row.close();
        HandleDamagedFile();
    }
    row.close();
    return members;
}

} // namespace

void ExportSet::AddItems(const std::vector<qint64>& keys, std::vector<Member>&& rows, bool withAncestors) {
    QHash<qint64, size_t> rowOf;
    rowOf.reserve(static_cast<qsizetype>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        rowOf.insert(rows[i].key, i); // keys are unique on every list
    // A key has one row (the last of its key, should a damaged list hold two): a row taken is the
    // key taken.
    std::vector<bool> taken(rows.size());
    auto append = [&](size_t row) {
        if (taken[row])
            return;
        taken[row] = true;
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
        const qsizetype before = seen[which].size();
        seen[which].insert(id); // one look-up: the set grows when the ID is new
        if (seen[which].size() != before)
            ids[which].push_back(id);
    };
    for (const ExportActivity& a : rows) {
        use(CustJobs, a.custJobId);
        use(Classes, a.classId);
        use(Employees, a.nameId);
        use(Items, a.serviceId);
    }

    sets_[CustJobs].AddItems(
        ids[CustJobs],
        readMembersWithAncestors(
            {QStringLiteral(
                 "ci.\"Name ID\", ifnull(ci.\"Parent\", 0), ci.\"Indent Level\", 1, n.\"Exported\" IS -1") +
                 custCells().selectList(),
             "\"Customer Info\" ci",
             "LEFT JOIN \"Names\" n ON n.\"ID\" = ci.\"Name ID\""
             " LEFT JOIN \"Job Info\" j ON j.\"Cust ID\" = ci.\"ID\""
             " LEFT JOIN \"Contact Info\" c ON c.\"Ref ID\" = ci.\"Name ID\"",
             "ci.\"Name ID\""},
            ids[CustJobs], custCells()),
        true);

    std::vector<ExportSet::Member> names = readMembers(
        {QStringLiteral("n.\"ID\", 0, 0, n.\"Type\", 0") + nameCells().selectList(), "\"Names\" n",
         "LEFT JOIN \"Employee Info\" e ON n.\"Type\" = 1 AND e.\"Name ID\" = n.\"ID\""
         " LEFT JOIN \"Vendor Info\" v ON n.\"Type\" = 2 AND v.\"Name ID\" = n.\"ID\""
         " LEFT JOIN \"Contact Info\" c ON n.\"Type\" IN (2, 3) AND c.\"Ref ID\" = n.\"ID\"",
         "n.\"ID\""},
        ids[Employees], nameCells());
    // Each name list keeps the order of first use. Only a name's own list is joined: employees
    // have no contact row. Each row goes to its list once, moved there with its cells.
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
        readMembersWithAncestors(
            {QStringLiteral("k.\"ID\", ifnull(k.\"Parent\", 0), k.\"Indent Level\", 1, 0") +
                 classCells().selectList(),
             "\"Classes\" k", "", "k.\"ID\""},
            ids[Classes], classCells()),
        true);

    sets_[Items].AddItems(
        ids[Items],
        readMembersWithAncestors(
            {QStringLiteral("s.\"Item ID\", ifnull(s.\"Parent\", 0), s.\"Indent Level\", "
                            "i.\"ID\" IS NOT NULL, 0") +
                 itemCells().selectList(),
             "\"Service Item Info\" s", "LEFT JOIN \"Items\" i ON i.\"ID\" = s.\"Item ID\"", "s.\"Item ID\""},
            ids[Items], itemCells()),
        true);

    qint64 total = rows.empty() ? 0 : static_cast<qint64>(rows.size()) + 1;
    for (const ExportSet& set : sets_)
        total += set.Count() > 0 ? set.Count() + 1 : 0;
    return total;
}

} // namespace interchange
