// The type-ahead list box as the user drives it, on real timer files: typing ahead, the navigation
// keys and the mouse, the sample file's lists, and a list longer than 32,768 entries.

#include "qcombo_fixture.h"

namespace {

using namespace qcombo_testing;

// ---------------------------------------------------------------------------------------------
// Type-ahead

struct TypeCase {
    const char* keys; // '\b' Backspace, '\x01' Ctrl+A
    // The whole text the overlay must show afterwards.
    const char* shown;
    // The selected part of that text: the untyped rest of the match.
    const char* selected;
    // What typedText must hold: the keys accepted, in the case typed, except where ":" takes over
    // the shown name.
    const char* typed;
};

// Fixture plus parameters: a fresh file and window for each case.
class QComboTypeAheadTest : public QComboFixture, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(QComboTypeAheadTest, ShowsTheFirstMatchWithTheUntypedRestSelected) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    const TypeCase& c = GetParam();
    // Typed into the overlay, key by key.
    type(QString::fromUtf8(c.keys));
    const QString shown = QString::fromUtf8(c.shown);
    EXPECT_EQ(window->edit->text(), shown);
    EXPECT_EQ(window->edit->selectedText(), QString::fromUtf8(c.selected));
    EXPECT_EQ(list().typedText(), QString::fromUtf8(c.typed));
    // Typing must keep the focus in the overlay.
    EXPECT_TRUE(window->edit->hasFocus());
    // When nothing shows, no row may be selected.
    if (shown.isEmpty()) {
        EXPECT_EQ(window->combo->currentIndex(), -1);
        EXPECT_EQ(window->combo->currentText(), QString());
    } else {
        expectSelected(shown);
    }
}

// "smx": the x matches nothing, so the box keeps "Small Co" and typed stays "sm"; "zeta:" is
// refused as Zeta has no sub-entry, leaving the whole name typed and nothing selected; "smi\x01q"
// keeps "Smith, John" all selected with nothing typed; "*" finds nothing, so it is no wildcard; in
// "pipe|" the bar is refused and typed stays "pipe".
INSTANTIATE_TEST_SUITE_P(
    Cases, QComboTypeAheadTest,
    ::testing::Values(
        TypeCase{"sm", "Small Co", "all Co", "sm"}, TypeCase{"smi", "Smith, John", "th, John", "smi"},
        TypeCase{"SMI", "Smith, John", "th, John", "SMI"},
        // a key that matches nothing is refused
        TypeCase{"smx", "Small Co", "all Co", "sm"}, TypeCase{"smiq", "Smith, John", "th, John", "smi"},
        // ":" accepts the shown name and goes on into its sub-entries
        TypeCase{"acme:", "Acme:Roof", "Roof", "Acme:"},
        TypeCase{"acme:roof:", "Acme:Roof:Gutters", "Gutters", "Acme:Roof:"},
        TypeCase{"zeta:", "Zeta", "", "Zeta"},
        // Backspace searches again with the shorter prefix, and empties the box at the end
        TypeCase{"smi\b", "Small Co", "all Co", "sm"}, TypeCase{"s\b", "", "", ""},
        // with the whole text selected a key starts a fresh search
        TypeCase{"smi\x01z", "Zeta", "eta", "z"}, TypeCase{"smi\x01q", "Smith, John", "Smith, John", ""},
        // pattern characters are matched as themselves
        TypeCase{"#", "#9 Depot", "9 Depot", "#"}, TypeCase{"[", "[Archive]", "Archive]", "["},
        TypeCase{"*", "", "", ""}, TypeCase{"1", "100 Main St", "00 Main St", "1"},
        // quotes reach the engine doubled, "|" (which it refuses) as "!"
        TypeCase{"o'", "O'Brien Builders", "Brien Builders", "o'"},
        TypeCase{"say \"", "Say \"Cheese\" Photo", "Cheese\" Photo", "say \""},
        TypeCase{"pipe|", "Pipe|Line Co", "|Line Co", "pipe"}));

