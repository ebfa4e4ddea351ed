// The type-ahead list box, driven through a small window that wires one pair the way every window
// of the program does, on real timer files.

#include "store/access.h"
#include "store/shared.h"
#include "store/state.h"
#include "test_support.h"
#include "ui/typeaheadbox.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStyleOptionComboBox>
#include <QTest>

#include <sqlite3.h>

#include <memory>
#include <optional>

namespace {

using testing_support::ChronelTest;

// ---------------------------------------------------------------------------------------------
// The test window: Combo1 and its overlay ComboEdit1, and one more control to move the focus to.

class ComboWindow : public QWidget {
public:
    ComboWindow()
        : box(new TypeAheadBox(QStringLiteral("Combo1"), QStringLiteral("ComboEdit1"), this)),
          list(box->list()), combo(box->combo()), edit(box->edit()) {
        resize(320, 120);
        box->setGeometry(10, 10, 260, 26);
        other = new QLineEdit(this);
        other->setObjectName(QStringLiteral("Text1"));
        other->setGeometry(10, 60, 120, 24);
        setTabOrder(edit, other);
        box->events().trace = [this](const QString& handler) { calls.push_back(handler); };
    }
    // Focus moves while the window goes: the trace must not outlive calls.
    ~ComboWindow() override { box->events().trace = nullptr; }

    void bind(const dao::Recordset& rs, const QString& nameField, const QString& idField) {
        box->setList(rs, nameField, idField);
    }

    TypeAheadBox* box;
    CQCombo& list;
    QComboBox* combo;
    QLineEdit* edit;
    QLineEdit* other;
    std::vector<QString> calls; // focus handlers called, in order

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && !activated_) {
            activated_ = true;
            list.AlignEditControl();
            list.ReFill();
        }
        return QWidget::event(event);
    }

private:
    bool activated_ = false;
};

