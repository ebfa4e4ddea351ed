/*
 * Converts between Qt dates and day counts from 30 December 1899 with the time of day as a
 * fraction, reads today and now from the program clock, and reads and writes dates and numbers as
 * text. A value is split by flooring it for the day and rounding the remaining fraction to whole
 * seconds.
 */
#include "platform/oledate.h"

#include "platform/clock.h"

#include <QRegularExpression>

#include <cmath>

namespace platform {

namespace {
const QDate kEpoch(1899, 12, 30);
}

double toOleDate(const QDate& date) {
    return static_cast<double>(kEpoch.daysTo(date));
}

double toOleDate(const QDateTime& dateTime) {
    const QTime t = dateTime.time();
    const double seconds = t.msecsSinceStartOfDay() / 1000.0;
    return toOleDate(dateTime.date()) + seconds / kSecondsPerDay;
}

QDate dateFromOle(double value) {
    // Flooring keeps negative values right: -0.25 is 29 December 1899 at 18:00, not the epoch day.
    return kEpoch.addDays(static_cast<qint64>(std::floor(value)));
}

int oleSecondsOfDay(double value) {
    const double fraction = value - std::floor(value);
    return static_cast<int>(std::llround(fraction * kSecondsPerDay));
}

QDateTime dateTimeFromOle(double value) {
    const int seconds = oleSecondsOfDay(value);
    QDateTime result(dateFromOle(value), QTime(0, 0));
    // Adding seconds to midnight, rather than building a QTime, lets a fraction that rounds to
    // 86400 roll over to the next day.
    return result.addSecs(seconds);
}

double oleToday() {
    return toOleDate(Clock::instance().now().date());
}

double oleNow() {
    return toOleDate(Clock::instance().now());
}

QString formatShortDate(double value) {
    return dateFromOle(value).toString(QStringLiteral("M/d/yyyy"));
}

bool isHoldableDate(const QDate& date) {
    return date.isValid() && date.year() >= 100 && date.year() <= 9999;
}

std::optional<QDate> dateFromText(const QString& text) {
    static const QRegularExpression form(QStringLiteral(R"(^([0-9]{1,2})/([0-9]{1,2})(?:/([0-9]{1,4}))?$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int year = Clock::instance().now().date().year();
    if (m.hasCaptured(3)) {
        const QString written = m.captured(3);
        year = written.toInt();
        if (written.size() <= 2)
            year += year < 70 ? 2000 : 1900;
    }
    const QDate date(year, m.captured(1).toInt(), m.captured(2).toInt());
    // A month or day out of range makes an invalid QDate, so "2/30" is rejected here as well.
    if (!isHoldableDate(date))
        return std::nullopt;
    return date;
}

QString numText(qint64 value) {
    const QString digits = QString::number(value);
    // Zero counts as not negative, so it becomes " 0".
    return value < 0 ? digits : QLatin1Char(' ') + digits;
}

QString numText(double value) {
    const QString digits = QString::number(value, 'g', 15);
    return value < 0 ? digits : QLatin1Char(' ') + digits;
}

} // namespace platform
