// Converting timer files of older data versions: rows under new keys, references rewritten, the
// unqualified names of files before version 25, Cancel and the backup question.

#include "earlier_queries.h"
#include "maintenance/update.h"
#include "maintenance/updatewindow.h"
#include "oldfiles.h"
#include "resources/strings.h"
#include "store/state.h"
#include "test_support.h"

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace testing_support;
using oldfiles::rowCount;
using oldfiles::scalar;

namespace {

// Prompts are checked against the same resource texts the update shows, so these tests do not
// depend on the wording of any one language.
QString res(int n) {
    return LoadResString(n);
}

// Cancels once the run has reached a given number of units.
class CancelAt : public platform::Progress {
public:
    // Ignores the range and cancels from the first poll whose last reported value has reached at_;
    // before any setValue the count is 0, so an at_ of 0 would cancel at once.
    explicit CancelAt(qint64 at) : at_(at) {}
    void setRange(qint64) override {}
    void setValue(qint64 done) override { done_ = done; }
    bool cancelRequested() override { return done_ >= at_; }

private:
    qint64 at_;
    qint64 done_ = 0;
};

// Each test calls makeOld first: it writes an old-format file at the temp path Firm.tdb, points
// the app at it and sets path, which newIdOf and the checks then read.
class UpdateTest : public ChronelTest {
protected:
    QString makeOld(int version) {
        path = tempPath(QStringLiteral("Firm.tdb"));
        oldfiles::makeOldFile(App().TemplateFilePath, path, version);
        App().TimerFilePath = path;
        return path;
    }
    // These tests update to version 33, so every step from the old version up to it runs.
    int update(int version, platform::Progress& progress) {
        TimerFileUpdate u(progress);
        u.OldVer = version;
        u.NewVer = 33;
        return u.DoUpdate();
    }
    int update(int version) {
        platform::NoProgress none;
        return update(version, none);
    }
    // Converted rows keep their former key in "Old ID", so this finds the new "ID" of the row that
    // had oldId; the loop below asserts the result is valid before comparing with it.
    QVariant newIdOf(const QString& table, qint64 oldId) {
        return scalar(path, QStringLiteral("SELECT \"ID\" FROM \"%1\" WHERE \"Old ID\" = ?1").arg(table),
                      oldId);
    }
    QString path;
};

// One file version, the table to look in, the full name to find the row by, and the "UnQualName"
// text that row must hold after the update.
struct UnqualifiedCase {
    int version;
    const char* table;
    const char* name;
    const char* expected;
};

class UnqualifiedNames : public UpdateTest, public ::testing::WithParamInterface<UnqualifiedCase> {};

TEST_P(UnqualifiedNames, AreFilledOnlyForFilesBeforeVersion25) {
    const auto& c = GetParam();
    makeOld(c.version);
    ASSERT_EQ(update(c.version), TimerFileUpdate::Updated);
    // Names keeps its full text in "NameStr"; Items and Classes keep it in "Name".
    const QString nameField = QString::fromLatin1(c.table) == QLatin1String("Names") ? "NameStr" : "Name";
    // The name is pasted into the statement as a quoted literal.
    const QString sql = QStringLiteral("SELECT \"UnQualName\" FROM \"%1\" WHERE \"%2\" = '%3'")
                            .arg(QString::fromLatin1(c.table), nameField, QString::fromLatin1(c.name));
    EXPECT_EQ(scalar(path, sql).toString(), QString::fromLatin1(c.expected));
}

// For version 24 the expected text of a child is four spaces and then the part after the colon, as
// "Acme:Kitchen" gives "    Kitchen", and a top-level name stays whole; version 25 rows keep the
// text the fixture put in, such as "kept 18".
INSTANTIATE_TEST_SUITE_P(Versions, UnqualifiedNames,
                         ::testing::Values(UnqualifiedCase{24, "Names", "Acme:Kitchen", "    Kitchen"},
                                           UnqualifiedCase{24, "Names", "Acme", "Acme"},
                                           UnqualifiedCase{24, "Items", "Design:Logo", "    Logo"},
                                           UnqualifiedCase{24, "Classes", "Office:North", "    North"},
                                           // version 25 files carry their own texts, which stay
                                           UnqualifiedCase{25, "Names", "Acme:Kitchen", "kept 18"},
                                           UnqualifiedCase{25, "Items", "Design:Logo", "kept 42"},
                                           UnqualifiedCase{25, "Classes", "Office:North", "kept 51"}));

TEST_F(UpdateTest, EveryReferencePointsAtTheNewKeyOfTheRowItUsedToName) {
    makeOld(24);
    ASSERT_EQ(update(24), TimerFileUpdate::Updated);
    // After the update the old file is kept beside the new one as Firm.bdb, and no Firm.tbd is
    // left behind.
    EXPECT_EQ(QFileInfo::exists(tempPath(QStringLiteral("Firm.bdb"))), true);
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("Firm.tbd"))));

    // the keys really moved: otherwise the checks below could pass by accident
    ASSERT_NE(newIdOf("Names", 17), QVariant(17));
    // Activity 'first' pointed at Acme, old key 17, so its "CustJob ID" must now hold Acme's new
    // key.
    const QVariant acme = newIdOf("Names", 17);
    EXPECT_EQ(scalar(path, "SELECT \"CustJob ID\" FROM \"Activities\" WHERE \"Note\" = 'first'"), acme);

    // A query that reads one reference from a converted row, with the table and old key it named
    // before; the expected value is worked out through newIdOf.
    struct Ref {
        const char* sql;
        const char* table;
        qint64 oldId;
    };
    const Ref refs[] = {
        {"SELECT \"Name ID\" FROM \"Activities\" WHERE \"Note\" = 'first'", "Names", 30},
        {"SELECT \"Service ID\" FROM \"Activities\" WHERE \"Note\" = 'second'", "Items", 42},
        {"SELECT \"Class ID\" FROM \"Activities\" WHERE \"Note\" = 'second'", "Classes", 53},
        {"SELECT \"Payroll Item ID\" FROM \"Activities\" WHERE \"Note\" = 'second'", "Payroll Items", 3},
        {"SELECT \"Name ID\" FROM \"Customer Info\" WHERE \"Old ID\" = 4", "Names", 18},
        {"SELECT \"Parent\" FROM \"Customer Info\" WHERE \"Old ID\" = 4", "Names", 17},
        {"SELECT \"Cust ID\" FROM \"Job Info\" WHERE \"Old ID\" = 9", "Customer Info", 4},
        {"SELECT \"Ref ID\" FROM \"Contact Info\" WHERE \"Contact\" = 'Sam'", "Names", 31},
        {"SELECT \"Name ID\" FROM \"Employee Info\"", "Names", 30},
        {"SELECT \"Name ID\" FROM \"Vendor Info\"", "Names", 31},
        {"SELECT \"Name ID\" FROM \"Other Name Info\"", "Names", 33},
        {"SELECT \"Item ID\" FROM \"Service Item Info\" WHERE \"Old ID\" = 9", "Items", 42},
        {"SELECT \"Parent\" FROM \"Service Item Info\" WHERE \"Old ID\" = 9", "Items", 41},
        // a child class stored before its parent
        {"SELECT \"Parent\" FROM \"Classes\" WHERE \"Name\" = 'Office:North'", "Classes", 53},
    };
    // SCOPED_TRACE names the failing query; the assertion stops the loop if the target row itself
    // did not arrive, since then comparing with an invalid value would tell nothing.
    for (const auto& r : refs) {
        SCOPED_TRACE(r.sql);
        const QVariant expected = newIdOf(r.table, r.oldId);
        ASSERT_TRUE(expected.isValid());
        EXPECT_EQ(scalar(path, r.sql), expected);
    }
    // top-level entries keep -1
    EXPECT_EQ(scalar(path, "SELECT \"Parent\" FROM \"Customer Info\" WHERE \"Old ID\" = 3"),
              QVariant(qint64(-1)));
    EXPECT_EQ(scalar(path, "SELECT \"Parent\" FROM \"Classes\" WHERE \"Name\" = 'Office'"),
              QVariant(qint64(-1)));
    EXPECT_EQ(scalar(path, "SELECT \"Parent\" FROM \"Service Item Info\" WHERE \"Old ID\" = 8"),
              QVariant(qint64(-1)));

    // every row of every table arrived; rows matching the template's replaced them
    for (const char* table :
         {"Names", "Customer Info", "Job Info", "Contact Info", "Employee Info", "Vendor Info",
          "Other Name Info", "Items", "Service Item Info", "Classes", "Activities", "Company Info"})
        EXPECT_EQ(rowCount(path, table), rowCount(tempPath("Firm.bdb"), table)) << table;
    // Payroll Items is not compared with the backup: the old rows 1 and 2 take the place of the
    // template's, and 3 rows remain in all.
    EXPECT_EQ(rowCount(path, "Payroll Items"), 3);
    // Startup preferences come through as one row, with the default name of the fixture's name 30,
    // Pat Smith.
    EXPECT_EQ(rowCount(path, "Prefs - Startup"), 1);
    EXPECT_EQ(scalar(path, "SELECT \"DefaultName\" FROM \"Prefs - Startup\""),
              QVariant(QStringLiteral("Pat Smith")));
    // the new layout: fields of today's template, stored queries of today's template
    EXPECT_EQ(
        scalar(path, "SELECT count(*) FROM pragma_table_info('Prefs - Startup') WHERE name = 'BackUpPath'"),
        QVariant(qint64(1)));
    // Columns of the old layout that today's template lacks, such as the "Rate" of Items, are
    // gone.
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM pragma_table_info('Items') WHERE name = 'Rate'"),
              QVariant(qint64(0)));
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM \"MSysQueries\""),
              scalar(App().TemplateFilePath, "SELECT count(*) FROM \"MSysQueries\""));
    // the old file is the backup, as it was
    EXPECT_EQ(scalar(tempPath("Firm.bdb"), "SELECT \"Version Number\" FROM \"Version\""),
              QVariant(qint64(24)));
}

