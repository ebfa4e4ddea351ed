// The repair flow: asked for by a failing guarded access, and the Rebuild command.

#include "full_disk_vfs.h"
#include "maintenance/repairflow.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"
#include "test_support.h"

#include <QFile>

using namespace testing_support;
using platform::ProgramEnded;

namespace {

// Records what the repair flow asks of the windows.
class RecordingUi : public RepairHost {
public:
    // Each call is appended in order as a string, so tests can check what the flow asked for, in
    // which order, and with which text.
    void showWorkingMsg(const QString& text) override { calls << QStringLiteral("show:") + text; }
    void hideWorkingMsg() override { calls << QStringLiteral("hide"); }
    void unloadWindowsExceptMain() override { calls << QStringLiteral("unload"); }
    void disableFileMenus() override { calls << QStringLiteral("disable menus"); }
    QStringList calls;
};

// Each test starts with the sample file open, the flow installed as the damaged file handler, the
// file remembered for the next start, and the last shutdown marked Running, so a test can see
// whether the flow reset it.
class RepairFlowTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        DamagedFileHandler::install(&flow);
        path = copySample();
        openAsTimerFile(path);
        SaveSetting(App().AppName, reg::Startup, reg::Database, path);
        SaveSetting(App().AppName, reg::Startup, reg::LastShutDown, reg::Running);
    }

    // Deletes a stored query through a separate connection while the program's connection is
    // closed, then reopens the program's connection, so later accesses find the query missing.
    void dropStoredQuery(const QString& name) {
        auto& ws = dao::DBEngine::Workspaces(0);
        App().TimerDB.Close();
        auto raw = ws.OpenDatabase(path, true);
        auto q = raw.OpenRecordset(QStringLiteral("MSysQueries"), dao::dbOpenDynaset);
        q.FindFirst(QStringLiteral("Name = '") + name + QLatin1Char('\''));
        ASSERT_FALSE(q.NoMatch());
        q.Delete();
        raw.Close();
        App().TimerDB = ws.OpenDatabase(path, true);
    }

    RecordingUi ui;
    RepairFlow flow{ui};
    QString path;
};

// A recordset opened before the failing access shows that the repair closes open recordsets. The
// two answers are used in order: OK to the repair offer, then OK to the message after it.
TEST_F(RepairFlowTest, AMissingStoredQueryIsRepairedAndTheProgramEnds) {
    dropStoredQuery(QStringLiteral("Todays Activities"));
    auto open = GetRecordSet(QStringLiteral("Names"), dao::dbOpenDynaset);
    messages.answerNext(platform::vbOK, LoadResString(8002));
    messages.answerNext(platform::vbOK, LoadResString(8009));
    EXPECT_THROW(GetQueryDef(QStringLiteral("Todays Activities")), ProgramEnded);
    EXPECT_EQ(programEnd.ends, 1);
    EXPECT_EQ(messages.prompts()[0].buttons, 17);
    EXPECT_FALSE(open.isOpen()) << "open recordsets are closed before the repair";
    EXPECT_EQ(setting(reg::Startup, reg::LastShutDown), reg::Normal);
    EXPECT_EQ(setting(reg::Startup, reg::Database), path);
    EXPECT_EQ(ui.calls.first(), QStringLiteral("unload"));
    EXPECT_TRUE(ui.calls.contains(LoadResString(8005).prepend(QStringLiteral("show:")) + path +
                                  QStringLiteral("...")));
    // The working copy sits beside the file with "tdb" replaced by "tmp" ("Firm.tdb" gives
    // "Firm.tmp"); it must be gone once the repair is done.
    EXPECT_FALSE(QFile::exists(path.left(path.size() - 3) + QStringLiteral("tmp")));
    // the repaired file opens and still holds its data
    App().TimerDB.Close();
    auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    EXPECT_GT(db.OpenRecordset(QStringLiteral("Activities"), dao::dbOpenTable).RecordCount(), 0);
    db.Close();
}

// Cancelling the offer makes no window call, and the last shutdown stays Running.
TEST_F(RepairFlowTest, CancelShows8003AndEndsWithoutRepairing) {
    messages.answerNext(platform::vbCancel, LoadResString(8002));
    messages.answerNext(platform::vbOK, LoadResString(8003));
    EXPECT_THROW(GetRecordSet(QStringLiteral("No Such Table"), dao::dbOpenTable), ProgramEnded);
    EXPECT_TRUE(ui.calls.isEmpty());
    EXPECT_EQ(setting(reg::Startup, reg::LastShutDown), reg::Running);
}