// A prefix with letters outside ASCII matches them without regard to case, whatever their place in
// the list; and a list that is not in list order is searched row by row. Both find the first match
// in the list's own order.
TEST_F(QComboFixture, AccentedPrefixesFindTheFirstMatchInAnyCase) {
    // Names added in this order; the list shows them in the recordset's order, and this pair
    // checks that case is ignored even for letters outside ASCII.
    ASSERT_NO_FATAL_FAILURE(openCustomers({QStringLiteral("Eric"), QStringLiteral("Zoe"),
                                           QStringLiteral("\u00C9mile"), QStringLiteral("\u00E9clair")}));
    // Keys that carry a character outside ASCII, as a keyboard layout sends them.
    const auto typeText = [this](const QString& text) {
        // Each key is sent as Key_unknown with the character only in its text, so the box must
        // take the character from the text.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(window->edit, &press);
            QApplication::sendEvent(window->edit, &release);
        }
    };
    // A lower-case "é" prefix must find "Émile", which starts with the upper-case letter.
    typeText(QStringLiteral("\u00E9m"));
    expectSelected(QStringLiteral("\u00C9mile"));
    // Ctrl+A selects all, so the next key starts a fresh search.
    type(QStringLiteral("\x01"));
    // Now an upper-case "É" must find "éclair".
    typeText(QStringLiteral("\u00C9c"));
    expectSelected(QStringLiteral("\u00E9clair"));
}

TEST_F(QComboFixture, AListOutOfOrderIsSearchedRowByRow) {
    const QString path = copyTemplate();
    ids = addCustomers(path, {QStringLiteral("Able"), QStringLiteral("Acme"), QStringLiteral("Zeta")});
    openAsTimerFile(path);
    // The usual customer query, then reopened below with a new sort.
    dao::Recordset byName = GetRecordSet(kCustJobs, dao::dbOpenSnapshot);
    // Sorted by key descending, so later-added names come first and the list is no longer in name
    // order.
    byName.setSort(QStringLiteral("[Name ID] DESC"));
    rs = byName.OpenRecordset(dao::dbOpenSnapshot);
    // byName is closed; the box is bound to the separate snapshot rs it opened.
    byName.Close();
    // The same steps as showWindow, but with the sorted rs instead of a fresh query.
    window = std::make_unique<ComboWindow>();
    window->bind(rs, QStringLiteral("NameStr"), QStringLiteral("Name ID"));
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->edit->setFocus(Qt::OtherFocusReason);
    // "a" matches both Acme and Able; the first match in row order wins.
    type(QStringLiteral("a"));
    expectSelected(QStringLiteral("Acme")); // added after Able: first in this order
    // "ab" now matches only Able, found by the same row-by-row search.
    type(QStringLiteral("b"));
    expectSelected(QStringLiteral("Able"));
}

TEST_F(QComboFixture, BackspaceToNothingClearsTheSelectionWindowsRead) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    type(QStringLiteral("ze"));
    expectSelected(QStringLiteral("Zeta"));
    // Two Backspaces empty the prefix "ze".
    type(QStringLiteral("\b\b"));
    EXPECT_EQ(window->edit->text(), QString());
    // the combo box's text is what a window tests for "nothing chosen"
    EXPECT_EQ(window->combo->currentText(), QString());
    EXPECT_EQ(window->combo->currentIndex(), -1);
}

TEST_F(QComboFixture, HomeStartsAFreshSearchAndEndContinuesTheShownName) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    type(QStringLiteral("smi"));
    // Home drops what was typed, so the next key starts a fresh search.
    QTest::keyClick(window->edit, Qt::Key_Home);
    EXPECT_EQ(list().typedText(), QString());
    type(QStringLiteral("z"));
    expectSelected(QStringLiteral("Zeta"));

    // End takes the whole shown name as typed, so further keys extend it.
    QTest::keyClick(window->edit, Qt::Key_End);
    EXPECT_EQ(list().typedText(), QStringLiteral("Zeta"));
    // Nothing starts with "Zetax", so the x is refused.
    type(QStringLiteral("x")); // "Zetax" matches nothing
    expectSelected(QStringLiteral("Zeta"));
    // The cursor stays at the end of "Zeta", after its four characters.
    EXPECT_EQ(window->edit->cursorPosition(), 4);
}

