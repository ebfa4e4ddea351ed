// The tray menu's entries, captions and enabled states, and the tooltip, while the clock runs, while
// it is stopped, with no file and while a dialog holds the program.

#include "desktop/traymenu.h"
#include "resources/strings.h"

#include <gtest/gtest.h>

using desktop::TrayEntry;
using desktop::TrayState;

namespace {

// Looks captions up by resource number, so each expectation follows the string table instead of a
// fixed caption.
QString res(int n) {
    return LoadResString(n);
}

// An open file, a stopped clock on activity 12 with 89 s elapsed, and two of today's activities;
// the other tests change single fields of it.
TrayState stoppedOnBaker() {
    TrayState state;
    state.clock.fileOpen = true;
    state.clock.filePath = QStringLiteral("/home/pat/Firm.tdb");
    state.clock.activityId = 12;
    state.clock.customerJob = QStringLiteral("Baker:Porch");
    state.clock.serviceItem = QStringLiteral("Design");
    state.clock.elapsedSeconds = 89;
    // The state carries the Start/Stop caption, and the menu's first entry shows it unchanged.
    state.startCaption = res(3537) + res(3538);
    state.startEnabled = true;
    state.newEnabled = true;
    state.today = {{12, QStringLiteral("Baker:Porch"), QStringLiteral("Design"), 89},
                   {11, QStringLiteral("Acme"), QStringLiteral("Consulting"), 70 * 60}};
    return state;
}

// Flattens a menu to its captions, with "---" for each separator, so a whole menu can be compared
// in one expectation.
QStringList texts(const QList<TrayEntry>& entries) {
    QStringList all;
    for (const TrayEntry& e : entries)
        all << (e.kind == TrayEntry::Separator ? QStringLiteral("---") : e.text);
    return all;
}

TEST(TrayMenu, StoppedOffersTheButtonsCommandTodaysActivitiesAndTheWindow) {
    const QList<TrayEntry> menu = desktop::trayMenu(stoppedOnBaker());
    // Order: Start/Stop, separator, one entry per activity of today in the order given, separator,
    // res(3521), separator, Show/Hide, Exit. Each activity reads "job (service item)", a tab and
    // its clock text: 89 s gives 00:01 and 70*60 = 4200 s gives 01:10.
    EXPECT_EQ(texts(menu),
              (QStringList{res(3537) + res(3538), QStringLiteral("---"),
                           QStringLiteral("Baker:Porch (Design)\t00:01"),
                           QStringLiteral("Acme (Consulting)\t01:10"), QStringLiteral("---"), res(3521),
                           QStringLiteral("---"), QStringLiteral("&Hide Chronel"), res(3519)}));
    // The separators are included: with a file open and nothing busy, every entry reports enabled.
    for (const TrayEntry& e : menu)
        EXPECT_TRUE(e.enabled) << e.text.toStdString();
    // The check follows clock.activityId (12), which matches the first entry's activityId.
    EXPECT_TRUE(menu[2].checked) << "the current activity";
    EXPECT_FALSE(menu[3].checked);
    EXPECT_EQ(menu[2].activityId, 12);
    EXPECT_EQ(menu[3].activityId, 11);
    // The tooltip is res(3648), then a line with the clock's status.
    EXPECT_EQ(desktop::trayToolTip(stoppedOnBaker().clock), res(3648) + QStringLiteral("\nNot timing"));
}

TEST(TrayMenu, RunningSaysStopAndMarksTheTimedEntry) {
    TrayState state = stoppedOnBaker();
    state.clock.running = true;
    // 3*3600 + 29 = 10829 s; the 29 s round down, so the tooltip below reads 03:00.
    state.clock.elapsedSeconds = 3 * 3600 + 29;
    state.startCaption = res(3536) + res(3538);
    state.windowVisible = false;
    const QList<TrayEntry> menu = desktop::trayMenu(state);
    EXPECT_EQ(menu[0].text, res(3536) + res(3538));
    EXPECT_EQ(menu[0].kind, TrayEntry::StartStop);
    EXPECT_TRUE(menu[0].enabled);
    // While running, the timed entry shows res(3665) in place of its time; the other entries keep
    // their clock text.
    EXPECT_EQ(menu[2].text, QStringLiteral("Baker:Porch (Design)\t") + res(3665));
    EXPECT_EQ(menu[3].text, QStringLiteral("Acme (Consulting)\t01:10"));
    EXPECT_EQ(menu.last().kind, TrayEntry::Exit);
    // With windowVisible false the entry before Exit offers Show.
    EXPECT_EQ(menu[menu.size() - 2].text, QStringLiteral("&Show Chronel"));
    EXPECT_EQ(desktop::trayToolTip(state.clock),
              res(3648) + QStringLiteral("\nTiming Baker:Porch (Design) 03:00"));
}

TEST(TrayMenu, AnActivityWithoutServiceItemShowsAsTheListShowsIt) {
    const QString none = res(1068);
    TrayState state = stoppedOnBaker();
    // Three cases of the none text: both parts none, only the service item none, only the job
    // none.
    state.today = {{12, none, none, 30 * 60},
                   {11, QStringLiteral("Acme"), none, 0},
                   {10, none, QStringLiteral("Design"), 0}};
    state.clock.customerJob = none;
    state.clock.serviceItem = none;
    state.clock.running = true;
    const QList<TrayEntry> menu = desktop::trayMenu(state);
    // A none service item drops the parentheses: job and service item are joined by three spaces.
    EXPECT_EQ(menu[2].text, none + QStringLiteral("   ") + none + QLatin1Char('\t') + res(3665));
    EXPECT_EQ(menu[3].text, QStringLiteral("Acme   ") + none + QStringLiteral("\t00:00"));
    // A none job still keeps the service item in parentheses.
    EXPECT_EQ(menu[4].text, none + QStringLiteral(" (Design)\t00:00"));
    // The tooltip joins the parts the same way; elapsed is still the 89 s of stoppedOnBaker, hence
    // 00:01.
    EXPECT_EQ(desktop::trayToolTip(state.clock), res(3648) + QStringLiteral("\nTiming ") + none +
                                                     QStringLiteral("   ") + none + QStringLiteral(" 00:01"));
}

TEST(TrayMenu, WithNoFileOnlyTheWindowAndExitAreEnabled) {
    // A default state has no file open, so neither activity entries nor the separator after them
    // appear.
    TrayState state;
    state.startCaption = res(3503) + res(3538);
    const QList<TrayEntry> menu = desktop::trayMenu(state);
    EXPECT_EQ(texts(menu), (QStringList{res(3503) + res(3538), QStringLiteral("---"), res(3521),
                                        QStringLiteral("---"), QStringLiteral("&Hide Chronel"), res(3519)}));
    for (const TrayEntry& e : menu)
        if (e.kind != TrayEntry::Separator) {
            // Separators are skipped here, so only commands are checked: only Show/Hide and Exit
            // stay usable.
            EXPECT_EQ(e.enabled, e.kind == TrayEntry::ShowHide || e.kind == TrayEntry::Exit)
                << e.text.toStdString();
        }
    EXPECT_EQ(desktop::trayToolTip(state.clock), res(3648) + QStringLiteral("\nNo timer file is open"));
}

TEST(TrayMenu, ABusyProgramOrADisabledButtonDisablesTheClocksCommands) {
    TrayState busy = stoppedOnBaker();
    // Being busy disables the same commands that having no file does, though a file is open.
    busy.busy = true;
    for (const TrayEntry& e : desktop::trayMenu(busy))
        if (e.kind != TrayEntry::Separator) {
            EXPECT_EQ(e.enabled, e.kind == TrayEntry::ShowHide || e.kind == TrayEntry::Exit)
                << e.text.toStdString();
        }

    // No activity of today selected: the window's Start item is disabled, and so is the tray's.
    TrayState heading = stoppedOnBaker();
    heading.startEnabled = false;
    // -1 matches no activity's id, so no entry gets the check.
    heading.clock.activityId = -1;
    const QList<TrayEntry> menu = desktop::trayMenu(heading);
    EXPECT_FALSE(menu[0].enabled);
    EXPECT_TRUE(menu[2].enabled) << "an activity can still be chosen";
    EXPECT_FALSE(menu[2].checked);
}

TEST(TrayMenu, ClockTextRoundsToTheNearestMinute) {
    // Rounding worked out: 89 s is 1.48 min, giving 00:01; 90 s is 1.5 min and rounds up to 00:02;
    // a whole number of minutes stays as it is.
    EXPECT_EQ(desktop::clockText(0), QStringLiteral("00:00"));
    EXPECT_EQ(desktop::clockText(89), QStringLiteral("00:01"));
    EXPECT_EQ(desktop::clockText(90), QStringLiteral("00:02"));
    EXPECT_EQ(desktop::clockText(23 * 3600 + 59 * 60), QStringLiteral("23:59"));
}

} // namespace