// Names of customers and jobs (Type 0) put into a copy of the template, with their keys.
QHash<QString, qint32> addCustomers(const QString& path, const QStringList& names) {
    QHash<QString, qint32> ids;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO \"Names\" (\"NameStr\", \"UnQualName\", \"Type\") VALUES (?1, ?2, 0)",
                       -1, &insert, nullptr);
    for (const QString& name : names) {
        const QByteArray full = name.toUtf8();
        const QByteArray shown = IndentName(name).toUtf8();
        sqlite3_bind_text(insert, 1, full.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, shown.constData(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
        ids.insert(name, static_cast<qint32>(sqlite3_last_insert_rowid(db)));
    }
    sqlite3_finalize(insert);
    EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    return ids;
}

const QString kCustJobs = QStringLiteral("Cust:Jobs Name & ID No None");

// The customers of most tests, in the order the list shows them.
const QStringList kCustomers{
    QStringLiteral("#9 Depot"),
    QStringLiteral("100 Main St"),
    QStringLiteral("[Archive]"),
    QStringLiteral("Acme"),
    QStringLiteral("Acme:Roof"),
    QStringLiteral("Acme:Roof:Gutters"),
    QStringLiteral("O'Brien Builders"),
    QStringLiteral("Pipe|Line Co"),
    QStringLiteral("Say \"Cheese\" Photo"),
    QStringLiteral("Small Co"),
    QStringLiteral("Smith, John"),
    QStringLiteral("Zeta"),
};

class QComboFixture : public ChronelTest {
protected:
    void TearDown() override {
        window.reset();
        if (rs.isOpen())
            rs.Close();
        ChronelTest::TearDown();
    }

    // A timer file holding the customers, open, and the window showing them.
    void openCustomers(const QStringList& names) {
        const QString path = copyTemplate();
        ids = addCustomers(path, names);
        openAsTimerFile(path);
        showWindow(kCustJobs, QStringLiteral("NameStr"), QStringLiteral("Name ID"));
    }

    void showWindow(const QString& source, const QString& nameField, const QString& idField) {
        rs = GetRecordSet(source, dao::dbOpenSnapshot);
        window = std::make_unique<ComboWindow>();
        window->bind(rs, nameField, idField);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->edit->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    // Types into the overlay: '\b' is Backspace, '\x01' is Ctrl+A (select all).
    void type(const QString& keys, QWidget* target = nullptr) {
        if (!target)
            target = window->edit;
        for (const QChar c : keys) {
            if (c == QLatin1Char('\b'))
                QTest::keyClick(target, Qt::Key_Backspace);
            else if (c == QChar(1))
                QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
            else
                QTest::keyClick(target, c.toLatin1());
        }
    }

    // What the pair shows must be the entry the recordset is on.
    void expectSelected(const QString& name) {
        EXPECT_EQ(window->edit->text(), name);
        EXPECT_EQ(window->combo->currentText(), IndentName(name));
        EXPECT_EQ(window->list.ItemData(), ids.value(name)) << name.toStdString();
        EXPECT_EQ(window->combo->currentIndex(), rs.AbsolutePosition());
    }

    CQCombo& list() { return window->list; }

    std::unique_ptr<ComboWindow> window;
    QHash<QString, qint32> ids;
    dao::Recordset rs;
};

// ---------------------------------------------------------------------------------------------
// QuoteCriteriaText

struct QuoteCase {
    const char* text;
    const char* quoted;
};

class QuoteCriteriaTextTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteCriteriaTextTest, QuotesDoublesAndBars) {
    EXPECT_EQ(QuoteCriteriaText(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().quoted));
}

INSTANTIATE_TEST_SUITE_P(Cases, QuoteCriteriaTextTest,
                         ::testing::Values(QuoteCase{"", ""}, QuoteCase{"Smith", "Smith"},
                                           QuoteCase{"O'Brien", "O''Brien"},
                                           QuoteCase{"Say \"hi\"", "Say \"\"hi\"\""},
                                           QuoteCase{"A|B|C", "A!B!C"}, QuoteCase{"'\"|", "''\"\"!"},
                                           QuoteCase{"It''s", "It''''s"}));

// ---------------------------------------------------------------------------------------------
// Key codes from Qt key events

struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    int code;
    int shift;
    int ascii;
};

class QComboKeysTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(QComboKeysTest, TranslatesQtKeys) {
    const KeyCase& c = GetParam();
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
    EXPECT_EQ(CQCombo::KeyCodeOf(&event), c.code);
    EXPECT_EQ(CQCombo::ShiftOf(&event), c.shift);
    EXPECT_EQ(CQCombo::KeyAsciiOf(&event), c.ascii);
}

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
    ComboListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setTexts({QStringLiteral("Acme"), QStringLiteral("    Roof"), QStringLiteral("Zeta")});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("    Roof"));
    EXPECT_EQ(model.data(model.index(1), Qt::EditRole).toString(), QStringLiteral("    Roof"));
    EXPECT_FALSE(model.data(model.index(1), Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.flags(model.index(0)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model.removeRows(2, 2));
    EXPECT_TRUE(model.removeRows(0, 1));
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("    Roof"));
    model.setTexts({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(QComboFixture, ComboModelPassesTheTesterWhileFilledAndCleared) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    QAbstractItemModelTester tester(list().listModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    list().ReFill();
    EXPECT_EQ(window->combo->count(), kCustomers.size());
    ASSERT_TRUE(list().FindFirst(QStringLiteral("Zeta")));
    window->combo->clear(); // a window may clear the box itself
    EXPECT_EQ(window->combo->count(), 0);
    list().ReFill();
    list().Clear();
    EXPECT_EQ(window->combo->count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Filling

TEST_F(QComboFixture, ReFillShowsEveryEntryIndentedInRecordsetOrderWithNoRowSelected) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    ASSERT_EQ(window->combo->count(), kCustomers.size());
    for (int row = 0; row < static_cast<int>(kCustomers.size()); ++row)
        EXPECT_EQ(window->combo->itemText(row), IndentName(kCustomers[row])) << row;
    EXPECT_EQ(window->combo->currentIndex(), -1);
    EXPECT_EQ(list().ListCount(), kCustomers.size());
    EXPECT_FALSE(list().IsEmpty());
    // the fill walks the recordset to its end: there is no selection until one is made
    EXPECT_THROW(list().ItemData(), dao::DbError);
}

TEST_F(QComboFixture, ReFillShowsEntriesAddedSinceAndEmptiesForAnEmptyList) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    auto names = GetRecordSet(QStringLiteral("Names"), dao::dbOpenDynaset);
    names.AddNew();
    names.setValue(QStringLiteral("NameStr"), QStringLiteral("Baker"));
    names.setValue(QStringLiteral("UnQualName"), QStringLiteral("Baker"));
    names.setValue(QStringLiteral("Type"), 0);
    names.Update();
    list().ReFill();
    ASSERT_EQ(window->combo->count(), kCustomers.size() + 1);
    EXPECT_EQ(window->combo->itemText(6), QStringLiteral("Baker"));

    // Every customer removed: no row may stay behind that the recordset no longer has.
    names.MoveFirst();
    while (names.RecordCount() > 0 && !names.eof()) {
        if (names.value(QStringLiteral("Type")).toInt() == 0)
            names.Delete();
        if (names.RecordCount() > 0)
            names.MoveNext();
    }
    names.Close();
    list().ReFill();
    EXPECT_EQ(window->combo->count(), 0);
    EXPECT_EQ(list().ListCount(), 0);
    EXPECT_TRUE(list().IsEmpty());
}

TEST_F(QComboFixture, IsEmptyBelowTwoRecords) {
    ASSERT_NO_FATAL_FAILURE(openCustomers({QStringLiteral("Only One")}));
    EXPECT_EQ(list().ListCount(), 1);
    EXPECT_TRUE(list().IsEmpty());
}

TEST_F(QComboFixture, SetUpForLongLists) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    QComboBox* combo = window->combo;
    EXPECT_EQ(combo->model(), list().listModel());
    EXPECT_EQ(combo->sizeAdjustPolicy(), QComboBox::AdjustToMinimumContentsLengthWithIcon);
    QStyleOptionComboBox option;
    option.initFrom(combo);
    EXPECT_EQ(combo->style()->styleHint(QStyle::SH_ComboBox_Popup, &option, combo), 0);
    auto* view = qobject_cast<QListView*>(combo->view());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->uniformItemSizes());
    EXPECT_EQ(list().hWnd(), combo);
}

TEST_F(QComboFixture, OverlayLiesOverTheComboBoxTextArea) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    QComboBox* combo = window->combo;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.subControls = QStyle::SC_All;
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    EXPECT_EQ(window->edit->geometry(), QRect(combo->mapTo(window->box, field.topLeft()), field.size()));
    EXPECT_FALSE(window->edit->hasFrame());
    // it is on top: a click on the text area lands in the overlay
    EXPECT_EQ(window->childAt(window->edit->mapTo(window.get(), window->edit->rect().center())),
              window->edit);

    combo->move(30, 70);
    list().AlignEditControl();
    EXPECT_EQ(window->edit->geometry().topLeft(), combo->mapTo(window->box, field.topLeft()));
}

// ---------------------------------------------------------------------------------------------
// Type-ahead

struct TypeCase {
    const char* keys; // '\b' Backspace, '\x01' Ctrl+A
    const char* shown;
    const char* selected;
    const char* typed;
};