TEST_F(QComboFixture, TabbingIntoTheOverlaySelectsItsTextForAFreshSearch) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    ASSERT_TRUE(list().FindFirst(QStringLiteral("Small Co")));
    // The focus leaves first, so the next setFocus is a real entry into the overlay.
    window->other->setFocus(Qt::OtherFocusReason);
    // Cleared, so only the handlers fired by the tab are seen.
    window->calls.clear();
    window->edit->setFocus(Qt::TabFocusReason);
    // Exactly one GotFocus, and no LostFocus.
    EXPECT_EQ(window->calls, std::vector<QString>{QStringLiteral("GotFocus")});
    EXPECT_EQ(window->edit->selectedText(), QStringLiteral("Small Co"));
    EXPECT_EQ(list().typedText(), QStringLiteral("Small Co"));
    // "a" replaces the selected text, so the search starts over and finds Acme rather than
    // extending "Small Co".
    type(QStringLiteral("a"));
    expectSelected(QStringLiteral("Acme"));
}

TEST_F(QComboFixture, DisabledOverlayIsLeftAloneOnFocus) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    ASSERT_TRUE(list().FindFirst(QStringLiteral("Small Co")));
    window->edit->setEnabled(false);
    // GotFocus called straight on, with the overlay disabled: nothing may be selected and typed
    // text stays empty.
    list().GotFocus();
    EXPECT_EQ(window->edit->selectedText(), QString());
    EXPECT_EQ(list().typedText(), QString());
}

// ---------------------------------------------------------------------------------------------
// Navigation keys

struct NavCase {
    // Chosen with FindFirst before the keys are sent.
    const char* start; // selected with FindFirst; "" for no selection
    bool inCombo;      // keys go to the combo box rather than the overlay
    std::vector<Qt::Key> keys;
    // The row in kLetters the keys must end on.
    int row;
    bool moves = true; // the keys change the row, which the overlay then shows all selected
};

// Ten names already in list order, so each name's index is its row, 0 to 9.
const QStringList kLetters{QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie"),
                           QStringLiteral("Delta"), QStringLiteral("Echo"),  QStringLiteral("Foxtrot"),
                           QStringLiteral("Golf"),  QStringLiteral("Hotel"), QStringLiteral("India"),
                           QStringLiteral("Juliet")};

// Fixture plus parameters: each case gets its own file and window.
class QComboNavigationTest : public QComboFixture, public ::testing::WithParamInterface<NavCase> {};

TEST_P(QComboNavigationTest, MovesTheSelectionWithinTheList) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kLetters));
    const NavCase& c = GetParam();
    const QString start = QString::fromUtf8(c.start);
    if (!start.isEmpty()) {
        // ASSERT, so the keys are never sent from a wrong start row.
        ASSERT_TRUE(list().FindFirst(start));
    }
    // inCombo sends the keys to the combo instead of the overlay.
    QWidget* target = c.inCombo ? static_cast<QWidget*>(window->combo) : window->edit;
    target->setFocus(Qt::OtherFocusReason);
    for (const Qt::Key key : c.keys)
        QTest::keyClick(target, key);
    const QString expected = kLetters[c.row];
    expectSelected(expected);
    EXPECT_EQ(window->combo->currentIndex(), c.row);
    // Navigation keys must never drop the list.
    EXPECT_FALSE(list().IsDropped());
    // Where the row did not move, the focus and selection checks are skipped.
    if (c.moves) {
        EXPECT_TRUE(window->edit->hasFocus());
        EXPECT_EQ(window->edit->selectedText(), expected);
        EXPECT_EQ(list().typedText(), expected);
    }
}

