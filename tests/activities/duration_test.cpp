/*
 * Drives CDuration on a real QLineEdit through its four entry forms, its refusals with range
 * messages, its display in hh:mm or hh:mm:ss, its change check against a stored value, and
 * stepping with "+" and "-". The fixture attaches the field to the box with TextBox and then calls
 * InstallKeyFilter, which routes typed keys through the field. Tests then type, paste with
 * setText, or call SetDuration, and finish with Validate, GetDuration or DurationChanged.
 * Durations are fractions of a day. Expected message boxes are queued with messages.answerNext,
 * and messages.prompts() records what was shown.
 */
#include "activities/duration.h"
#include "platform/oledate.h"
#include "resources/strings.h"
#include "test_support.h"

#include <QLineEdit>
#include <QTest>

#include <memory>
#include <ostream>

using namespace testing_support;

namespace {

// Converts a clock length to the fraction of a day the field holds; hms(1, 29, 45) is 5385 seconds
// over platform::kSecondsPerDay.
double hms(int hours, int minutes, int seconds = 0) {
    return (hours * 3600 + minutes * 60 + seconds) / platform::kSecondsPerDay;
}

// A duration box as the editor has it: a real line edit with the field attached and its keys routed.
class DurationBox : public ChronelTest {
protected:
    // InstallKeyFilter acts on the box attached at that moment, so TextBox must come first;
    // AttachingAnotherBoxLeavesTheFirstAlone shows that attaching another box later stops the
    // first box from stepping.
    void SetUp() override {
        ChronelTest::SetUp();
        field.TextBox(&box);
        field.InstallKeyFilter();
    }

    // Replaces the whole text by typing, as a user does after the box selected its text.
    void type(const QString& text) {
        // Selecting everything first makes the clicks replace the text instead of appending to it,
        // and keyClicks passes through the key filter, so a "+" or "-" in the text steps the
        // duration instead of being typed.
        box.selectAll();
        QTest::keyClicks(&box, text);
    }

    // Declared before the field, so the field, which refers to this box, is destroyed first.
    QLineEdit box;
    CDuration field;
};

// ---- Texts that are accepted: the box shows the parsed duration, which is held in whole minutes.

struct AcceptedCase {
    const char* text;
    // Always in hh:mm here, so the test can read the hours from the first two characters and the
    // minutes from characters 3 and 4.
    const char* shown;
    // Prints the input in quotes, so a failing parameter is named by its text.
    friend std::ostream& operator<<(std::ostream& os, const AcceptedCase& c) {
        return os << '"' << c.text << '"';
    }
};

class DurationAccepted : public DurationBox, public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(DurationAccepted, ShowsAndHoldsTheParsedMinutes) {
    const AcceptedCase& c = GetParam();
    // Starting from 07:07 makes an accepted text that set nothing show up as a wrong value.
    field.SetDuration(hms(7, 7));
    // setText bypasses the key filter, which would otherwise step on "+" and "-" instead of
    // inserting them.
    box.setText(QString::fromUtf8(c.text)); // pasted, so that "+" and "-" reach the box too

