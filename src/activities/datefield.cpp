/*
 * Makes a line edit a date field. The key filter from InstallKeyFilter sends each key to KeyPress,
 * which looks the key up among one-letter resource strings and jumps from the box's current date.
 * Validate normalizes the box through checkDateText and records in the shared DateOutOfRange flag
 * why it failed, which ShowDateError reads. TextBox must come before InstallKeyFilter, because the
 * filter goes on the box attached at that moment.
 */
#include "activities/datefield.h"
#include "ui/fieldkeyfilter.h"

#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/oledate.h"
#include "resources/strings.h"

#include <QEvent>
#include <QKeyEvent>

#include <functional>
#include <utility>

// Cleared at the start of each Validate, so it only describes the latest call.
bool DateOutOfRange = false;

namespace {

constexpr int kMaxDateLength = 12;

// First day of the following month, minus one day. For example, 15 Jan 2024 gives 1 Feb 2024, then
// 31 Jan 2024; February of a leap year ends on the 29th.
QDate endOfMonth(const QDate& date) {
    const QDate next = date.addMonths(1);
    return QDate(next.year(), next.month(), 1).addDays(-1);
}

// The resource must be exactly one character, and it must match the key case for case; any other
// resource text matches no key.
bool isKey(QChar key, int number) {
    const QString letter = LoadResString(number);
    return letter.size() == 1 && letter.front() == key;
}

// The date a date key leads to from base; nothing when the key is no date key.
std::optional<QDate> applyDateKey(QChar key, const QDate& base) {
    if (isKey(key, 16000) || isKey(key, 16001))
        return platform::dateFromOle(platform::oleToday());
    // Repeated presses walk back a month at a time. 15 Mar goes to 1 Mar, and 1 Mar goes to 1 Feb.
    if (isKey(key, 1023) || isKey(key, 16002))
        return base.day() == 1 ? base.addMonths(-1) : QDate(base.year(), base.month(), 1);
    if (isKey(key, 1017) || isKey(key, 16005)) {
        const QDate last = endOfMonth(base);
        // Already on the last day, the key moves to the end of the next month. 31 Jan goes to end
        // of February, since addMonths clamps 31 Feb to the month's last day.
        return base == last ? endOfMonth(base.addMonths(1)) : last;
    }
    if (isKey(key, 1025) || isKey(key, 2018)) {
        const QDate first(base.year(), 1, 1);
        // Likewise a second press on 1 January steps back a whole year.
        return base == first ? first.addYears(-1) : first;
    }
    if (isKey(key, 16006) || isKey(key, 16007)) {
        const QDate last(base.year(), 12, 31);
        return base == last ? last.addYears(1) : last;
    }
    if (isKey(key, 1024))
        return base.addMonths(-3);
    if (isKey(key, 16008))
        return base.addMonths(3);
    if (isKey(key, 1020))
        return base.addDays(-7);
    if (isKey(key, 16009))
        return base.addDays(7);
    // The literal '-' and '+' also step by a day, whatever the resources hold.
    if (isKey(key, 1021) || key == QLatin1Char('-'))
        return base.addDays(-1);
    if (isKey(key, 16010) || key == QLatin1Char('+'))
        return base.addDays(1);
    return std::nullopt;
}

} // namespace

double EndOfMonth(double date) {
    return platform::toOleDate(endOfMonth(platform::dateFromOle(date)));
}

void ShowDateError() {
    ShowMsg(LoadResString(DateOutOfRange ? 1069 : 1064));
}

CQDate::~CQDate() {
    // The QPointer reads null once the filter is gone, so this only deletes a filter that still
    // exists.
    delete filter_.data();
}

void CQDate::TextBox(QLineEdit* box) {
    delete filter_.data();
    box_ = box;
    if (box_)
        box_->setMaxLength(kMaxDateLength);
}

bool CQDate::KeyPress(QChar key) {
    if (!box_)
        return false;
    const QDate base = dateFromText(box_->text()).value_or(QDate(1899, 12, 30));
    const std::optional<QDate> result = applyDateKey(key, base);
    if (!result)
        return false;
    if (isHoldableDate(*result))
        box_->setText(NormalizeDateText(platform::formatShortDate(platform::toOleDate(*result))));
    return true;
}

bool CQDate::KeyPress(int keyAscii) {
    // Values outside 0 to 0xFFFF are rejected before any conversion to QChar.
    return keyAscii >= 0 && keyAscii <= 0xFFFF && KeyPress(QChar(static_cast<char16_t>(keyAscii)));
}

bool CQDate::Validate() {
    DateOutOfRange = false;
    if (!box_)
        return false;
    const DateCheck check = checkDateText(box_->text());
    if (!check.isDate)
        return false;
    // The normalized text is written back before the range test, so an out-of-range date is also
    // shown normalized.
    box_->setText(check.normalized);
    if (check.inRange)
        return true;
    DateOutOfRange = true;
    return false;
}

void CQDate::InstallKeyFilter() {
    replaceFieldKeyFilter(box_, filter_, [this](QChar key) { return KeyPress(key); });
}
