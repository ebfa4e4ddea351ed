// The Customer:Job List on real timer files: what it lists, when its buttons work, deleting a
// customer made in the timer (and refusing the others), adding one, and the limit of the list.

#include "customers/custlist.h"
#include "customers/editcustjob.h"
#include "customers_fixture.h"
#include "platform/messages.h"
#include "store/access.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace customers_test;
using testing_support::onNextModal;

// Exercises the customer and job list window against a copied sample timer file, clicking its
// entries and numbered buttons as a user would and then reading the file back through the
// fixture's own recordset helpers. Each test opens the sample, or a bulk-filled copy, before
// opening the list, because the list reads the file when it is created. Modal dialogs are handled
// by registering a handler with onNextModal before the click that opens them, since that click
// returns only after the dialog closes. Message boxes are answered in advance through
// messages.answerNext and checked afterwards through messages.prompts(). CR joins resource strings
// into the multi-line texts the boxes are expected to show.
const QString CR = QStringLiteral("\r");

class CustListTest : public CustomersTest {
protected:
    void TearDown() override {
        // The window is destroyed before the base TearDown uninstalls the help and window
        // services, because destroying it still does work: the placement test shows it stores a
        // setting then.
        list.reset();
        CustomersTest::TearDown();
    }

    // Opens the list window on the open file, shown as the user sees it.
    void openList() {
        list = std::make_unique<CustList>();
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }

    QPushButton* button(int number) {
        // Buttons are found by object name, "Button(n)", so the number is the one the window gave
        // the button, not its place on screen.
        auto* found = list->findChild<QPushButton*>(QStringLiteral("Button(%1)").arg(number));
        EXPECT_NE(found, nullptr) << number;
        return found;
    }
    bool contactAndDeleteEnabled() { return button(1)->isEnabled() && button(4)->isEnabled(); }
    bool contactAndDeleteDisabled() { return !button(1)->isEnabled() && !button(4)->isEnabled(); }

    // Clicks the entry of the name, scrolled into view first, as the user would.
    void clickEntry(int id, bool twice = false) {
        // findNameId gives the model row of a name ID, or a negative value when the name is not
        // listed, which fails the test here rather than clicking a wrong row.
        const int r = list->model().findNameId(id);
        ASSERT_GE(r, 0) << "name " << id << " is not listed";
        const QModelIndex index = list->model().index(r);
        // Without scrolling, the visual rectangle of a row below the visible part lies outside the
        // viewport and the click would miss; the bulk-filled files have thousands of rows.
        list->DBList1->scrollTo(index);
        const QPoint at = list->DBList1->visualRect(index).center();
        QTest::mouseClick(list->DBList1->viewport(), Qt::LeftButton, {}, at);
        // A double click is sent after the single click at the same point, so the entry is already
        // selected when the double click arrives.
        if (twice)
            QTest::mouseDClick(list->DBList1->viewport(), Qt::LeftButton, {}, at);
    }

    // Clicks a button that shows the contact dialog modally and runs steps in the dialog.
    void clickIntoContact(QPushButton* target, const std::function<void(EditCustJob*)>& steps) {
        bool ran = false;
        // The handler has to be registered before the click, because the click starts the dialog's
        // modal loop and only returns once the dialog has closed.
        onNextModal([&](QWidget* modal) {
            ran = true;
            auto* dialog = qobject_cast<EditCustJob*>(modal);
            ASSERT_NE(dialog, nullptr);
            steps(dialog);
            // Steps that leave the dialog open end with Button(1), which the cancel tests show
            // closes the dialog without storing anything.
            if (dialog->isVisible())
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(1)")),
                                  Qt::LeftButton);
        });
        QTest::mouseClick(target, Qt::LeftButton);
        // Fails when the click opened no dialog at all, for example when the list refused with a
        // message instead.
        EXPECT_TRUE(ran);
    }

    static void typeName(EditCustJob* dialog, const QString& name) {
        // TBXCustomer(5) is the customer name box; selecting all before typing replaces the old
        // name instead of appending to it.
        QLineEdit* box = dialog->findChild<QLineEdit*>(QStringLiteral("TBXCustomer(5)"));
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        QTest::keyClicks(box, name);
    }
    static void clickOk(EditCustJob* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button(0)")), Qt::LeftButton);
    }

    std::unique_ptr<CustList> list;
};

