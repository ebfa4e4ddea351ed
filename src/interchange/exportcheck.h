#pragma once

#include "interchange/timeexport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace interchange {

// Looks at the activities an export is about to send and lists those that look wrong, before
// anything is written: what becomes an invoice is hard to take back.
//
//     ExportCheck check;               // the threshold from the settings, today from the clock
//     check.Run(selection.SelectedRows);
//     if (!check.isEmpty()) ... show check.flagged() ...
class ExportCheck {
public:
    enum Reason : unsigned {
        LongDuration = 1,       // the threshold or more
        Exactly2359 = 2,        // what the split of a clock left running overnight leaves
        FutureDate = 4,         // dated after today
        BillableIncomplete = 8, // billable without a customer:job or a service item
        Duplicate = 16,         // same person, customer:job, service item, date and note as another one sent
        LeftBehind = 32,        // unexported, on or before the latest date already exported
    };
    static constexpr int kReasonCount = 6;

    struct Flagged {
        ExportActivity activity;
        unsigned reasons = 0;
    };

    // longHours: the threshold of LongDuration; today: a whole day (date-time value).
    ExportCheck(double longHours, double today);
    // With the user's threshold and the clock's today.
    ExportCheck();

    // Checks the activities (in the order given); the flagged ones keep that order.
    void Run(const std::vector<ExportActivity>& rows);

    bool isEmpty() const { return flagged_.empty(); }
    const std::vector<Flagged>& flagged() const { return flagged_; }
    std::vector<qint32> activityIds() const;
    // The latest date among the activities already exported (0 when none), as the last run read it.
    double latestExported() const { return latestExported_; }
    double longHours() const { return longHours_; }

    // Why, for people: "10 hours or more", "Exactly 23:59", ...
    QString reasonText(Reason reason) const;
    QStringList reasonTexts(unsigned reasons) const;
    // For scripts: "long", "exactly2359", "future", "billableIncomplete", "duplicate", "leftBehind".
    static QString reasonKey(Reason reason);

    // One line an activity: date, person, customer:job, service item, duration, note, reasons.
    QString toText() const;
    // {"activities": [{"id", "date", "person", "customerJob", "serviceItem", "duration", "billable",
    // "note", "reasons": [keys]}]}
    QByteArray toJson() const;

private:
    double longHours_;
    double today_;
    double latestExported_ = 0;
    std::vector<Flagged> flagged_;
};

// The user's threshold of a long activity, in hours (10 unless set).
double exportCheckLongHours();
void setExportCheckLongHours(double hours);

} // namespace interchange
