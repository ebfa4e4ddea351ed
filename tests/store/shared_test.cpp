/*
 * Tests the shared string and path helpers: splitting text on a delimiter, plainly or
 * cumulatively; indenting the last name part by its depth; taking a path's extension, file name
 * and folder; checking that a plain file exists; and reading a NULL variant as empty text.
 */
#include "store/shared.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    QString text;
    bool cumulative;
    QStringList parts;
};

class SplitStringTest : public ::testing::TestWithParam<SplitCase> {};

// The list starts with a stray entry, so the expected list also shows that SplitString replaces
// the list's contents rather than appending. The returned count must equal the number of parts.
TEST_P(SplitStringTest, GivesThePartsInOrder) {
    const auto& c = GetParam();
    QStringList parts{QStringLiteral("left over")};
    EXPECT_EQ(SplitString(c.text, parts, QStringLiteral(":"), c.cumulative), c.parts.size());
    EXPECT_EQ(parts, c.parts);
}

// Empty text gives one empty part, and a trailing delimiter gives a trailing empty part. In
// cumulative mode each part repeats the text up to that delimiter, so "A:B:C" gives A, A:B, A:B:C.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitStringTest,
    ::testing::Values(SplitCase{QString(), false, {QString()}},
                      SplitCase{QStringLiteral("A:"), false, {QStringLiteral("A"), QString()}},
                      SplitCase{QStringLiteral("A:B:C"),
                                false,
                                {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
                      SplitCase{QStringLiteral("A:B:C"),
                                true,
                                {QStringLiteral("A"), QStringLiteral("A:B"), QStringLiteral("A:B:C")}},
                      SplitCase{QStringLiteral(":x"), true, {QString(), QStringLiteral(":x")}},
                      SplitCase{QStringLiteral("Smith"), true, {QStringLiteral("Smith")}}));

// Only the lower-case "x" splits, so "aXbxc" gives 2 parts.
TEST(SplitString, ComparesTheDelimiterWithCase) {
    QStringList parts;
    EXPECT_EQ(SplitString(QStringLiteral("aXbxc"), parts, QStringLiteral("x"), false), 2);
    EXPECT_EQ(parts, (QStringList{QStringLiteral("aXb"), QStringLiteral("c")}));
}

// "A:B:C" has two delimiters, so "C" gets 2 × 4 = 8 spaces.
TEST(IndentName, IndentsFourSpacesPerLevel) {
    EXPECT_EQ(IndentName(QString()), QString());
    EXPECT_EQ(IndentName(QStringLiteral("Smith")), QStringLiteral("Smith"));
    EXPECT_EQ(IndentName(QStringLiteral("Smith:Kitchen")), QStringLiteral("    Kitchen"));
    EXPECT_EQ(IndentName(QStringLiteral("A:B:C")), QStringLiteral("        C"));
}

// The extension starts after the first dot, so "Firm.old.tdb" gives "old.tdb". The folder keeps
// its trailing slash.
TEST(PathParts, SplitNamesAndExtensions) {
    EXPECT_EQ(GetFileExt(QStringLiteral("Firm.old.tdb")), QStringLiteral("old.tdb"));
    EXPECT_EQ(GetFileExt(QStringLiteral("Notes")), QString());
    EXPECT_EQ(GetFileName(QStringLiteral("Firm.tdb")), QStringLiteral("Firm.tdb"));
    EXPECT_EQ(GetFileName(QStringLiteral("/data/Firm.tdb")), QStringLiteral("Firm.tdb"));
    EXPECT_EQ(GetFilePath(QStringLiteral("/data/Firm.tdb")), QStringLiteral("/data/"));
    EXPECT_EQ(GetFilePath(QStringLiteral("Firm.tdb")), QString());
}

// A folder, empty text and wildcard patterns all give false, even when an existing file would
// match the pattern.
TEST(FileExists, IsTrueForFilesOnly) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Firm.tdb"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(QString()));
    EXPECT_FALSE(FileExists(dir.filePath(QStringLiteral("*.tdb"))));
    EXPECT_FALSE(FileExists(dir.filePath(QStringLiteral("Firm.td?"))));
    EXPECT_FALSE(FileExists(dir.filePath(QStringLiteral("Missing.tdb"))));
}

TEST(NullToStr, GivesEmptyTextForNull) {
    EXPECT_EQ(NullToStr(QVariant()), QString());
    EXPECT_EQ(NullToStr(QVariant(QStringLiteral("x"))), QStringLiteral("x"));
    EXPECT_EQ(NullToStr(QVariant(12)), QStringLiteral("12"));
}

} // namespace