TEST_F(CustListTest, ListsEveryCustomerAndJobIndentedWithoutNone) {
    openSample();
    openList();
    const CustJobListModel& model = list->model();
    // Constructing the tester runs its consistency checks on the model at once, and with Fatal any
    // broken rule aborts the test.
    QAbstractItemModelTester tester(&list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QStringList shown;
    for (int r = 0; r < model.rowCount(); ++r)
        shown << model.data(model.index(r)).toString();
    // Jobs are indented four spaces under their customer and sub-jobs eight, and the sample's
    // "<None>" row of "Customer Info" does not appear in the list.
    EXPECT_EQ(shown, (QStringList{
                         QStringLiteral("Abernathy, Clara"), QStringLiteral("    Deck"),
                         QStringLiteral("    Kitchen Remodel"), QStringLiteral("Benton Medical Group"),
                         QStringLiteral("    Clinic Expansion"), QStringLiteral("        Phase 1"),
                         QStringLiteral("        Phase 2"), QStringLiteral("Benton Medical Group Foundation"),
                         QStringLiteral("Castillo, Rafael"), QStringLiteral("Dunmore Public Library"),
                         QStringLiteral("    Reading Room"), QStringLiteral("Fenwick Bakery")}));
    // ExportedRole tells imported names, here the one of kBenton, from the one made in the timer,
    // kFenwick.
    EXPECT_EQ(model.data(model.index(model.findNameId(kFenwick)), CustJobListModel::ExportedRole), false);
    EXPECT_EQ(model.data(model.index(model.findNameId(kBenton)), CustJobListModel::ExportedRole), true);
    EXPECT_TRUE(list->DBList1->uniformItemSizes());
    EXPECT_EQ(list->windowTitle(), res(4500));
    // ReturnVal stays false while nothing in the file has changed; the later tests show it turns
    // true after a save or a delete.
    EXPECT_FALSE(list->ReturnVal);
}

TEST_F(CustListTest, ButtonsStandAndTakeTheTabKeyInTheirOrder) {
    openSample();
    openList();
    // Contact Info, Add Customer, Close, Delete Customer, Help: top to bottom and in tab order.
    const std::vector<int> order = {1, 3, 0, 4, 2};
    // Each pair of neighbours in the order must stack: the upper button's bottom above the lower
    // one's top, both at the same x.
    for (size_t i = 1; i < order.size(); ++i) {
        EXPECT_LT(button(order[i - 1])->geometry().bottom(), button(order[i])->geometry().top())
            << "Button(" << order[i - 1] << ") above Button(" << order[i] << ")";
        EXPECT_EQ(button(order[i - 1])->x(), button(order[i])->x());
    }
    clickEntry(kFenwick); // Contact Info and Delete Customer take the focus only when enabled
    ASSERT_EQ(QApplication::focusWidget(), list->DBList1);
    std::vector<int> visited;
    for (size_t i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QString name = QApplication::focusWidget()->objectName();
        // mid(7, 1) takes the one character after "Button(", which is enough because every button
        // number here is a single digit; any other widget counts as -1 so a stray stop fails the
        // comparison.
        visited.push_back(name.startsWith(QStringLiteral("Button(")) ? name.mid(7, 1).toInt() : -1);
    }
    EXPECT_EQ(visited, order);
    // One more Tab after the five buttons brings the focus back to the list, closing the cycle.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), list->DBList1);
}

TEST_F(CustListTest, ButtonsWaitForAClickedEntryAndGoOffAfterEachChange) {
    openSample();
    openList();
    // Contact Info and Delete Customer start disabled because no entry is selected when the window
    // opens.
    EXPECT_TRUE(contactAndDeleteDisabled());
    // With nothing selected, Enter (the default button) does nothing.
    QTest::keyClick(list->DBList1, Qt::Key_Return);
    EXPECT_TRUE(contactAndDeleteDisabled());

    clickEntry(kFenwick);
    EXPECT_TRUE(contactAndDeleteEnabled());
    clickIntoContact(button(1), [](EditCustJob* dialog) {
        QLineEdit* phone = dialog->findChild<QLineEdit*>(QStringLiteral("TBXCustomer(1)"));
        phone->setFocus(Qt::OtherFocusReason);
        phone->selectAll();
        QTest::keyClicks(phone, QStringLiteral("541-555-0100"));
        clickOk(dialog);
    });
    // A saved change turns both buttons off again, and the log is asked to requery once.
    EXPECT_TRUE(contactAndDeleteDisabled());
    EXPECT_EQ(value(QStringLiteral("Names"), QStringLiteral("ID"), kFenwick, QStringLiteral("Phone")),
              QStringLiteral("541-555-0100"));
    EXPECT_EQ(windows.logRequeries, 1);
    EXPECT_TRUE(list->ReturnVal);

    clickEntry(kBenton);
    EXPECT_TRUE(contactAndDeleteEnabled());
    // Cancelling Add Customer also turns the buttons off, so the user has to click an entry again.
    clickIntoContact(button(3), [](EditCustJob*) {}); // cancelled
    EXPECT_TRUE(contactAndDeleteDisabled());

    clickEntry(kFenwick);
    // Yes is queued for the next message box, so the delete below goes through and the entry
    // leaves the list.
    messages.answerNext(platform::vbYes, res(4513));
    QTest::mouseClick(button(4), Qt::LeftButton);
    EXPECT_TRUE(contactAndDeleteDisabled());
    EXPECT_EQ(list->model().findNameId(kFenwick), -1);
}

TEST_F(CustListTest, ContactInfoCancelledChangesNothing) {
    openSample();
    openList();
    clickEntry(kFenwick);
    // The name is typed but the dialog is then closed through Button(1), so nothing is stored and
    // the selection stays.
    clickIntoContact(button(1), [](EditCustJob* dialog) { typeName(dialog, QStringLiteral("Other")); });
    EXPECT_TRUE(contactAndDeleteEnabled());
    EXPECT_FALSE(list->ReturnVal);
    EXPECT_EQ(windows.logRequeries, 0);
    EXPECT_EQ(nameId(QStringLiteral("Fenwick Bakery")), kFenwick);
}

TEST_F(CustListTest, DoubleClickShowsTheEntrysContactInformation) {
    openSample();
    openList();
    bool ran = false;
    onNextModal([&](QWidget* modal) {
        ran = true;
        auto* dialog = qobject_cast<EditCustJob*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The dialog is given the name ID of the entry double-clicked, and box 11 holds that job's
        // name.
        EXPECT_EQ(dialog->CustJobID, kKitchenRemodel);
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("TBXCustomer(11)"))->text(),
                  QStringLiteral("Kitchen Remodel"));
        clickOk(dialog); // read-only: closes without saving
    });
    clickEntry(kKitchenRemodel, true);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(list->ReturnVal);
}