class QComboTypeAheadTest : public QComboFixture, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(QComboTypeAheadTest, ShowsTheFirstMatchWithTheUntypedRestSelected) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    const TypeCase& c = GetParam();
    type(QString::fromUtf8(c.keys));
    const QString shown = QString::fromUtf8(c.shown);
    EXPECT_EQ(window->edit->text(), shown);
    EXPECT_EQ(window->edit->selectedText(), QString::fromUtf8(c.selected));
    EXPECT_EQ(list().typedText(), QString::fromUtf8(c.typed));
    EXPECT_TRUE(window->edit->hasFocus());
    if (shown.isEmpty()) {
        EXPECT_EQ(window->combo->currentIndex(), -1);
        EXPECT_EQ(window->combo->currentText(), QString());
    } else {
        expectSelected(shown);
    }
}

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
    ASSERT_NO_FATAL_FAILURE(openCustomers({QStringLiteral("Eric"), QStringLiteral("Zoe"),
                                           QStringLiteral("\u00C9mile"), QStringLiteral("\u00E9clair")}));
    // Keys that carry a character outside ASCII, as a keyboard layout sends them.
    const auto typeText = [this](const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(window->edit, &press);
            QApplication::sendEvent(window->edit, &release);
        }
    };
    typeText(QStringLiteral("\u00E9m"));
    expectSelected(QStringLiteral("\u00C9mile"));
    type(QStringLiteral("\x01"));
    typeText(QStringLiteral("\u00C9c"));
    expectSelected(QStringLiteral("\u00E9clair"));
}

TEST_F(QComboFixture, AListOutOfOrderIsSearchedRowByRow) {
    const QString path = copyTemplate();
    ids = addCustomers(path, {QStringLiteral("Able"), QStringLiteral("Acme"), QStringLiteral("Zeta")});
    openAsTimerFile(path);
    dao::Recordset byName = GetRecordSet(kCustJobs, dao::dbOpenSnapshot);
    byName.setSort(QStringLiteral("[Name ID] DESC"));
    rs = byName.OpenRecordset(dao::dbOpenSnapshot);
    byName.Close();
    window = std::make_unique<ComboWindow>();
    window->bind(rs, QStringLiteral("NameStr"), QStringLiteral("Name ID"));
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->edit->setFocus(Qt::OtherFocusReason);
    type(QStringLiteral("a"));
    expectSelected(QStringLiteral("Acme")); // added after Able: first in this order
    type(QStringLiteral("b"));
    expectSelected(QStringLiteral("Able"));
}

TEST_F(QComboFixture, BackspaceToNothingClearsTheSelectionWindowsRead) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    type(QStringLiteral("ze"));
    expectSelected(QStringLiteral("Zeta"));
    type(QStringLiteral("\b\b"));
    EXPECT_EQ(window->edit->text(), QString());
    // the combo box's text is what a window tests for "nothing chosen"
    EXPECT_EQ(window->combo->currentText(), QString());
    EXPECT_EQ(window->combo->currentIndex(), -1);
}

TEST_F(QComboFixture, HomeStartsAFreshSearchAndEndContinuesTheShownName) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    type(QStringLiteral("smi"));
    QTest::keyClick(window->edit, Qt::Key_Home);
    EXPECT_EQ(list().typedText(), QString());
    type(QStringLiteral("z"));
    expectSelected(QStringLiteral("Zeta"));

    QTest::keyClick(window->edit, Qt::Key_End);
    EXPECT_EQ(list().typedText(), QStringLiteral("Zeta"));
    type(QStringLiteral("x")); // "Zetax" matches nothing
    expectSelected(QStringLiteral("Zeta"));
    EXPECT_EQ(window->edit->cursorPosition(), 4);
}

TEST_F(QComboFixture, TabbingIntoTheOverlaySelectsItsTextForAFreshSearch) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    ASSERT_TRUE(list().FindFirst(QStringLiteral("Small Co")));
    window->other->setFocus(Qt::OtherFocusReason);
    window->calls.clear();
    window->edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(window->calls, std::vector<QString>{QStringLiteral("GotFocus")});
    EXPECT_EQ(window->edit->selectedText(), QStringLiteral("Small Co"));
    EXPECT_EQ(list().typedText(), QStringLiteral("Small Co"));
    type(QStringLiteral("a"));
    expectSelected(QStringLiteral("Acme"));
}

