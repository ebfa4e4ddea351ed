#pragma once

// The reminder when nothing is timed: during the user's working hours, once a timer file has been
// open for a while with no clock running, the desktop is told so once. The rules here only decide
// when; DesktopNotifier says it.

#include <QDateTime>
#include <QObject>
#include <QTime>

namespace desktop {

struct ReminderSettings {
    bool enabled = false;
    int minutes = 30; // how long nothing is timed before the reminder
    QTime from{9, 0}; // working hours; from later than to runs over midnight, from = to all day
    QTime to{17, 0};

    bool operator==(const ReminderSettings& other) const = default;
};

class NothingTimedReminder : public QObject {
    Q_OBJECT
public:
    explicit NothingTimedReminder(QObject* parent = nullptr) : QObject(parent) {}

    const ReminderSettings& settings() const { return settings_; }
    // New settings start the count afresh: turning the reminder on never reminds at once.
    void setSettings(const ReminderSettings& settings);

    // The program's state at now; called on every change of the clock or the file and regularly
    // in between. A quiet stretch begins when a file is open and no clock runs; it is told of once
    // its time inside the working hours reaches the set minutes, and again only after the clock
    // has run or in the next working hours.
    void update(const QDateTime& now, bool fileOpen, bool running);

    // The working hours that now falls in, as their start; invalid outside them.
    QDateTime workingPeriodStart(const QDateTime& now) const;
    // The text the reminder says.
    QString message() const;

signals:
    void remind(const QString& message);

private:
    ReminderSettings settings_;
    QDateTime quietSince_;  // invalid while timing, with no file, or before the first update
    QDateTime remindedFor_; // the working period already told of in this quiet stretch
};

} // namespace desktop
