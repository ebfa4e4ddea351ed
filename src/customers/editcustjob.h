#pragma once

// The Contact Information dialog: the name, address, phone and contact boxes of one customer or
// job. Names known to the accounting program are shown read-only; customers made in the timer can
// be changed; after AddNewCust it makes a new customer. The opener sets CustJobID (or calls
// AddNewCust), shows it with exec() and reads ReturnVal (and, after a new customer, CustJobID).

#include "customers/contactinfo.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

class EditCustJob : public QDialog {
    Q_OBJECT
public:
    explicit EditCustJob(QWidget* parent = nullptr);
    ~EditCustJob() override;

    int CustJobID = -1;
    bool ReturnVal = false;

    void AddNewCust();
    // Fills the boxes for CustJobID; false (after a message) when the name's rows are missing.
    bool Populate();

    std::array<QLineEdit*, customers::kContactBoxCount> TBXCustomer{};

protected:
    // Each showing fills the dialog afresh; a name that cannot be shown closes it again.
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void okClicked();
    void applyMode();

    customers::ContactInfo info_;
    std::array<QLabel*, customers::kContactBoxCount> labels_{};
    std::array<QPushButton*, 3> Button{};
    QPushButton* CopyButton = nullptr;
};
