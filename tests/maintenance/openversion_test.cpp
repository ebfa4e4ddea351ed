// A chosen file's data version as opening reads it from its "Version" table: the usual table read
// in one statement, and every unusual one (no row, a null, a text, a real, rows out of key order,
// no such table or column, a view of that name) told as the table's recordset tells it: the file
// opens, its update is offered, it is refused as newer or as having no version, or it is taken for
// a damaged file and offered the repair.

#include "maintenance/repairflow.h"
#include "maintenance_host.h"
#include "oldfiles.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/state.h"
#include "test_support.h"

#include <string>
#include <vector>

using namespace testing_support;
using platform::vbCancel;
using platform::vbOK;

namespace {

QString res(int n) {
    return LoadResString(n);
}

const QString CR = QStringLiteral("\r");

struct VersionCase {
    const char* name;
    const char* sql; // run on a copy of the practice file (version 33, its one row of ID 1)
    // What the user is told, in order; each prompt is answered Cancel (OK where it has no Cancel).
    // 3656: the update offered, then 3658: it was cancelled; 3661 + the reason: the file is refused;
    // 8002: the repair offered.
    std::vector<int> prompts;
    int reason; // of a refusal (3661): 3662 newer, 3664 no version
    bool opens;
};

void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.name;
}

class FileVersion : public ChronelTest, public ::testing::WithParamInterface<VersionCase> {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        DamagedFileHandler::install(&flow);
    }

    RecordingHost host;
    RepairHost repairUi;
    RepairFlow flow{repairUi};
};

TEST_P(FileVersion, IsToldAsTheVersionTableHoldsIt) {
    const VersionCase& c = GetParam();
    const QString path = copySample(QStringLiteral("Other.tdb"));
    if (*c.sql)
        oldfiles::exec(path, c.sql);
    const QByteArray before = fileBytes(path);
    for (const int prompt : c.prompts)
        messages.answerNext(prompt == 3658 || prompt == 3661 ? vbOK : vbCancel, res(prompt));
    fileDialogs.answerNext(path);
    if (!c.opens)
        fileDialogs.answerNext(QString()); // the dialog comes again: cancelled
    EXPECT_NO_THROW(FileOpenDatabase(host));
    EXPECT_EQ(programEnd.ends, 0);

    const auto& prompts = messages.prompts();
    ASSERT_EQ(prompts.size(), c.prompts.size());
    for (size_t i = 0; i < prompts.size(); ++i)
        EXPECT_TRUE(prompts[i].text.startsWith(res(c.prompts[i]))) << prompts[i].text.toStdString();
    if (c.reason == 3662) {
        EXPECT_EQ(prompts.back().text, res(3661) + CR + CR + path + CR + CR + res(3662) + CR + res(3663));
    } else if (c.reason) {
        EXPECT_EQ(prompts.back().text, res(3661) + CR + CR + path + CR + CR + res(c.reason));
    }
    EXPECT_EQ(App().TimerFileOpen, c.opens);
    EXPECT_EQ(host.updates, 0) << "no update was agreed to";
    if (App().TimerFileOpen) {
        EXPECT_EQ(App().TimerFilePath, path);
    } else {
        EXPECT_EQ(fileBytes(path), before) << "a file that does not open is left as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, FileVersion,
    ::testing::Values(
        VersionCase{"Usual", "", {}, 0, true},
        VersionCase{"Older", R"(UPDATE "Version" SET "Version Number" = 32)", {3656, 3658}, 0, false},
        VersionCase{"Newer", R"(UPDATE "Version" SET "Version Number" = 34)", {3661}, 3662, false},
        VersionCase{"NoRow", R"(DELETE FROM "Version")", {3661}, 3664, false},
        VersionCase{"Null", R"(UPDATE "Version" SET "Version Number" = NULL)", {3661}, 3664, false},
        VersionCase{"TextOfTheVersion", R"(UPDATE "Version" SET "Version Number" = ' 33 ')", {}, 0, true},
        VersionCase{"OtherText", R"(UPDATE "Version" SET "Version Number" = '33x')", {3656, 3658}, 0, false},
        VersionCase{"RealRoundedUp", R"(UPDATE "Version" SET "Version Number" = 32.6)", {}, 0, true},
        VersionCase{"RealRoundedDown", R"(UPDATE "Version" SET "Version Number" = 33.4)", {}, 0, true},
        VersionCase{"AHalf", R"(UPDATE "Version" SET "Version Number" = 32.5)", {}, 0, true},
        VersionCase{"Large", R"(UPDATE "Version" SET "Version Number" = 70000)", {3661}, 3662, false},
        VersionCase{"FirstByKey",
                    R"(UPDATE "Version" SET "ID" = 7; INSERT INTO "Version" ("ID", "Version Number") )"
                    R"(VALUES (9, 33), (3, 34))",
                    {3661},
                    3662,
                    false},
        VersionCase{"NoTable", R"(DROP TABLE "Version")", {8002}, 0, false},
        VersionCase{"NoColumn",
                    R"(DROP TABLE "Version"; CREATE TABLE "Version" ("ID" INTEGER PRIMARY KEY, "Number" )"
                    R"(SMALLINT); INSERT INTO "Version" VALUES (1, 33))",
                    {8002},
                    0,
                    false},
        VersionCase{"NoColumnNoRow",
                    R"(DROP TABLE "Version"; CREATE TABLE "Version" ("ID" INTEGER PRIMARY KEY, "Number" )"
                    R"(SMALLINT))",
                    {3661},
                    3664,
                    false},
        VersionCase{"AView",
                    R"(CREATE TABLE "V" AS SELECT * FROM "Version"; DROP TABLE "Version"; )"
                    R"(CREATE VIEW "Version" AS SELECT * FROM "V")",
                    {8002},
                    0,
                    false},
        VersionCase{"OtherCase",
                    R"(ALTER TABLE "Version" RENAME TO "T"; ALTER TABLE "T" RENAME TO "VERSION"; )"
                    R"(UPDATE "VERSION" SET "Version Number" = 34)",
                    {3661},
                    3662,
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
