/*
 * Tests the numbered string table. It checks exact texts for sample numbers, a quiet HasResString
 * against a warning LoadResString for unknown numbers, and that the shipped tab-separated resource
 * is ascending and clean. It also checks export header rows built by joining entries, and how the
 * parser handles escapes, comments, line ends and bad lines. WarningCatcher swaps in a Qt message
 * handler for its lifetime so tests can count the warnings the code under test logs. The table is
 * first loaded before any catcher exists, so warnings from loading are not counted.
 */
#include "resources/strings.h"

#include <QFile>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <vector>

// Readable failure output for texts with odd spaces and control characters.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Collects the warnings logged while it lives.
class WarningCatcher {
public:
    // Clearing first makes each catcher start from zero, since the list is shared static storage;
    // the handler found here is kept for restoring.
    WarningCatcher() {
        messages().clear();
        previous_ = qInstallMessageHandler(&WarningCatcher::handle);
    }
    // Puts back the handler that was active when this catcher was built.
    ~WarningCatcher() { qInstallMessageHandler(previous_); }
    // Not copyable, so the earlier handler is restored only once.
    WarningCatcher(const WarningCatcher&) = delete;
    WarningCatcher& operator=(const WarningCatcher&) = delete;

    // A function-local static, because the handler is a plain function pointer with no object to
    // hold the list.
    static std::vector<QString>& messages() {
        static std::vector<QString> list;
        return list;
    }

private:
    // Only warnings are kept; no message is passed on to the earlier handler while the catcher
    // lives.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtWarningMsg)
            messages().push_back(message);
    }
    QtMessageHandler previous_ = nullptr;
};

struct TextCase {
    int number;
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.number;
}

class StringTableText : public ::testing::TestWithParam<TextCase> {};

TEST_P(StringTableText, IsExact) {
    const TextCase& c = GetParam();
    EXPECT_TRUE(HasResString(c.number));
    EXPECT_EQ(LoadResString(c.number), QString::fromUtf8(c.text));
}

// Texts are compared character for character, so doubled spaces, trailing spaces and misspellings
// in the table are expected exactly as stored.
const TextCase kSamples[] = {
    {500, "About Chronel"}, // lowest number
    {3500, " Chronel"},     // leading space
    {3613, " 00:00 "},      // spaces at both ends
    {9000, "No Timer File Is Open "},
    {10504, ". This name was edited in Vantoro Pro and is now on the Customer:Job list.  "},
    {4518, "Cannot add  morethan 65500  records"},
    {8021, "Do not use the Timer to open Halvern Accountss files."},
    {1068, "<None>"},
    {6033, " = '<None>'"},
    {13522, "Choose 'Utilities,' then 'Import,' and then 'Timer Activities.'"},
    {1064, "The date you've entered is not valid."},
    {8000, "|All Files (*.*)|*.*"},
    {3519, "E&xit"},
    {16000, "t"}, // the date keys differ by case only
    {16001, "T"},
    {13512, "\n"},           // stored escaped
    {16500, "Use Activity"}, // highest number
};

INSTANTIATE_TEST_SUITE_P(Samples, StringTableText, ::testing::ValuesIn(kSamples));

TEST(StringTable, UnknownNumberGivesEmptyTextAndAWarning) {
    ASSERT_TRUE(HasResString(500)); // loads the table outside the catcher
    // 0 and -1 lie below the lowest number, 16501 lies above the highest, and 3532 is a gap inside
    // the range.
    for (int number : {0, -1, 1, 499, 3532, 16501}) {
        WarningCatcher catcher;
        EXPECT_FALSE(HasResString(number)) << number;
        EXPECT_TRUE(WarningCatcher::messages().empty()) << "HasResString is a quiet question";
        const QString text = LoadResString(number);
        EXPECT_TRUE(text.isEmpty()) << number;
        // Each failed load logs exactly one warning, and that warning names the number.
        ASSERT_EQ(WarningCatcher::messages().size(), 1u) << number;
        EXPECT_TRUE(WarningCatcher::messages().front().contains(QString::number(number)));
    }
}