    EXPECT_TRUE(field.Validate());
    const QString shown = QString::fromUtf8(c.shown);
    EXPECT_EQ(box.text(), shown);
    // For example, "01:30" gives 1 * 60 + 30 = 90 minutes.
    const int minutes = shown.left(2).toInt() * 60 + shown.mid(3, 2).toInt();
    // Exact equality means parsing keeps no leftover seconds: 23.99 hours is 23:59:24, yet the
    // field must hold exactly 1439 / 1440.
    EXPECT_EQ(field.GetDuration(), minutes / 1440.0) << "held exactly, without seconds";
}

// ".125" and "0.375" hours are 7.5 and 22.5 minutes, so decimals round half to even just as
// fractions do. " 45 " shows that surrounding spaces are trimmed, and "1:30:45" shows that seconds
// in a time are dropped, not rounded.
INSTANTIATE_TEST_SUITE_P(
    FourForms, DurationAccepted,
    ::testing::Values(
        // the same length in each form
        AcceptedCase{"90", "01:30"}, AcceptedCase{"1 1/2", "01:30"}, AcceptedCase{"1.5", "01:30"},
        AcceptedCase{"1:30", "01:30"},
        // fractions: a half minute goes to the even neighbour (7.5 up to 8, 22.5 down to 22)
        AcceptedCase{"1/4", "00:15"}, AcceptedCase{"1/8", "00:08"}, AcceptedCase{"3/8", "00:22"},
        AcceptedCase{"0 1/2", "00:30"}, AcceptedCase{"23 59/60", "23:59"},
        // numbers: minutes, or hours when there is a decimal point
        AcceptedCase{"0", "00:00"}, AcceptedCase{"1439", "23:59"}, AcceptedCase{"23.99", "23:59"},
        AcceptedCase{".25", "00:15"}, AcceptedCase{".125", "00:08"}, AcceptedCase{"0.375", "00:22"},
        AcceptedCase{" 45 ", "00:45"}, AcceptedCase{"+5", "00:05"},
        // times: anything after the minutes is ignored
        AcceptedCase{"13:05", "13:05"}, AcceptedCase{"23:59", "23:59"}, AcceptedCase{"1:5", "01:05"},
        AcceptedCase{"1:30 PM", "01:30"}, AcceptedCase{"1:30:45", "01:30"},
        // an empty box is no time at all
        AcceptedCase{"", "00:00"}));

// ---- Texts that are refused: a range message when one applies, and nothing changes.

struct RefusedCase {
    const char* text;
    // Any other value is a resource string number, loaded with LoadResString and expected as the
    // message text.
    int message; // 0: refused without a message of its own
    friend std::ostream& operator<<(std::ostream& os, const RefusedCase& c) {
        return os << '"' << c.text << '"';
    }
};

class DurationRefused : public DurationBox, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(DurationRefused, ShowsItsMessageAndKeepsTheBoxAndTheHeldValue) {
    const RefusedCase& c = GetParam();
    field.SetDuration(hms(2, 15));
    const double held = field.GetDuration();
    box.setText(QString::fromUtf8(c.text));
    // The message is queued only when one applies, so the count check below expects exactly one
    // prompt or none.
    if (c.message != 0)
        messages.answerNext(platform::vbOK, LoadResString(c.message));

