/*
 * Checks the platform helpers: converting between QDateTime and OLE day numbers, reading
 * month-first date text against a test clock, number text, and the settings store. Several tests
 * run the Qt event loop by hand. They show that settings writes held back at start reach the file
 * only at the first real wait for events. They also show that a NotIdle guard keeps a wait from
 * counting as idle, and that idle work whose context object is gone is dropped. The fixture's
 * clock and messages members supply the fake time and the scripted answers that the today and
 * ShowMsg tests use.
 */
#include "platform/firstidle.h"
#include "platform/oledate.h"
#include "platform/settings.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QTimer>

using namespace testing_support;

namespace {

// One round-trip sample: the OLE value must come from the date, and the date must come back from
// the value.
struct DateCase {
    QDateTime when;
    double ole;
};

class OleDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(OleDateTest, ConvertsBothWays) {
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(platform::toOleDate(c.when), c.ole);
    EXPECT_EQ(platform::dateTimeFromOle(c.ole), c.when);
}

// OLE values count days from 30 December 1899, with the time of day as a fraction. For example, 1
// January 1900 at 06:00 is two days plus a quarter, giving 2.25. The day before the base gives
// -1.0, so negative values must convert too.
INSTANTIATE_TEST_SUITE_P(Dates, OleDateTest,
                         ::testing::Values(DateCase{QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
                                           DateCase{QDateTime(QDate(1900, 1, 1), QTime(6, 0)), 2.25},
                                           DateCase{QDateTime(QDate(2024, 2, 29), QTime(18, 0)), 45351.75},
                                           DateCase{QDateTime(QDate(1899, 12, 29), QTime(0, 0)), -1.0}));

// Reading a date text, month first: the date fields' cases and the list import's job dates in
// one table, since both read here. The clock stands on 15 June 2026 for texts without a year.
struct DateTextCase {
    const char* text;
    QDate date; // invalid: no date
    // Makes gtest print a failing case as its quoted text.
    friend std::ostream& operator<<(std::ostream& os, const DateTextCase& c) {
        return os << '"' << c.text << '"';
    }
};

class DateFromText : public ChronelTest, public ::testing::WithParamInterface<DateTextCase> {};

TEST_P(DateFromText, ReadsMonthFirstWithTwoDigitYearsIn1970To2069) {
    const DateTextCase& c = GetParam();
    // Fixes the year that texts without one take, so "3/4" reads as 4 March 2026.
    clock.set(QDateTime(QDate(2026, 6, 15), QTime(9, 0)));
    const std::optional<QDate> date = platform::dateFromText(QString::fromLatin1(c.text));
    // Both checks are needed: they tell a wrong date apart from a missing one, and an invalid
    // expected date demands an empty optional.
    EXPECT_EQ(date.value_or(QDate()), c.date);
    EXPECT_EQ(date.has_value(), c.date.isValid());
}

// Two-digit years 00 to 69 land in 2000 to 2069, and 70 to 99 land in 1970 to 1999, so 12/31/69
// gives 2069 and 01/01/70 gives 1970. A three-digit year such as 123 is taken as written, yet 0099
// is refused. Only slashes separate the fields, and no characters may surround the date.
// Impossible dates such as 02/29/01, month 13 or month 25 give no date.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateFromText,
    ::testing::Values(
        DateTextCase{"3/4/2005", QDate(2005, 3, 4)}, DateTextCase{"3/4", QDate(2026, 3, 4)},
        DateTextCase{"25/4/2005", QDate()}, DateTextCase{"01/05/05", QDate(2005, 1, 5)},
        DateTextCase{"1/5/45", QDate(2045, 1, 5)}, DateTextCase{"1/5/75", QDate(1975, 1, 5)},
        DateTextCase{"1/5/2075", QDate(2075, 1, 5)}, DateTextCase{"3/7/123", QDate(123, 3, 7)},
        DateTextCase{"03/05/98", QDate(1998, 3, 5)}, DateTextCase{"1/7/04", QDate(2004, 1, 7)},
        DateTextCase{"12/31/69", QDate(2069, 12, 31)}, DateTextCase{"01/01/70", QDate(1970, 1, 1)},
        DateTextCase{"02/29/00", QDate(2000, 2, 29)}, DateTextCase{"12/31/99", QDate(1999, 12, 31)},
        DateTextCase{"0/0/0", QDate()}, DateTextCase{"02/29/01", QDate()}, DateTextCase{"13/01/98", QDate()},
        DateTextCase{"03-05-98", QDate()}, DateTextCase{"03/05/98x", QDate()}, DateTextCase{"3/5/", QDate()},
        DateTextCase{" 3/5/98", QDate()}, DateTextCase{"1/1/99", QDate(1999, 1, 1)},
        DateTextCase{"1/1/0099", QDate()}, DateTextCase{"", QDate()}));

// Non-negative numbers get a leading space where a minus sign would stand, for integers and
// doubles alike.
TEST(NumText, LeadsNonNegativeNumbersWithASpace) {
    EXPECT_EQ(platform::numText(qint64(9)), QStringLiteral(" 9"));
    EXPECT_EQ(platform::numText(qint64(0)), QStringLiteral(" 0"));
    EXPECT_EQ(platform::numText(qint64(-3)), QStringLiteral("-3"));
    EXPECT_EQ(platform::numText(1.5), QStringLiteral(" 1.5"));
}

class PlatformServices : public ChronelTest {};

TEST_F(PlatformServices, TodayComesFromTheInstalledClock) {
    // Thirty seconds before midnight on 31 December, so the 60-second step below crosses both the
    // day and the year; the system clock would not follow that step.
    clock.set(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 30)));
    EXPECT_EQ(platform::dateFromOle(platform::oleToday()), QDate(2026, 12, 31));
    clock.advanceSeconds(60);
    EXPECT_EQ(platform::dateFromOle(platform::oleToday()), QDate(2027, 1, 1));
}