TEST_F(QComboFixture, DisabledOverlayIsLeftAloneOnFocus) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    ASSERT_TRUE(list().FindFirst(QStringLiteral("Small Co")));
    window->edit->setEnabled(false);
    list().GotFocus();
    EXPECT_EQ(window->edit->selectedText(), QString());
    EXPECT_EQ(list().typedText(), QString());
}

// ---------------------------------------------------------------------------------------------
// FindFirst and PreFill

struct FindCase {
    const char* entry;
    bool found;
    const char* selected; // the entry the recordset is on when found
};

class QComboFindFirstTest : public QComboFixture, public ::testing::WithParamInterface<FindCase> {};

TEST_P(QComboFindFirstTest, SelectsTheEntryWithThatFullName) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    ASSERT_TRUE(list().FindFirst(QStringLiteral("Zeta"))); // an earlier selection
    const FindCase& c = GetParam();
    const QString entry = QString::fromUtf8(c.entry);
    EXPECT_EQ(list().FindFirst(entry), c.found);
    if (c.found) {
        const QString selected = QString::fromUtf8(c.selected);
        EXPECT_EQ(window->edit->text(), entry);
        EXPECT_EQ(window->combo->currentText(), IndentName(selected));
        EXPECT_EQ(list().ItemData(), ids.value(selected));
        EXPECT_EQ(window->combo->currentIndex(), kCustomers.indexOf(selected));
    } else {
        EXPECT_EQ(window->edit->text(), QString());
        EXPECT_EQ(window->combo->currentText(), QString());
        EXPECT_EQ(window->combo->currentIndex(), -1);
    }
}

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
    ASSERT_TRUE(list().FindFirst(QStringLiteral("Acme")));
    QTest::keyClick(window->edit, Qt::Key_Down);
    expectSelected(QStringLiteral("Acme:Roof"));
}

TEST_F(QComboFixture, PreFillSelectsByIdOrEmptiesBoth) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    list().PreFill(ids.value(QStringLiteral("Acme:Roof")));
    expectSelected(QStringLiteral("Acme:Roof"));
    EXPECT_EQ(window->combo->currentText(), QStringLiteral("    Roof"));

    list().PreFill(99999); // not in the list
    EXPECT_EQ(window->edit->text(), QString());
    EXPECT_EQ(window->combo->currentText(), QString());

    list().PreFill(ids.value(QStringLiteral("Zeta")));
    expectSelected(QStringLiteral("Zeta"));
    list().PreFill(ids.value(QStringLiteral("Zeta")), false); // given at all: empties
    EXPECT_EQ(window->edit->text(), QString());
    EXPECT_EQ(window->combo->currentText(), QString());
}

TEST_F(QComboFixture, PreFillOnAnEmptyListChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(openCustomers({}));
    list().setText(QStringLiteral("left as it was"));
    list().PreFill(5);
    EXPECT_EQ(window->edit->text(), QStringLiteral("left as it was"));
}

TEST_F(QComboFixture, TextSetsBothControls) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    list().setText(QStringLiteral("Zeta"));
    EXPECT_EQ(window->edit->text(), QStringLiteral("Zeta"));
    EXPECT_EQ(window->combo->currentText(), QStringLiteral("Zeta"));
    list().setText(QString());
    EXPECT_EQ(window->edit->text(), QString());
    EXPECT_EQ(window->combo->currentIndex(), -1);
}

// ---------------------------------------------------------------------------------------------
// Navigation keys

struct NavCase {
    const char* start; // selected with FindFirst; "" for no selection
    bool inCombo;      // keys go to the combo box rather than the overlay
    std::vector<Qt::Key> keys;
    int row;
    bool moves = true; // the keys change the row, which the overlay then shows all selected
};

