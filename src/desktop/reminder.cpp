#include "desktop/reminder.h"

namespace desktop {

void NothingTimedReminder::setSettings(const ReminderSettings& settings) {
    settings_ = settings;
    quietSince_ = QDateTime();
    remindedFor_ = QDateTime();
}

QDateTime NothingTimedReminder::workingPeriodStart(const QDateTime& now) const {
    const QTime time = now.time();
    const QDate today = now.date();
    if (settings_.from < settings_.to)
        return time >= settings_.from && time < settings_.to ? QDateTime(today, settings_.from) : QDateTime();
    // Over midnight: the evening starts today, the small hours belong to yesterday's period. The
    // same time twice is the whole day.
    if (time >= settings_.from)
        return QDateTime(today, settings_.from);
    if (time < settings_.to)
        return QDateTime(today.addDays(-1), settings_.from);
    return {};
}

QString NothingTimedReminder::message() const {
    return settings_.minutes == 1
               ? QStringLiteral("Nothing has been timed for the last minute.")
               : QStringLiteral("Nothing has been timed for the last %1 minutes.").arg(settings_.minutes);
}

void NothingTimedReminder::update(const QDateTime& now, bool fileOpen, bool running) {
    if (!fileOpen || running) {
        quietSince_ = QDateTime();
        remindedFor_ = QDateTime();
        return;
    }
    // A system clock set back starts the stretch again rather than stretching it.
    if (!quietSince_.isValid() || now < quietSince_)
        quietSince_ = now;
    if (!settings_.enabled || settings_.minutes < 1)
        return;
    const QDateTime period = workingPeriodStart(now);
    if (!period.isValid() || period == remindedFor_)
        return;
    const QDateTime countedFrom = std::max(quietSince_, period);
    if (countedFrom.secsTo(now) < static_cast<qint64>(settings_.minutes) * 60)
        return;
    remindedFor_ = period;
    emit remind(message());
}

} // namespace desktop
