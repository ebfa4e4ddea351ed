// The type-ahead list box as the program drives it, on real timer files: criteria quoting, key
// codes, the list model, filling, and selecting by name or key (FindFirst, PreFill, Text).

#include "qcombo_fixture.h"

#include <QProxyStyle>
#include <QStyleFactory>

#include <memory>

namespace {

using namespace qcombo_testing;

// ---------------------------------------------------------------------------------------------
// QuoteCriteriaText

struct QuoteCase {
    const char* text;
    const char* quoted;
};

class QuoteCriteriaTextTest : public ::testing::TestWithParam<QuoteCase> {};

// Both strings come from UTF-8 and whole results are compared, so each case fixes the exact
// output; for example "'\"|" (three characters) must come back as "''\"\"!" (five), with each
// quote doubled and the bar turned into "!".
TEST_P(QuoteCriteriaTextTest, QuotesDoublesAndBars) {
    EXPECT_EQ(QuoteCriteriaText(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().quoted));
}

// The empty case pins empty in to empty out, and "It''s" shows that quotes already doubled are
// doubled again (two become four) rather than recognised and left alone.
INSTANTIATE_TEST_SUITE_P(Cases, QuoteCriteriaTextTest,
                         ::testing::Values(QuoteCase{"", ""}, QuoteCase{"Smith", "Smith"},
                                           QuoteCase{"O'Brien", "O''Brien"},
                                           QuoteCase{"Say \"hi\"", "Say \"\"hi\"\""},
                                           QuoteCase{"A|B|C", "A!B!C"}, QuoteCase{"'\"|", "''\"\"!"},
                                           QuoteCase{"It''s", "It''''s"}));

// ---------------------------------------------------------------------------------------------
// Key codes from Qt key events

struct KeyCase {
    // key, modifiers and text together build the QKeyEvent; the three int fields are what the
    // three CQCombo translations must return for it.
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    // The expected KeyCodeOf result; 0 in the cases where the key is taken only as a character.
    int code;
    // The expected ShiftOf result; across the cases Shift gives 1, Control 2 and Alt 4.
    int shift;
    // The expected KeyAsciiOf result; 0 for keys that type no character here, such as the arrows,
    // Return, Escape, Tab and Ctrl+C.
    int ascii;
};

// No fixture: the events are built by hand, so no timer file or window is needed.
class QComboKeysTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(QComboKeysTest, TranslatesQtKeys) {
    const KeyCase& c = GetParam();
    // The text is set apart from the key, as a platform sends it, so the three translations can
    // disagree on purpose: Ctrl+C carries the text "\x03" yet must give ascii 0.
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
    EXPECT_EQ(CQCombo::KeyCodeOf(&event), c.code);
    EXPECT_EQ(CQCombo::ShiftOf(&event), c.shift);
    EXPECT_EQ(CQCombo::KeyAsciiOf(&event), c.ascii);
}

// The last case has key E but text "é": the code is 69, the same as for S it would be 83, while
// the ascii is 0xe9, the character's own value, so KeyAsciiOf must read the event's text and not
// its key.
INSTANTIATE_TEST_SUITE_P(
    Cases, QComboKeysTest,
    ::testing::Values(KeyCase{Qt::Key_Down, Qt::NoModifier, "", 40, 0, 0},
                      KeyCase{Qt::Key_Up, Qt::AltModifier, "", 38, 4, 0},
                      KeyCase{Qt::Key_PageUp, Qt::NoModifier, "", 33, 0, 0},
                      KeyCase{Qt::Key_PageDown, Qt::ShiftModifier, "", 34, 1, 0},
                      KeyCase{Qt::Key_Home, Qt::NoModifier, "", 36, 0, 0},
                      KeyCase{Qt::Key_End, Qt::ControlModifier, "", 35, 2, 0},
                      KeyCase{Qt::Key_Return, Qt::NoModifier, "\r", 13, 0, 0},
                      KeyCase{Qt::Key_Escape, Qt::NoModifier, "\x1b", 27, 0, 0},
                      KeyCase{Qt::Key_Tab, Qt::NoModifier, "\t", 9, 0, 0},
                      KeyCase{Qt::Key_Backspace, Qt::NoModifier, "\b", 8, 0, 8},
                      KeyCase{Qt::Key_S, Qt::NoModifier, "s", 83, 0, 's'},
                      KeyCase{Qt::Key_S, Qt::ShiftModifier, "S", 83, 1, 'S'},
                      KeyCase{Qt::Key_5, Qt::NoModifier, "5", 53, 0, '5'},
                      // "!" and "#" have Qt key values 33 and 35: they are characters, not Page Up or End
                      KeyCase{Qt::Key_Exclam, Qt::ShiftModifier, "!", 0, 1, '!'},
                      KeyCase{Qt::Key_NumberSign, Qt::ShiftModifier, "#", 0, 1, '#'},
                      KeyCase{Qt::Key_Colon, Qt::ShiftModifier, ":", 0, 1, ':'},
                      KeyCase{Qt::Key_C, Qt::ControlModifier, "\x03", 67, 2, 0},
                      KeyCase{Qt::Key_E, Qt::NoModifier, "\xc3\xa9", 69, 0, 0xe9}));

// ---------------------------------------------------------------------------------------------
// The list model

TEST(ComboListModelTest, PassesTheModelTester) {
    // The model on its own, with no recordset or box behind it.
    ComboListModel model;
    // With Fatal reporting the tester aborts the test on the first broken model rule, and it keeps
    // checking every change made below, setTexts and removeRows included.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The leading spaces of an indented entry must reach the model unchanged; it does no trimming.
    model.setTexts({QStringLiteral("Acme"), QStringLiteral("    Roof"), QStringLiteral("Zeta")});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("    Roof"));
    EXPECT_EQ(model.data(model.index(1), Qt::EditRole).toString(), QStringLiteral("    Roof"));
    // Only the display and edit roles carry text; no icon is given.
    EXPECT_FALSE(model.data(model.index(1), Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.flags(model.index(0)).testFlag(Qt::ItemIsEditable));
    // Rows 2 and 3 of a three-row model run past the end, so the call must be refused and the
    // model left whole.
    EXPECT_FALSE(model.removeRows(2, 2));
    // Removing row 0 shifts "    Roof" up to row 0, as the next check shows.
    EXPECT_TRUE(model.removeRows(0, 1));
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("    Roof"));
    // An empty list must empty the model, not keep the old rows.
    model.setTexts({});
    EXPECT_EQ(model.rowCount(), 0);
}

