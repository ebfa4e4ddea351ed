#pragma once

// Date texts, free of any window. They are read and written month first; what counts as a date
// is platform::dateFromText's reading (M/d or M/d/y, two-digit years 00 to 69 in 2000 to 2069 and
// 70 to 99 in 1970 to 1999), which the date fields share with the rest of the program.

#include "platform/oledate.h"

#include <QDate>
#include <QString>

#include <optional>

// The years a date field takes.
constexpr int kFirstDateYear = 1970;
constexpr int kLastDateYear = 2069;

using platform::dateFromText;
using platform::isHoldableDate;

// The date written month/day/four-digit year without leading zeros, the year moved by 100 years
// into 1970 to 2069 when it lies from 1900 to 1969 or from 2070 on. A text that already ends in
// "/" and four characters after a second "/" is returned as written (so 1/1/1950 stays 1950).
// A text that is no date is returned unchanged.
QString NormalizeDateText(const QString& text);

// What a date field's check makes of a text: whether it is a date at all, its normalized text and
// date, and whether that date lies from 1970 to 2069.
struct DateCheck {
    bool isDate = false;
    bool inRange = false;
    QString normalized;
    QDate date;
};
DateCheck checkDateText(const QString& text);