const QStringList kLetters{QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie"),
                           QStringLiteral("Delta"), QStringLiteral("Echo"),  QStringLiteral("Foxtrot"),
                           QStringLiteral("Golf"),  QStringLiteral("Hotel"), QStringLiteral("India"),
                           QStringLiteral("Juliet")};

class QComboNavigationTest : public QComboFixture, public ::testing::WithParamInterface<NavCase> {};

TEST_P(QComboNavigationTest, MovesTheSelectionWithinTheList) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kLetters));
    const NavCase& c = GetParam();
    const QString start = QString::fromUtf8(c.start);
    if (!start.isEmpty()) {
        ASSERT_TRUE(list().FindFirst(start));
    }
    QWidget* target = c.inCombo ? static_cast<QWidget*>(window->combo) : window->edit;
    target->setFocus(Qt::OtherFocusReason);
    for (const Qt::Key key : c.keys)
        QTest::keyClick(target, key);
    const QString expected = kLetters[c.row];
    expectSelected(expected);
    EXPECT_EQ(window->combo->currentIndex(), c.row);
    EXPECT_FALSE(list().IsDropped());
    if (c.moves) {
        EXPECT_TRUE(window->edit->hasFocus());
        EXPECT_EQ(window->edit->selectedText(), expected);
        EXPECT_EQ(list().typedText(), expected);
    }
}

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
    QTest::keyClick(window->edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(list().IsDropped());
    QWidget* popupKeys = window->combo->view(); // the open list has the keyboard
    type(QStringLiteral("smi"), popupKeys);
    expectSelected(QStringLiteral("Smith, John"));
    EXPECT_EQ(window->edit->selectedText(), QStringLiteral("th, John"));
    EXPECT_TRUE(list().IsDropped());
    EXPECT_EQ(window->combo->view()->currentIndex().row(), kCustomers.indexOf(QStringLiteral("Smith, John")));

    QTest::keyClick(popupKeys, Qt::Key_Down);
    expectSelected(QStringLiteral("Zeta"));
    EXPECT_TRUE(list().IsDropped());
    EXPECT_EQ(window->combo->view()->currentIndex().row(), kCustomers.indexOf(QStringLiteral("Zeta")));

    QTest::keyClick(popupKeys, Qt::Key_Escape);
    EXPECT_FALSE(list().IsDropped());
    expectSelected(QStringLiteral("Zeta"));
}

TEST_F(QComboFixture, LostFocusOfTheOverlayClosesTheList) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    QTest::keyClick(window->edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(list().IsDropped());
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
    const QRect arrow =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
    QTest::mouseClick(combo, Qt::LeftButton, {}, arrow.center());
    ASSERT_TRUE(list().IsDropped());
    QWidget* popupKeys = combo->view();
    QTest::keyClick(popupKeys, Qt::Key_Down);
    expectSelected(QStringLiteral("Acme:Roof"));
    EXPECT_TRUE(list().IsDropped());
    type(QStringLiteral("z"), popupKeys);
    expectSelected(QStringLiteral("Zeta"));
    EXPECT_EQ(combo->view()->currentIndex().row(), kCustomers.indexOf(QStringLiteral("Zeta")));
    QTest::keyClick(popupKeys, Qt::Key_Return);
    EXPECT_FALSE(list().IsDropped());
    expectSelected(QStringLiteral("Zeta"));
}

TEST_F(QComboFixture, MovingBetweenThePartnersIsNoLossOfFocus) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    window->calls.clear();
    window->combo->setFocus(Qt::MouseFocusReason);
    window->edit->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(window->calls, std::vector<QString>{QStringLiteral("GotFocus")});
    window->combo->setFocus(Qt::MouseFocusReason);
    window->other->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(window->calls,
              (std::vector<QString>{QStringLiteral("GotFocus"), QStringLiteral("LostFocus(false)")}));
}

