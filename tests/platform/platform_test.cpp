#include "platform/oledate.h"
#include "platform/settings.h"
#include "test_support.h"

using namespace testing_support;

namespace {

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

INSTANTIATE_TEST_SUITE_P(Dates, OleDateTest,
                         ::testing::Values(DateCase{QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
                                           DateCase{QDateTime(QDate(1900, 1, 1), QTime(6, 0)), 2.25},
                                           DateCase{QDateTime(QDate(2024, 2, 29), QTime(18, 0)), 45351.75},
                                           DateCase{QDateTime(QDate(1899, 12, 29), QTime(0, 0)), -1.0}));

TEST(NumText, LeadsNonNegativeNumbersWithASpace) {
    EXPECT_EQ(platform::numText(qint64(9)), QStringLiteral(" 9"));
    EXPECT_EQ(platform::numText(qint64(0)), QStringLiteral(" 0"));
    EXPECT_EQ(platform::numText(qint64(-3)), QStringLiteral("-3"));
    EXPECT_EQ(platform::numText(1.5), QStringLiteral(" 1.5"));
}

class PlatformServices : public ChronelTest {};

TEST_F(PlatformServices, TodayComesFromTheInstalledClock) {
    clock.set(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 30)));
    EXPECT_EQ(platform::dateFromOle(platform::oleToday()), QDate(2026, 12, 31));
    clock.advanceSeconds(60);
    EXPECT_EQ(platform::dateFromOle(platform::oleToday()), QDate(2027, 1, 1));
}

TEST_F(PlatformServices, SettingsKeepSectionsWithSpacesAndSlashes) {
    SaveSetting(QStringLiteral("vttimer"), QStringLiteral("CurrentJob Expanded"), QStringLiteral("Left"),
                QStringLiteral("120"));
    SaveSetting(QStringLiteral("vttimer"), QStringLiteral("TLX Headers"), QStringLiteral("a/b"),
                QStringLiteral("x"));
    EXPECT_EQ(setting(QStringLiteral("CurrentJob Expanded"), QStringLiteral("Left")), QStringLiteral("120"));
    EXPECT_EQ(setting(QStringLiteral("TLX Headers"), QStringLiteral("a/b")), QStringLiteral("x"));
    DeleteSetting(QStringLiteral("vttimer"), QStringLiteral("CurrentJob Expanded"), QStringLiteral("Left"));
    EXPECT_EQ(setting(QStringLiteral("CurrentJob Expanded"), QStringLiteral("Left")),
              QStringLiteral("<missing>"));
}

TEST_F(PlatformServices, ShowMsgUsesTheProgramTitleAndTheScriptedAnswer) {
    messages.answerNext(platform::vbNo, QStringLiteral("continue"));
    EXPECT_EQ(ShowMsg(QStringLiteral("Are you sure you want to continue?"), 308), platform::vbNo);
    ASSERT_EQ(messages.prompts().size(), 1u);
    EXPECT_EQ(messages.prompts()[0].title, QStringLiteral(" Chronel"));
    EXPECT_EQ(messages.prompts()[0].buttons, 308);
}

TEST(DefaultAnswer, FollowsTheDefaultButton) {
    EXPECT_EQ(platform::defaultAnswer(0), platform::vbOK);
    EXPECT_EQ(platform::defaultAnswer(17), platform::vbOK);
    EXPECT_EQ(platform::defaultAnswer(308), platform::vbNo);
    EXPECT_EQ(platform::defaultAnswer(4), platform::vbYes);
}

} // namespace
