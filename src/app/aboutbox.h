#pragma once

#include <QDialog>

// "About Chronel": the version and the company whose lists the open file holds.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
    static QString companyText();
};