TEST_F(PlatformServices, SettingsKeepSectionsWithSpacesAndSlashes) {
    // The section names hold spaces and one key holds a slash; both must survive being stored and
    // read back.
    SaveSetting(QStringLiteral("vttimer"), QStringLiteral("CurrentJob Expanded"), QStringLiteral("Left"),
                QStringLiteral("120"));
    SaveSetting(QStringLiteral("vttimer"), QStringLiteral("TLX Headers"), QStringLiteral("a/b"),
                QStringLiteral("x"));
    EXPECT_EQ(setting(QStringLiteral("CurrentJob Expanded"), QStringLiteral("Left")), QStringLiteral("120"));
    EXPECT_EQ(setting(QStringLiteral("TLX Headers"), QStringLiteral("a/b")), QStringLiteral("x"));
    // Once deleted, the key reads back as missing rather than as an empty value.
    DeleteSetting(QStringLiteral("vttimer"), QStringLiteral("CurrentJob Expanded"), QStringLiteral("Left"));
    EXPECT_EQ(setting(QStringLiteral("CurrentJob Expanded"), QStringLiteral("Left")),
              QStringLiteral("<missing>"));
}

TEST_F(PlatformServices, ChangesHeldBackAreWrittenTogetherRightAfterTheFirstIdleMoment) {
    // The file's own bytes: another settings object would see the changes not yet written (and
    // one made while changes wait writes them), so its name is taken first.
    const QString path = QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vttimer"),
                                   QStringLiteral("vttimer"))
                             .fileName();
    // Reads the raw file so only bytes actually written count. A file that cannot be opened gives
    // empty text, which simply fails the contains checks.
    const auto onDisk = [path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    platform::holdSettingsWrites();
    SaveSetting(QStringLiteral("vttimer"), QStringLiteral("Startup"), QStringLiteral("LastShutDown"),
                QStringLiteral("Running"));
    // Processing events at once is not enough to flush held changes.
    QCoreApplication::processEvents();
    SaveSetting(QStringLiteral("vttimer"), QStringLiteral("Startup"), QStringLiteral("Database"),
                QStringLiteral("Firm.tdb"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(onDisk().contains(QStringLiteral("Running"))) << "written while starting";
    // Held values can already be read back before they reach the file.
    EXPECT_EQ(setting(QStringLiteral("Startup"), QStringLiteral("Database")), QStringLiteral("Firm.tdb"));

    // Events processed without waiting are no idle moment; the loop's first wait is.
    QObject context;
    int runs = 0;
    // The work is tied to the context object and here writes what was held back.
    platform::whenFirstIdle(&context, [&runs] {
        ++runs;
        platform::writeHeldSettings();
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(onDisk().contains(QStringLiteral("Running"))) << "written before the first idle moment";
    QEventLoop loop;
    // The 20 ms timer makes the loop wait, which is the idle moment the callback needs, and then
    // ends the loop.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(onDisk().contains(QStringLiteral("LastShutDown=Running"))) << onDisk().toStdString();
    EXPECT_TRUE(onDisk().contains(QStringLiteral("Database=Firm.tdb"))) << onDisk().toStdString();

    // From then on a change is written the next time events are processed, as always, and the
    // work once done is not done again at the next wait.
    SaveSetting(QStringLiteral("vttimer"), QStringLiteral("Startup"), QStringLiteral("LastShutDown"),
                QStringLiteral("Normal"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(onDisk().contains(QStringLiteral("LastShutDown=Normal"))) << onDisk().toStdString();
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    // Still one run: the idle work fires once only.
    EXPECT_EQ(runs, 1);
}

TEST(FirstIdle, AWaitForTheWindowSystemIsNoIdleMoment) {
    QObject context;
    int runs = 0;
    platform::whenFirstIdle(&context, [&runs] { ++runs; });
    {
        // While a NotIdle lives, even a blocking wait for events does not count as idle. Here that
        // wait is woken by the 10 ms timer.
        const platform::NotIdle busy;
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(10);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(runs, 0);
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(runs, 1);
}

TEST(FirstIdle, WorkWhoseContextIsGoneIsNotRun) {
    bool ran = false;
    {
        QObject context;
        // The context is destroyed when this block ends, before any wait, so the work must never
        // run.
        platform::whenFirstIdle(&context, [&ran] { ran = true; });
    }
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(ran);
}

TEST_F(PlatformServices, ShowMsgUsesTheProgramTitleAndTheScriptedAnswer) {
    // Scripts vbNo as the answer to the prompt below, which contains the given word.
    messages.answerNext(platform::vbNo, QStringLiteral("continue"));
    EXPECT_EQ(ShowMsg(QStringLiteral("Are you sure you want to continue?"), 308), platform::vbNo);
    ASSERT_EQ(messages.prompts().size(), 1u);
    // The prompt records the title with its leading space, and the button flags are passed on
    // unchanged.
    EXPECT_EQ(messages.prompts()[0].title, QStringLiteral(" Chronel"));
    EXPECT_EQ(messages.prompts()[0].buttons, 308);
}

TEST(DefaultAnswer, FollowsTheDefaultButton) {
    // With no box shown, the answer comes from the flags alone: 0 and 17 give vbOK, 308 gives vbNo
    // and 4 gives vbYes.
    EXPECT_EQ(platform::defaultAnswer(0), platform::vbOK);
    EXPECT_EQ(platform::defaultAnswer(17), platform::vbOK);
    EXPECT_EQ(platform::defaultAnswer(308), platform::vbNo);
    EXPECT_EQ(platform::defaultAnswer(4), platform::vbYes);
}

} // namespace