// A file of version 31 holds the service item list as a union; updated, it holds the template's
// query, which lists the same entries in the same order under their new keys. (The caller stamps
// the new version number once the update is through.)
TEST_F(UpdateTest, AVersion31FileGetsTheTemplatesServiceItemList) {
    makeOld(31);
    const QString listSql = QStringLiteral(
        "SELECT \"SQL\" FROM \"MSysQueries\" WHERE \"Name\" = 'Service Items Name & ID No None'");
    // The file must start with the earlier query text; otherwise the inequality after the update
    // would prove nothing.
    ASSERT_EQ(scalar(path, listSql).toString(),
              QString::fromUtf8(earlier_queries::kServiceItemsNameAndIdNoNone));
    ASSERT_EQ(update(31), TimerFileUpdate::Updated);
    EXPECT_EQ(scalar(path, listSql), scalar(App().TemplateFilePath, listSql));
    EXPECT_NE(scalar(path, listSql).toString(),
              QString::fromUtf8(earlier_queries::kServiceItemsNameAndIdNoNone));

    // The list is read through the database layer as a snapshot, in the order the stored query
    // gives its rows.
    auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    auto list = db.OpenRecordset(QStringLiteral("Service Items Name & ID No None"), dao::dbOpenSnapshot);
    QStringList rows;
    for (; !list.eof(); list.MoveNext())
        rows << list.value(QStringLiteral("Name")).toString() + QLatin1Char('/') +
                    list.value(QStringLiteral("ParentID")).toString() + QLatin1Char('/') +
                    list.value(QStringLiteral("ID")).toString();
    list.Close();
    db.Close();
    const QString design = newIdOf("Items", 41).toString();
    const QString logo = newIdOf("Items", 42).toString();
    // Design is top level, so its ParentID is its own new key; Logo's ParentID is Design's new
    // key.
    EXPECT_EQ(rows, QStringList({QStringLiteral("Design/") + design + QLatin1Char('/') + design,
                                 QStringLiteral("Design:Logo/") + design + QLatin1Char('/') + logo}));
    // the old file, kept as the backup, is as it was
    EXPECT_EQ(scalar(tempPath("Firm.bdb"), listSql).toString(),
              QString::fromUtf8(earlier_queries::kServiceItemsNameAndIdNoNone));
}

