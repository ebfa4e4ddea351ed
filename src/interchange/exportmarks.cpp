#include "interchange/exportmarks.h"

#include "interchange/exportfields.h"

#include "store/access.h"
#include "store/state.h"

#include <algorithm>

namespace interchange::exportmarks {

namespace {

// From this many consecutive IDs on, the rows are marked as one range of keys: a walk along the
// table's pages instead of a search from the top of the table for each row.
constexpr size_t kRangeRun = 16;

// The statements that mark the rows of one table. Each names the rows it changes as it changes
// them (KeptKey), so that the export knows exactly which marks are its own: a failed rename takes
// back only those. A row already marked is left alone: rewritten, its page would go to the
// journal for nothing.
class Marker {
public:
    explicit Marker(const char* table) : table_(QLatin1String(table)) {}

    // The rows with IDs from first to last.
    void markRange(qint64 first, qint64 last, std::vector<qint64>& changed) {
        if (!range_.isOpen())
            range_ = prepare("UPDATE \"%1\" SET \"Exported\" = KeptKey(\"ID\", -1) "
                             "WHERE \"ID\" BETWEEN ?1 AND ?2 AND \"Exported\" IS NOT -1");
        range_.bindInt(1, first);
        range_.bindInt(2, last);
        range_.exec(changed);
    }

    // The rows with these IDs.
    void markList(const std::vector<qint64>& ids, std::vector<qint64>& changed) {
        if (ids.empty())
            return;
        dao::Statement mark = prepare("UPDATE \"%1\" SET \"Exported\" = KeptKey(\"ID\", -1) WHERE \"ID\" IN "
                                      "(SELECT value FROM json_each(?1)) AND \"Exported\" IS NOT -1");
        mark.bindText(1, exportfields::idArray(ids));
        mark.exec(changed);
    }

private:
    dao::Statement prepare(const char* sql) const {
        return exportfields::exportQuery(QString::fromLatin1(sql).arg(table_));
    }

    QString table_;
    dao::Statement range_;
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
                marker.markRange(keys[i], keys[end - 1], changed);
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

namespace {

// Runs a setting of the open timer file's connection; false when the engine refused it.
bool setSpill(const QString& value) {
    try {
        dao::Statement set = App().TimerDB.prepare(QStringLiteral("PRAGMA cache_spill = ") + value);
        set.exec();
        set.close();
        return true;
    } catch (const dao::DbError&) {
        return false;
    }
}

} // namespace

// Only a speed-up: where the engine refuses the setting, the pages spill as before.
ChangedPagesKept::ChangedPagesKept() {
    try {
        dao::Statement get = App().TimerDB.prepare(QStringLiteral("PRAGMA cache_spill"));
        dao::ForwardReader r = get.query();
        const qint64 pages = r.next() ? r.toInt(0) : -1;
        r.close();
        get.close();
        // 0: spilling is off already, nothing to raise.
        if (pages > 0 && setSpill(QString::number(-kKeptKiB)))
            before_ = pages;
    } catch (const dao::DbError&) {
    }
}

ChangedPagesKept::~ChangedPagesKept() {
    if (before_ > 0)
        setSpill(QString::number(before_));
}

} // namespace interchange::exportmarks