// The table as shipped: every line well formed, numbers ascending without repeats.
TEST(StringTable, ShippedFileIsWellFormedAndSorted) {
    ASSERT_TRUE(HasResString(500)); // registers the resource
    QFile file(QStringLiteral(":/strings.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();

    int previous = 0;
    int lines = 0;
    // Counts entry lines the way the parser skips them: empty lines and lines starting with # are
    // ignored.
    for (const QByteArray& line : data.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        ++lines;
        // The number is the text before the first tab. toInt gives 0 when it fails, and that fails
        // the ascending check because previous starts at 0.
        const int number = line.left(line.indexOf('\t')).toInt();
        EXPECT_GT(number, previous) << "line: " << line.toStdString();
        previous = number;
    }

    WarningCatcher catcher;
    const QHash<int, QString> strings = resources::parseStringTable(data);
    EXPECT_TRUE(WarningCatcher::messages().empty());
    // Equal counts mean the parser rejected no line and dropped none as a repeat.
    EXPECT_EQ(strings.size(), lines);
}

// The export's header rows are comma lists stored in one or two entries that are joined directly.
struct HeaderCase {
    // Entry numbers whose texts, joined with nothing between them, form the row.
    std::vector<int> parts;
    const char* type;
    // names is the expected column count, and nameAt is the column at the zero-based index
    // position.
    int names;
    int position;
    const char* nameAt;
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.type;
}

class ExportHeaderRow : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ExportHeaderRow, JoinsToTheFullColumnList) {
    const HeaderCase& c = GetParam();
    QString joined;
    for (int part : c.parts)
        joined += LoadResString(part);
    // If the break between parts drops or doubles a comma, the count changes or an empty name
    // appears.
    const QStringList names = joined.split(u',');
    ASSERT_EQ(names.size(), c.names) << joined.toStdString();
    EXPECT_EQ(names.front(), QString::fromUtf8(c.type));
    EXPECT_EQ(names.at(c.position), QString::fromUtf8(c.nameAt));
    EXPECT_FALSE(names.contains(QString())) << "a split that lost or doubled a comma";
}

INSTANTIATE_TEST_SUITE_P(Blocks, ExportHeaderRow,
                         ::testing::Values(HeaderCase{{13534, 13535}, "!CUST", 55, 28, "COMPANYNAME"},
                                           HeaderCase{{13509, 13510}, "!EMP", 35, 18, "CUSTFLD1"},
                                           HeaderCase{{13508}, "!OTHERNAME", 21, 20, "DELCOUNT"},
                                           HeaderCase{{13501, 13502}, "!VEND", 44, 27, "CUSTFLD2"},
                                           HeaderCase{{13539}, "!CLASS", 6, 5, "DELCOUNT"},
                                           HeaderCase{{13536, 13537}, "!INVITEM", 31, 29, "DELCOUNT"},
                                           HeaderCase{{13514}, "!TIMEACT", 11, 10, "BILLINGSTATUS"}));

struct ParseCase {
    const char* name;
    const char* input;
    std::vector<std::pair<int, const char*>> expected;
    // How many warnings the parse must log.
    int warnings;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseStringTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseStringTable, Reads) {
    const ParseCase& c = GetParam();
    WarningCatcher catcher;
    // The C string becomes a QByteArray, and its text is decoded as UTF-8, as the last case shows.
    const QHash<int, QString> strings = resources::parseStringTable(c.input);
    EXPECT_EQ(int(WarningCatcher::messages().size()), c.warnings);
    ASSERT_EQ(strings.size(), qsizetype(c.expected.size()));
    for (const auto& [number, text] : c.expected) {
        ASSERT_TRUE(strings.contains(number)) << number;
        EXPECT_EQ(strings.value(number), QString::fromUtf8(text)) << number;
    }
}

// A line with an unknown escape or a lone trailing backslash is dropped whole with one warning. A
// repeated number keeps its first text and warns once. The parser does not require ascending
// order, unlike the shipped-file test. A leading plus and leading zeros are accepted, while a
// number past int range is rejected with a warning.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseStringTable,
    ::testing::Values(
        ParseCase{"escapes", "1\ta\\tb\\rc\\nd\\\\e\n", {{1, "a\tb\rc\nd\\e"}}, 0},
        ParseCase{"escaped backslash before a letter", "1\t\\\\n\n", {{1, "\\n"}}, 0},
        ParseCase{"spaces and tabs kept", "7\t  two  \n8\tx\ty\n", {{7, "  two  "}, {8, "x\ty"}}, 0},
        ParseCase{"empty text", "5\t\n", {{5, ""}}, 0},
        ParseCase{"comments and blank lines", "# 1\tno\n\n2\tyes\n", {{2, "yes"}}, 0},
        ParseCase{"CR LF line ends", "1\tone\r\n2\ttwo\r\n", {{1, "one"}, {2, "two"}}, 0},
        ParseCase{"no line end at the close", "3\tlast", {{3, "last"}}, 0},
        ParseCase{"repeated number keeps the first", "4\tfirst\n4\tsecond\n", {{4, "first"}}, 1},
        ParseCase{"no tab", "9 text\n1\tok\n", {{1, "ok"}}, 1},
        ParseCase{"no number", "\ttext\nx\ttext\n1\tok\n", {{1, "ok"}}, 2},
        ParseCase{"unknown escape", "1\ta\\qb\n", {}, 1},
        ParseCase{"lone backslash at the end", "1\tab\\\n", {}, 1},
        ParseCase{"numbers out of order, a repeat after them",
                  "5\tfive\n3\tthree\n9\tnine\n5\tagain\n",
                  {{5, "five"}, {3, "three"}, {9, "nine"}},
                  1},
        ParseCase{"numbers with a sign or leading zeros",
                  "+7\tplus\n0000000012\ttwelve\n",
                  {{7, "plus"}, {12, "twelve"}},
                  0},
        ParseCase{"number beyond an int", "99999999999\tbig\n1\tok\n", {{1, "ok"}}, 1},
        ParseCase{"text outside ASCII beside an escape",
                  "2\t\xc3\xa9t\xc3\xa9\\n\xe2\x82\xac\n",
                  {{2, "\xc3\xa9t\xc3\xa9\n\xe2\x82\xac"}},
                  0}),
    [](const ::testing::TestParamInfo<ParseCase>& info) {
        // gtest parameter names may hold only letters, digits and underscores, so every other
        // character in the case name becomes an underscore.
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

} // namespace