// A file of version 32 has no copies of the names its service item list is ordered by; updated, its
// info rows carry them (set as the rows are copied) and the template's list gives the rows the file's
// own sorted join gave, in the same order, under the new keys: items stored out of order, names that
// differ in case alone, three levels, a "<None>" sub-item and a sub-item whose parent is gone.
TEST_F(UpdateTest, AVersion32FileGetsTheNamesItsServiceItemListIsOrderedBy) {
    makeOld(32);
    // Items are inserted with keys out of name order, with names that differ only in case, with
    // accents and with three levels, so the list's ordering is really tested.
    scalar(
        path,
        "INSERT INTO \"Items\" (\"ID\", \"Name\", \"UnQualName\") VALUES (75, 'install', 'install'), "
        "(61, 'Install', 'Install'), (70, 'Install:Pipes', '    Pipes'), (62, 'install:pipes', '    pipes'), "
        "(64, 'Install:Pipes:Copper', '        Copper'), (66, 'Labor', 'Labor ° Desc...'), "
        "(60, 'Labor:a b', '    a b'), (67, 'Labor:A', '    A'), (68, 'Labor:a', '    a'), "
        "(69, 'Zoë', 'Zoë'), (63, 'Labor:<None>', '    <None>'), (71, 'Gone:Child', '    Child'), "
        "(72, 'Émile', 'Émile')");
    // Info rows with a Parent of -1 are top level; row 31 names parent 99, which has no Items row.
    scalar(path,
           "INSERT INTO \"Service Item Info\" (\"ID\", \"Item ID\", \"Parent\", \"Indent Level\") VALUES "
           "(30, 75, -1, 0), (20, 61, -1, 0), (21, 70, 61, 1), (29, 62, 75, 1), (22, 64, 70, 2), "
           "(28, 66, -1, 0), (23, 60, 66, 1), (27, 67, 66, 1), (24, 68, 66, 1), (26, 69, -1, 0), "
           "(25, 63, 66, 1), (31, 71, 99, 1), (32, 72, -1, 0)");
    // the rows as the file's own list gives them: names, and the keys to look up after the update
    struct Row {
        QString names;
        qint64 parentId, id, parent;
    };
    std::vector<Row> before;
    {
        auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
        dao::QueryDef list = db.QueryDefs(QStringLiteral("Service Items Name & ID No None"));
        // The file must hold the version 32 list text, so the rows read below are what that query
        // gives.
        ASSERT_EQ(list.SQL(), QString::fromUtf8(earlier_queries::kServiceItemsNameAndIdNoNone32));
        for (auto rows = list.OpenForwardOnly(); rows.next();)
            before.push_back({rows.toString(rows.column(QStringLiteral("ParentName"))) + QLatin1Char('|') +
                                  rows.toString(rows.column(QStringLiteral("Name"))) + QLatin1Char('|') +
                                  rows.toString(rows.column(QStringLiteral("UnQualName"))),
                              rows.toInt(rows.column(QStringLiteral("ParentID"))),
                              rows.toInt(rows.column(QStringLiteral("ID"))),
                              rows.toInt(rows.column(QStringLiteral("Parent")))});
        list.Close();
        db.Close();
    }
    // The old list gives 14 rows for this data; a different count means the setup did not build
    // what the comparison expects.
    ASSERT_EQ(before.size(), 14u);

    ASSERT_EQ(update(32), TimerFileUpdate::Updated);
    QStringList expected, actual;
    // Each old key is turned into its new key by "Old ID", and a Parent of -1 stays -1, so
    // expected lists the old rows in their old order under the new keys.
    for (const Row& r : before) {
        ASSERT_NE(newIdOf("Items", r.id), QVariant(r.id)) << "the keys really moved";
        expected << r.names + QLatin1Char('|') + newIdOf("Items", r.parentId).toString() + QLatin1Char('|') +
                        newIdOf("Items", r.id).toString() + QLatin1Char('|') +
                        (r.parent == -1 ? QStringLiteral("-1") : newIdOf("Items", r.parent).toString());
    }
    {
        // The same columns are read in the same order and joined the same way, so the two lists
        // compare row by row, order included.
        auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
        for (auto rows = db.QueryDefs(QStringLiteral("Service Items Name & ID No None")).OpenForwardOnly();
             rows.next();) {
            QStringList row;
            for (const char* column : {"ParentName", "Name", "UnQualName", "ParentID", "ID", "Parent"})
                row << rows.toString(rows.column(QString::fromLatin1(column)));
            actual << row.join(QLatin1Char('|'));
        }
        db.Close();
    }
    // The two lists must match in order as well as content.
    EXPECT_EQ(actual, expected);
    // every info row whose items are there carries their names, byte for byte; the file keeps them
    // from now on as the template does
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM \"Service Item Info\" AS s "
                           "JOIN \"Items\" AS c ON c.\"ID\" = s.\"Item ID\" "
                           "JOIN \"Items\" AS p ON p.\"ID\" = CASE WHEN s.\"Parent\" = -1 THEN s.\"Item ID\" "
                           "ELSE s.\"Parent\" END "
                           "WHERE s.\"Sort Parent\" IS NOT p.\"Name\" COLLATE BINARY "
                           "OR s.\"Sort Name\" IS NOT c.\"UnQualName\" COLLATE BINARY")
                  .toInt(),
              0);
    // The join above counts info rows whose "Sort Parent" or "Sort Name" differ, byte for byte and
    // NULL included, from the parent's "Name" and the item's "UnQualName", a top-level row being
    // its own parent; this counts every row that has a sort name.
    EXPECT_EQ(
        scalar(path, "SELECT count(*) FROM \"Service Item Info\" WHERE \"Sort Name\" IS NOT NULL").toInt(),
        16);
    // The trigger names, sorted and joined, must equal the template's, so the file now keeps the
    // sort names up to date as the template does.
    const QString triggers =
        QStringLiteral("SELECT group_concat(name, ', ') FROM (SELECT name FROM sqlite_master "
                       "WHERE type = 'trigger' ORDER BY name)");
    EXPECT_EQ(scalar(path, triggers), scalar(App().TemplateFilePath, triggers));
}

