// The Contact Information dialog on real timer files, driven through its boxes and buttons: the
// read-only names of the accounting program, customers made in the timer, new customers, the name
// checks, the refused keys and the rows that have gone missing.

#include "customers/editcustjob.h"
#include "customers_fixture.h"
#include "platform/messages.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using namespace customers_test;
using customers::kContactBoxCount;
using testing_support::onNextModal;

// Drives the contact information dialog on a copied sample timer file, checking what its boxes
// show and allow, what OK writes to the four customer tables, and what it refuses. Every test
// opens the dialog through run, which sets it up either for an existing name ID or for a new
// customer, registers a handler with onNextModal and calls exec. exec blocks until the dialog
// closes, so all typing and clicking happen in the steps the handler runs, and a dialog the steps
// leave open is cancelled. Results are read back afterwards from the file through the fixture's
// recordset helpers, from dialog->ReturnVal, from the recorded message boxes and from the refill
// requests sent to the other windows.
class EditCustJobTest : public CustomersTest {
protected:
    void TearDown() override {
        // The dialog is destroyed before the base TearDown uninstalls the services and windows it
        // may still use.
        dialog.reset();
        CustomersTest::TearDown();
    }

    // Shows the dialog for a name (-1: a new customer) and runs steps in it; a dialog the steps
    // leave open is cancelled.
    void run(int custJobId, const std::function<void()>& steps) {
        dialog = std::make_unique<EditCustJob>();
        // AddNewCust prepares the dialog for a new customer; otherwise the dialog shows the rows
        // of the given name ID.
        if (custJobId < 0)
            dialog->AddNewCust();
        else
            dialog->CustJobID = custJobId;
        bool ran = false;
        // The handler is registered before exec because exec does not return until the dialog is
        // closed.
        onNextModal([&](QWidget* modal) {
            ran = true;
            EXPECT_EQ(modal, dialog.get());
            // Waiting until the window is active makes the focus checks in the steps reliable.
            EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
            steps();
            // Button(1) cancels, which the refusal tests rely on to close a dialog that refused to
            // save.
            if (dialog->isVisible())
                QTest::mouseClick(button(1), Qt::LeftButton);
        });
        dialog->exec();
        EXPECT_TRUE(ran);
    }

    QLineEdit* box(int index) {
        auto* found = dialog->findChild<QLineEdit*>(QStringLiteral("TBXCustomer(%1)").arg(index));
        EXPECT_NE(found, nullptr) << index;
        return found;
    }
    QPushButton* button(int number) {
        // Unlike box, this lookup does not check for null, so a missing button only fails when it
        // is clicked.
        return dialog->findChild<QPushButton*>(QStringLiteral("Button(%1)").arg(number));
    }
    // Replaces a box's text by typing, as the user does after the box selected its text.
    void type(int index, const QString& text) {
        QLineEdit* b = box(index);
        b->setFocus(Qt::OtherFocusReason);
        // Selecting all first makes the typed text replace the box's contents, including typing an
        // empty string followed by Delete to clear it.
        b->selectAll();
        QTest::keyClicks(b, text);
    }
    void clickOk() { QTest::mouseClick(button(0), Qt::LeftButton); }

    QString names(int id, const char* field) {
        // Reads a field of the name's row in "Names" as text; a missing row or field reads as
        // empty text.
        return value(QStringLiteral("Names"), QStringLiteral("ID"), id, QString::fromLatin1(field))
            .toString();
    }

    std::unique_ptr<EditCustJob> dialog;
};