// The same tester, now watching the model the box fills from the recordset through a fill, a
// selection, a clear from outside and Clear.
TEST_F(QComboFixture, ComboModelPassesTheTesterWhileFilledAndCleared) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    // Attached only after openCustomers, so it checks the changes made from here on.
    QAbstractItemModelTester tester(list().listModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    list().ReFill();
    EXPECT_EQ(window->combo->count(), kCustomers.size());
    // A row is selected first, so the outside clear must also drop a current row.
    ASSERT_TRUE(list().FindFirst(QStringLiteral("Zeta")));
    window->combo->clear(); // a window may clear the box itself
    EXPECT_EQ(window->combo->count(), 0);
    // A fill followed by Clear: Clear must leave no rows behind even after ReFill put them back.
    list().ReFill();
    list().Clear();
    EXPECT_EQ(window->combo->count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Filling

TEST_F(QComboFixture, ReFillShowsEveryEntryIndentedInRecordsetOrderWithNoRowSelected) {
    // openCustomers shows the window, and its first activation already runs ReFill, so no fill is
    // called here.
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    ASSERT_EQ(window->combo->count(), kCustomers.size());
    // Row i must hold IndentName of kCustomers[i], so kCustomers must be in the recordset's order;
    // a sub-entry row shows only its indented last part, e.g. "    Roof".
    for (int row = 0; row < static_cast<int>(kCustomers.size()); ++row)
        EXPECT_EQ(window->combo->itemText(row), IndentName(kCustomers[row])) << row;
    // Filling alone selects no row.
    EXPECT_EQ(window->combo->currentIndex(), -1);
    EXPECT_EQ(list().ListCount(), kCustomers.size());
    // Twelve entries is well above the point where IsEmpty turns true, which another test puts at
    // fewer than two.
    EXPECT_FALSE(list().IsEmpty());
    // the fill walks the recordset to its end: there is no selection until one is made
    EXPECT_THROW(list().ItemData(), dao::DbError);
}

TEST_F(QComboFixture, ReFillShowsEntriesAddedSinceAndEmptiesForAnEmptyList) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    // A dynaset on the Names table, which can be written, unlike the snapshot the box is bound to.
    auto names = GetRecordSet(QStringLiteral("Names"), dao::dbOpenDynaset);
    // A Type 0 name with the same fields addCustomers fills, so the customer query picks it up.
    names.AddNew();
    names.setValue(QStringLiteral("NameStr"), QStringLiteral("Baker"));
    names.setValue(QStringLiteral("UnQualName"), QStringLiteral("Baker"));
    names.setValue(QStringLiteral("Type"), 0);
    names.Update();
    // After ReFill the new name must show even though the box was filled before it existed, so
    // ReFill may not reuse the rows of the earlier fill.
    list().ReFill();
    ASSERT_EQ(window->combo->count(), kCustomers.size() + 1);
    // "Baker" sorts after the six names beginning with "#", "1", "[" or "Acme" and before "O'Brien
    // Builders", so it lands at row 6.
    EXPECT_EQ(window->combo->itemText(6), QStringLiteral("Baker"));

    // Every customer removed: no row may stay behind that the recordset no longer has.
    names.MoveFirst();
    // Deletes each Type 0 record in turn; the RecordCount checks stop the walk and any move once
    // nothing is left, and eof ends it otherwise.
    while (names.RecordCount() > 0 && !names.eof()) {
        if (names.value(QStringLiteral("Type")).toInt() == 0)
            names.Delete();
        if (names.RecordCount() > 0)
            names.MoveNext();
    }
    // Closed before the refill, so the box reads the table with every delete done.
    names.Close();
    list().ReFill();
    // The old rows must all go: the count, ListCount and IsEmpty agree on an empty list.
    EXPECT_EQ(window->combo->count(), 0);
    EXPECT_EQ(list().ListCount(), 0);
    EXPECT_TRUE(list().IsEmpty());
}

TEST_F(QComboFixture, IsEmptyBelowTwoRecords) {
    // A single customer is enough here; the point is the count of one.
    ASSERT_NO_FATAL_FAILURE(openCustomers({QStringLiteral("Only One")}));
    EXPECT_EQ(list().ListCount(), 1);
    // One record already counts as empty: IsEmpty holds for a ListCount of 1.
    EXPECT_TRUE(list().IsEmpty());
}

// The box's drop-down list is built when it first drops down, and then as a plain list view with
// uniform rows; the box asks for the same size before and after.
TEST_F(QComboFixture, SetUpForLongListsWhenTheListFirstDropsDown) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    QComboBox* combo = window->combo;
    // The combo shows the box's own model, and hWnd hands back that same combo.
    EXPECT_EQ(combo->model(), list().listModel());
    EXPECT_EQ(list().hWnd(), combo);
    // No view child exists until the list first drops down; building it is put off until then.
    EXPECT_EQ(combo->findChild<QAbstractItemView*>(), nullptr) << "no drop-down list before it drops down";
    EXPECT_FALSE(list().IsDropped());
    // Both size hints are taken now so that dropping down can be shown not to change them.
    const QSize before = combo->sizeHint();
    const QSize minimumBefore = combo->minimumSizeHint();

    // Alt+Down in the overlay is what drops the list.
    QTest::keyClick(window->edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(list().IsDropped());
    EXPECT_EQ(combo->sizeAdjustPolicy(), QComboBox::AdjustToMinimumContentsLengthWithIcon);
    QStyleOptionComboBox option;
    option.initFrom(combo);
    // A hint of 0 means the style is not to show this drop-down as a menu-like popup.
    EXPECT_EQ(combo->style()->styleHint(QStyle::SH_ComboBox_Popup, &option, combo), 0);
    auto* view = qobject_cast<QListView*>(combo->view());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->uniformItemSizes());
    // Only one view after setting up: no list built before the drop-down stays behind.
    EXPECT_EQ(combo->findChildren<QAbstractItemView*>().size(), 1);
    // The layout must not shift when the list is first built.
    EXPECT_EQ(combo->sizeHint(), before);
    EXPECT_EQ(combo->minimumSizeHint(), minimumBefore);
    // Escape in the open list closes it again.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(list().IsDropped());
}

