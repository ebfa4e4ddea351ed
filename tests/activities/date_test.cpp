/*
 * Tests the date field that makes a plain line edit a date box, with the clock mostly fixed at
 * Tuesday 10 March 2026. Letter and sign keys step the date and are swallowed, other keys type as
 * usual, and KeyPress reports which happened. Validate writes out two-digit and missing years,
 * refuses years outside 1970 to 2069 and sets the shared DateOutOfRange flag; ShowDateError's
 * message differs between that case and text that is no date.
 */
#include "activities/datefield.h"
#include "platform/oledate.h"
#include "test_support.h"

#include <QLineEdit>
#include <QTest>

#include <memory>
#include <ostream>

using namespace testing_support;

namespace {

// A date box as the windows have it: a real line edit with the field attached and its keys routed.
// Today is Tuesday 10 March 2026.
class DateBox : public ChronelTest {
protected:
    // The clock is set first, so 't' and dates without a year work from 10 March 2026.
    void SetUp() override {
        ChronelTest::SetUp();
        clock.set(QDateTime(QDate(2026, 3, 10), QTime(14, 30)));
        field.TextBox(&box);
        field.InstallKeyFilter();
    }

    QLineEdit box;
    CQDate field;
};

// ---- Date keys typed into the box.

struct KeyCase {
    const char* start;
    char key;
    const char* result;
    friend std::ostream& operator<<(std::ostream& os, const KeyCase& c) {
        return os << '"' << c.start << "\" + '" << c.key << '\'';
    }
};

class DateKeys : public DateBox, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DateKeys, MoveTheDateAndAreNotTyped) {
    const KeyCase& c = GetParam();
    box.setText(QString::fromUtf8(c.start));
    QTest::keyClick(&box, c.key);
    EXPECT_EQ(box.text(), QString::fromUtf8(c.result));
}

INSTANTIATE_TEST_SUITE_P(Today, DateKeys,
                         ::testing::Values(KeyCase{"1/5/2005", 't', "3/10/2026"},
                                           KeyCase{"1/5/2005", 'T', "3/10/2026"},
                                           KeyCase{"", 't', "3/10/2026"},
                                           KeyCase{"not a date", 'T', "3/10/2026"}));

// m and M go to the first of the month, or to the previous month's first when already on one; h
// and H go to the last day, or to the next month's last when already there. Only 2024 here has a
// 29 February.
INSTANTIATE_TEST_SUITE_P(
    MonthStartAndEnd, DateKeys,
    ::testing::Values(KeyCase{"3/15/2026", 'm', "3/1/2026"}, KeyCase{"3/1/2026", 'm', "2/1/2026"},
                      KeyCase{"3/15/2026", 'M', "3/1/2026"}, KeyCase{"1/1/2026", 'M', "12/1/2025"},
                      KeyCase{"3/15/2026", 'h', "3/31/2026"}, KeyCase{"3/31/2026", 'h', "4/30/2026"},
                      KeyCase{"2/10/2024", 'H', "2/29/2024"}, KeyCase{"1/31/2024", 'h', "2/29/2024"},
                      KeyCase{"1/31/2023", 'h', "2/28/2023"}, KeyCase{"2/29/2024", 'h', "3/31/2024"},
                      KeyCase{"2/28/2100", 'h', "3/31/2100"}, KeyCase{"12/31/2025", 'H', "1/31/2026"}));

// y and Y go to 1 January, or back a year from it; r and R go to 31 December, or on a year from
// it.
INSTANTIATE_TEST_SUITE_P(
    YearStartAndEnd, DateKeys,
    ::testing::Values(KeyCase{"6/15/2005", 'y', "1/1/2005"}, KeyCase{"1/1/2005", 'y', "1/1/2004"},
                      KeyCase{"1/2/2005", 'Y', "1/1/2005"}, KeyCase{"1/1/2005", 'Y', "1/1/2004"},
                      KeyCase{"6/15/2005", 'r', "12/31/2005"}, KeyCase{"12/31/2005", 'r', "12/31/2006"},
                      KeyCase{"12/30/2005", 'R', "12/31/2005"}, KeyCase{"12/31/2005", 'R', "12/31/2006"}));

// Three months back or on; a day the target month lacks becomes its last, so 31 May 2024 goes to
// 29 February and in 2023 to the 28th.
INSTANTIATE_TEST_SUITE_P(
    Quarters, DateKeys,
    ::testing::Values(KeyCase{"1/31/2026", 'q', "10/31/2025"}, KeyCase{"5/31/2024", 'q', "2/29/2024"},
                      KeyCase{"5/31/2023", 'q', "2/28/2023"}, KeyCase{"11/30/2025", 'Q', "2/28/2026"},
                      KeyCase{"11/30/2023", 'Q', "2/29/2024"}, KeyCase{"10/15/2025", 'Q', "1/15/2026"}));