// Names the accounting program knows, and timer-made customers in use, stay.
struct RefusedDelete {
    const char* name;
    std::function<void()> prepare;
    int entry;
    QString message;
};

// The parameter is an index into the cases built inside the test, which are made there because
// their prepare steps capture the fixture.
class CustListRefusals : public CustListTest, public ::testing::WithParamInterface<int> {};

TEST_P(CustListRefusals, CannotBeDeleted) {
    // Imported names and exported timer-made ones are refused with the same three-line text.
    const QString exported = res(4508) + CR + res(4509) + CR + res(4510);
    const RefusedDelete cases[] = {
        {"imported customer", nullptr, kBenton, exported},
        {"imported job", nullptr, kPhase1, exported},
        {"timer-made customer after export",
         [this] {
             // Storing -1 in Exported marks the timer-made customer as exported, so it is refused
             // like an imported name.
             setField(QStringLiteral("Names"), QStringLiteral("ID"), kFenwick, QStringLiteral("Exported"),
                      -1);
         },
         kFenwick, exported},
        {"timer-made customer used by one activity", [this] { addActivityFor(kFenwick); }, kFenwick,
         res(4512)},
    };
    // Range(0, 4) below yields the indices 0 to 3, one for each of the four cases.
    const RefusedDelete& c = cases[GetParam()];
    SCOPED_TRACE(c.name);
    openSample();
    if (c.prepare)
        c.prepare();
    // The rows and counts are taken after prepare, so any row prepare added is part of what must
    // survive.
    const auto before = customerRows(c.entry);
    const auto counts = customerRowCounts();
    openList();
    clickEntry(c.entry);
    messages.answerNext(platform::vbOK);
    QTest::mouseClick(button(4), Qt::LeftButton);
    // A refusal shows exactly one message box with buttons 0 and deletes nothing in any of the
    // four tables.
    ASSERT_EQ(messages.prompts().size(), 1u);
    EXPECT_EQ(messages.prompts()[0].text, c.message);
    EXPECT_EQ(messages.prompts()[0].buttons, 0);
    EXPECT_EQ(customerRows(c.entry), before);
    EXPECT_EQ(customerRowCounts(), counts);
    EXPECT_GE(list->model().findNameId(c.entry), 0);
    // Unlike after a change, a refusal keeps the selection, so both buttons stay enabled.
    EXPECT_TRUE(contactAndDeleteEnabled());
    EXPECT_FALSE(list->ReturnVal);
    EXPECT_TRUE(windows.refills.empty());
    // Deleting silently asks nothing, but still tells why not.
    messages.answerNext(platform::vbOK, c.message);
    // The silent delete asks no question but still reports the refusal and returns false.
    EXPECT_FALSE(list->DeleteCustomer(true));
    EXPECT_EQ(customerRowCounts(), counts);
}

