#include "activities/timingstore.h"

#include "platform/oledate.h"
#include "store/access.h"

namespace {

const QString kActivities = QStringLiteral("Activities");

QString idCriteria(int activityId) {
    return QStringLiteral("ID = ") + QString::number(activityId);
}

} // namespace

// A record deleted meanwhile is simply not written, and a failing write does not stop the stop.
bool TimerFileTiming::storeDuration(int activityId, double duration) {
    try {
        dao::Recordset activities = GetRecordSet(kActivities, dao::dbOpenDynaset);
        activities.FindFirst(idCriteria(activityId));
        if (activities.NoMatch())
            return false;
        activities.Edit();
        activities.setValue(QStringLiteral("Duration"), duration);
        activities.Update();
        activities.Close();
        return true;
    } catch (const dao::DbError&) {
        return false;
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
