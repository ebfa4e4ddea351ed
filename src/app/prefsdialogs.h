#pragma once

// The Preferences dialogs: the default person and billable flag, the days of activity templates,
// and what the import and the export show before they change anything.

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