INSTANTIATE_TEST_SUITE_P(Names, CustListRefusals, ::testing::Range(0, 4));

TEST_F(CustListTest, AnUnusedTimerMadeCustomerIsDeletedOnlyAfterYes) {
    openSample();
    const auto counts = customerRowCounts();
    openList();
    clickEntry(kFenwick);
    // No first: the question is asked, its text and buttons are checked, and the file is left as
    // it was.
    messages.answerNext(platform::vbNo);
    QTest::mouseClick(button(4), Qt::LeftButton);
    ASSERT_EQ(messages.prompts().size(), 1u);
    EXPECT_EQ(messages.prompts()[0].text, res(4513) + CR + res(1045));
    EXPECT_EQ(messages.prompts()[0].buttons, 308);
    EXPECT_EQ(customerRowCounts(), counts);
    EXPECT_FALSE(list->ReturnVal);
    EXPECT_TRUE(windows.refills.empty());

    messages.answerNext(platform::vbYes);
    QTest::mouseClick(button(4), Qt::LeftButton);
    // After Yes every one of the customer's rows is gone, and each of the four tables is one row
    // shorter, so the sample customer had a row in each.
    for (const QVariantList& r : customerRows(kFenwick))
        EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(customerRowCounts(),
              (std::vector<int>{counts[0] - 1, counts[1] - 1, counts[2] - 1, counts[3] - 1}));
    EXPECT_EQ(list->model().findNameId(kFenwick), -1);
    EXPECT_TRUE(list->ReturnVal);
    // The window asks the other windows to refill their list 1 exactly once.
    EXPECT_EQ(windows.refills, std::vector<int>{1});
}

TEST_F(CustListTest, DeletingSilentlyAsksNothing) {
    openSample();
    openList();
    clickEntry(kFenwick);
    // DeleteCustomer(true) deletes without any message box and returns true when it deleted.
    EXPECT_TRUE(list->DeleteCustomer(true));
    EXPECT_TRUE(messages.prompts().empty());
    EXPECT_EQ(nameId(QStringLiteral("Fenwick Bakery")), -1);
}

