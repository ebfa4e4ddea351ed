// Guarded access to the open timer file and the per-file settings.

#include "platform/settings.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"
#include "test_support.h"

#include <QFile>

#include <optional>

using namespace testing_support;
using platform::ProgramEnded;

namespace {

TEST(GuardedAccess, WithoutARepairFlowADamagedFileEndsTheProgramAsItIs) {
    // The command-line companion installs no repair flow: a failure ends the run with status 1.
    testing_support::ThrowingEnd end;
    platform::ProgramEnd::install(&end);
    try {
        HandleDamagedFile();
        ADD_FAILURE() << "the program went on";
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.exitCode, 1);
    }
    platform::ProgramEnd::install(nullptr);
}

// Inside a FullDiskRaised a full disk handed to the damaged-file handler comes back to the guard's
// caller as a full disk, in the engine's words; any other failure, a failure outside a guard, and
// one in an event delivered meanwhile (Suspended) still end the program as a damaged file.
TEST(GuardedAccess, AFullDiskIsRaisedToAFullDiskRaisedGuardOnly) {
    testing_support::ThrowingEnd end;
    platform::ProgramEnd::install(&end);
    enum Where { Guarded, Unguarded, SuspendedInGuard };
    const struct {
        const char* name;
        int number;
        Where where;
        bool raised;
    } cases[] = {
        {"full disk in a guard", dao::errDiskFull, Guarded, true},
        {"I/O error in a guard", dao::errDiskIO, Guarded, false},
        {"full disk outside a guard", dao::errDiskFull, Unguarded, false},
        {"full disk in an event delivered meanwhile", dao::errDiskFull, SuspendedInGuard, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<FullDiskRaised> guard;
        if (c.where != Unguarded)
            guard.emplace();
        std::optional<FullDiskRaised::Suspended> event;
        if (c.where == SuspendedInGuard)
            event.emplace();
        try {
            DeliverGuarded(
                [&]() -> bool { throw dao::DbError(c.number, QStringLiteral("Query 'X': words")); });
            ADD_FAILURE() << "the failure came back as nothing";
        } catch (const dao::DbError& e) {
            EXPECT_TRUE(c.raised);
            EXPECT_EQ(e.number(), dao::errDiskFull);
            EXPECT_EQ(e.description(), QStringLiteral("Not enough space on disk."));
        } catch (const ProgramEnded&) {
            EXPECT_FALSE(c.raised);
        }
    }
    // Once the guards are gone a full disk is a damaged file again.
    EXPECT_THROW(DeliverGuarded([]() -> bool { throw dao::DbError(dao::errDiskFull, QString()); }),
                 ProgramEnded);
    platform::ProgramEnd::install(nullptr);
}

// The delivery runs the callable it is given once, as it is (a lambda that keeps state of its own
// included), and answers what it answered.
TEST(GuardedAccess, DeliveryRunsTheCallableOnceAndGivesItsAnswer) {
    for (const bool answer : {true, false}) {
        int calls = 0;
        EXPECT_EQ(DeliverGuarded([&] {
                      ++calls;
                      return answer;
                  }),
                  answer);
        EXPECT_EQ(calls, 1);
        auto counting = [n = 0, answer]() mutable {
            ++n;
            return n == 1 ? answer : !answer;
        };
        EXPECT_EQ(DeliverGuarded(counting), answer);
        EXPECT_EQ(DeliverGuarded(counting), !answer) << "the same callable, not a copy, was run";
        const auto fixed = [answer] { return answer; };
        EXPECT_EQ(DeliverGuarded(fixed), answer);
    }
}

class Prefs : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        openAsTimerFile(copyTemplate());
    }
};

