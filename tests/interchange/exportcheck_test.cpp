// The check before an export: each condition with and without it, the threshold setting, and
// what it tells people and scripts.

#include "interchange/exportcheck.h"
#include "platform/oledate.h"
#include "store/state.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace testing_support;
using interchange::ExportActivity;
using interchange::ExportCheck;

namespace {

// Dates are day counts, so one minute is 1/1440 of a day: 600 minutes gives 600/1440 ≈ 0.4167,
// which is 10 hours.
constexpr double kToday = 46000; // 9 December 2025
constexpr double kMinute = 1.0 / 1440;

ExportActivity activity(qint32 id, double date = kToday - 1, int minutes = 60) {
    ExportActivity a;
    a.activityId = id;
    a.userDate = date;
    // Both durations are set to the same value, so any rounding cannot move a case across the
    // 10-hour or 23:59 boundary.
    a.roundedDuration = a.duration = minutes * kMinute;
    a.name = QStringLiteral("Ann");
    a.nameId = 8;
    a.custJob = QStringLiteral("Smith:Kitchen");
    a.custJobId = 6;
    a.serviceItem = QStringLiteral("Labor");
    a.serviceId = 2;
    a.className = QStringLiteral("<None>");
    a.note = QStringLiteral("Fitting");
    a.billable = true;
    return a;
}

class ExportCheckTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        // Each test opens its own copy of the template, so rows added by exportedOn do not carry
        // over into other tests.
        openAsTimerFile(copyTemplate());
    }
    // An activity already exported on that date.
    void exportedOn(double date) {
        // The row gets only a date, a duration and the exported mark. It exists to set the latest
        // exported date that LeftBehind is measured against.
        dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenDynaset);
        rs.AddNew();
        rs.setValue("UserDate", date);
        rs.setValue("Duration", 30 * kMinute);
        rs.setValue("Exported", -1);
        rs.Update();
        rs.Close();
    }
    // The reasons found for each activity, 0 for one not listed.
    std::vector<unsigned> reasons(const std::vector<ExportActivity>& rows, double longHours = 10) {
        // "Now" is 0.75 of a day past kToday. An activity dated kToday is still not in the future,
        // while kToday + 1 is.
        ExportCheck check(longHours, kToday + 0.75); // (a time of day on today is still today)
        check.Run(rows);
        std::vector<unsigned> out;
        for (const ExportActivity& a : rows) {
            unsigned r = 0;
            // An activity that is not flagged keeps 0. If the same ID appears more than once, the
            // last match found wins.
            for (const auto& f : check.flagged())
                if (f.activity.activityId == a.activityId)
                    r = f.reasons;
            out.push_back(r);
        }
        return out;
    }
};