TEST_F(CustListTest, CancelAfterAddCustomerLeavesNoRowInAnyOfTheFourTables) {
    openSample();
    const auto counts = customerRowCounts();
    openList();
    clickIntoContact(button(3), [&](EditCustJob* dialog) {
        // CustJobID -1 marks the dialog as adding a new customer.
        EXPECT_EQ(dialog->CustJobID, -1);
        // Nothing is stored while the dialog is open: a crash now leaves no nameless customer.
        EXPECT_EQ(customerRowCounts(), counts);
        typeName(dialog, QStringLiteral("Grover Farms"));
    });
    EXPECT_EQ(customerRowCounts(), counts);
    // Twelve is the number of entries the sample lists, as checked in the first test.
    EXPECT_EQ(list->model().rowCount(), 12);
    EXPECT_FALSE(list->ReturnVal);
    EXPECT_TRUE(messages.prompts().empty());
}

TEST_F(CustListTest, AddCustomerStoresTheSavedCustomerInTheFourTables) {
    openSample();
    const auto counts = customerRowCounts();
    openList();
    clickIntoContact(button(3), [&](EditCustJob* dialog) {
        typeName(dialog, QStringLiteral("Grover Farms"));
        clickOk(dialog);
    });
    // Saving adds one row to each of the four tables.
    EXPECT_EQ(customerRowCounts(),
              (std::vector<int>{counts[0] + 1, counts[1] + 1, counts[2] + 1, counts[3] + 1}));
    const int id = nameId(QStringLiteral("Grover Farms"));
    ASSERT_GT(id, 0);
    const auto rows = customerRows(id);
    for (const QVariantList& r : rows)
        EXPECT_FALSE(r.isEmpty());
    // A new customer is stored as not exported, of type 0, at the top level: no parent (-1) and
    // indent 0.
    EXPECT_EQ(value(QStringLiteral("Names"), QStringLiteral("ID"), id, QStringLiteral("Exported")).toInt(),
              0);
    EXPECT_EQ(value(QStringLiteral("Names"), QStringLiteral("ID"), id, QStringLiteral("Type")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("Customer Info"), QStringLiteral("Name ID"), id, QStringLiteral("Parent"))
                  .toInt(),
              -1);
    EXPECT_EQ(
        value(QStringLiteral("Customer Info"), QStringLiteral("Name ID"), id, QStringLiteral("Indent Level"))
            .toInt(),
        0);
    EXPECT_GE(list->model().findNameId(id), 0);
    EXPECT_TRUE(list->ReturnVal);
    // After the add, the list has no selection, so both buttons are off until an entry is clicked.
    EXPECT_TRUE(contactAndDeleteDisabled());
    EXPECT_EQ(windows.refills, std::vector<int>{1});

    // The new customer is timer-made and unused: it can be deleted again.
    clickEntry(id);
    // The customer just added is timer-made and unused, so Yes removes it again and the counts
    // return to the start.
    messages.answerNext(platform::vbYes);
    QTest::mouseClick(button(4), Qt::LeftButton);
    EXPECT_EQ(customerRowCounts(), counts);
}

TEST_F(CustListTest, HelpShowsTheListsPage) {
    openSample();
    openList();
    QTest::mouseClick(button(2), Qt::LeftButton);
    // The Help button asks for context 800 once.
    EXPECT_EQ(help.contexts, std::vector<int>{800});
}

TEST_F(CustListTest, ThePlacementIsKeptUnderTheWindowsName) {
    openSample();
    openList();
    list->move(140, 90);
    // Destroying the window stores its placement under the "CustList" settings group.
    list.reset();
    EXPECT_NE(setting(QStringLiteral("CustList"), res(4000)), QStringLiteral("<missing>"));
}

