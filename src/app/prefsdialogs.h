#pragma once

// The Preferences dialogs: the default person and billable flag, the days of activity templates,
// the reminder when nothing is timed, the per-user settings of the desktop, and what the import
// and the export show before they change anything.

#include "desktop/reminder.h"

#include <QDialog>

#include <array>
#include <memory>

class TypeAheadBox;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QMenu;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;

// "Choose a Default Name".
class DefaultName : public QDialog {
    Q_OBJECT
public:
    explicit DefaultName(QWidget* parent = nullptr);
    ~DefaultName() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void nameChosen();
    void save();

    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLineEdit* ComboEdit1 = nullptr;
    QCheckBox* Check1 = nullptr;
    std::array<QPushButton*, 3> Button{};
    TypeAheadBox* names_ = nullptr;
    bool activated_ = false;
};

// "Remember Activities".
class RememberActs : public QDialog {
    Q_OBJECT
public:
    explicit RememberActs(QWidget* parent = nullptr);

    // A whole number of days from 0 to 32,000 (a fraction goes to the nearest); false otherwise.
    static bool ParseRecentDays(const QString& text, int* days);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void save();
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    std::array<QPushButton*, 3> Button{};
};

// "Import and Export": whether an import shows what it changes before its commit (the preview's
// own check box turns it off; this turns it on again), and from how many hours on the check
// before an export lists an activity as long.
class ImportExportPrefs : public QDialog {
    Q_OBJECT
public:
    explicit ImportExportPrefs(QWidget* parent = nullptr);

    QCheckBox* Check1 = nullptr;
    QLabel* Label1 = nullptr;
    QDoubleSpinBox* Hours = nullptr;
    std::array<QPushButton*, 2> Button{}; // OK, Cancel

private:
    void save();
};

// Adds "Import and export..." (PrefsImportExport) to the Preferences menu; it shows the dialog.
void addImportExportPrefsItem(QMenu* preferences, QWidget* parent);

// Per user: closing the main window keeps the program in the tray ("Startup"/"KeepInTray", "1" or
// "0", default off).
bool keepInTraySetting();
void saveKeepInTraySetting(bool keep);

// Per user, in the section "Reminder": "Enabled" ("1" or "0", default off), "Minutes" (default
// 30), "From" and "To" (working hours, "hh:mm", default 09:00 and 17:00).
desktop::ReminderSettings reminderSettings();
void saveReminderSettings(const desktop::ReminderSettings& settings);

// "Reminder": whether, after how many minutes and in which hours the desktop is told that
// nothing is timed.
class Reminder : public QDialog {
    Q_OBJECT
public:
    explicit Reminder(QWidget* parent = nullptr);

private:
    void save();
    QCheckBox* Check1 = nullptr;
    QSpinBox* Minutes = nullptr;
    QTimeEdit* From = nullptr;
    QTimeEdit* To = nullptr;
};
