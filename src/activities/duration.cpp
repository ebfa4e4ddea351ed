/*
 * Makes a line edit a duration field. held_ is the value of record: SetDuration, Validate and the
 * '+' and '-' keys change it, and show writes it to the box through formatDuration in the current
 * format. Validate reads the box through parseDurationText, which gives minutes or a resource
 * number for the message.
 */
#include "activities/duration.h"
#include "ui/fieldkeyfilter.h"

#include "platform/messages.h"
#include "platform/oledate.h"
#include "resources/strings.h"

#include <QEvent>
#include <QKeyEvent>

#include <functional>
#include <utility>

namespace {

constexpr double kMinute = 1.0 / 1440.0;
// Thirty seconds as a day fraction, added in hh:mm so that truncating to minutes rounds to the
// nearest minute.
constexpr double kHalfMinute = 30.0 / platform::kSecondsPerDay;

const QString kShortFormat = QStringLiteral("hh:mm");
const QString kLongFormat = QStringLiteral("hh:mm:ss");

} // namespace

void ShowDurationHelp() {
    ShowMsg(DurationHelpText(), platform::vbOKOnly, LoadResString(6046));
}

CDuration::~CDuration() {
    delete filter_.data();
}

void CDuration::TextBox(QLineEdit* box) {
    delete filter_.data();
    box_ = box;
}

bool CDuration::DurationChanged(double compareDuration) const {
    // The same 30 seconds as SetDuration is added, so an untouched box compares equal.
    const double shown = format_ == kShortFormat ? compareDuration + kHalfMinute : compareDuration;
    const QString text = box_ ? box_->text() : QString();
    return text != formatDuration(shown, format_);
}

void CDuration::SetDuration(double theTime) {
    held_ = format_ == kShortFormat ? theTime + kHalfMinute : theTime;
    show();
}

void CDuration::OutputFormat(const QString& format) {
    // Only these two exact strings are taken as formats.
    if (format == kShortFormat || format == kLongFormat)
        format_ = format;
    else
        ShowMsg(LoadResString(12502));
}

bool CDuration::Validate() {
    const DurationParse parsed = parseDurationText(box_ ? box_->text() : QString());
    if (!parsed.ok) {
        if (parsed.message != 0)
            ShowMsg(LoadResString(parsed.message));
        return false;
    }
    // Minutes become a day fraction, with no 30 seconds added: 90 minutes gives 90 / 1440 =
    // 0.0625.
    held_ = parsed.minutes / 1440.0;
    show();
    return true;
}

bool CDuration::KeyPress(QChar key) {
    if (key == QLatin1Char('-'))
        held_ -= kMinute;
    else if (key == QLatin1Char('+'))
        held_ += kMinute;
    else
        return false;
    show();
    return true;
}

bool CDuration::KeyPress(int keyAscii) {
    return keyAscii >= 0 && keyAscii <= 0xFFFF && KeyPress(QChar(static_cast<char16_t>(keyAscii)));
}

void CDuration::InstallKeyFilter() {
    replaceFieldKeyFilter(box_, filter_, [this](QChar key) { return KeyPress(key); });
}

void CDuration::show() {
    if (box_)
        box_->setText(formatDuration(held_, format_));
}
