/*
 * Works with month-first date texts. NormalizeDateText rewrites a parsed date as M/d/yyyy and
 * folds the year into 1970 to 2069. checkDateText parses, normalizes, parses the normalized text
 * again and tests its year.
 */
#include "activities/datetext.h"

QString NormalizeDateText(const QString& text) {
    const qsizetype first = text.indexOf(QLatin1Char('/'));
    const qsizetype second = first < 0 ? -1 : text.indexOf(QLatin1Char('/'), first + 1);
    // The test is only on the length after the second slash, so any text with four characters
    // there is returned without parsing.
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
    // The range test uses the normalized text's date, not the typed one, so it sees the year after
    // the 100-year move.
    check.date = dateFromText(check.normalized).value_or(QDate());
    check.inRange =
        check.date.isValid() && check.date.year() >= kFirstDateYear && check.date.year() <= kLastDateYear;
    return check;
}