// Names from the accounting program: shown, all boxes off, OK closes without writing.
TEST_F(EditCustJobTest, AnImportedNameIsShownReadOnlyAndOkWritesNothing) {
    struct Case {
        int id;
        QString customer;
        QString job;
        QString company;
        QString shipTo1;
    };
    const Case cases[] = {
        {kBenton, QStringLiteral("Benton Medical Group"), QString(), QStringLiteral("Benton Medical Group"),
         QStringLiteral("Benton Medical Group")},
        {kPhase1, QStringLiteral("Benton Medical Group:Clinic Expansion"), QStringLiteral("Phase 1"),
         QStringLiteral("Benton Medical Group"), QStringLiteral("Benton Medical Group")},
    };
    openSample();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto before = customerRows(c.id);
        run(c.id, [&] {
            // Every box of an imported name is both disabled and read-only.
            for (int i = 0; i < kContactBoxCount; ++i) {
                EXPECT_FALSE(box(i)->isEnabled()) << i;
                EXPECT_TRUE(box(i)->isReadOnly()) << i;
            }
            EXPECT_EQ(box(5)->text(), c.customer);
            // The cursor is left at position 0 so a name longer than the box shows its beginning.
            EXPECT_EQ(box(5)->cursorPosition(), 0); // a long name shows its beginning
            EXPECT_EQ(box(11)->text(), c.job);
            // Box 11 and its label appear only for a job.
            EXPECT_EQ(box(11)->isVisible(), !c.job.isEmpty());
            EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Label(11)"))->isVisible(), !c.job.isEmpty());
            EXPECT_EQ(box(6)->text(), c.company);
            EXPECT_EQ(box(16)->text(), c.shipTo1);
            EXPECT_EQ(box(7)->text(), QStringLiteral("Dr."));
            EXPECT_EQ(box(1)->text(), QStringLiteral("541-555-0190"));
            EXPECT_EQ(box(2)->text(), QStringLiteral("541-555-0199"));
            clickOk();
            EXPECT_FALSE(dialog->isVisible());
        });
        // OK closes the dialog, yet ReturnVal stays false and the rows stay as they were, because
        // nothing was written.
        EXPECT_FALSE(dialog->ReturnVal);
        EXPECT_EQ(customerRows(c.id), before);
    }
    EXPECT_TRUE(windows.refills.empty());
    EXPECT_TRUE(messages.prompts().empty());
}

TEST_F(EditCustJobTest, ATimerMadeCustomerIsEditableAndSaved) {
    openSample();
    run(kFenwick, [&] {
        for (int i = 0; i < kContactBoxCount; ++i)
            EXPECT_TRUE(box(i)->isEnabled()) << i;
        EXPECT_FALSE(box(11)->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), box(5));
        EXPECT_EQ(box(5)->text(), QStringLiteral("Fenwick Bakery"));
        // The name box is limited to kCustomerNameLength characters, and the phone box to 21.
        EXPECT_EQ(box(5)->maxLength(), customers::kCustomerNameLength);
        EXPECT_EQ(box(1)->maxLength(), 21); // "Phone"
        EXPECT_EQ(dialog->windowTitle(), res(5500));
        // Boxes map to different tables: 5 to the name in "Names", 6 to CompanyName and 3 to
        // AltPhone in "Contact Info", 16 to SAddr1 in "Customer Info", as the checks after the
        // dialog show.
        type(5, QStringLiteral("Fenwick Bread Co"));
        type(6, QStringLiteral("Fenwick Bread Company"));
        type(16, QStringLiteral("Back door"));
        type(3, QStringLiteral("541-555-0166"));
        clickOk();
    });
    EXPECT_TRUE(dialog->ReturnVal);
    EXPECT_EQ(names(kFenwick, "NameStr"), QStringLiteral("Fenwick Bread Co"));
    // For a top-level customer the new name goes into both NameStr and UnQualName; the untouched
    // First field keeps its value.
    EXPECT_EQ(names(kFenwick, "UnQualName"), QStringLiteral("Fenwick Bread Co"));
    EXPECT_EQ(names(kFenwick, "First"), QStringLiteral("June"));
    EXPECT_EQ(value(QStringLiteral("Contact Info"), QStringLiteral("Ref ID"), kFenwick,
                    QStringLiteral("CompanyName")),
              QStringLiteral("Fenwick Bread Company"));
    EXPECT_EQ(
        value(QStringLiteral("Contact Info"), QStringLiteral("Ref ID"), kFenwick, QStringLiteral("AltPhone")),
        QStringLiteral("541-555-0166"));
    EXPECT_EQ(
        value(QStringLiteral("Customer Info"), QStringLiteral("Name ID"), kFenwick, QStringLiteral("SAddr1")),
        QStringLiteral("Back door"));
    // One save sends one request to refill list 1.
    EXPECT_EQ(windows.refills, std::vector<int>{1});
}

