#pragma once

// The question about time away from the desktop while the clock ran, and the preference that
// sets when it is asked.

#include "activities/activitytimer.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

// Asks what to do with an idle period: Keep, Remove, or Remove and Stop (the buttons' object
// names). Escape or closing the window keeps the time: nothing is removed without a word.
class IdleQuestion : public QDialog {
    Q_OBJECT
public:
    IdleQuestion(const QString& question, QWidget* parent = nullptr);
    IdleAnswer answer() const { return answer_; }

private:
    IdleAnswer answer_ = IdleAnswer::Keep;
};

// The idle threshold in minutes (0: off), kept per user ("Startup"/"IdleMinutes", default 15).
int idleMinutesSetting();
void saveIdleMinutesSetting(int minutes);

// "Time Away": whether and after how many minutes without input the clock asks about the time.
class IdleTime : public QDialog {
    Q_OBJECT
public:
    explicit IdleTime(QWidget* parent = nullptr);

private:
    void save();
    QCheckBox* Check1 = nullptr;
    QSpinBox* Minutes = nullptr;
    QLabel* Status = nullptr;
    QPushButton* OkButton = nullptr;
};