// A long-list box asks for the size QComboBox gives it once its drop-down list is set up, without
// building that list: with any font, rows or none, a minimum contents length, a placeholder, a
// larger icon size.
struct ListSizeCase {
    const char* name;
    // 0 keeps the application's font; otherwise both boxes get this point size.
    int pointSize; // 0: the application's font
    bool bold;
    // How many entries each box gets; row 1 is a long one, so the content width matters.
    int rows;
    // Given to setMinimumContentsLength on both boxes.
    int minimumLength;
    const char* placeholder;
    int iconSide; // 0: the default
};

// Plain suite: bare widgets, no timer file.
class ListComboBoxSizeTest : public ::testing::TestWithParam<ListSizeCase> {};

TEST_P(ListComboBoxSizeTest, IsTheSizeOfTheBoxWithItsListSetUp) {
    const ListSizeCase& c = GetParam();
    QWidget window;
    // deferred is the box that sets up its list only when asked, and setUp a plain QComboBox set
    // up at once; the parent window owns both.
    auto* deferred = new ListComboBox(&window);
    auto* setUp = new QComboBox(&window);
    // Both boxes get the very same settings, so any size difference can come only from when the
    // list is set up.
    for (QComboBox* box : {static_cast<QComboBox*>(deferred), setUp}) {
        if (c.pointSize > 0) {
            QFont font = box->font();
            font.setPointSize(c.pointSize);
            font.setBold(c.bold);
            box->setFont(font);
        }
        for (int row = 0; row < c.rows; ++row)
            box->addItem(row == 1 ? QStringLiteral("A much longer entry than the box could ever show whole")
                                  : QStringLiteral("Entry %1").arg(row));
        box->setMinimumContentsLength(c.minimumLength);
        box->setPlaceholderText(QString::fromUtf8(c.placeholder));
        if (c.iconSide > 0)
            box->setIconSize(QSize(c.iconSide, c.iconSide));
    }
    // Only setUp gets its list set up now; deferred waits for preparePopup below.
    SetUpLongListPopup(setUp);
    // (A new font or icon size is handed on to the list, which QComboBox builds for it.)
    const bool listBefore = deferred->findChild<QAbstractItemView*>() != nullptr;
    EXPECT_EQ(deferred->sizeHint(), setUp->sizeHint());
    EXPECT_EQ(deferred->minimumSizeHint(), setUp->minimumSizeHint());
    EXPECT_EQ(deferred->findChild<QAbstractItemView*>() != nullptr, listBefore)
        << "asking the size builds no list";
    // The step a first drop-down takes; the sizes must be the same after it as before.
    deferred->preparePopup();
    EXPECT_TRUE(deferred->popupPrepared());
    EXPECT_EQ(deferred->sizeHint(), setUp->sizeHint());
    EXPECT_EQ(deferred->minimumSizeHint(), setUp->minimumSizeHint());
    // the same drop-down list as the box set up at once, however early QComboBox built it
    QStyleOptionComboBox option;
    option.initFrom(deferred);
    EXPECT_EQ(deferred->style()->styleHint(QStyle::SH_ComboBox_Popup, &option, deferred), 0);
    auto* view = qobject_cast<QListView*>(deferred->view());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->uniformItemSizes());
    // The same delegate class as the box set up at once, so rows are drawn the same way.
    EXPECT_STREQ(view->itemDelegate()->metaObject()->className(),
                 setUp->view()->itemDelegate()->metaObject()->className());
}

