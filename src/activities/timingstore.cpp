#include "activities/timingstore.h"

#include "platform/oledate.h"
#include "store/access.h"
#include "store/state.h"

namespace {

const QString kActivities = QStringLiteral("Activities");

QString idCriteria(int activityId) {
    return QStringLiteral("ID = ") + QString::number(activityId);
}

// The per-file settings table has one column per setting, and a file's layout stays as it is: the
// open run is kept in a row of that table of its own, the settings being its first row. Its text
// columns hold the activity's ID, the run's start and its last write (date-time values as text).
constexpr int kRunRow = 2;
const QString kWriteDuration = QStringLiteral(R"(UPDATE "Activities" SET "Duration" = ?1 WHERE "ID" = ?2)");
const QString kWriteRun = QStringLiteral(
    R"(INSERT OR REPLACE INTO "Prefs - Startup" ("ID", "RecentDays", "ImportFile", "ExportFile") )"
    R"(VALUES (?1, ?2, ?3, ?4))");
const QString kReadRun = QStringLiteral(
    R"(SELECT "RecentDays", "ImportFile", "ExportFile" FROM "Prefs - Startup" WHERE "ID" = ?1)");
const QString kClearRun = QStringLiteral(R"(DELETE FROM "Prefs - Startup" WHERE "ID" = ?1)");
const QString kFacts = QStringLiteral(
    R"(SELECT n."NameStr", i."Name", a."UserDate", a."Duration" FROM "Activities" a )"
    R"(LEFT JOIN "Names" n ON n."ID" = a."CustJob ID" LEFT JOIN "Items" i ON i."ID" = a."Service ID" )"
    R"(WHERE a."ID" = ?1)");

QString moment(double value) {
    return QString::number(value, 'g', 17);
}

// Runs one statement on the open file; the number of rows it changed.
int exec(const QString& sql, const std::initializer_list<QVariant>& values) {
    dao::Statement statement = App().TimerDB.prepare(sql);
    int position = 1;
    for (const QVariant& value : values)
        statement.bind(position++, value);
    const int changed = statement.exec();
    statement.close();
    return changed;
}

} // namespace

// A record deleted meanwhile is simply not written, and a failing write does not stop the stop.
bool TimerFileTiming::storeDuration(int activityId, double duration) {
    try {
        dao::Transaction transaction;
        const bool written = exec(kWriteDuration, {duration, activityId}) > 0;
        exec(kClearRun, {kRunRow});
        transaction.commit();
        return written;
    } catch (const dao::DbError&) {
        return false;
    }
}

// A checkpoint never writes inside another run's transaction (an import, say), which may yet be
// rolled back: it waits for the next tick.
bool TimerFileTiming::checkpoint(const OpenRun& run, double duration) {
    if (!App().TimerDB.isOpen() || dao::DBEngine::Workspaces(0).transactionDepth() > 0)
        return false;
    try {
        dao::Transaction transaction;
        exec(kWriteDuration, {duration, run.activityId});
        exec(kWriteRun, {kRunRow, QString::number(run.activityId), moment(run.began), moment(run.lastWrite)});
        transaction.commit();
        return true;
    } catch (const dao::DbError&) {
        return false;
    }
}

bool TimerFileTiming::writeDuration(int activityId, double duration) {
    try {
        dao::Transaction transaction;
        const bool written = exec(kWriteDuration, {duration, activityId}) > 0;
        transaction.commit();
        return written;
    } catch (const dao::DbError&) {
        return false;
    }
}

std::optional<OpenRun> TimerFileTiming::openRun() {
    try {
        dao::Statement read = App().TimerDB.prepare(kReadRun);
        read.bindInt(1, kRunRow);
        dao::ForwardReader row = read.query();
        std::optional<OpenRun> run;
        if (row.next()) {
            bool idOk = false;
            bool beganOk = false;
            bool writeOk = false;
            OpenRun found;
            found.activityId = row.toString(0).trimmed().toInt(&idOk);
            found.began = row.toString(1).toDouble(&beganOk);
            found.lastWrite = row.toString(2).toDouble(&writeOk);
            if (idOk && beganOk && writeOk)
                run = found;
        }
        row.close();
        read.close();
        return run;
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
}

void TimerFileTiming::clearOpenRun() {
    try {
        exec(kClearRun, {kRunRow});
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
}

std::optional<ActivityFacts> TimerFileTiming::activityFacts(int activityId) {
    try {
        dao::Statement read = App().TimerDB.prepare(kFacts);
        read.bindInt(1, activityId);
        dao::ForwardReader row = read.query();
        std::optional<ActivityFacts> facts;
        if (row.next())
            facts = ActivityFacts{row.toString(0), row.toString(1), row.toDouble(2), row.toDouble(3)};
        row.close();
        read.close();
        return facts;
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
}

int TimerFileTiming::continueActivity(int activityId, double carry) {
    try {
        dao::Recordset activities = GetRecordSet(kActivities, dao::dbOpenDynaset);
        activities.FindFirst(idCriteria(activityId));
        if (activities.NoMatch())
            return -1;
        activities.Edit();
        activities.setValue(QStringLiteral("Duration"), ActivityClock::kMaxDuration);
        activities.Update();

        dao::Recordset source = activities.Clone();
        source.setBookmark(activities.bookmark());
        activities.AddNew();
        for (int f = 1; f < activities.fieldCount(); ++f)
            activities.Fields(f).setValue(source.Fields(f).Value());
        activities.setValue(QStringLiteral("CreateTime"), platform::oleNow());
        activities.setValue(QStringLiteral("UserDate"), platform::oleToday());
        activities.setValue(QStringLiteral("Duration"), carry);
        activities.setValue(QStringLiteral("Exported"), 0);
        activities.Update();
        activities.setBookmark(activities.LastModified());
        const int continuation = activities.value(QStringLiteral("ID")).toInt();
        source.Close();
        activities.Close();
        return continuation;
    } catch (const dao::DbError&) {
        HandleDamagedFile();
    }
}