// A name used on any list is refused, and the dialog stays open with nothing written.
TEST_F(EditCustJobTest, ANameAlreadyInUseIsRefused) {
    struct Case {
        const char* what;
        int id;
        QString name;
    };
    const Case cases[] = {
        {"new customer named like an employee", -1, QStringLiteral("Chen, David")},
        {"new customer named like a vendor, other case", -1, QStringLiteral("DELGADO PLUMBING")},
        {"new customer named like a job's customer", -1, QStringLiteral("Abernathy, Clara")},
        {"timer-made customer renamed to an other name", kFenwick, QStringLiteral("Whitfield, Sam")},
        {"timer-made customer renamed to a customer", kFenwick, QStringLiteral("Castillo, Rafael")},
    };
    openSample();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is shared across the loop, so recorded messages and refills are cleared and
        // counts taken anew for each case.
        messages.clear();
        windows.refills.clear();
        const auto counts = customerRowCounts();
        const auto before = customerRows(kFenwick);
        messages.answerNext(platform::vbOK, res(5523));
        run(c.id, [&] {
            type(5, c.name);
            clickOk();
            // After the refusal the dialog stays open with the typed name, and the helper then
            // cancels it.
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(box(5)->text(), c.name);
        });
        EXPECT_FALSE(dialog->ReturnVal);
        ASSERT_EQ(messages.prompts().size(), 1u);
        EXPECT_EQ(messages.prompts()[0].text, res(5523));
        EXPECT_EQ(customerRowCounts(), counts);
        EXPECT_EQ(customerRows(kFenwick), before);
        // Even a refused save leaves exactly one refill request of list 1 on record.
        EXPECT_EQ(windows.refills, std::vector<int>{1});
    }
}

TEST_F(EditCustJobTest, AnUnchangedNameIsNotLookedUpAgain) {
    openSample();
    // An other name that, against the rule, carries the same name as the timer-made customer.
    dao::Recordset rs = App().TimerDB.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    // The extra "Names" row, of type 3, carries the customer's own name, so any lookup of that
    // name would find it and refuse.
    rs.AddNew();
    rs.setValue(QStringLiteral("NameStr"), QStringLiteral("Fenwick Bakery"));
    rs.setValue(QStringLiteral("UnQualName"), QStringLiteral("Fenwick Bakery"));
    rs.setValue(QStringLiteral("Type"), 3);
    rs.Update();
    rs.Close();
    run(kFenwick, [&] {
        type(1, QStringLiteral("541-555-0100"));
        // Only the phone changes, so the name is not checked again and the save goes through
        // without a message.
        clickOk();
    });
    EXPECT_TRUE(dialog->ReturnVal);
    EXPECT_TRUE(messages.prompts().empty());
    EXPECT_EQ(names(kFenwick, "Phone"), QStringLiteral("541-555-0100"));
}

TEST_F(EditCustJobTest, OnlyTheCaseOfItsOwnNameChangedIsNotInUse) {
    openSample();
    run(kFenwick, [&] {
        // A change of letter case alone is accepted: the check does not count the customer's own
        // row.
        type(5, QStringLiteral("FENWICK BAKERY"));
        clickOk();
    });
    EXPECT_TRUE(dialog->ReturnVal);
    EXPECT_TRUE(messages.prompts().empty());
    EXPECT_EQ(names(kFenwick, "NameStr"), QStringLiteral("FENWICK BAKERY"));
}

