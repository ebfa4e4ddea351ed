// The activity editor's boxes on real timer files: the activity being timed (locked but for the
// note, its duration kept), the duration stored or kept, leaving the date and duration boxes, and
// the note's length.

#include "editact_fixture.h"

namespace {

using namespace editact_testing;

// ---------------------------------------------------------------------------------------------
// The activity being timed

TEST_F(EditActTest, TheTimedActivityLocksAllButTheNoteAndKeepsItsDuration) {
    openSample();
    // addActivity also has the editor requery, so the new row can be opened at once.
    const int id = addActivity(hms(0, 40, 10), false, platform::oleToday());
    // The duration is read back from the file, so the check after saving compares against what the
    // file actually holds.
    const double storedDuration = stored(id, QStringLiteral("Duration")).toDouble();
    // The scripted clock is timing this activity and is running, with 1:02:10 elapsed; the editor
    // reads these values through TimingSource.
    timing.id = id;
    timing.running = true;
    timing.elapsed = hms(1, 2, 10);
    runEditor(id, [&] {
        // Every control in the list is disabled while the activity is being timed, and the date
        // and duration boxes are also read-only; only the note stays usable and takes the focus.
        for (const char* name : {"Text1", "Text2", "Check1", "Combo0", "Combo1", "Combo2", "Combo3",
                                 "ComboEdit0", "ComboEdit1", "ComboEdit2", "ComboEdit3"})
            EXPECT_FALSE(child(QString::fromLatin1(name))->isEnabled()) << name;
        EXPECT_TRUE(edit(QStringLiteral("Text1"))->isReadOnly());
        EXPECT_TRUE(edit(QStringLiteral("Text2"))->isReadOnly());
        EXPECT_TRUE(note()->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), note());
        // While this activity is timed, Timer1 refreshes the duration box from the elapsed time.
        EXPECT_TRUE(editor->Timer1.isActive());
        // The box shows the elapsed time rounded to the minute: 1:02:10 shows 01:02, and 1:05:40
        // shows 01:06.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return edit(QStringLiteral("Text2"))->text() == QLatin1String("01:02"); }, 2000));
        timing.elapsed = hms(1, 5, 40);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return edit(QStringLiteral("Text2"))->text() == QLatin1String("01:06"); }, 2000));
        note()->moveCursor(QTextCursor::End);
        QTest::keyClicks(note(), QStringLiteral(" and doors"));
        // Button2 saves; Button1 cancels, as runEditor uses it.
        QTest::mouseClick(button(2), Qt::LeftButton);
    });
    ASSERT_TRUE(editor->ReturnVal);
    EXPECT_FALSE(editor->Timer1.isActive());
    // The elapsed time shown in the box is not saved; the stored duration is unchanged and only
    // the note is written.
    EXPECT_EQ(stored(id, QStringLiteral("Duration")).toDouble(), storedDuration);
    EXPECT_EQ(stored(id, QStringLiteral("Note")).toString(), QStringLiteral("Trim and doors"));

    // the same activity with the clock stopped is free again
    timing.running = false;
    // With the clock stopped, the same activity shows its stored 40:10 as 00:40, the box can be
    // edited, and no refresh runs.
    runEditor(id, [&] {
        EXPECT_TRUE(edit(QStringLiteral("Text2"))->isEnabled());
        EXPECT_FALSE(edit(QStringLiteral("Text2"))->isReadOnly());
        EXPECT_EQ(edit(QStringLiteral("Text2"))->text(), QStringLiteral("00:40"));
        EXPECT_FALSE(editor->Timer1.isActive());
    });
}

// ---------------------------------------------------------------------------------------------
// The duration kept or changed

struct DurationCase {
    const char* label;
    const char* typed; // nullptr: the duration box is left alone
    int seconds;       // stored afterwards
};

// Names each case after its label in the test output.
void PrintTo(const DurationCase& c, std::ostream* os) {
    *os << c.label;
}

class EditActDurationTest : public EditActTest, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(EditActDurationTest, StoresWhatTheBoxShowsOrKeepsTheStoredSeconds) {
    const DurationCase& c = GetParam();
    openSample();
    // The stored 1:29:45 shows as 01:30, so leaving the box or retyping 01:30 keeps the stored
    // seconds.
    const int id = addActivity(hms(1, 29, 45), false, platform::oleToday());
    runEditor(id, [&] {
        EXPECT_EQ(edit(QStringLiteral("Text2"))->text(), QStringLiteral("01:30"));
        if (c.typed)
            typeInto(edit(QStringLiteral("Text2")), QString::fromUtf8(c.typed));
        typeInto(note(), QStringLiteral("Cabinets"));
        QTest::mouseClick(button(2), Qt::LeftButton);
    });
    ASSERT_TRUE(editor->ReturnVal);
    EXPECT_EQ(platform::oleSecondsOfDay(stored(id, QStringLiteral("Duration")).toDouble()), c.seconds);
    EXPECT_EQ(stored(id, QStringLiteral("Note")).toString(), QStringLiteral("Cabinets"));
}

