#pragma once

// The Customer:Job List: every customer and job of the open timer file, with their contact
// information, adding a customer made in the timer and deleting one that nothing uses yet. Shown
// with exec(); ReturnVal tells the opener that the names changed.

#include "customers/custjobs.h"

#include <QDialog>

#include <array>

class QListView;
class QPushButton;

class CustList : public QDialog {
    Q_OBJECT
public:
    explicit CustList(QWidget* parent = nullptr);
    ~CustList() override;

    bool ReturnVal = false;

    // Deletes the selected name (see customers::DeleteCustomer) and reads the list again.
    bool DeleteCustomer(bool silent);
    // Contact Info and Delete Customer work on the selected entry: on only while there is one.
    void EnableCustButtons(bool on);

    QListView* DBList1 = nullptr;
    CustJobListModel& model() { return model_; }

private:
    void buildControls();
    // The row of the selected entry, -1 when none is selected.
    int selectedRow() const;
    void selectNameId(int nameId, bool select);
    // Shows the contact dialog for a name; true when it saved.
    bool showContact(int custJobId);

    void listDoubleClicked();
    void contactInfoClicked();
    void addCustomerClicked();
    void deleteCustomerClicked();

    CustJobListModel model_;
    std::array<QPushButton*, 5> Button{};
};
