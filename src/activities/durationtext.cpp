#include "activities/durationtext.h"

#include "platform/oledate.h"
#include "resources/strings.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace {

const QString kLongFormat = QStringLiteral("hh:mm:ss");

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The number a piece of text begins with, leading blanks skipped, "." as the decimal mark; 0 when
// it does not begin with one.
double leadingNumber(QStringView piece) {
    qsizetype i = 0;
    while (i < piece.size() && isBlank(piece[i]))
        ++i;
    QByteArray number;
    if (i < piece.size() && (piece[i] == QLatin1Char('-') || piece[i] == QLatin1Char('+')))
        number.append(static_cast<char>(piece[i++].unicode()));
    bool digits = false;
    bool point = false;
    for (; i < piece.size(); ++i) {
        const QChar c = piece[i];
        if (isAsciiDigit(c)) {
            digits = true;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
        number.append(static_cast<char>(c.unicode()));
    }
    if (!digits)
        return 0.0;
    return QLocale::c().toDouble(number);
}

// The whole text is one number: blanks around it, a sign, digits with at most one ".".
bool isNumberText(QStringView text) {
    static const QRegularExpression number(
        QStringLiteral(R"(^[ \t]*[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)[ \t]*$)"));
    return number.match(text).hasMatch();
}

// Times are h:mm or hh:mm with hours 0 to 23 and minutes 0 to 59, optionally with seconds, and
// with hours 0 to 12 when AM or PM follows. 24:00 and 0:60 are no times.
bool isTimeText(QStringView text) {
    static const QRegularExpression time(
        QStringLiteral(R"(^[ \t]*([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?[ \t]*([AaPp][Mm])?[ \t]*$)"));
    const QRegularExpressionMatch m = time.match(text);
    if (!m.hasMatch())
        return false;
    const int hours = m.captured(1).toInt();
    const bool twelveHour = m.hasCaptured(4);
    return hours <= (twelveHour ? 12 : 23) && m.captured(2).toInt() <= 59 &&
           (!m.hasCaptured(3) || m.captured(3).toInt() <= 59);
}

// Rounds to the nearest whole number, an exact half to the even neighbour; nothing when the result
// does not fit a signed 16-bit integer (or the value is no finite number).
std::optional<int> roundedInt16(double value) {
    const double r = std::nearbyint(value);
    if (!(r >= -32768.0 && r <= 32767.0))
        return std::nullopt;
    return static_cast<int>(r);
}

DurationParse accepted(int minutes) {
    return {true, minutes, 0};
}
DurationParse refused(int message = 0) {
    return {false, 0, message};
}

DurationParse parseFraction(QStringView text) {
    int hours = 0;
    QStringView fraction = text;
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        const std::optional<int> h = roundedInt16(leadingNumber(text.left(blank)));
        if (!h)
            return refused();
        if (*h < 0 || *h > 23)
            return refused(12503);
        hours = *h;
        fraction = text.mid(blank + 1);
    }
    const qsizetype slash = fraction.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return refused();
    const double numerator = leadingNumber(fraction.left(slash));
    const double denominator = leadingNumber(fraction.mid(slash + 1));
    if (denominator == 0.0)
        return refused();
    const std::optional<int> minutes = roundedInt16(numerator * 60.0 / denominator);
    if (!minutes)
        return refused();
    if (*minutes < 0 || *minutes >= 60)
        return refused(12504);
    return accepted(hours * 60 + *minutes);
}

DurationParse parseNumber(QStringView text) {
    const double value = text.contains(QLatin1Char('.')) ? leadingNumber(text) * 60.0 : leadingNumber(text);
    const std::optional<int> minutes = roundedInt16(value);
    if (!minutes)
        return refused();
    if (*minutes < 0 || *minutes >= 1440)
        return refused(12505);
    return accepted(*minutes);
}

DurationParse parseTime(QStringView text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const std::optional<int> hours = roundedInt16(leadingNumber(text.left(colon)));
    if (!hours)
        return refused();
    if (*hours < 0 || *hours > 23)
        return refused(12503);
    // Seconds and AM/PM after the minutes end the number and are ignored.
    const std::optional<int> minutes = roundedInt16(leadingNumber(text.mid(colon + 1)));
    if (!minutes)
        return refused();
    if (*minutes < 0 || *minutes >= 60)
        return refused(12504);
    return accepted(*hours * 60 + *minutes);
}

} // namespace

DurationParse parseDurationText(const QString& text) {
    // Every date text holds a "/", so dates are read as fractions before the time form is tried.
    if (text.contains(QLatin1Char('/')))
        return parseFraction(text);
    if (isNumberText(text))
        return parseNumber(text);
    if (isTimeText(text))
        return parseTime(text);
    if (text.isEmpty())
        return accepted(0);
    return refused();
}

QString formatDuration(double value, const QString& format) {
    const int seconds = platform::oleSecondsOfDay(value) % 86400;
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString shown = two(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60);
    if (format == kLongFormat)
        shown += QLatin1Char(':') + two(seconds % 60);
    return shown;
}

QString DurationHelpText() {
    const QChar cr(u'\r');
    return LoadResString(6040) + cr + cr + LoadResString(6041) + cr + LoadResString(6042) + cr +
           LoadResString(6043) + cr + LoadResString(6044) + cr + cr + LoadResString(6045);
}
