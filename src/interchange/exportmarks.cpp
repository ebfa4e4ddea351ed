#include "interchange/exportmarks.h"

#include "interchange/exportfields.h"

#include "store/access.h"

#include <algorithm>

namespace interchange::exportmarks {

namespace {

// From this many consecutive IDs on, the rows are marked as one range of keys: a walk along the
// table's pages instead of a search from the top of the table for each row. A longer run goes in
// ranges of at most kRangeMost IDs, so that the pages its reading brought in are still in the page
// cache when they are marked.
constexpr size_t kRangeRun = 16;
constexpr size_t kRangeMost = 2048;

// The rows of one table still to be marked: read first, so that the export knows exactly which
// rows this run changes (a failed rename takes back only those), then marked. (An UPDATE that
// names its rows itself, by RETURNING, costs twice as much as both statements.)
class Marker {
public:
    explicit Marker(const char* table) : table_(QLatin1String(table)) {}

    // The rows with IDs from first to last.
    void markRange(qint64 first, qint64 last, std::vector<qint64>& changed) {
        if (!rangeRead_.isOpen()) {
            rangeRead_ = prepare("SELECT \"ID\" FROM \"%1\" WHERE \"ID\" BETWEEN ?1 AND ?2 "
                                 "AND \"Exported\" IS NOT -1 ORDER BY \"ID\"");
            rangeMark_ = prepare("UPDATE \"%1\" SET \"Exported\" = -1 WHERE \"ID\" BETWEEN ?1 AND ?2 "
                                 "AND \"Exported\" IS NOT -1");
        }
        rangeRead_.bindInt(1, first);
        rangeRead_.bindInt(2, last);
        const size_t before = changed.size();
        readKeys(rangeRead_, changed);
        if (changed.size() == before)
            return;
        rangeMark_.bindInt(1, first);
        rangeMark_.bindInt(2, last);
        rangeMark_.exec();
    }

    // The rows with these IDs.
    void markList(const std::vector<qint64>& ids, std::vector<qint64>& changed) {
        if (ids.empty())
            return;
        dao::Statement read = prepare("SELECT t.\"ID\" FROM json_each(?1) AS k CROSS JOIN \"%1\" AS t "
                                      "ON t.\"ID\" = k.value WHERE t.\"Exported\" IS NOT -1");
        read.bindText(1, exportfields::idArray(ids));
        std::vector<qint64> unmarked;
        readKeys(read, unmarked);
        if (unmarked.empty())
            return;
        dao::Statement mark =
            prepare("UPDATE \"%1\" SET \"Exported\" = -1 WHERE \"ID\" IN (SELECT value FROM json_each(?1))");
        mark.bindText(1, exportfields::idArray(unmarked));
        mark.exec();
        changed.insert(changed.end(), unmarked.begin(), unmarked.end());
    }

private:
    dao::Statement prepare(const char* sql) const {
        return exportfields::exportQuery(QString::fromLatin1(sql).arg(table_));
    }
    static void readKeys(dao::Statement& read, std::vector<qint64>& keys) {
        dao::ForwardReader r = read.query();
        while (r.next())
            keys.push_back(r.toInt(0));
        r.close();
    }

    QString table_;
    dao::Statement rangeRead_;
    dao::Statement rangeMark_;
};

} // namespace

void markExported(const char* table, const std::vector<qint64>& ids, std::vector<qint64>& changed) {
    if (ids.empty())
        return;
    std::vector<qint64> keys = ids;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // Activities are mostly written in the order they were made, so their IDs come in long runs;
    // the entries of the lists lie scattered.
    std::vector<qint64> scattered;
    try {
        Marker marker(table);
        for (size_t i = 0; i < keys.size();) {
            size_t end = i + 1;
            while (end < keys.size() && keys[end] == keys[end - 1] + 1)
                ++end;
            if (end - i >= kRangeRun)
                for (size_t from = i; from < end; from += kRangeMost)
                    marker.markRange(keys[from], keys[std::min(end, from + kRangeMost) - 1], changed);
            else
                scattered.insert(scattered.end(), keys.begin() + static_cast<std::ptrdiff_t>(i),
                                 keys.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
        marker.markList(scattered, changed);
    } catch (const dao::DbError& e) {
        if (e.number() == dao::errDiskFull)
            throw;
        HandleDamagedFile();
    }
}

} // namespace interchange::exportmarks
