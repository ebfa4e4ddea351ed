#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// Dates and times are kept as days since 30 December 1899, the fraction being the time of day,
// the way timer files store them.
namespace platform {

constexpr double kSecondsPerDay = 86400.0;

double toOleDate(const QDate& date);
double toOleDate(const QDateTime& dateTime);
QDate dateFromOle(double value);
QDateTime dateTimeFromOle(double value);

// Today and now from the program clock.
double oleToday();
double oleNow();

// Whole seconds of the time-of-day part, rounded to the nearest second.
int oleSecondsOfDay(double value);

// "M/d/yyyy", month first.
QString formatShortDate(double value);

// The years a date-time value can hold (100 to 9999).
bool isHoldableDate(const QDate& date);

// The date a text stands for, read month first as the date fields read it: M/d or M/d/y, month
// and day of one or two digits; a year of one or two digits means 2000 to 2069 (00 to 69) or 1970
// to 1999 (70 to 99), a year of three or four digits is taken as written (100 to 9999), no year
// means the current year. Nothing else counts as a date: no blanks, no other separators, no names
// of months. The date fields, the list import's job dates and chronel-cli all read dates here.
std::optional<QDate> dateFromText(const QString& text);

// A number as text the way messages and files want it: a leading space when not negative.
QString numText(qint64 value);
QString numText(double value);

} // namespace platform