TEST_F(UpdateTest, CancelDuringTheCopyLeavesTheOldFileAsItWas) {
    makeOld(24);
    // The 5,000 added activities make the copy long enough for a cancel at 3,000 units to land
    // while it is still going.
    oldfiles::addActivities(path, 5000);
    const QByteArray before = fileBytes(path);
    CancelAt cancel(3000);
    EXPECT_EQ(update(24, cancel), TimerFileUpdate::Cancelled);
    // Cancelling leaves the old file byte for byte as it was, makes no backup and leaves no
    // Firm.tbd.
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_FALSE(QFile::exists(tempPath("Firm.bdb")));
    EXPECT_FALSE(QFile::exists(tempPath("Firm.tbd")));
    auto db = dao::DBEngine::Workspaces(0).OpenDatabase(path, true);
    // The 5,000 added activities plus the fixture's 'first' and 'second' make 5,002.
    EXPECT_EQ(db.OpenRecordset("Activities", dao::dbOpenTable).RecordCount(), 5002);
    db.Close();
    // No transaction is left open on the shared workspace after the cancel.
    EXPECT_EQ(dao::DBEngine::Workspaces(0).transactionDepth(), 0);
}

TEST_F(UpdateTest, AnExistingBackupAnsweredNoCancelsBeforeAnythingIsWritten) {
    makeOld(25);
    const QString backup = tempPath("Firm.bdb");
    QFile::copy(App().SampleFilePath, backup);
    const QByteArray before = fileBytes(path);
    const QByteArray backupBefore = fileBytes(backup);
    // The queued answer No goes to the prompt about the existing backup; the update then stops
    // before touching either file.
    messages.answerNext(platform::vbNo, res(3546));
    EXPECT_EQ(update(25), TimerFileUpdate::Cancelled);
    // The prompt shows the backup's path, two carriage returns, then the two resource texts
    // separated by one carriage return.
    EXPECT_EQ(messages.prompts()[0].text, backup + "\r\r" + res(3546) + "\r" + res(3547));
    EXPECT_EQ(messages.prompts()[0].buttons, 308);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(fileBytes(backup), backupBefore);
    EXPECT_FALSE(QFile::exists(tempPath("Firm.tbd")));
}