// From Bravo (row 1) Page Down ends on row 8, so a page is 7 rows; Foxtrot (5) would reach 12 and
// stops at 9, and Delta (3) would reach -4 and stops at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, QComboNavigationTest,
    ::testing::Values(NavCase{"Charlie", false, {Qt::Key_Down}, 3},
                      NavCase{"Charlie", false, {Qt::Key_Up}, 1},
                      // Down on the last row stays there
                      NavCase{"Juliet", false, {Qt::Key_Down}, 9, false},
                      NavCase{"India", false, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 9},
                      NavCase{"India", false, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, 8},
                      NavCase{"Bravo", false, {Qt::Key_PageDown}, 8},
                      NavCase{"Foxtrot", false, {Qt::Key_PageDown}, 9},
                      // Page Up near the top stops at row 0
                      NavCase{"Delta", false, {Qt::Key_PageUp}, 0},
                      NavCase{"Bravo", false, {Qt::Key_PageUp, Qt::Key_Up, Qt::Key_PageUp}, 0},
                      NavCase{"Alpha", false, {Qt::Key_Up}, 0, false},
                      // nothing selected yet: either key starts at the first row
                      NavCase{"", false, {Qt::Key_Down}, 0}, NavCase{"", false, {Qt::Key_Up}, 0},
                      NavCase{"Charlie", true, {Qt::Key_Down}, 3}, NavCase{"Echo", true, {Qt::Key_PageUp}, 0},
                      NavCase{"India", true, {Qt::Key_Down, Qt::Key_Down}, 9}));

TEST_F(QComboFixture, AltDownOpensTheListAndTypingKeepsItOpenOnTheMatch) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    ASSERT_TRUE(list().FindFirst(QStringLiteral("Acme")));
    // Alt+Down drops the list with Acme selected.
    QTest::keyClick(window->edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(list().IsDropped());
    QWidget* popupKeys = window->combo->view(); // the open list has the keyboard
    // Typed into the open list, the search works as in the overlay.
    type(QStringLiteral("smi"), popupKeys);
    expectSelected(QStringLiteral("Smith, John"));
    // The overlay shows the untyped rest selected even while the list is open.
    EXPECT_EQ(window->edit->selectedText(), QStringLiteral("th, John"));
    EXPECT_TRUE(list().IsDropped());
    // The open list's current row follows the match.
    EXPECT_EQ(window->combo->view()->currentIndex().row(), kCustomers.indexOf(QStringLiteral("Smith, John")));

    // Down in the list steps one row, from Smith, John to Zeta.
    QTest::keyClick(popupKeys, Qt::Key_Down);
    expectSelected(QStringLiteral("Zeta"));
    EXPECT_TRUE(list().IsDropped());
    EXPECT_EQ(window->combo->view()->currentIndex().row(), kCustomers.indexOf(QStringLiteral("Zeta")));

    // Escape closes the list yet keeps Zeta; it does not go back to Acme.
    QTest::keyClick(popupKeys, Qt::Key_Escape);
    EXPECT_FALSE(list().IsDropped());
    expectSelected(QStringLiteral("Zeta"));
}

TEST_F(QComboFixture, LostFocusOfTheOverlayClosesTheList) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    QTest::keyClick(window->edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(list().IsDropped());
    // With false the list stays open; with true it closes.
    list().LostFocus(false);
    EXPECT_TRUE(list().IsDropped());
    list().LostFocus(true);
    EXPECT_FALSE(list().IsDropped());
}

