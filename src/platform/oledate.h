#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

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

// A number as text the way messages and files want it: a leading space when not negative.
QString numText(qint64 value);
QString numText(double value);

} // namespace platform
