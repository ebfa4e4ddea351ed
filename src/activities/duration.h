#pragma once

#include "activities/durationtext.h"

#include <QChar>
#include <QLineEdit>
#include <QPointer>
#include <QString>

// A duration is a date-time value on day 0 whose time of day is the length: 1 hour 30 minutes is
// 0.0625. The user types it in one of four forms ('90', '1 1/2', '1.5', '1:30') and steps it by a
// minute with "+" and "-".

// Shows DurationHelpText with OK and the title "Invalid Duration".
void ShowDurationHelp();

// Turns a line edit into a duration field.
class CDuration {
public:
    CDuration() = default;
    ~CDuration();
    CDuration(const CDuration&) = delete;
    CDuration& operator=(const CDuration&) = delete;

    // Attaches the object to a box (not owned); the box keeps its own settings. Attaching drops a
    // key filter installed on an earlier box.
    void TextBox(QLineEdit* box);
    QLineEdit* TextBox() const { return box_; }

    // The held duration.
    double GetDuration() const { return held_; }

    // True when the box shows something other than what SetDuration(compareDuration) would show.
    bool DurationChanged(double compareDuration) const;

    // Holds theTime and shows it; in "hh:mm" 30 seconds are added first, so the minutes shown are
    // theTime rounded to the nearest minute, and the held value keeps those 30 seconds.
    void SetDuration(double theTime);

    // "hh:mm" (the default) or "hh:mm:ss"; any other text shows a message and keeps the format.
    void OutputFormat(const QString& format);
    QString OutputFormat() const { return format_; }

    // Reads the box into the held duration and rewrites the box. On failure shows the range
    // message when there is one, leaves the held value and the box as they were and returns false.
    bool Validate();

    // "+" and "-" step the held duration by a minute and show it; returns whether the key was
    // one of them, in which case the caller discards it.
    bool KeyPress(QChar key);
    bool KeyPress(int keyAscii);

    // Routes the attached box's key presses to KeyPress and swallows the handled ones, except
    // while the box is read-only (the editor locks it while the activity is being timed).
    void InstallKeyFilter();

private:
    void show();

    QPointer<QLineEdit> box_;
    QPointer<QObject> filter_;
    double held_ = 0.0;
    QString format_ = QStringLiteral("hh:mm");
};