// The program's connection is closed and its path pointed at bytes that follow no format, so the
// next guarded access fails and the repair cannot succeed.
TEST_F(RepairFlowTest, AFileOfRandomBytesEndsIn8011AndIsForgotten) {
    App().TimerDB.Close();
    const QString junk = tempPath(QStringLiteral("Junk.tdb"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray bytes(32 * 1024, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 31 + 7) % 253);
    f.write(bytes);
    f.close();
    App().TimerFilePath = junk;
    messages.answerNext(platform::vbOK, LoadResString(8002));
    messages.answerNext(platform::vbOK, LoadResString(8011));
    EXPECT_THROW(GetRecordSet(QStringLiteral("Names"), dao::dbOpenDynaset), ProgramEnded);
    EXPECT_EQ(messages.prompts()[1].buttons, platform::vbCritical);
    // The remembered file is replaced by "<missing>", and the last shutdown is reset to Normal.
    EXPECT_EQ(setting(reg::Startup, reg::Database), QStringLiteral("<missing>"));
    EXPECT_EQ(setting(reg::Startup, reg::LastShutDown), reg::Normal);
    QFile check(junk);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), bytes) << "a file that cannot be repaired is left as it was";
}

// A stale working copy is written first; the menu rebuild must remove it, return true, keep the
// file open and readable, and not disable the file menus.
TEST_F(RepairFlowTest, RebuildFromTheMenuGoesOnWithTheFileOpen) {
    const QString stale = path.left(path.size() - 3) + QStringLiteral("tmp");
    QFile leftover(stale);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("left over from an earlier try");
    leftover.close();
    messages.answerNext(platform::vbOK, LoadResString(8010));
    EXPECT_TRUE(RepairTimerFile(ui, false));
    EXPECT_EQ(programEnd.ends, 0);
    EXPECT_FALSE(QFile::exists(stale));
    ASSERT_TRUE(App().TimerDB.isOpen());
    EXPECT_GT(GetRecordSet(QStringLiteral("Names"), dao::dbOpenTable).RecordCount(), 0);
    EXPECT_FALSE(ui.calls.contains(QStringLiteral("disable menus")));
}

// Running a stored query whose parameter was never given fails inside ExecuteQuery, and that
// failure is handed to the repair flow like a failed open.
TEST_F(RepairFlowTest, ExecuteFailuresEnterTheRepairFlow) {
    auto q = GetQueryDef(QStringLiteral("Name By ID = Seen On Import"));
    messages.answerNext(platform::vbCancel, LoadResString(8002));
    messages.answerNext(platform::vbOK, LoadResString(8003));
    EXPECT_THROW(ExecuteQuery(q), ProgramEnded) << "PID was never set";
}

// The file's bytes are taken while it is closed, then it is reopened. Writes to files ending in
// .tmp fail while fullDisk lives, so the menu rebuild reports one message joined with CR, returns
// false, leaves no working copy and does not change the file.
TEST_F(RepairFlowTest, AFullDiskDuringARebuildFromTheMenuKeepsTheFileAndGoesBack) {
    App().TimerDB.Close();
    const QByteArray before = fileBytes(path);
    App().TimerDB = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    FullDiskVfs fullDisk(".tmp");
    messages.answerNext(platform::vbOK, LoadResString(8006) + QStringLiteral("\r") + LoadResString(8007));
    EXPECT_FALSE(RepairTimerFile(ui, false));
    EXPECT_EQ(programEnd.ends, 0);
    EXPECT_FALSE(QFile::exists(path.left(path.size() - 3) + QStringLiteral("tmp"))) << "no part-written copy";
    EXPECT_EQ(fileBytes(path), before);
}

// During an automatic repair the same full disk gives three messages in turn and the program ends,
// but the file stays remembered.
TEST_F(RepairFlowTest, AFullDiskDuringAnAutomaticRepairEndsWith8008) {
    FullDiskVfs fullDisk(".tmp");
    messages.answerNext(platform::vbOK, LoadResString(8002));
    messages.answerNext(platform::vbOK, LoadResString(8006));
    messages.answerNext(platform::vbOK, LoadResString(8008));
    EXPECT_THROW(GetRecordSet(QStringLiteral("No Such Table"), dao::dbOpenTable), ProgramEnded);
    EXPECT_EQ(setting(reg::Startup, reg::Database), path) << "the file is kept for the next try";
}

// With nothing thrown, DeliverGuarded returns the handler's own result. A DbError thrown from
// inside the handler leads to the repair offer, and cancelling it ends the program.
TEST_F(RepairFlowTest, ADatabaseFailureInAnEventHandlerGoesToTheRepairFlow) {
    EXPECT_TRUE(DeliverGuarded([] { return true; }));
    messages.answerNext(platform::vbCancel, LoadResString(8002));
    messages.answerNext(platform::vbOK, LoadResString(8003));
    EXPECT_THROW(
        DeliverGuarded([]() -> bool { throw dao::DbError(dao::errRecordDeleted, QStringLiteral("x")); }),
        ProgramEnded);
}

} // namespace
