#pragma once

// Date texts, free of any window. They are read and written month first. A date is M/d or M/d/y:
// month and day of one or two digits; a year of one or two digits means 2000 to 2069 (00 to 69) or
// 1970 to 1999 (70 to 99), a year of three or four digits is taken as written (100 to 9999), no
// year means the current year. Nothing else counts as a date: no blanks, no other separators, no
// names of months.

#include <QDate>
#include <QString>

#include <optional>

// The years a date field takes.
constexpr int kFirstDateYear = 1970;
constexpr int kLastDateYear = 2069;

// The years a date-time value can hold (100 to 9999).
bool isHoldableDate(const QDate& date);

// The date a text stands for, or nothing when it is no date.
std::optional<QDate> dateFromText(const QString& text);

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