TEST_F(UpdateTest, AnExistingBackupAnsweredYesIsReplacedByTheOldFile) {
    makeOld(25);
    const QString backup = tempPath("Firm.bdb");
    QFile::copy(App().SampleFilePath, backup);
    const QByteArray old = fileBytes(path);
    // Answering Yes lets the update go on, and the backup ends up holding the bytes the old file
    // had before it.
    messages.answerNext(platform::vbYes, res(3546));
    EXPECT_EQ(update(25), TimerFileUpdate::Updated);
    EXPECT_EQ(fileBytes(backup), old);
}

enum class CancelBy { Button, Escape };

class UpdateWindowCancel : public UpdateTest, public ::testing::WithParamInterface<CancelBy> {};

// Escape is the window's Cancel button: it stops the update and the window stays until it is over.
TEST_P(UpdateWindowCancel, StopsTheUpdate) {
    makeOld(24);
    const QByteArray before = fileBytes(path);
    Update window;
    window.OldVer = 24;
    window.NewVer = 31;
    window.show();
    EXPECT_EQ(window.windowTitle(), res(11500));
    // The Cancel button is found by its object name "Button(0)".
    auto* cancel = window.findChild<QPushButton*>(QStringLiteral("Button(0)"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), res(5002));
    bool visibleAfterCancel = false;
    // A zero-delay single shot runs only once DoUpdate is processing events, so the click or key
    // press arrives while the update is under way; the window's visibility is recorded right after
    // it.
    QTimer::singleShot(0, &window, [&] {
        if (GetParam() == CancelBy::Button) {
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else {
            QWidget* focus = window.focusWidget();
            QTest::keyClick(focus ? focus : &window, Qt::Key_Escape);
        }
        visibleAfterCancel = window.isVisible();
    });
    // DoUpdate returns 2 after a cancel and leaves the same value in ReturnVal; it returns 0 when
    // the update runs to the end.
    EXPECT_EQ(window.DoUpdate(), 2);
    EXPECT_EQ(window.ReturnVal, 2);
    EXPECT_TRUE(visibleAfterCancel);
    EXPECT_EQ(fileBytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(Ways, UpdateWindowCancel, ::testing::Values(CancelBy::Button, CancelBy::Escape),
                         [](const auto& info) {
                             return std::string(info.param == CancelBy::Button ? "Button" : "Escape");
                         });

TEST_F(UpdateTest, TheWindowRunsTheUpdateToTheEnd) {
    makeOld(24);
    Update window;
    window.OldVer = 24;
    window.NewVer = 31;
    window.show();
    EXPECT_EQ(window.DoUpdate(), 0);
    // The converted rows carry an "Old ID", so finding Acme's new key shows the window's run
    // really converted the file.
    EXPECT_TRUE(newIdOf("Names", 17).isValid());
}

} // namespace
