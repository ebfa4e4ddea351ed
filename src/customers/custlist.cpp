/*
 * Builds the Customer:Job list dialog around a CustJobListModel and routes its buttons to the
 * contact editor and the delete rules. Buttons are kept in Button by number, not by position: 1
 * opens contact information, 3 adds a customer, 4 deletes, 0 closes and 2 shows help. Only 1 and 4
 * need a selected row, and EnableCustButtons switches those two. After a change the model is read
 * again and the affected name is found again by its ID. ReturnVal is set true after a contact
 * saved through the button, an added customer, or a deletion.
 */
#include "customers/custlist.h"

#include "customers/editcustjob.h"
#include "platform/help.h"
#include "resources/strings.h"
#include "store/access.h"
#include "ui/windows.h"
#include "ui/winpos.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 800;
constexpr int kCustomerJobList = 1; // the activity editor's customer:job list

void refillEditorCustomers() {
    Windows::instance().refillEditorList(kCustomerJobList);
}

void requeryActivityLog() {
    if (ActivityLogView* log = Windows::instance().activityLog())
        log->requeryActivities();
}

} // namespace

CustList::CustList(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CustList"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(LoadResString(4500));
    buildControls();
    // The saved position is restored when the dialog is built, and the destructor saves it again.
    CWinPos::GetPos(this);
    model_.Requery();
    // No row is selected yet, so the buttons that need one start disabled.
    EnableCustButtons(false);
    ReturnVal = false;
}

CustList::~CustList() {
    CWinPos::SavePos(this);
}

void CustList::buildControls() {
    DBList1 = new QListView(this);
    DBList1->setObjectName(QStringLiteral("DBList1"));
    DBList1->setAccessibleName(LoadResString(4502));
    // Every row is one line of text: the view need not measure 65,500 of them.
    DBList1->setUniformItemSizes(true);
    DBList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBList1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBList1->setModel(&model_);

    struct ButtonSpec {
        int number;
        int caption;
    };
    // In the order they stand and the Tab key visits them.
    const ButtonSpec specs[] = {{1, 4504}, {3, 4503}, {0, 4505}, {4, 4501}, {2, 1001}};
    auto* buttons = new QVBoxLayout;
    QWidget* previous = DBList1;
    for (const ButtonSpec& spec : specs) {
        auto* button = new QPushButton(LoadResString(spec.caption), this);
        button->setObjectName(QStringLiteral("Button(%1)").arg(spec.number));
        button->setAutoDefault(false);
        Button[static_cast<size_t>(spec.number)] = button;
        buttons->addWidget(button);
        setTabOrder(previous, button);
        previous = button;
    }
    buttons->addStretch(1);
    // With auto-default off on every button, Button(1) stays the default, so Enter opens the
    // selected name's contact information.
    Button[1]->setDefault(true);

    auto* main = new QHBoxLayout(this);
    main->addWidget(DBList1, 1);
    main->addLayout(buttons);
    resize(460, 360);

    // A click enables the buttons even on a row that is already selected, which selectionChanged
    // alone would miss.
    connect(DBList1, &QListView::clicked, this, [this] { EnableCustButtons(true); });
    connect(DBList1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (selectedRow() >= 0)
            EnableCustButtons(true);
    });
    connect(DBList1, &QListView::doubleClicked, this, &CustList::listDoubleClicked);
    connect(Button[1], &QPushButton::clicked, this, &CustList::contactInfoClicked);
    connect(Button[3], &QPushButton::clicked, this, &CustList::addCustomerClicked);
    connect(Button[4], &QPushButton::clicked, this, &CustList::deleteCustomerClicked);
    connect(Button[0], &QPushButton::clicked, this, &QDialog::reject);
    connect(Button[2], &QPushButton::clicked, this,
            [] { platform::HelpService::instance().showContext(kHelpContext); });
}

void CustList::EnableCustButtons(bool on) {
    Button[1]->setEnabled(on);
    Button[4]->setEnabled(on);
}

int CustList::selectedRow() const {
    const QModelIndexList rows = DBList1->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CustList::selectNameId(int nameId, bool select) {
    const int row = model_.findNameId(nameId);
    if (row < 0)
        return;
    const QModelIndex index = model_.index(row);
    // With select false only the current index moves: the row is scrolled to and made current but
    // not selected, which matches the buttons being disabled afterwards.
    DBList1->selectionModel()->setCurrentIndex(index, select ? QItemSelectionModel::ClearAndSelect
                                                             : QItemSelectionModel::NoUpdate);
    DBList1->scrollTo(index);
}

bool CustList::showContact(int custJobId) {
    EditCustJob dialog(this);
    dialog.CustJobID = custJobId;
    dialog.exec();
    return dialog.ReturnVal;
}

void CustList::listDoubleClicked() {
    const int row = selectedRow();
    if (row < 0)
        return;
    const int nameId = model_.entry(row).nameId;
    // Only a saved dialog refreshes the list. Here the name stays selected, whereas the button
    // path clears the selection and also requeries the activity log.
    if (showContact(nameId)) {
        model_.Requery();
        selectNameId(nameId, true);
    }
}

void CustList::contactInfoClicked() {
    const int row = selectedRow();
    if (row < 0)
        return;
    const int nameId = model_.entry(row).nameId;
    if (showContact(nameId)) {
        model_.Requery();
        selectNameId(nameId, false);
        EnableCustButtons(false);
        requeryActivityLog();
        ReturnVal = true;
    }
}

void CustList::addCustomerClicked() {
    if (!customers::CanAddCustomer())
        return;
    EditCustJob dialog(this);
    dialog.AddNewCust();
    dialog.exec();
    // Only a saved customer was stored: a cancelled one left nothing to take out again.
    if (dialog.ReturnVal) {
        model_.Requery();
        selectNameId(dialog.CustJobID, false);
        ReturnVal = true;
    }
    EnableCustButtons(false);
}

void CustList::deleteCustomerClicked() {
    if (!DeleteCustomer(false))
        return;
    EnableCustButtons(false);
    // The activity editor's list is refilled without the deleted name; the model was already read
    // again in DeleteCustomer.
    refillEditorCustomers();
    ReturnVal = true;
}

bool CustList::DeleteCustomer(bool silent) {
    const int row = selectedRow();
    // With no row selected nothing is deleted, and the caller gets false.
    if (row < 0)
        return false;
    if (!customers::DeleteCustomer(model_.entry(row), silent))
        return false;
    model_.Requery();
    return true;
}
