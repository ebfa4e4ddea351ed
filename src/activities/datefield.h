#pragma once

#include <QChar>
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <optional>

// Date texts are read and written month first. A date is M/d or M/d/y: month and day of one or two
// digits; a year of one or two digits means 2000 to 2069 (00 to 69) or 1970 to 1999 (70 to 99), a
// year of three or four digits is taken as written (100 to 9999), no year means the current year.
// Nothing else counts as a date: no blanks, no other separators, no names of months.

// Set by CQDate::Validate: whether its last failure was a date outside 1970 to 2069 (rather than a
// text that is no date). Callers read it right after the call to choose their message.
extern bool DateOutOfRange;

// The date a text stands for, or nothing when it is no date.
std::optional<QDate> dateFromText(const QString& text);

// The date written month/day/four-digit year without leading zeros, the year moved by 100 years
// into 1970 to 2069 when it lies from 1900 to 1969 or from 2070 on. A text that already ends in
// "/" and four characters after a second "/" is returned as written (so 1/1/1950 stays 1950).
// A text that is no date is returned unchanged.
QString NormalizeDateText(const QString& text);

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