// Each case's name becomes the test's name; LargeIcons also sets a minimum contents length of 4
// with 40-pixel icons.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListComboBoxSizeTest,
    ::testing::Values(ListSizeCase{"Empty", 0, false, 0, 0, "", 0},
                      ListSizeCase{"Rows", 0, false, 3, 0, "", 0},
                      ListSizeCase{"LargeBold", 16, true, 3, 0, "", 0},
                      ListSizeCase{"Small", 6, false, 3, 0, "", 0},
                      ListSizeCase{"MinimumLength", 0, false, 3, 12, "", 0},
                      ListSizeCase{"Placeholder", 0, false, 0, 0, "Choose a name from the list", 0},
                      ListSizeCase{"LargeIcons", 0, false, 3, 4, "", 40}),
    [](const ::testing::TestParamInfo<ListSizeCase>& info) { return std::string(info.param.name); });

// The list style is made over the application's style by name; a proxy (the program's own style
// is one) has no name, so the name is the one of the style beneath it.
TEST(StyleKey, LooksThroughProxiesToTheNamedStyle) {
    // Owned here; QStyleFactory returns a new style each call.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_NE(fusion, nullptr);
    EXPECT_EQ(StyleKey(fusion.get()).toLower(), QStringLiteral("fusion"));
    // QProxyStyle takes ownership of the base style handed to it, so the created Fusion style
    // needs no delete.
    QProxyStyle inner(QStyleFactory::create(QStringLiteral("Fusion")));
    // Checks the premise: if a proxy ever named itself, looking beneath it would not be needed.
    EXPECT_TRUE(inner.name().isEmpty()) << "a proxy has a name of its own: this is not needed";
    EXPECT_EQ(StyleKey(&inner).toLower(), QStringLiteral("fusion"));
    // Two proxies deep: StyleKey must look through both layers to the Windows style.
    QProxyStyle nested(new QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))));
    EXPECT_EQ(StyleKey(&nested).toLower(), QStringLiteral("windows"));
    // The key must work as a name for QStyleFactory::create, giving back a style of the same kind.
    const std::unique_ptr<QStyle> made(QStyleFactory::create(StyleKey(&inner)));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), fusion->name());
}

