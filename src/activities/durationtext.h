#pragma once

// Durations as text, free of any window: reading what the user typed in the four accepted forms
// ('90', '1 1/2', '1.5', '1:30') and writing a duration as the program shows it.

#include <QString>

// What a typed duration text means, before anything is shown or stored.
struct DurationParse {
    bool ok = false;
    int minutes = 0; // when ok: the length, 0 to 1439
    int message = 0; // when not ok: the number of the range message to show, or 0 for none
};

// Reads a duration text in the fraction, number and time forms, in that order; an empty text is 0.
DurationParse parseDurationText(const QString& text);

// The time-of-day part of value in "hh:mm" or "hh:mm:ss" (seconds rounded to the nearest second).
QString formatDuration(double value, const QString& format);

// The message that lists the accepted forms; the editor shows it whenever a duration is refused.
QString DurationHelpText();