    EXPECT_FALSE(field.Validate());
    EXPECT_EQ(messages.prompts().size(), c.message != 0 ? 1u : 0u);
    // A refused text stays in the box as pasted, and the held 02:15 is untouched.
    EXPECT_EQ(box.text(), QString::fromUtf8(c.text));
    EXPECT_EQ(field.GetDuration(), held);
}

// Each message goes with one group. 12503 is for hours of a fraction outside 0 to 23, 12504 for a
// fraction that is negative or not below one, and 12505 for a whole duration outside 0 to 1439
// minutes. "23.999" hours, which is 1439.94 minutes, is refused while "23.99" is accepted. "32768"
// and "40000" fail with no message of their own.
INSTANTIATE_TEST_SUITE_P(RangesAndErrors, DurationRefused,
                         ::testing::Values(
                             // hours of a fraction
                             RefusedCase{"24 1/2", 12503}, RefusedCase{"-1 1/2", 12503},
                             // minutes of a fraction: improper and negative fractions
                             RefusedCase{"3/2", 12504}, RefusedCase{"-1/2", 12504},
                             RefusedCase{"1 60/60", 12504},
                             // whole durations: 24 hours and more, negative (pasted), still within 16 bits
                             RefusedCase{"1440", 12505}, RefusedCase{"23.999", 12505},
                             RefusedCase{"-5", 12505}, RefusedCase{"32767", 12505},
                             // arithmetic errors: no message of their own
                             RefusedCase{"40000", 0}, RefusedCase{"32768", 0}, RefusedCase{"1/0", 0},
                             RefusedCase{"0/0", 0}, RefusedCase{"1/2 x", 0},
                             // no valid time, and text of no form
                             RefusedCase{"24:00", 0}, RefusedCase{"0:60", 0}, RefusedCase{"1:30:60", 0},
                             RefusedCase{"13:30 PM", 0}, RefusedCase{"abc", 0}, RefusedCase{"1 2", 0},
                             RefusedCase{"1..5", 0}, RefusedCase{"   ", 0}));

// ---- Showing a held duration.

struct ShownCase {
    double theTime;
    const char* format;
    const char* shown;
    // What GetDuration answers afterwards; it is compared only in whole seconds.
    double held;
};

class DurationShown : public DurationBox, public ::testing::WithParamInterface<ShownCase> {};

// In hh:mm the held value is the given time plus 30 seconds, and the box shows that value's whole
// minutes. So 1:29:29 becomes 1:29:59 and shows 01:29, and 1:29:30 becomes 1:30:00 and shows
// 01:30. In hh:mm:ss nothing is added.
TEST_P(DurationShown, RoundsToTheMinuteOnlyInHoursAndMinutes) {
    const ShownCase& c = GetParam();
    field.OutputFormat(QString::fromUtf8(c.format));
    field.SetDuration(c.theTime);
    EXPECT_EQ(box.text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(platform::oleSecondsOfDay(field.GetDuration()), platform::oleSecondsOfDay(c.held));
}

INSTANTIATE_TEST_SUITE_P(Formats, DurationShown,
                         ::testing::Values(ShownCase{hms(1, 29, 30), "hh:mm", "01:30", hms(1, 30)},
                                           ShownCase{hms(1, 29, 29), "hh:mm", "01:29", hms(1, 29, 59)},
                                           ShownCase{hms(1, 29, 45), "hh:mm", "01:30", hms(1, 30, 15)},
                                           ShownCase{0.0, "hh:mm", "00:00", hms(0, 0, 30)},
                                           ShownCase{hms(1, 29, 45), "hh:mm:ss", "01:29:45", hms(1, 29, 45)},
                                           ShownCase{hms(23, 59, 59), "hh:mm:ss", "23:59:59",
                                                     hms(23, 59, 59)}));

// ---- The editor's save step: only a changed box is parsed again.

TEST_F(DurationBox, StoredSecondsAreKeptUntilTheBoxChanges) {
    const double stored = hms(1, 29, 45);
    field.SetDuration(stored);
    ASSERT_EQ(box.text(), QStringLiteral("01:30"));
    // The box still shows exactly what the stored 1:29:45 would show, so the save step keeps all
    // 5385 stored seconds.
    EXPECT_FALSE(field.DurationChanged(stored));

    type(QStringLiteral("01:31"));
    EXPECT_TRUE(field.DurationChanged(stored));
    ASSERT_TRUE(field.Validate());
    // Once the box is changed, the typed minutes replace the stored value entirely and the 45
    // seconds are gone.
    EXPECT_EQ(field.GetDuration(), 91 / 1440.0);
}

TEST_F(DurationBox, ChangedMeansAnotherMinuteShownNotOtherSeconds) {
    field.SetDuration(hms(1, 30));
    // The given value is compared as it would be shown: 1:30:29 plus 30 seconds is still 01:30,
    // but 1:30:30 reaches 01:31 and 1:29:29 only gets to 01:29.
    EXPECT_FALSE(field.DurationChanged(hms(1, 30, 29)));
    EXPECT_TRUE(field.DurationChanged(hms(1, 30, 30)));
    EXPECT_TRUE(field.DurationChanged(hms(1, 29, 29)));
}

// With seconds shown, no half minute is added, so values one second apart count as a change.
TEST_F(DurationBox, ChangedComparesInTheOutputFormat) {
    field.OutputFormat(QStringLiteral("hh:mm:ss"));
    field.SetDuration(hms(1, 29, 45));
    EXPECT_FALSE(field.DurationChanged(hms(1, 29, 45)));
    EXPECT_TRUE(field.DurationChanged(hms(1, 29, 46)));
}

// ---- Stepping with "+" and "-" typed into the box.

TEST_F(DurationBox, PlusAndMinusStepAMinuteAndAreNotTyped) {
    field.SetDuration(hms(1, 29, 45));
    // Stepping starts from the shown 01:30, not from the held 1:29:45, and the key is consumed
    // rather than inserted.
    QTest::keyClick(&box, '+');
    EXPECT_EQ(box.text(), QStringLiteral("01:31"));
    QTest::keyClick(&box, '-');
    QTest::keyClick(&box, '-');
    EXPECT_EQ(box.text(), QStringLiteral("01:29"));
    // What is saved is what the box shows, in whole minutes.
    EXPECT_TRUE(field.DurationChanged(hms(1, 29, 45)));
    ASSERT_TRUE(field.Validate());
    EXPECT_EQ(field.GetDuration(), 89 / 1440.0);
}

// Stepping wraps within a day, so one minute past 23:59 validates as zero rather than as 24 hours.
TEST_F(DurationBox, PlusAt2359ShowsMidnight) {
    field.SetDuration(hms(23, 59));
    QTest::keyClick(&box, '+');
    EXPECT_EQ(box.text(), QStringLiteral("00:00"));
    ASSERT_TRUE(field.Validate());
    EXPECT_EQ(field.GetDuration(), 0.0);
}

TEST_F(DurationBox, MinusBelowMidnightShowsTheTimeOfTheDayBefore) {
    field.SetDuration(0.0);
    // Below zero, stepping wraps to the last minute of the day.
    QTest::keyClick(&box, '-');
    EXPECT_EQ(box.text(), QStringLiteral("23:59"));
    QTest::keyClick(&box, '-');
    EXPECT_EQ(box.text(), QStringLiteral("23:58"));
    ASSERT_TRUE(field.Validate());
    // 23:58 is 23 * 60 + 58 = 1438 minutes.
    EXPECT_EQ(field.GetDuration(), 1438 / 1440.0);
}

TEST_F(DurationBox, OtherKeysAreTypedNormally) {
    box.clear();
    QTest::keyClicks(&box, QStringLiteral("1 1/2x"));
    EXPECT_EQ(box.text(), QStringLiteral("1 1/2x"));
    // KeyPress answers false for every character other than "+" and "-" and leaves the box as it
    // is.
    EXPECT_FALSE(field.KeyPress('x'));
    EXPECT_FALSE(field.KeyPress(QChar(u'=')));
    EXPECT_EQ(box.text(), QStringLiteral("1 1/2x"));
}

TEST_F(DurationBox, KeyPressByCharacterCode) {
    field.SetDuration(hms(1, 0));
    // The integer overload steps for "+" just as the key does.
    EXPECT_TRUE(field.KeyPress(int('+')));
    EXPECT_EQ(box.text(), QStringLiteral("01:01"));
    EXPECT_FALSE(field.KeyPress(0x1F600)); // no 16-bit character
}

TEST_F(DurationBox, LockedBoxIgnoresTheStepKeys) {
    field.SetDuration(hms(1, 0));
    const double held = field.GetDuration();
    box.setReadOnly(true);
    // On a read-only box the step keys change neither the text nor the held value.
    QTest::keyClick(&box, '+');
    EXPECT_EQ(box.text(), QStringLiteral("01:00"));
    EXPECT_EQ(field.GetDuration(), held);
}

TEST_F(DurationBox, AttachingAnotherBoxLeavesTheFirstAlone) {
    QLineEdit other;
    field.SetDuration(hms(1, 0));
    field.TextBox(&other);
    QTest::keyClick(&box, '+');
    // Once the field is attached to other, the old box loses its stepping and takes "+" as plain
    // text, and other is not written either.
    EXPECT_EQ(box.text(), QStringLiteral("01:00+"));
    EXPECT_EQ(other.text(), QString());
}

TEST_F(DurationBox, KeyFilterGoesWithTheField) {
    auto owned = std::make_unique<CDuration>();
    QLineEdit other;
    owned->TextBox(&other);
    owned->InstallKeyFilter();
    owned->SetDuration(hms(1, 0));
    owned.reset();
    QTest::keyClick(&other, '+');
    // Destroying the field removes its filter from the box, so the later "+" is typed as plain
    // text.
    EXPECT_EQ(other.text(), QStringLiteral("01:00+"));
}

// ---- Output format and messages.

TEST_F(DurationBox, UnknownOutputFormatIsRefusedWithAMessage) {
    messages.answerNext(platform::vbOK, QStringLiteral("Output formats: hh:mm:ss, hh:mm"));
    // An unknown format is refused with one message and the previous format stays. Case matters,
    // so "HH:MM" is refused as well.
    field.OutputFormat(QStringLiteral("mm:ss"));
    EXPECT_EQ(field.OutputFormat(), QStringLiteral("hh:mm"));

    field.OutputFormat(QStringLiteral("hh:mm:ss"));
    EXPECT_EQ(field.OutputFormat(), QStringLiteral("hh:mm:ss"));
    messages.answerNext(platform::vbOK, QStringLiteral("Output formats"));
    field.OutputFormat(QStringLiteral("HH:MM"));
    EXPECT_EQ(field.OutputFormat(), QStringLiteral("hh:mm:ss"));
}

TEST_F(DurationBox, ValidateRewritesInTheOutputFormat) {
    field.OutputFormat(QStringLiteral("hh:mm:ss"));
    type(QStringLiteral("1 1/2"));
    ASSERT_TRUE(field.Validate());
    // A text typed in fraction form is rewritten in the current output format: 1 1/2 hours becomes
    // 01:30:00.
    EXPECT_EQ(box.text(), QStringLiteral("01:30:00"));
}

TEST_F(DurationBox, HelpMessageListsTheFormsUnderItsTitle) {
    messages.answerNext(platform::vbOK);
    ShowDurationHelp();
    ASSERT_EQ(messages.prompts().size(), 1u);
    const Prompt& shown = messages.prompts()[0];
    // The lines are joined with "\r", and each of the four forms stands for the same 90 minutes.
    EXPECT_EQ(shown.text, QStringLiteral("Valid duration data entry formats:\r\r"
                                         "'90' = 1 hour and 30 minutes\r"
                                         "'1 1/2' = 1 hour and 30 minutes\r"
                                         "'1.5' = 1 hour and 30 minutes\r"
                                         "'1:30' = 1 hour and 30 minutes\r\r"
                                         "Maximum duration for a single activity is 23:59."));
    EXPECT_EQ(shown.title, QStringLiteral("Invalid Duration"));
    // The help box offers only an OK button.
    EXPECT_EQ(shown.buttons, platform::vbOKOnly);
}

} // namespace