TEST_F(EditCustJobTest, ColonAndDoubleQuoteAreIgnoredAsTyped) {
    openSample();
    run(-1, [&] {
        type(5, QStringLiteral("Gr:o\"ver: Farms"));
        // The name box drops both the colon and the double quote as they are typed.
        EXPECT_EQ(box(5)->text(), QStringLiteral("Grover Farms"));
        type(1, QStringLiteral("541\"555:0100"));
        // The phone box drops the double quote but keeps the colon.
        EXPECT_EQ(box(1)->text(), QStringLiteral("541555:0100"));
        type(0, QStringLiteral("\"Al\""));
        EXPECT_EQ(box(0)->text(), QStringLiteral("Al"));
        // Pasted text loses them too.
        QApplication::clipboard()->setText(QStringLiteral("Acres: \"North\""));
        box(17)->setFocus(Qt::OtherFocusReason);
        // Pasting into box 17 also drops only the double quote; box 17 is stored as Addr5.
        QTest::keySequence(box(17), QKeySequence::Paste);
        EXPECT_EQ(box(17)->text(), QStringLiteral("Acres: North"));
        box(5)->setFocus(Qt::OtherFocusReason);
        box(5)->end(false);
        QTest::keySequence(box(5), QKeySequence::Paste);
        // Pasting at the end of the name box drops the colon and the quotes, giving "Grover Farms"
        // followed by "Acres North".
        EXPECT_EQ(box(5)->text(), QStringLiteral("Grover FarmsAcres North"));
        clickOk();
    });
    EXPECT_TRUE(dialog->ReturnVal);
    const int id = nameId(QStringLiteral("Grover FarmsAcres North"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(names(id, "Phone"), QStringLiteral("541555:0100"));
    EXPECT_EQ(names(id, "Addr5"), QStringLiteral("Acres: North"));
}

TEST_F(EditCustJobTest, EmptyBoxesAreStoredAsEmptyText) {
    openSample();
    run(-1, [&] {
        // The spaces around the name are not stored: the name is found below as "Grover Farms".
        type(5, QStringLiteral("  Grover Farms "));
        clickOk();
    });
    ASSERT_TRUE(dialog->ReturnVal);
    const int id = nameId(QStringLiteral("Grover Farms")); // stored without the spaces around it
    ASSERT_GT(id, 0);
    // After the save, CustJobID holds the ID of the new name.
    EXPECT_EQ(dialog->CustJobID, id);
    for (const auto& spec : customers::kContactBoxes) {
        // The customer and job name boxes are skipped; every other box is read back from its
        // table.
        if (spec.box == customers::kCustomerBox || spec.box == customers::kJobNameBox)
            continue;
        const QString t = QString::fromLatin1(spec.table);
        // Each table is keyed on a different field: "Names" on ID, "Contact Info" on Ref ID and
        // the rest on Name ID.
        const QString key = t == QStringLiteral("Names")          ? QStringLiteral("ID")
                            : t == QStringLiteral("Contact Info") ? QStringLiteral("Ref ID")
                                                                  : QStringLiteral("Name ID");
        const QVariant v = value(t, key, id, QString::fromLatin1(spec.field));
        // A box left empty is stored as empty text, never as null.
        EXPECT_FALSE(v.isNull()) << spec.field;
        EXPECT_EQ(v.toString(), QString()) << spec.field;
    }
    EXPECT_EQ(names(id, "SeenOnImport").toInt(), 0);

    // Emptying a box of a saved customer stores "" as well.
    run(kFenwick, [&] {
        type(21, QString());
        // After the typed empty string, Delete makes sure nothing is left in the box before OK.
        QTest::keyClick(box(21), Qt::Key_Delete);
        EXPECT_EQ(box(21)->text(), QString());
        clickOk();
    });
    const QVariant addr1 =
        value(QStringLiteral("Names"), QStringLiteral("ID"), kFenwick, QStringLiteral("Addr1"));
    EXPECT_FALSE(addr1.isNull());
    // Box 21 is stored as Addr1 of "Names", and its cleared value is stored as empty text, not
    // null.
    EXPECT_EQ(addr1.toString(), QString());
}

TEST_F(EditCustJobTest, ABlankNameIsRefusedAndNothingStored) {
    openSample();
    const auto counts = customerRowCounts();
    messages.answerNext(platform::vbOK, res(5521));
    run(-1, [&] {
        // A name of only spaces is refused with the message queued above, the dialog stays open
        // and no refill is requested.
        type(5, QStringLiteral("   "));
        clickOk();
        EXPECT_TRUE(dialog->isVisible());
    });
    EXPECT_EQ(customerRowCounts(), counts);
    EXPECT_TRUE(windows.refills.empty());
}

// A name whose rows are not all there cannot be shown: the dialog says so and closes.
TEST_F(EditCustJobTest, ANameWithoutItsRowsShowsTheMessageAndCloses) {
    const QString missing[] = {QStringLiteral("Delete Contact By RefID"),
                               QStringLiteral("Delete CustInfo By NameID"),
                               QStringLiteral("Delete Name By ID")};
    // Each pass deletes one of the name's rows from a fresh copy of the sample, so that only that
    // one row is missing.
    for (const QString& query : missing) {
        SCOPED_TRACE(query.toStdString());
        openSample();
        executeDelete(query, kFenwick);
        messages.clear();
        messages.answerNext(platform::vbOK, res(5548));
        dialog = std::make_unique<EditCustJob>();
        dialog->CustJobID = kFenwick;
        // No onNextModal handler is registered here: the dialog must close itself after its
        // message; otherwise the timer rejects it after three seconds and the test fails.
        bool forced = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            forced = true;
            dialog->reject();
        });
        guard.start(3000);
        dialog->exec();
        EXPECT_FALSE(forced) << "the dialog stayed open";
        EXPECT_FALSE(dialog->ReturnVal);
        EXPECT_EQ(messages.prompts().size(), 1u);
        dialog.reset();
        // The file is closed at the end of each pass so the next openSample starts from a fresh
        // copy.
        App().TimerDB.Close();
    }
}

