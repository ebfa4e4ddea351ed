#pragma once

#include "activities/datetext.h"

#include <QChar>
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <optional>

// Set by CQDate::Validate: whether its last failure was a date outside 1970 to 2069 (rather than a
// text that is no date). Callers read it right after the call to choose their message.
extern bool DateOutOfRange;

// The last day of the month of a date (a date-time value; the result is a whole day).
double EndOfMonth(double date);

// The message for a failed CQDate::Validate: out of range or not a date, after DateOutOfRange.
void ShowDateError();

// Turns a line edit into a date field: single keys jump to today, to the start or end of the month
// or year, or step by a day, a week or a quarter; Validate checks and normalizes the typed date.
class CQDate {
public:
    CQDate() = default;
    ~CQDate();
    CQDate(const CQDate&) = delete;
    CQDate& operator=(const CQDate&) = delete;

    // Attaches the object to a box (not owned) and limits the box to 12 characters. Attaching
    // drops a key filter installed on an earlier box.
    void TextBox(QLineEdit* box);
    QLineEdit* TextBox() const { return box_; }

    // Applies a date key to the box; returns whether it was one, in which case the caller discards
    // it. A box that holds no date counts as 30 December 1899. A result that no date can hold
    // (before year 100 or after 9999) leaves the box as it was.
    bool KeyPress(QChar key);
    bool KeyPress(int keyAscii);

    // True when the box holds a date from 1970 to 2069. A date is written back normalized (also when
    // it is out of range, which sets DateOutOfRange); a text that is no date stays as typed.
    bool Validate();

    // Routes the attached box's key presses to KeyPress and swallows the handled ones, except
    // while the box is read-only (locked).
    void InstallKeyFilter();

private:
    QPointer<QLineEdit> box_;
    QPointer<QObject> filter_;
};
