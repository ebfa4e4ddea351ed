#pragma once

// The Preferences dialogs: the default person and billable flag, and the days of activity templates.

#include <QDialog>

#include <array>
#include <memory>

class TypeAheadBox;
class QCheckBox;
class QComboBox;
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