TEST_F(Prefs, EmptyOrMissingValuesReadAsTheDefault) {
    const QString section = QStringLiteral("Prefs - Startup");
    EXPECT_EQ(CPrefs::GetStrSetting(section, QStringLiteral("RecentDays"), QStringLiteral("30")),
              QStringLiteral("30"));
    EXPECT_TRUE(CPrefs::SaveStrSetting(section, QStringLiteral("RecentDays"), QStringLiteral(" 14")));
    EXPECT_EQ(CPrefs::GetStrSetting(section, QStringLiteral("RecentDays"), QStringLiteral("30")),
              QStringLiteral(" 14"));
    EXPECT_TRUE(CPrefs::DeleteStrSetting(section, QStringLiteral("RecentDays")));
    EXPECT_EQ(CPrefs::GetStrSetting(section, QStringLiteral("RecentDays"), QStringLiteral("30")),
              QStringLiteral("30"));
    const QString longPath =
        QStringLiteral("/data/") + QString(1500, QLatin1Char('d')) + QStringLiteral("/Firm.bdb");
    CPrefs::SaveStrSetting(section, QStringLiteral("BackUpPath"), longPath);
    EXPECT_EQ(CPrefs::GetStrSetting(section, QStringLiteral("BackUpPath"), QString()), longPath);
}

// The start-up settings are read together from one opening of their table: each value is what a
// read of its key alone gives, in the order asked, a key asked twice with each default.
TEST_F(Prefs, SeveralKeysReadTogetherGiveWhatEachReadAloneGives) {
    const QString section = QStringLiteral("Prefs - Startup");
    CPrefs::SaveStrSetting(section, QStringLiteral("DefaultName"), QStringLiteral("Abbott, Lee"));
    CPrefs::SaveStrSetting(section, QStringLiteral("RecentDays"), QStringLiteral(" 14"));
    CPrefs::DeleteStrSetting(section, QStringLiteral("ImportFile"));
    const std::vector<std::pair<QString, QString>> asked = {
        {QStringLiteral("RecentDays"), QStringLiteral("30")},
        {QStringLiteral("ImportFile"), QStringLiteral("import default")},
        {QStringLiteral("DefaultName"), QString()},
        {QStringLiteral("ExportFile"), QStringLiteral("export default")},
        {QStringLiteral("ImportFile"), QStringLiteral("another default")},
    };
    const QStringList together = CPrefs::GetStrSettings(section, asked);
    ASSERT_EQ(together.size(), qsizetype(asked.size()));
    for (size_t i = 0; i < asked.size(); ++i)
        EXPECT_EQ(together[qsizetype(i)], CPrefs::GetStrSetting(section, asked[i].first, asked[i].second))
            << asked[i].first.toStdString();
    EXPECT_EQ(together.mid(0, 3), (QStringList{QStringLiteral(" 14"), QStringLiteral("import default"),
                                               QStringLiteral("Abbott, Lee")}));
    EXPECT_EQ(together[4], QStringLiteral("another default"));

    // A table with no row: every default.
    auto rs = GetRecordSet(section, dao::dbOpenTable);
    while (rs.RecordCount() > 0) {
        rs.MoveFirst();
        rs.Delete();
    }
    rs.Close();
    const QStringList defaults = CPrefs::GetStrSettings(section, asked);
    for (size_t i = 0; i < asked.size(); ++i)
        EXPECT_EQ(defaults[qsizetype(i)], asked[i].second);
}

TEST_F(Prefs, ASettingsTableWithNoRowGetsOne) {
    auto rs = GetRecordSet(QStringLiteral("Prefs - One Time Messages"), dao::dbOpenTable);
    while (rs.RecordCount() > 0) {
        rs.MoveFirst();
        rs.Delete();
    }
    rs.Close();
    const QString section = QStringLiteral("Prefs - One Time Messages");
    EXPECT_EQ(CPrefs::GetStrSetting(section, QStringLiteral("ExportGuide"), QStringLiteral("Y")),
              QStringLiteral("Y"));
    CPrefs::SaveStrSetting(section, QStringLiteral("ExportGuide"), QStringLiteral("N"));
    CPrefs::SaveStrSetting(section, QStringLiteral("ImportGuide"), QStringLiteral("N"));
    EXPECT_EQ(GetRecordSet(section, dao::dbOpenTable).RecordCount(), 1);
    EXPECT_EQ(CPrefs::GetStrSetting(section, QStringLiteral("ExportGuide"), QStringLiteral("Y")),
              QStringLiteral("N"));
}

} // namespace