// "01:31" and "+" both give 91 minutes, 5460 seconds, and "95" is read as minutes, giving 5700. In
// the other two cases the exact 5385 seconds are kept.
INSTANTIATE_TEST_SUITE_P(Cases, EditActDurationTest,
                         ::testing::Values(DurationCase{"OnlyTheNoteChanged", nullptr, 5385},
                                           DurationCase{"SameMinutesRetyped", "01:30", 5385},
                                           DurationCase{"OneMinuteMore", "01:31", 5460},
                                           DurationCase{"PlusKey", "+", 5460},
                                           DurationCase{"Minutes", "95", 5700}),
                         [](const ::testing::TestParamInfo<DurationCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(EditActTest, AnInvalidDurationIsRefusedOnSaveWithTheHelpMessage) {
    openSample();
    const int id = addActivity(hms(0, 30, 0), false, platform::oleToday());
    runEditor(id, [&] {
        edit(QStringLiteral("Text2"))->setText(QStringLiteral("1440"));
        // Prompts are queued in the order they must appear: first the range message, then the help
        // message.
        messages.answerNext(platform::vbOK, res(12505));
        messages.answerNext(platform::vbOK, res(6040));
        QTest::keyClick(edit(QStringLiteral("Text1")), Qt::Key_Return); // OK is the default button
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), edit(QStringLiteral("Text2")));
        // The refused text is selected again with the focus back in its box, and nothing is saved,
        // so the stored value stays at 1800 seconds.
        EXPECT_EQ(edit(QStringLiteral("Text2"))->selectedText(), QStringLiteral("1440"));
    });
    EXPECT_FALSE(editor->ReturnVal);
    EXPECT_EQ(platform::oleSecondsOfDay(stored(id, QStringLiteral("Duration")).toDouble()), 1800);
}

// ---------------------------------------------------------------------------------------------
// Leaving the date and duration boxes

struct LeaveCase {
    const char* label;
    const char* box;
    const char* typed;
    std::vector<int> messages; // shown when the focus moves on to OK
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.label;
}

class EditActLeaveTest : public EditActTest, public ::testing::WithParamInterface<LeaveCase> {};

// Cancel closes the editor without checking the box that was left, so no prompt appears and the
// date stays as stored.
TEST_P(EditActLeaveTest, CancelNeverChecksTheBox) {
    const LeaveCase& c = GetParam();
    openSample();
    const int id = activityId();
    const double date = stored(id, QStringLiteral("UserDate")).toDouble();
    runEditor(id, [&] {
        typeInto(edit(QString::fromLatin1(c.box)), QString::fromUtf8(c.typed));
        QTest::mouseClick(button(1), Qt::LeftButton);
        EXPECT_FALSE(editor->isVisible());
    });
    EXPECT_TRUE(messages.prompts().empty());
    EXPECT_FALSE(editor->ReturnVal);
    EXPECT_EQ(stored(id, QStringLiteral("UserDate")).toDouble(), date);
}

TEST_P(EditActLeaveTest, ClickingOkFromABadBoxChecksItAndSavesNothing) {
    const LeaveCase& c = GetParam();
    openSample();
    const int id = activityId();
    const double date = stored(id, QStringLiteral("UserDate")).toDouble();
    runEditor(id, [&] {
        QLineEdit* box = edit(QString::fromLatin1(c.box));
        typeInto(box, QString::fromUtf8(c.typed));
        for (int message : c.messages)
            messages.answerNext(platform::vbOK, res(message));
        // The click moves the focus out of the bad box. The check on leaving it shows the queued
        // messages and puts the focus back with the text selected, and the click is not taken as a
        // save.
        QTest::mouseClick(button(2), Qt::LeftButton);
        EXPECT_TRUE(editor->isVisible()) << "the click that left the box is not a save";
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(box->selectedText(), box->text());
    });
    EXPECT_FALSE(editor->ReturnVal);
    EXPECT_EQ(stored(id, QStringLiteral("UserDate")).toDouble(), date);
}

// A date with no valid day gets 1064 and one before 1970 gets 1069. An unreadable duration gets
// only the help message 6040, and a duration that is too long gets the range message first and
// then the help.
INSTANTIATE_TEST_SUITE_P(Boxes, EditActLeaveTest,
                         ::testing::Values(LeaveCase{"NoDate", "Text1", "13/45/2026", {1064}},
                                           LeaveCase{"DateBefore1970", "Text1", "1/1/1950", {1069}},
                                           LeaveCase{"NoDuration", "Text2", "99:99", {6040}},
                                           LeaveCase{"DurationTooLong", "Text2", "1440", {12505, 6040}}),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(EditActTest, EnterInTheDateBoxChecksOnlyThatItHoldsADate) {
    openSample();
    const int id = activityId();
    runEditor(id, [&] {
        typeInto(edit(QStringLiteral("Text1")), QStringLiteral("1/1/1950"));
        // Return saves directly; the save checks only that the box holds a date, so the 1970 limit
        // applied on leaving the box does not apply and 1950 is stored.
        QTest::keyClick(edit(QStringLiteral("Text1")), Qt::Key_Return);
    });
    ASSERT_TRUE(editor->ReturnVal);
    EXPECT_EQ(stored(id, QStringLiteral("UserDate")).toDouble(), platform::toOleDate(QDate(1950, 1, 1)));
}

TEST_F(EditActTest, TheNoteHoldsAtMostWhatTheFieldTakes) {
    openSample();
    const int id = addActivity(0.0, false, platform::oleToday());
    runEditor(id, [&] {
        note()->clear();
        note()->setFocus();
        QTest::keyClicks(note(), QString(997, QLatin1Char('x')));
        QTest::keyClick(note(), Qt::Key_Return); // a line end takes two characters in the file
        QTest::keyClicks(note(), QStringLiteral("yz"));
        // 997 characters plus 2 for the line end plus "y" make 1000, the field's limit, so "z" is
        // not accepted and the stored note has exactly 1000 characters.
        EXPECT_EQ(note()->toPlainText(), QString(997, QLatin1Char('x')) + QStringLiteral("\ny"));
        QTest::mouseClick(button(2), Qt::LeftButton);
    });
    ASSERT_TRUE(editor->ReturnVal);
    EXPECT_EQ(stored(id, QStringLiteral("Note")).toString().size(), 1000);
}

} // namespace