// The overlay must sit exactly on the combo's text field, so the user types into it and sees the
// list's arrow beside it.
TEST_F(QComboFixture, OverlayLiesOverTheComboBoxTextArea) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    QComboBox* combo = window->combo;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    // SC_All so the style computes the field as laid out with every part present.
    option.subControls = QStyle::SC_All;
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // The overlay's geometry is read relative to its parent, so the field rectangle is mapped from
    // the combo into the box before comparing.
    EXPECT_EQ(window->edit->geometry(), QRect(combo->mapTo(window->box, field.topLeft()), field.size()));
    // No frame, so the overlay does not draw a second border inside the combo's.
    EXPECT_FALSE(window->edit->hasFrame());
    // it is on top: a click on the text area lands in the overlay
    EXPECT_EQ(window->childAt(window->edit->mapTo(window.get(), window->edit->rect().center())),
              window->edit);

    // After the combo moves, AlignEditControl must put the overlay back over the field's new
    // place.
    combo->move(30, 70);
    list().AlignEditControl();
    EXPECT_EQ(window->edit->geometry().topLeft(), combo->mapTo(window->box, field.topLeft()));
}

// ---------------------------------------------------------------------------------------------
// FindFirst and PreFill

struct FindCase {
    // The name given to FindFirst, as UTF-8.
    const char* entry;
    bool found;
    // Empty when nothing is found.
    const char* selected; // the entry the recordset is on when found
};

// Fixture plus parameters: each case gets its own timer file and window.
class QComboFindFirstTest : public QComboFixture, public ::testing::WithParamInterface<FindCase> {};