// Seven days with w and W, one day with the others. 1900 is a century not divisible by 400, so it
// has no 29 February, while 2000 does.
INSTANTIATE_TEST_SUITE_P(
    WeeksAndDays, DateKeys,
    ::testing::Values(KeyCase{"3/3/2026", 'w', "2/24/2026"}, KeyCase{"3/3/2024", 'w', "2/25/2024"},
                      KeyCase{"12/28/2025", 'W', "1/4/2026"}, KeyCase{"2/26/2024", 'W', "3/4/2024"},
                      KeyCase{"3/1/2024", 'd', "2/29/2024"}, KeyCase{"3/1/2023", '-', "2/28/2023"},
                      KeyCase{"1/1/2026", '-', "12/31/2025"}, KeyCase{"2/28/2024", 'D', "2/29/2024"},
                      KeyCase{"2/28/2023", '+', "3/1/2023"}, KeyCase{"12/31/2025", '+', "1/1/2026"},
                      KeyCase{"2/28/2000", 'D', "2/29/2000"}, KeyCase{"2/28/1900", 'D', "3/1/1900"}));

// A dateless box steps from 12/30/1899, so 2/30/2024 with m gives 12/1/1899. A step past 1/1/100
// or 12/31/9999 changes nothing; year 100 comes out as 0100.
INSTANTIATE_TEST_SUITE_P(FromWrittenForms, DateKeys,
                         ::testing::Values(
                             // a two-digit year is read in the 1970 to 2069 window; no year means this year
                             KeyCase{"1/5/45", 'd', "1/4/2045"}, KeyCase{"1/5/75", 'D', "1/6/1975"},
                             KeyCase{"12/31", '+', "1/1/2027"}, KeyCase{"01/05/2005", 'D', "1/6/2005"},
                             // no date in the box: the steps start at 30 December 1899
                             KeyCase{"", 'd', "12/29/1899"}, KeyCase{"abc", '+', "12/31/1899"},
                             KeyCase{"2/30/2024", 'm', "12/1/1899"}, KeyCase{"", 'r', "12/31/1899"},
                             // a result no date can hold leaves the box alone
                             KeyCase{"1/1/100", 'd', "1/1/100"}, KeyCase{"1/1/100", 'y', "1/1/100"},
                             KeyCase{"2/15/100", 'q', "2/15/100"}, KeyCase{"12/31/9999", 'D', "12/31/9999"},
                             KeyCase{"12/31/9999", 'r', "12/31/9999"}, KeyCase{"1/1/0100", 'D', "1/2/0100"}));

// KeyPress returns false for each of these keys and leaves the text as it was.
TEST_F(DateBox, OtherKeysAreTypedNormally) {
    box.clear();
    QTest::keyClicks(&box, QStringLiteral("1/5/2005"));
    EXPECT_EQ(box.text(), QStringLiteral("1/5/2005"));
    box.clear();
    QTest::keyClicks(&box, QStringLiteral("xZa e"));
    EXPECT_EQ(box.text(), QStringLiteral("xZa e"));
    for (const char key : {'x', '5', '/', 'a', 'e', 'z', 'Z'})
        EXPECT_FALSE(field.KeyPress(key)) << key;
    EXPECT_EQ(box.text(), QStringLiteral("xZa e"));
}

// KeyPress takes a character code and returns true once it has stepped the date; a code that is no
// date key returns false.
TEST_F(DateBox, KeyPressByCharacterCodeReportsDateKeys) {
    box.setText(QStringLiteral("3/15/2026"));
    EXPECT_TRUE(field.KeyPress(int('W')));
    EXPECT_EQ(box.text(), QStringLiteral("3/22/2026"));
    EXPECT_TRUE(field.KeyPress(int('d')));
    EXPECT_EQ(box.text(), QStringLiteral("3/21/2026"));
    EXPECT_FALSE(field.KeyPress(0x1F600));
}

// The step would go below year 100, so the box keeps its text, but the key still counts as
// handled.
TEST_F(DateBox, IgnoredKeyIsStillSwallowed) {
    box.setText(QStringLiteral("1/1/100"));
    EXPECT_TRUE(field.KeyPress('d'));
    EXPECT_EQ(box.text(), QStringLiteral("1/1/100"));
}

TEST_F(DateBox, LockedBoxIgnoresDateKeys) {
    box.setText(QStringLiteral("3/15/2026"));
    box.setReadOnly(true);
    QTest::keyClick(&box, 'm');
    QTest::keyClick(&box, '+');
    EXPECT_EQ(box.text(), QStringLiteral("3/15/2026"));
}