// Fills "Names" and "Customer Info" of a closed file with customers and jobs up to count rows of
// "Customer Info" in all.
void fillCustomers(const QString& path, int count) {
    // The file is written directly with SQLite while it is closed, so the timer file opened
    // afterwards sees the rows as already there.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // BEGIN and COMMIT wrap the inserts in one transaction; the recursive query numbers the rows 1
    // to ?1, giving each new name ID 100000 plus its number and a name such as "Bulk 00001", with
    // Exported set to -1.
    const char* sql = R"(
        BEGIN;
        CREATE TEMP TABLE "fill"("k" INTEGER PRIMARY KEY);
        WITH RECURSIVE "n"("k") AS (SELECT 1 UNION ALL SELECT "k" + 1 FROM "n" WHERE "k" < ?1)
        INSERT INTO "fill" SELECT "k" FROM "n";
        INSERT INTO "Names" ("ID", "NameStr", "UnQualName", "Type", "Exported")
        SELECT 100000 + "k", printf('Bulk %05d', "k"), printf('Bulk %05d', "k"), 0, -1 FROM "fill";
        INSERT INTO "Customer Info" ("Name ID", "Parent", "Indent Level")
        SELECT 100000 + "k", -1, 0 FROM "fill";
        COMMIT;)";
    sqlite3_stmt* count_rows = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, R"(SELECT COUNT(*) FROM "Customer Info")", -1, &count_rows, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count_rows), SQLITE_ROW);
    // The rows already in "Customer Info" are counted first, so that only count - existing rows
    // are added; with count 100 and 12 already there, ?1 is 88 and the table ends at 100.
    const int existing = sqlite3_column_int(count_rows, 0);
    sqlite3_finalize(count_rows);
    // The statements run one by one, the first bound with the number of rows to add.
    const char* tail = sql;
    // sqlite3_prepare_v2 compiles one statement and moves tail past it; when only whitespace is
    // left it gives a null statement and the loop stops.
    while (tail && *tail) {
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, tail, -1, &stmt, &tail), SQLITE_OK) << sqlite3_errmsg(db);
        if (!stmt)
            break;
        // Only the statement that uses ?1 has a parameter, so the others run unbound.
        if (sqlite3_bind_parameter_count(stmt) > 0)
            sqlite3_bind_int(stmt, 1, count - existing);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}

TEST_F(CustListTest, AtTheLimitAddCustomerOnlyShowsTheLimitMessage) {
    const QString path = copySample();
    // The copy is filled up to exactly kMaxCustomerRows rows of "Customer Info" before the timer
    // opens it.
    fillCustomers(path, customers::kMaxCustomerRows);
    openAsTimerFile(path);
    ASSERT_EQ(rowCount(QStringLiteral("Customer Info")), customers::kMaxCustomerRows);
    const auto counts = customerRowCounts();
    openList();
    EXPECT_EQ(list->model().rowCount(), customers::kMaxCustomerRows - 1); // less "<None>"
    messages.answerNext(platform::vbOK);
    // No onNextModal handler is registered, so if a dialog opened, nothing would close it.
    QTest::mouseClick(button(3), Qt::LeftButton); // a contact dialog would block here and fail
    ASSERT_EQ(messages.prompts().size(), 1u);
    EXPECT_EQ(messages.prompts()[0].text, QStringLiteral("Cannot add  morethan 65500  records"));
    // At the limit the message is the only effect: no table grows and ReturnVal stays false.
    EXPECT_EQ(customerRowCounts(), counts);
    EXPECT_FALSE(list->ReturnVal);
}

TEST_F(CustListTest, OneBelowTheLimitAddCustomerStillOpensTheDialog) {
    const QString path = copySample();
    fillCustomers(path, customers::kMaxCustomerRows - 1);
    openAsTimerFile(path);
    openList();
    // One row below the limit the dialog opens as for a new customer; the steps leave it open, so
    // the helper cancels it.
    clickIntoContact(button(3), [](EditCustJob* dialog) { EXPECT_EQ(dialog->CustJobID, -1); });
    EXPECT_TRUE(messages.prompts().empty());
}

} // namespace
