// The engine's transactions: the guard keeps only what is committed, and a full disk at commit is
// reported and leaves the file as it was.

#include "engine_lists_fixture.h"
#include "full_disk_vfs.h"

#include <QFile>

#include <cerrno>

using namespace engine_lists_testing;
using namespace testing_support;

namespace {

int countNames(dao::Database& db) {
    return db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenTable).RecordCount();
}

TEST_F(EngineListsTest, TheTransactionGuardKeepsOnlyWhatIsCommitted) {
    auto& ws = dao::DBEngine::Workspaces(0);
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    struct Case {
        const char* what;
        std::function<void()> run;
        int kept;
    };
    const std::vector<Case> cases{
        {"committed",
         [&] {
             dao::Transaction t;
             addName(names, QStringLiteral("Kept"));
             t.commit();
         },
         1},
        {"left without a commit",
         [&] {
             dao::Transaction t;
             addName(names, QStringLiteral("Dropped"));
         },
         0},
        {"a failure inside",
         [&] {
             try {
                 dao::Transaction t;
                 addName(names, QStringLiteral("Dropped"));
                 names.AddNew();
                 names.setValue(QStringLiteral("Type"), 100000); // too large for an Integer: 3349
                 t.commit();
             } catch (const DbError& e) {
                 EXPECT_EQ(e.number(), dao::errNumericOverflow);
             }
         },
         0},
        {"inner committed, outer not",
         [&] {
             dao::Transaction outer;
             {
                 dao::Transaction inner;
                 addName(names, QStringLiteral("Dropped"));
                 inner.commit();
             }
         },
         0},
        {"inner left open inside a committed outer",
         [&] {
             dao::Transaction outer;
             addName(names, QStringLiteral("Kept"));
             {
                 dao::Transaction inner;
                 addName(names, QStringLiteral("Dropped"));
             }
             outer.commit();
         },
         1},
    };
    for (const auto& c : cases) {
        const int before = countNames(db);
        c.run();
        EXPECT_EQ(ws.transactionDepth(), 0) << c.what;
        EXPECT_EQ(countNames(db) - before, c.kept) << c.what;
    }
    EXPECT_EQ(errorOf([&] { ws.CommitTrans(); }), dao::errNoTransaction);
    EXPECT_EQ(errorOf([&] { ws.Rollback(); }), dao::errNoTransaction);
    EXPECT_EQ(ws.transactionDepth(), 0);
}

// On a full disk SQLite gives the transaction up by itself: the commit says so (3026), the depth
// is back at 0, the file is as it was, and the program can go on with the next transaction.
TEST_F(EngineListsTest, AFullDiskAtCommitIsReportedAndLeavesTheFileAsItWas) {
    db.Close();
    const QString full = tempPath(QStringLiteral("Firm.full"));
    ASSERT_TRUE(QFile::copy(path, full));
    auto& ws = dao::DBEngine::Workspaces(0);
    {
        FullDiskVfs fullDisk(".full");
        db = ws.OpenDatabase(full, true);
    }
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    int number = 0;
    try {
        dao::Transaction outer;
        dao::Transaction inner;
        for (int i = 0; i < 50; ++i)
            addName(names, QStringLiteral("Name %1").arg(i));
        inner.commit();
        outer.commit();
    } catch (const DbError& e) {
        number = e.number();
    }
    EXPECT_EQ(number, dao::errDiskFull);
    EXPECT_EQ(ws.transactionDepth(), 0) << "the guards left nothing open";
    // With space again the file is as it was, and the next transaction goes through.
    db.Close();
    db = ws.OpenDatabase(full, true);
    EXPECT_EQ(countNames(db), 0);
    {
        dao::Transaction next;
        addName(db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset), QStringLiteral("After"));
        next.commit();
    }
    EXPECT_EQ(countNames(db), 1);
}

// A write that fails for want of room is a full disk (3026) however SQLite reports it: as
// SQLITE_FULL, or as an I/O error whose cause is ENOSPC or EDQUOT. Another I/O error stays one
// (3043), which the program takes for a damaged file. The journal's writes fail while the
// transaction's statements run; the file's own writes fail at the commit, where SQLite reads the
// cause only after its rollback, by which time the Unix file system's errno may be another's (the
// engine keeps the cause the file system gave as it refused the write).
struct WriteFailure {
    const char* name;
    const char* failing; // the suffix of the file whose writes fail
    int cause;           // 0: SQLITE_FULL
    FullDiskVfs::Cause told;
    int number;
};

void PrintTo(const WriteFailure& c, std::ostream* os) {
    *os << c.name;
}

class EngineWriteFailureTest : public EngineListsTest, public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(EngineWriteFailureTest, TheFailedWriteIsReportedForWhatItIs) {
    const WriteFailure& c = GetParam();
    db.Close();
    const QString failing = tempPath(QStringLiteral("Firm.full"));
    ASSERT_TRUE(QFile::copy(path, failing));
    const QByteArray before = fileBytes(failing);
    auto& ws = dao::DBEngine::Workspaces(0);
    {
        FullDiskVfs fullDisk(c.failing, c.cause, c.told);
        db = ws.OpenDatabase(failing, true);
    }
    auto names = db.OpenRecordset(QStringLiteral("Names"), dao::dbOpenDynaset);
    int number = 0;
    QString description;
    try {
        dao::Transaction t;
        for (int i = 0; i < 50; ++i)
            addName(names, QStringLiteral("Name %1").arg(i));
        t.commit();
    } catch (const DbError& e) {
        number = e.number();
        description = e.description();
    }
    EXPECT_EQ(number, c.number) << description.toStdString();
    if (c.number == dao::errDiskFull) {
        EXPECT_TRUE(description.startsWith(QStringLiteral("Not enough space on disk.")))
            << description.toStdString();
    }
    EXPECT_EQ(ws.transactionDepth(), 0);
    db.Close();
    EXPECT_TRUE(fileBytes(failing) == before) << "rolled back";
    if (QByteArray(c.failing).endsWith("-journal")) { // (the file's own writes still fail: its
        EXPECT_FALSE(QFile::exists(failing + QStringLiteral("-journal"))); // rollback waits for space)
    }
}

constexpr auto kKept = FullDiskVfs::Cause::Kept;
constexpr auto kErrno = FullDiskVfs::Cause::AsErrno;

INSTANTIATE_TEST_SUITE_P(
    Causes, EngineWriteFailureTest,
    ::testing::Values(WriteFailure{"full", ".full-journal", 0, kKept, dao::errDiskFull},
                      WriteFailure{"no_space", ".full-journal", ENOSPC, kKept, dao::errDiskFull},
                      WriteFailure{"over_quota", ".full-journal", EDQUOT, kKept, dao::errDiskFull},
                      WriteFailure{"io_error", ".full-journal", EIO, kKept, dao::errDiskIO},
                      WriteFailure{"no_space_in_errno", ".full-journal", ENOSPC, kErrno, dao::errDiskFull},
                      WriteFailure{"commit_full", ".full", 0, kErrno, dao::errDiskFull},
                      WriteFailure{"commit_no_space", ".full", ENOSPC, kErrno, dao::errDiskFull},
                      WriteFailure{"commit_over_quota", ".full", EDQUOT, kErrno, dao::errDiskFull},
                      WriteFailure{"commit_io_error", ".full", EIO, kErrno, dao::errDiskIO}),
    [](const ::testing::TestParamInfo<WriteFailure>& info) { return std::string(info.param.name); });

} // namespace