// Once the field is destroyed its filter no longer acts, so t and + are typed as text.
TEST_F(DateBox, KeyFilterGoesWithTheField) {
    auto owned = std::make_unique<CQDate>();
    QLineEdit other;
    owned->TextBox(&other);
    owned->InstallKeyFilter();
    owned.reset();
    QTest::keyClicks(&other, QStringLiteral("t+"));
    EXPECT_EQ(other.text(), QStringLiteral("t+"));
}

// Thirteen characters are typed; the twelve-character limit drops the last.
TEST_F(DateBox, TheBoxTakesAtMostTwelveCharacters) {
    EXPECT_EQ(box.maxLength(), 12);
    box.clear();
    QTest::keyClicks(&box, QStringLiteral("10/10/2010/10"));
    EXPECT_EQ(box.text(), QStringLiteral("10/10/2010/1"));
}

// ---- Validation when the box loses the focus.

struct ValidateCase {
    const char* typed;
    bool valid;
    bool outOfRange;
    const char* after;
    friend std::ostream& operator<<(std::ostream& os, const ValidateCase& c) {
        return os << '"' << c.typed << '"';
    }
};

class DateValidate : public DateBox, public ::testing::WithParamInterface<ValidateCase> {};

TEST_P(DateValidate, NormalizesAndChecksTheYears) {
    const ValidateCase& c = GetParam();
    // Starting from the opposite value proves Validate writes the flag on every call, not only
    // when it refuses.
    DateOutOfRange = !c.outOfRange; // left over from an earlier call
    box.clear();
    QTest::keyClicks(&box, QString::fromUtf8(c.typed));
    ASSERT_EQ(box.text(), QString::fromUtf8(c.typed));

    EXPECT_EQ(field.Validate(), c.valid);
    EXPECT_EQ(DateOutOfRange, c.outOfRange);
    EXPECT_EQ(box.text(), QString::fromUtf8(c.after));
}

// Dates that can be read but fall outside 1970 to 2069 are normalized first, 176 to 0176, and then
// refused with the flag set. Text that reads as no date, a bad day or month, year 99999 or 0099, a
// leading space or an extra part, stays as typed with the flag clear.
INSTANTIATE_TEST_SUITE_P(
    Dates, DateValidate,
    ::testing::Values(
        // the two-digit year window, at its edges
        ValidateCase{"1/5/45", true, false, "1/5/2045"}, ValidateCase{"1/5/75", true, false, "1/5/1975"},
        ValidateCase{"1/5/00", true, false, "1/5/2000"}, ValidateCase{"12/31/69", true, false, "12/31/2069"},
        ValidateCase{"1/1/70", true, false, "1/1/1970"}, ValidateCase{"12/31/99", true, false, "12/31/1999"},
        ValidateCase{"1/5/5", true, false, "1/5/2005"}, ValidateCase{"2/29/24", true, false, "2/29/2024"},
        // four-digit years stay as written, leading zeros too
        ValidateCase{"01/05/2005", true, false, "01/05/2005"},
        ValidateCase{"1/1/1970", true, false, "1/1/1970"},
        ValidateCase{"12/31/2069", true, false, "12/31/2069"},
        ValidateCase{"2/29/2000", true, false, "2/29/2000"},
        // month and day only: this year
        ValidateCase{"1/5", true, false, "1/5/2026"}, ValidateCase{"12/31", true, false, "12/31/2026"},
        // out of range: normalized, then refused
        ValidateCase{"1/5/2075", false, true, "1/5/2075"}, ValidateCase{"1/1/1950", false, true, "1/1/1950"},
        ValidateCase{"12/31/1969", false, true, "12/31/1969"},
        ValidateCase{"1/1/2070", false, true, "1/1/2070"}, ValidateCase{"7/4/176", false, true, "7/4/0176"},
        // no date at all: left as typed
        ValidateCase{"", false, false, ""}, ValidateCase{"abc", false, false, "abc"},
        ValidateCase{"2/30/2024", false, false, "2/30/2024"},
        ValidateCase{"2/29/2023", false, false, "2/29/2023"},
        ValidateCase{"2/29/1900", false, false, "2/29/1900"},
        ValidateCase{"13/1/2005", false, false, "13/1/2005"},
        ValidateCase{"0/1/2005", false, false, "0/1/2005"},
        ValidateCase{"1/5/99999", false, false, "1/5/99999"},
        ValidateCase{"1/1/0099", false, false, "1/1/0099"},
        ValidateCase{" 1/5/2005", false, false, " 1/5/2005"},
        ValidateCase{"1/5/2005/1", false, false, "1/5/2005/1"}));

// One day back from an empty box gives 12/29/1899, a real date before 1970, so it counts as out of
// range and gets the message naming the years.
TEST_F(DateBox, AnEmptyBoxSteppedFromTheBaseDayIsOutOfRange) {
    box.clear();
    QTest::keyClick(&box, 'd');
    EXPECT_FALSE(field.Validate());
    EXPECT_TRUE(DateOutOfRange);
    messages.answerNext(platform::vbOK);
    ShowDateError();
    ASSERT_EQ(messages.prompts().size(), 1u);
    EXPECT_EQ(
        messages.prompts()[0].text,
        QStringLiteral(
            "The date you've entered is not valid because it is earlier than 1970 or later than 2069."));
}