TEST_F(QComboFixture, PickingARowWithTheMouseSelectsItAndClosesTheList) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    QTest::keyClick(window->edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(list().IsDropped());
    auto* view = window->combo->view();
    const QModelIndex row = view->model()->index(kCustomers.indexOf(QStringLiteral("Small Co")), 0);
    view->scrollTo(row);
    QTest::qWait(QApplication::doubleClickInterval() + 50); // a release right after opening is ignored
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
    EXPECT_FALSE(list().IsDropped());
    expectSelected(QStringLiteral("Small Co"));
    EXPECT_EQ(window->edit->selectedText(), QStringLiteral("Small Co"));
    EXPECT_TRUE(window->edit->hasFocus());
}

TEST_F(QComboFixture, EnterInTheComboBoxHandsTheFocusToTheOverlay) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    ASSERT_TRUE(list().FindFirst(QStringLiteral("Acme")));
    window->combo->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(window->combo, Qt::Key_Return);
    EXPECT_TRUE(window->edit->hasFocus());
    EXPECT_EQ(window->edit->selectedText(), QStringLiteral("Acme"));
    EXPECT_EQ(list().typedText(), QStringLiteral("Acme"));
}

TEST_F(QComboFixture, ListIndexSelectsLikeTheUser) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(kCustomers));
    window->other->setFocus(Qt::OtherFocusReason);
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
    qint32 id;
};

class QComboSampleListsTest : public QComboFixture, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(QComboSampleListsTest, TypeAheadFindsTheEntry) {
    const SampleCase& c = GetParam();
    openAsTimerFile(copySample());
    ASSERT_NO_FATAL_FAILURE(showWindow(QString::fromUtf8(c.source), QString::fromUtf8(c.nameField),
                                       QString::fromUtf8(c.idField)));
    type(QString::fromUtf8(c.keys));
    EXPECT_EQ(window->edit->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(list().ItemData(), c.id);
    EXPECT_EQ(window->combo->currentIndex(), rs.AbsolutePosition());
}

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
    static QStringList entries() {
        QStringList names;
        names.reserve(40000);
        for (int i = 0; i < 40000; ++i)
            names << QStringLiteral("Entry %1").arg(i, 5, 10, QLatin1Char('0'));
        return names;
    }
};

TEST_F(QComboLargeListTest, MatchBeyondRow32767IsSelectedAndStepsFromThere) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(entries()));
    ASSERT_EQ(window->combo->count(), 40000);
    type(QStringLiteral("entry 3500"));
    expectSelected(QStringLiteral("Entry 35000"));
    EXPECT_EQ(window->combo->currentIndex(), 35000);

    QTest::keyClick(window->edit, Qt::Key_Down);
    expectSelected(QStringLiteral("Entry 35001"));
    QTest::keyClick(window->edit, Qt::Key_Up);
    QTest::keyClick(window->edit, Qt::Key_Up);
    expectSelected(QStringLiteral("Entry 34999"));
    QTest::keyClick(window->edit, Qt::Key_PageDown);
    expectSelected(QStringLiteral("Entry 35006"));
    EXPECT_EQ(window->combo->currentIndex(), 35006);
}

TEST_F(QComboLargeListTest, LastEntriesAreReachedByTypingAndStayAtTheEnd) {
    ASSERT_NO_FATAL_FAILURE(openCustomers(entries()));
    type(QStringLiteral("entry 39998"));
    expectSelected(QStringLiteral("Entry 39998"));
    QTest::keyClick(window->edit, Qt::Key_PageDown);
    expectSelected(QStringLiteral("Entry 39999"));
    QTest::keyClick(window->edit, Qt::Key_Down);
    QTest::keyClick(window->edit, Qt::Key_Up);
    expectSelected(QStringLiteral("Entry 39998"));
}

} // namespace
