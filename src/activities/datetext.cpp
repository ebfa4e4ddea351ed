#include "activities/datetext.h"

#include "platform/clock.h"

#include <QRegularExpression>

bool isHoldableDate(const QDate& date) {
    return date.isValid() && date.year() >= 100 && date.year() <= 9999;
}

std::optional<QDate> dateFromText(const QString& text) {
    static const QRegularExpression form(QStringLiteral(R"(^([0-9]{1,2})/([0-9]{1,2})(?:/([0-9]{1,4}))?$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int year = platform::Clock::instance().now().date().year();
    if (m.hasCaptured(3)) {
        const QString written = m.captured(3);
        year = written.toInt();
        if (written.size() <= 2)
            year += year < 70 ? 2000 : 1900;
    }
    const QDate date(year, m.captured(1).toInt(), m.captured(2).toInt());
    if (!isHoldableDate(date))
        return std::nullopt;
    return date;
}

QString NormalizeDateText(const QString& text) {
    const qsizetype first = text.indexOf(QLatin1Char('/'));
    const qsizetype second = first < 0 ? -1 : text.indexOf(QLatin1Char('/'), first + 1);
    if (second >= 0 && text.size() - second - 1 == 4)
        return text;
    const std::optional<QDate> date = dateFromText(text);
    if (!date)
        return text;
    int year = date->year();
    if (year >= 1900 && year < kFirstDateYear)
        year += 100;
    else if (year > kLastDateYear)
        year -= 100;
    return QStringLiteral("%1/%2/%3").arg(date->month()).arg(date->day()).arg(year, 4, 10, QLatin1Char('0'));
}

DateCheck checkDateText(const QString& text) {
    DateCheck check;
    if (!dateFromText(text))
        return check;
    check.isDate = true;
    check.normalized = NormalizeDateText(text);
    check.date = dateFromText(check.normalized).value_or(QDate());
    check.inRange =
        check.date.isValid() && check.date.year() >= kFirstDateYear && check.date.year() <= kLastDateYear;
    return check;
}