TEST_F(QComboFixture, ClickingTheArrowOpensTheListAndItsKeysMoveTheSelection) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    ASSERT_TRUE(list().FindFirst(QStringLiteral("Acme")));
    QComboBox* combo = window->combo;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.subControls = QStyle::SC_All;
    // The style places the arrow; the click goes to its centre.
    const QRect arrow =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
    QTest::mouseClick(combo, Qt::LeftButton, {}, arrow.center());
    ASSERT_TRUE(list().IsDropped());
    QWidget* popupKeys = combo->view();
    // Down in the list steps from Acme to Acme:Roof.
    QTest::keyClick(popupKeys, Qt::Key_Down);
    expectSelected(QStringLiteral("Acme:Roof"));
    EXPECT_TRUE(list().IsDropped());
    // A key typed into the list searches afresh from "z".
    type(QStringLiteral("z"), popupKeys);
    expectSelected(QStringLiteral("Zeta"));
    EXPECT_EQ(combo->view()->currentIndex().row(), kCustomers.indexOf(QStringLiteral("Zeta")));
    // Return closes the list and keeps the selection.
    QTest::keyClick(popupKeys, Qt::Key_Return);
    EXPECT_FALSE(list().IsDropped());
    expectSelected(QStringLiteral("Zeta"));
}

TEST_F(QComboFixture, MovingBetweenThePartnersIsNoLossOfFocus) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    window->calls.clear();
    // Focus goes to the combo and then to its overlay: the pair must report only one GotFocus.
    window->combo->setFocus(Qt::MouseFocusReason);
    window->edit->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(window->calls, std::vector<QString>{QStringLiteral("GotFocus")});
    window->combo->setFocus(Qt::MouseFocusReason);
    // Leaving the pair for Text1 reports LostFocus(false), once.
    window->other->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(window->calls,
              (std::vector<QString>{QStringLiteral("GotFocus"), QStringLiteral("LostFocus(false)")}));
}

TEST_F(QComboFixture, PickingARowWithTheMouseSelectsItAndClosesTheList) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    QTest::keyClick(window->edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(list().IsDropped());
    auto* view = window->combo->view();
    // The row of Small Co in the model, which is in kCustomers order.
    const QModelIndex row = view->model()->index(kCustomers.indexOf(QStringLiteral("Small Co")), 0);
    // Scrolled into view, so its rectangle lies in the viewport.
    view->scrollTo(row);
    QTest::qWait(QApplication::doubleClickInterval() + 50); // a release right after opening is ignored
    // The click goes to the row's centre, in viewport coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
    EXPECT_FALSE(list().IsDropped());
    expectSelected(QStringLiteral("Small Co"));
    EXPECT_EQ(window->edit->selectedText(), QStringLiteral("Small Co"));
    // After the pick the focus returns to the overlay, with the whole name selected.
    EXPECT_TRUE(window->edit->hasFocus());
}

TEST_F(QComboFixture, EnterInTheComboBoxHandsTheFocusToTheOverlay) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    ASSERT_TRUE(list().FindFirst(QStringLiteral("Acme")));
    window->combo->setFocus(Qt::MouseFocusReason);
    // Return in the combo moves the focus to the overlay and selects its whole text, as tabbing in
    // does.
    QTest::keyClick(window->combo, Qt::Key_Return);
    EXPECT_TRUE(window->edit->hasFocus());
    EXPECT_EQ(window->edit->selectedText(), QStringLiteral("Acme"));
    EXPECT_EQ(list().typedText(), QStringLiteral("Acme"));
}

TEST_F(QComboFixture, ListIndexSelectsLikeTheUser) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    window->other->setFocus(Qt::OtherFocusReason);
    // Set while another control has the focus: the pick moves the focus to the overlay and selects
    // all, as a user pick does.
    list().setListIndex(0);
    expectSelected(kCustomers[0]);
    EXPECT_TRUE(window->edit->hasFocus());
    EXPECT_EQ(window->edit->selectedText(), kCustomers[0]);
}

// ---------------------------------------------------------------------------------------------
// The lists of the sample file

struct SampleCase {
    const char* source;
    const char* nameField;
    const char* idField;
    const char* keys;
    const char* shown;
    // The key ItemData must give for the found entry.
    qint32 id;
};