// No date at all leaves the flag clear and gets the short message with only an OK button.
TEST_F(DateBox, TextThatIsNoDateGetsTheShortMessage) {
    box.setText(QStringLiteral("yesterday"));
    EXPECT_FALSE(field.Validate());
    messages.answerNext(platform::vbOK);
    ShowDateError();
    ASSERT_EQ(messages.prompts().size(), 1u);
    EXPECT_EQ(messages.prompts()[0].text, QStringLiteral("The date you've entered is not valid."));
    EXPECT_EQ(messages.prompts()[0].title, QStringLiteral(" Chronel"));
    EXPECT_EQ(messages.prompts()[0].buttons, platform::vbOKOnly);
}

TEST_F(DateBox, TodayKeyThenValidatePasses) {
    box.setText(QStringLiteral("1/1/1950"));
    QTest::keyClick(&box, 'T');
    EXPECT_TRUE(field.Validate());
    EXPECT_FALSE(DateOutOfRange);
    EXPECT_EQ(box.text(), QStringLiteral("3/10/2026"));
}

// ---- Normalizing without a box.

struct NormalizeCase {
    const char* text;
    const char* normalized;
    friend std::ostream& operator<<(std::ostream& os, const NormalizeCase& c) {
        return os << '"' << c.text << '"';
    }
};

class NormalizeDateTextTest : public ChronelTest, public ::testing::WithParamInterface<NormalizeCase> {};

TEST_P(NormalizeDateTextTest, WritesMonthDayAndFourDigitYear) {
    const NormalizeCase& c = GetParam();
    // With the clock in 2075 a missing year becomes 75 and is put in the window like any two-digit
    // year, giving 1975. Two-digit forms lose their leading zeros; four-digit ones stay as
    // written.
    clock.set(QDateTime(QDate(2075, 6, 1), QTime(8, 0)));
    EXPECT_EQ(NormalizeDateText(QString::fromUtf8(c.text)), QString::fromUtf8(c.normalized));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, NormalizeDateTextTest,
    ::testing::Values(NormalizeCase{"01/05/05", "1/5/2005"}, NormalizeCase{"1/5/1945", "1/5/1945"},
                      NormalizeCase{"03/07/2099", "03/07/2099"}, NormalizeCase{"3/7/123", "3/7/0123"},
                      // the current year, 2075 here, moves back a century like any other
                      NormalizeCase{"1/5", "1/5/1975"}, NormalizeCase{"not a date", "not a date"}));

// 25/4/2005 has no month 25, so it gives nullopt rather than swapping day and month.
TEST_F(DateBox, DateFromTextReadsMonthFirst) {
    EXPECT_EQ(dateFromText(QStringLiteral("3/4/2005")), QDate(2005, 3, 4));
    EXPECT_EQ(dateFromText(QStringLiteral("3/4")), QDate(2026, 3, 4));
    EXPECT_EQ(dateFromText(QStringLiteral("25/4/2005")), std::nullopt);
}

// ---- The last day of a month.

struct EndOfMonthCase {
    QDate day;
    QDate last;
};

class DateEndOfMonth : public ::testing::TestWithParam<EndOfMonthCase> {};

TEST_P(DateEndOfMonth, IsTheLastDayOfTheSameMonth) {
    const EndOfMonthCase& c = GetParam();
    // Each date goes to an OLE date, through EndOfMonth and back; 30 December 1899, day zero of
    // OLE dates, ends on the 31st.
    EXPECT_EQ(platform::dateFromOle(EndOfMonth(platform::toOleDate(c.day))), c.last);
}

INSTANTIATE_TEST_SUITE_P(Months, DateEndOfMonth,
                         ::testing::Values(EndOfMonthCase{QDate(2026, 1, 1), QDate(2026, 1, 31)},
                                           EndOfMonthCase{QDate(2026, 4, 30), QDate(2026, 4, 30)},
                                           EndOfMonthCase{QDate(2024, 2, 1), QDate(2024, 2, 29)},
                                           EndOfMonthCase{QDate(2023, 2, 14), QDate(2023, 2, 28)},
                                           EndOfMonthCase{QDate(2000, 2, 14), QDate(2000, 2, 29)},
                                           EndOfMonthCase{QDate(1900, 2, 14), QDate(1900, 2, 28)},
                                           EndOfMonthCase{QDate(2025, 12, 31), QDate(2025, 12, 31)},
                                           EndOfMonthCase{QDate(1899, 12, 30), QDate(1899, 12, 31)}));

} // namespace
