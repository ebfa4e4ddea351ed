#pragma once

#include <QDialog>

#include <array>

class QPushButton;
class QRadioButton;

// "No Timer File Is Open ": create a new file, open the sample, or open an existing file.
// ReturnVal is the chosen option's index, or -1 when the dialog was left another way.
class OpenDBOptions : public QDialog {
    Q_OBJECT
public:
    explicit OpenDBOptions(QWidget* parent = nullptr);
    int ReturnVal = -1;

private:
    std::array<QRadioButton*, 3> Option1{};
    std::array<QPushButton*, 3> Button{};
};