TEST_P(QComboFindFirstTest, SelectsTheEntryWithThatFullName) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    // A selection first, so a miss must also clear what was shown, not leave Zeta.
    ASSERT_TRUE(list().FindFirst(QStringLiteral("Zeta"))); // an earlier selection
    const FindCase& c = GetParam();
    const QString entry = QString::fromUtf8(c.entry);
    EXPECT_EQ(list().FindFirst(entry), c.found);
    if (c.found) {
        const QString selected = QString::fromUtf8(c.selected);
        // The overlay shows the name as given, while the combo shows the matched entry's indented
        // text.
        EXPECT_EQ(window->edit->text(), entry);
        EXPECT_EQ(window->combo->currentText(), IndentName(selected));
        EXPECT_EQ(list().ItemData(), ids.value(selected));
        // Customers are in list order, so the index in kCustomers is the row.
        EXPECT_EQ(window->combo->currentIndex(), kCustomers.indexOf(selected));
    } else {
        // A miss empties both controls and leaves no row selected.
        EXPECT_EQ(window->edit->text(), QString());
        EXPECT_EQ(window->combo->currentText(), QString());
        EXPECT_EQ(window->combo->currentIndex(), -1);
    }
}

// The match ignores case ("small co" finds "Small Co") but is on the whole name, so "Smith" alone
// finds nothing; the empty name finds nothing either.
INSTANTIATE_TEST_SUITE_P(Cases, QComboFindFirstTest,
                         ::testing::Values(FindCase{"Smith, John", true, "Smith, John"},
                                           FindCase{"Acme:Roof", true, "Acme:Roof"},
                                           FindCase{"O'Brien Builders", true, "O'Brien Builders"},
                                           FindCase{"Say \"Cheese\" Photo", true, "Say \"Cheese\" Photo"},
                                           FindCase{"small co", true, "Small Co"},
                                           // "|" is looked for as "!", so such a name is not found
                                           FindCase{"Pipe|Line Co", false, ""}, FindCase{"Smith", false, ""},
                                           FindCase{"", false, ""}));

TEST_F(QComboFixture, StepsFromTheEntryFindFirstSelected) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    // Acme is row 3; Down must step from there.
    ASSERT_TRUE(list().FindFirst(QStringLiteral("Acme")));
    // Down goes to row 4, so FindFirst must leave the combo's row and the recordset in step.
    QTest::keyClick(window->edit, Qt::Key_Down);
    expectSelected(QStringLiteral("Acme:Roof"));
}

TEST_F(QComboFixture, PreFillSelectsByIdOrEmptiesBoth) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    // Selects by key: ids holds the key addCustomers got for each name.
    list().PreFill(ids.value(QStringLiteral("Acme:Roof")));
    expectSelected(QStringLiteral("Acme:Roof"));
    // The overlay shows the full name, the combo the indented last part.
    EXPECT_EQ(window->combo->currentText(), QStringLiteral("    Roof"));

    // A key not in the list empties both controls.
    list().PreFill(99999); // not in the list
    EXPECT_EQ(window->edit->text(), QString());
    EXPECT_EQ(window->combo->currentText(), QString());

    list().PreFill(ids.value(QStringLiteral("Zeta")));
    expectSelected(QStringLiteral("Zeta"));
    // With false, even a key in the list empties both.
    list().PreFill(ids.value(QStringLiteral("Zeta")), false); // given at all: empties
    EXPECT_EQ(window->edit->text(), QString());
    EXPECT_EQ(window->combo->currentText(), QString());
}

TEST_F(QComboFixture, PreFillOnAnEmptyListChangesNothing) {
    // No names at all: the list is empty.
    ASSERT_NO_FATAL_FAILURE(openCustomers({}));
    // Text set first, so any change PreFill made would show.
    list().setText(QStringLiteral("left as it was"));
    // On an empty list PreFill must leave the overlay's text as it was.
    list().PreFill(5);
    EXPECT_EQ(window->edit->text(), QStringLiteral("left as it was"));
}

TEST_F(QComboFixture, TextSetsBothControls) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    // Zeta is a top-level name, so its indented text is the name itself and both controls read
    // "Zeta".
    list().setText(QStringLiteral("Zeta"));
    EXPECT_EQ(window->edit->text(), QStringLiteral("Zeta"));
    EXPECT_EQ(window->combo->currentText(), QStringLiteral("Zeta"));
    // Empty text also drops the selected row.
    list().setText(QString());
    EXPECT_EQ(window->edit->text(), QString());
    EXPECT_EQ(window->combo->currentIndex(), -1);
}

} // namespace