TEST_F(EditCustJobTest, ARowGoneBeforeSavingShowsTheMessageAndWritesNothing) {
    openSample();
    messages.answerNext(platform::vbOK, res(5548));
    run(kFenwick, [&] {
        type(1, QStringLiteral("541-555-0100"));
        type(5, QStringLiteral("Fenwick Two"));
        // The "Contact Info" row is deleted while the dialog is open, after the name and phone
        // were changed in it.
        executeDelete(QStringLiteral("Delete Contact By RefID"), kFenwick);
        clickOk();
        EXPECT_TRUE(dialog->isVisible());
    });
    EXPECT_FALSE(dialog->ReturnVal);
    // The name's own row was not half changed.
    EXPECT_EQ(names(kFenwick, "Phone"), QStringLiteral("541-555-0165"));
    EXPECT_EQ(names(kFenwick, "NameStr"), QStringLiteral("Fenwick Bakery"));
    EXPECT_TRUE(windows.refills.empty());
}

TEST_F(EditCustJobTest, TabVisitsTheBoxesInTheirOrderAndEachSelectsItsText) {
    openSample();
    // The order of the boxes as Tab visits them, starting at the name box 5.
    const int customerOrder[] = {5, 6, 7, 8, 10, 9, 21, 20, 19, 18, 17, 0, 1, 2, 3, 4, 16, 15, 14, 13, 12};
    run(kFenwick, [&] {
        EXPECT_EQ(QApplication::focusWidget(), box(5));
        for (size_t i = 1; i < std::size(customerOrder); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Processing events lets the focus change and its selection of the box's text take
            // effect before the checks.
            QApplication::processEvents();
            QLineEdit* now = box(customerOrder[i]);
            ASSERT_EQ(QApplication::focusWidget(), now) << "after box " << customerOrder[i - 1];
            EXPECT_EQ(now->selectedText(), now->text());
        }
        // After the last box, Tab reaches Button(0), Button(1) and Button(2) in turn.
        for (int b : {0, 1, 2}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), button(b));
        }
        // A click into a box selects its whole text too.
        QTest::mouseClick(box(21), Qt::LeftButton);
        QApplication::processEvents();
        // Box 21 holds the name, so a click that selects all shows the whole of it.
        EXPECT_EQ(box(21)->selectedText(), QStringLiteral("Fenwick Bakery"));
    });
}

TEST_F(EditCustJobTest, AJobStartsAtItsJobName) {
    openSample();
    // Setting Exported to 0 makes the imported job editable like a timer-made name.
    setField(QStringLiteral("Names"), QStringLiteral("ID"), kKitchenRemodel, QStringLiteral("Exported"), 0);
    run(kKitchenRemodel, [&] {
        EXPECT_TRUE(box(11)->isVisible());
        // A job opens with the focus on its job name in box 11, and Tab moves on to box 5.
        EXPECT_EQ(QApplication::focusWidget(), box(11));
        EXPECT_EQ(box(11)->text(), QStringLiteral("Kitchen Remodel"));
        EXPECT_EQ(box(5)->text(), QStringLiteral("Abernathy, Clara"));
        QTest::keyClick(box(11), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), box(5));
        type(11, QStringLiteral("Kitchen"));
        clickOk();
    });
    EXPECT_TRUE(dialog->ReturnVal);
    // The saved NameStr is the parent's name, a colon and the new job name; UnQualName holds the
    // job name indented by four spaces.
    EXPECT_EQ(names(kKitchenRemodel, "NameStr"), QStringLiteral("Abernathy, Clara:Kitchen"));
    EXPECT_EQ(names(kKitchenRemodel, "UnQualName"), QStringLiteral("    Kitchen"));
}

TEST_F(EditCustJobTest, HelpShowsTheContactPage) {
    openSample();
    run(kBenton, [&] { QTest::mouseClick(button(2), Qt::LeftButton); });
    // The Help button asks for context 900 once.
    EXPECT_EQ(help.contexts, std::vector<int>{900});
}

} // namespace