TEST_F(ExportCheckTest, EachConditionWithAndWithoutIt) {
    // This puts the latest exported date at kToday - 10. So kToday - 10 and kToday - 30 count as
    // left behind, and kToday - 9 does not.
    exportedOn(kToday - 10);
    struct Case {
        const char* what;
        std::vector<ExportActivity> rows;
        std::vector<unsigned> expected;
    };
    // The activity is taken by value and changed through the lambda. This lets each case build a
    // variant inline without touching activity().
    auto with = [](ExportActivity a, auto change) {
        change(a);
        return a;
    };
    const std::vector<Case> cases{
        {"an ordinary activity", {activity(1)}, {0}},
        {"10 hours", {activity(1, kToday - 1, 600)}, {ExportCheck::LongDuration}},
        {"9:59", {activity(1, kToday - 1, 599)}, {0}},
        {"23:59", {activity(1, kToday - 1, 1439)}, {ExportCheck::LongDuration | ExportCheck::Exactly2359}},
        {"23:58", {activity(1, kToday - 1, 1438)}, {ExportCheck::LongDuration}},
        {"tomorrow", {activity(1, kToday + 1)}, {ExportCheck::FutureDate}},
        {"today", {activity(1, kToday)}, {0}},
        {"billable without a job",
         {with(activity(1), [](ExportActivity& a) { a.custJob = QStringLiteral("<None>"); })},
         {ExportCheck::BillableIncomplete}},
        {"billable without a service item",
         {with(activity(1), [](ExportActivity& a) { a.serviceItem = QStringLiteral("<None>"); })},
         {ExportCheck::BillableIncomplete}},
        {"not billable without either",
         {with(activity(1),
               [](ExportActivity& a) {
                   a.billable = false;
                   a.custJob = a.serviceItem = QStringLiteral("<None>");
               })},
         {0}},
        {"the same work twice, apart",
         {activity(1), activity(2, kToday - 3), activity(3)},
         {ExportCheck::Duplicate, 0, ExportCheck::Duplicate}},
        {"the same but for the note",
         {activity(1), with(activity(2), [](ExportActivity& a) { a.note = QStringLiteral("Fitting 2"); })},
         {0, 0}},
        {"the same but for the person",
         {activity(1), with(activity(2), [](ExportActivity& a) { a.nameId = 9; })},
         {0, 0}},
        {"on the latest exported date", {activity(1, kToday - 10)}, {ExportCheck::LeftBehind}},
        {"before it", {activity(1, kToday - 30)}, {ExportCheck::LeftBehind}},
        {"the day after it", {activity(1, kToday - 9)}, {0}},
        {"of 00:00 on it", {activity(1, kToday - 10, 0)}, {0}},
        {"exported again on it",
         {with(activity(1, kToday - 10), [](ExportActivity& a) { a.exported = true; })},
         {0}},
    };
    // Every case runs against the same database, including the exported row added above, and each
    // case gets its own ExportCheck.
    for (const Case& c : cases)
        EXPECT_EQ(reasons(c.rows), c.expected) << c.what;
}

TEST_F(ExportCheckTest, NothingIsLeftBehindBeforeTheFirstExport) {
    // No exported row is added here, so there is no latest exported date, and even a date 400 days
    // back is not flagged.
    EXPECT_EQ(reasons({activity(1, kToday - 400)}), std::vector<unsigned>{0});
}

TEST_F(ExportCheckTest, TheThresholdIsASetting) {
    // A check built without arguments reads the setting, which is 10 before anything is set.
    EXPECT_EQ(ExportCheck().longHours(), 10);
    interchange::setExportCheckLongHours(8);
    ExportCheck check;
    EXPECT_EQ(check.longHours(), 8);
    // The default check measures against the real today, so dates are taken from oleToday. 8 × 60
    // = 480 minutes reaches 8 hours; 479 minutes falls short.
    check.Run(
        {activity(1, platform::oleToday() - 1, 8 * 60), activity(2, platform::oleToday() - 2, 7 * 60 + 59)});
    ASSERT_EQ(check.activityIds(), std::vector<qint32>{1});
    EXPECT_EQ(check.reasonTexts(check.flagged()[0].reasons), QStringList{"8 hours or more"});
}

TEST_F(ExportCheckTest, TextAndJsonNameTheActivityAndItsReasons) {
    // "Now" is exactly kToday. The activity at kToday + 1 with 1439 minutes is therefore long,
    // exactly 23:59 and in the future, all at once.
    ExportCheck check(10, kToday);
    check.Run({activity(7, kToday + 1, 1439)});
    // The line gives date, name, job, service item, duration and the quoted note, then the reasons
    // joined by "; ".
    EXPECT_EQ(check.toText(), "12/10/2025  Ann  Smith:Kitchen  Labor  23:59  \"Fitting\": 10 hours or more; "
                              "Exactly 23:59 (a clock left running overnight?); Dated in the future\n");
    const QJsonArray list = QJsonDocument::fromJson(check.toJson()).object()["activities"].toArray();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].toObject()["id"].toInt(), 7);
    // The JSON reason keys come in the same order as the text reasons.
    EXPECT_EQ(list[0].toObject()["reasons"].toArray(), QJsonArray({"long", "exactly2359", "future"}));
}

} // namespace