class QComboSampleListsTest : public QComboFixture, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(QComboSampleListsTest, TypeAheadFindsTheEntry) {
    const SampleCase& c = GetParam();
    // The sample file, not a copy of the template.
    openAsTimerFile(copySample());
    // The window bound to the case's query and fields.
    ASSERT_NO_FATAL_FAILURE(showWindow(QString::fromUtf8(c.source), QString::fromUtf8(c.nameField),
                                       QString::fromUtf8(c.idField)));
    type(QString::fromUtf8(c.keys));
    EXPECT_EQ(window->edit->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(list().ItemData(), c.id);
    // The combo's row must match the recordset's position.
    EXPECT_EQ(window->combo->currentIndex(), rs.AbsolutePosition());
}

// "benton medical group:" goes on into that name's sub-entries, while the same text ending in a
// space goes on to a longer top-level name instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, QComboSampleListsTest,
    ::testing::Values(
        SampleCase{"Cust:Jobs Name & ID No None", "NameStr", "Name ID",
                   "benton medical group:", "Benton Medical Group:Clinic Expansion", 44},
        SampleCase{"Cust:Jobs Name & ID No None", "NameStr", "Name ID", "benton medical group ",
                   "Benton Medical Group Foundation", 47},
        SampleCase{"Employees Vendors And Other Names", "NameStr", "Name ID", "d", "Delgado Plumbing", 20},
        SampleCase{"Service Items Name & ID No None", "Name", "ID", "carpentry:f", "Carpentry:Finish Work",
                   11},
        SampleCase{"Classes Name & ID No None", "Name", "ID", "com:", "Commercial:Healthcare", 11},
        SampleCase{"Classes Name & ID No None", "Name", "ID", "o", "Overhead", 13}));

// ---------------------------------------------------------------------------------------------
// A list longer than 32,768 entries

class QComboLargeListTest : public QComboFixture {
protected:
    // 40,000 names with numbers padded to five digits, "Entry 00000" to "Entry 39999", so their
    // text order is their numeric order and row i holds entry i.
    static QStringList entries() {
        QStringList names;
        names.reserve(40000);
        for (int i = 0; i < 40000; ++i)
            names << QStringLiteral("Entry %1").arg(i, 5, 10, QLatin1Char('0'));
        return names;
    }
};

// Checks that rows above 32,767 are reached and stepped from correctly.
TEST_F(QComboLargeListTest, MatchBeyondRow32767IsSelectedAndStepsFromThere) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(entries()));
    // Every name is filled, well past 32,767 rows.
    ASSERT_EQ(window->combo->count(), 40000);
    // "entry 3500" is a prefix of Entry 35000 to 35009; the first, row 35000, is shown.
    type(QStringLiteral("entry 3500"));
    expectSelected(QStringLiteral("Entry 35000"));
    EXPECT_EQ(window->combo->currentIndex(), 35000);

    QTest::keyClick(window->edit, Qt::Key_Down);
    expectSelected(QStringLiteral("Entry 35001"));
    QTest::keyClick(window->edit, Qt::Key_Up);
    // Two Ups after one Down end one row above the start, on 34999.
    QTest::keyClick(window->edit, Qt::Key_Up);
    expectSelected(QStringLiteral("Entry 34999"));
    // Page Down moves 7 rows: 34999 + 7 = 35006.
    QTest::keyClick(window->edit, Qt::Key_PageDown);
    expectSelected(QStringLiteral("Entry 35006"));
    EXPECT_EQ(window->combo->currentIndex(), 35006);
}

TEST_F(QComboLargeListTest, LastEntriesAreReachedByTypingAndStayAtTheEnd) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(entries()));
    // The next-to-last entry, reached by typing its full name.
    type(QStringLiteral("entry 39998"));
    expectSelected(QStringLiteral("Entry 39998"));
    // Page Down would go 7 rows past it but stops at the last row.
    QTest::keyClick(window->edit, Qt::Key_PageDown);
    expectSelected(QStringLiteral("Entry 39999"));
    // Down on the last row stays there, so the Up after it lands on 39998.
    QTest::keyClick(window->edit, Qt::Key_Down);
    QTest::keyClick(window->edit, Qt::Key_Up);
    expectSelected(QStringLiteral("Entry 39998"));
}

} // namespace
