// The interchange file reader and writer.

#include "interchange/codepage.h"
#include "interchange/tlxfile.h"
#include "interchange/tlxnames.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/state.h"
#include "test_support.h"

#include <QFile>

#include <cerrno>
#include <optional>

using namespace testing_support;
using interchange::CTLXFile;

namespace {

// Joins the fixtures folder, fixed at build time as a string literal, with the name; the name is
// read as Latin-1, so a plain ASCII file name is expected.
QString fixture(const char* name) {
    return QStringLiteral(CHRONEL_FIXTURES "/") + QString::fromLatin1(name);
}

// A failed open is recorded as a test failure, but the read still runs and gives an empty array,
// so the comparison that follows fails as well and the test goes on.
QByteArray readAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Fails writes once a number of bytes has been taken, as a full disk or a failing drive would.
class FailingSink : public interchange::TlxSink {
public:
    // The caller owns the written buffer, which must outlive the sink; capacity is the total
    // number of bytes it will take, and full picks which failure it reports afterwards.
    FailingSink(QByteArray* written, qint64 capacity, bool full)
        : written_(written), capacity_(capacity), full_(full) {}
    bool write(const char* data, qint64 size) override {
        // The write that would cross the capacity keeps only the part that fits and then fails.
        // For example, with capacity 20000, 19990 bytes taken and a 30-byte block, 10 bytes are
        // appended. Every later write appends nothing and fails too.
        if (written_->size() + size > capacity_) {
            written_->append(data, capacity_ - written_->size());
            return false;
        }
        written_->append(data, size);
        return true;
    }
    // The writer uses this to choose its second message line: in AWriteFailureShowsWhy, true leads
    // to resource 2020 and false to 2021.
    bool diskFull() const override { return full_; }
    QString errorString() const override {
        return full_ ? QStringLiteral("No space left on device") : QStringLiteral("I/O error");
    }

private:
    QByteArray* written_;
    qint64 capacity_;
    bool full_;
};

// Gives its bytes, then a read error.
class FailingSource : public interchange::TlxSource {
public:
    // The bytes are taken over whole and handed out by the first read only.
    explicit FailingSource(QByteArray bytes) : bytes_(std::move(bytes)) {}
    qint64 read(char* buffer, qint64 max) override {
        // Only one read succeeds. It gives at most max bytes, and every later call returns -1,
        // which the reader meets as a read error.
        if (done_)
            return -1;
        done_ = true;
        const qint64 n = std::min<qint64>(max, bytes_.size());
        memcpy(buffer, bytes_.constData(), static_cast<size_t>(n));
        return n;
    }
    // Rewinding is refused, so anything that must go back to the start, such as counting records,
    // fails on this source (see RecordCountWithoutAReadableFile).
    bool rewind() override { return false; }
    QString errorString() const override { return QStringLiteral("Input/output error"); }

private:
    QByteArray bytes_;
    bool done_ = false;
};

class TlxFileTest : public ChronelTest {
protected:
    // ASSERT_TRUE inside a void helper returns only from the helper, so the calling test keeps
    // running after a failed open.
    void openBytes(const QByteArray& bytes) {
        ASSERT_TRUE(file.OpenSource(interchange::memorySource(bytes)));
    }

    // Every row of the file, as the text of the row.
    std::vector<QString> allRows() {
        // EndOfFile is checked first because MoveFirst throws on a file with no line. MoveNext
        // returns 0 while a row was read; any other code (3 at the end, 1 on a read error) ends
        // the loop.
        std::vector<QString> rows;
        if (file.EndOfFile())
            return rows;
        file.MoveFirst();
        rows.push_back(file.currentLine());
        while (file.MoveNext() == 0)
            rows.push_back(file.currentLine());
        return rows;
    }

    // Each test reopens this one object through OpenFile, OpenSource or OpenSink, and every open
    // starts it afresh.
    CTLXFile file;
};

// ---------------------------------------------------------------------------------------------
// Quotes

struct QuoteCase {
    const char* raw;
    // GetCol gives a null for an empty value, while GetColByName gives an empty string for the
    // same row.
    std::optional<QString> byIndex; // GetCol: nullopt for null
    QString byName;
};

// Worked cases: "A"B" loses one quote at each end and becomes A"B. The opening quote of "ABC is
// stripped on its own. ""ABC"" keeps its inner quotes. "" and a lone " become null.
TEST_F(TlxFileTest, QuotesAroundAValueAreStrippedOnceAtEachEnd) {
    // The rows of the fixture, in order.
    const std::vector<QuoteCase> cases = {
        {R"("ABC")", QStringLiteral("ABC"), QStringLiteral("ABC")},
        {R"("")", std::nullopt, QString()},
        {R"(")", std::nullopt, QString()},
        // A quote that only ends a value is kept (a name such as Acme, "Ltd").
        {R"(ABC")", QStringLiteral("ABC\""), QStringLiteral("ABC\"")},
        {R"(A""B)", QStringLiteral("A\"\"B"), QStringLiteral("A\"\"B")},
        {R"("A"B")", QStringLiteral("A\"B"), QStringLiteral("A\"B")},
        {"", std::nullopt, QString()},
        {R"(""ABC"")", QStringLiteral("\"ABC\""), QStringLiteral("\"ABC\"")},
        {R"("ABC)", QStringLiteral("ABC"), QStringLiteral("ABC")},
    };
    // The fixture's header is its second line: MoveFirst reads the first line, and one MoveNext
    // reaches the header before ParseHeader. Then each case reads one data row, and after the nine
    // rows MoveNext reports 3.
    ASSERT_TRUE(file.OpenFile(fixture("quotes.tlx"), true));
    file.MoveFirst();
    ASSERT_EQ(file.MoveNext(), 0);
    file.ParseHeader();
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.raw);
        ASSERT_EQ(file.MoveNext(), 0);
        const QVariant value = file.GetCol(1);
        EXPECT_EQ(value.isNull(), !c.byIndex.has_value());
        if (c.byIndex) {
            EXPECT_EQ(value.toString(), *c.byIndex);
        }
        EXPECT_EQ(file.GetColByName(QStringLiteral("VALUE")), c.byName);
    }
    EXPECT_EQ(file.MoveNext(), 3);
}

TEST_F(TlxFileTest, HeaderNamesAreTakenAsTheyStand) {
    // Quotes are not stripped from header names. After ParseHeader, currentLine shows the names
    // joined with commas instead of the file's tabs.
    openBytes("!X\t\"Q\"\tB\r\nX\t1\t2\r\n");
    file.MoveFirst();
    file.ParseHeader();
    EXPECT_EQ(file.headerNames(), QStringList({"!X", "\"Q\"", "B"}));
    EXPECT_EQ(file.currentLine(), QStringLiteral("!X,\"Q\",B"));
    ASSERT_EQ(file.MoveNext(), 0);
    EXPECT_EQ(file.GetColByName(QStringLiteral("\"Q\"")), QStringLiteral("1"));
}

// ---------------------------------------------------------------------------------------------
// Lines

struct LineCase {
    const char* name;
    QByteArray bytes;
    std::vector<QString> rows;
};

// Worked cases: a\r\r\n is a, ended by a lone CR, then an empty line ended by CR LF. In
// a\nb\r\n\nc the line feeds are text, giving a\nb and then \nc, which has no end. RecordCount is
// taken before any row is read.
TEST_F(TlxFileTest, LinesEndAtCrLfOrALoneCr) {
    const std::vector<LineCase> cases = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"last line without an end", "a\r\nb", {"a", "b"}},
        {"empty line between", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"CR then CR LF", "a\r\r\n", {"a", ""}},
        {"a line feed alone is text", "a\nb\r\n\nc", {"a\nb", "\nc"}},
        {"one empty line", "\r\n", {""}},
        {"empty file", "", {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening again resets the reader, so each case starts at its own first line.
        openBytes(c.bytes);
        EXPECT_EQ(file.RecordCount(), static_cast<qint32>(c.rows.size()));
        EXPECT_EQ(allRows(), c.rows);
        EXPECT_TRUE(file.EndOfFile());
        EXPECT_EQ(file.MoveNext(), 3) << "nothing more is read";
    }
}

TEST_F(TlxFileTest, FixtureWithMixedLineEnds) {
    ASSERT_TRUE(file.OpenFile(fixture("mixed_line_ends.tlx"), true));
    EXPECT_EQ(file.RecordCount(), 6);
    EXPECT_EQ(allRows(), (std::vector<QString>{"first", "second", "third", "", "fifth has\nline feed",
                                               "last without end"}));
}

// MoveFirst reports a missing line by throwing TlxFileError with tlxInputPastEnd, not by returning
// a code.
TEST_F(TlxFileTest, MoveFirstOnAnEmptyFileFailsTheRead) {
    openBytes(QByteArray());
    try {
        file.MoveFirst();
        FAIL() << "no line to read";
    } catch (const interchange::TlxFileError& e) {
        EXPECT_EQ(e.number(), interchange::tlxInputPastEnd);
    }
}

TEST_F(TlxFileTest, ReadErrorShowsTheMessageAndAnswersOne) {
    // The source gives the header line, then a read error. MoveFirst reads the header, and the
    // following MoveNext meets the error, shows one critical message and returns 1.
    ASSERT_TRUE(file.OpenSource(std::make_unique<FailingSource>("!A\tB\r\n")));
    file.MoveFirst();
    messages.answerNext(platform::vbOK, LoadResString(2000));
    EXPECT_EQ(file.MoveNext(), 1);
    ASSERT_EQ(messages.prompts().size(), 1u);
    EXPECT_EQ(messages.prompts()[0].buttons, platform::vbCritical);
}

TEST_F(TlxFileTest, LongLinesAndManyFieldsAreReadWhole) {
    // The header holds !BIG and C1 to C39999, which is 40000 names. The row holds BIG, 1 to 39999
    // and then "last", which is 40001 fields. So rowFieldCount is fields + 1, and "last" sits at
    // index 40000 (fields). The third line carries one value of 70000 characters.
    const int fields = 40000;
    QByteArray header = "!BIG";
    QByteArray row = "BIG";
    for (int i = 1; i < fields; ++i) {
        header += "\tC" + QByteArray::number(i);
        row += '\t' + QByteArray::number(i);
    }
    const QByteArray longValue(70000, 'x');
    openBytes(header + "\r\n" + row + "\tlast\r\nL\t" + longValue + "\r\n");
    file.MoveFirst();
    file.ParseHeader();
    ASSERT_EQ(file.MoveNext(), 0);
    EXPECT_EQ(file.rowFieldCount(), fields + 1);
    EXPECT_EQ(file.GetColByName(QStringLiteral("C39999")), QStringLiteral("39999"));
    EXPECT_EQ(file.GetCol(fields).toString(), QStringLiteral("last"));
    ASSERT_EQ(file.MoveNext(), 0);
    EXPECT_EQ(file.GetCol(1).toString().size(), longValue.size());
}

// ---------------------------------------------------------------------------------------------
// Binding data rows to the header

TEST_F(TlxFileTest, DataRowsBindByPosition) {
    // The fixture's header is its second line; see the binding comments below for what each row
    // checks.
    ASSERT_TRUE(file.OpenFile(fixture("binding.tlx"), true));
    file.MoveFirst();
    file.ParseHeader();

    // More fields than names: the extra ones bind nothing. The repeated QNTY keeps its first place.
    ASSERT_EQ(file.MoveNext(), 0);
    EXPECT_EQ(file.GetColByName(QStringLiteral("NAME")), QStringLiteral("Widget"));
    EXPECT_EQ(file.GetColByName(QStringLiteral("QNTY")), QStringLiteral("1"));
    EXPECT_EQ(file.GetColByName(QStringLiteral("name")), QStringLiteral("Widget")) << "any letter case";
    EXPECT_EQ(file.GetColByName(QStringLiteral("DESC")), QStringLiteral("Blue"));
    EXPECT_EQ(file.GetColIndex(QStringLiteral("NAME")), 1);
    EXPECT_EQ(file.GetColIndex(QStringLiteral("QNTY")), 2);
    // GetColIndex matches names exactly, while GetColByName, checked just above, ignores letter
    // case.
    EXPECT_EQ(file.GetColIndex(QStringLiteral("name")), 6) << "case-sensitive: one past the last name";
    EXPECT_EQ(file.GetCol(6).toString(), QStringLiteral("extra"));
    // An index past the row's last field gives null instead of failing.
    EXPECT_TRUE(file.GetCol(8).isNull());

    // Fewer fields: the trailing names are not bound.
    ASSERT_EQ(file.MoveNext(), 0);
    EXPECT_EQ(file.GetColByName(QStringLiteral("QNTY")), QStringLiteral("5"));
    // HasCol is the way to test a name the row does not reach; GetColByName on such a name shows a
    // fatal message and throws, as the next test shows.
    EXPECT_FALSE(file.HasCol(QStringLiteral("REFNUM")));
    EXPECT_TRUE(file.GetCol(3).isNull());
    EXPECT_EQ(file.MoveNext(), 3);
}

TEST_F(TlxFileTest, AMissingColumnShowsTheFatalMessageAndFailsTheRead) {
    // The header names NAME and REFNUM, but the data row holds only CUST. NAME is therefore
    // unbound, and the message quotes the row's first field.
    openBytes("!CUST\tNAME\tREFNUM\r\nCUST\r\n");
    file.MoveFirst();
    file.ParseHeader();
    ASSERT_EQ(file.MoveNext(), 0);
    messages.answerNext(platform::vbOK);
    try {
        file.GetColByName(QStringLiteral("NAME"));
        FAIL() << "NAME is not bound";
    } catch (const interchange::TlxMissingColumn& e) {
        EXPECT_EQ(e.column(), QStringLiteral("NAME"));
    }
    ASSERT_EQ(messages.prompts().size(), 1u);
    EXPECT_EQ(messages.prompts()[0].text,
              QStringLiteral("Fatal error: Field NAME is missing from import/export "
                             "file on line beginning with CUST."));
    EXPECT_EQ(messages.prompts()[0].buttons, platform::vbOKOnly);
    EXPECT_EQ(programEnd.ends, 0) << "the program keeps running";
    // The reader is still usable.
    EXPECT_EQ(file.MoveNext(), 3);
}

TEST_F(TlxFileTest, AHeaderRowBindsNothingUntilParsed) {
    // The third line is a header, but MoveNext reads it as a data row. Its X binding is dropped,
    // and only a new ParseHeader binds the rows that follow to it.
    openBytes("!A\tX\r\nA\t1\r\n!B\tX\r\nB\t2\r\n");
    file.MoveFirst();
    file.ParseHeader();
    ASSERT_EQ(file.MoveNext(), 0);
    EXPECT_EQ(file.GetColByName(QStringLiteral("X")), QStringLiteral("1"));
    ASSERT_EQ(file.MoveNext(), 0);
    EXPECT_FALSE(file.HasCol(QStringLiteral("X"))) << "no value of an earlier row is handed out";
    file.ParseHeader();
    ASSERT_EQ(file.MoveNext(), 0);
    EXPECT_EQ(file.GetColByName(QStringLiteral("X")), QStringLiteral("2"));
}

// ---------------------------------------------------------------------------------------------
// RecordCount

TEST_F(TlxFileTest, RecordCountIsCachedAndTheNextReadStartsAtTheFirstLine) {
    // Each scoped QFile is closed at the end of its block, so its bytes are on disk before the
    // reader opens or counts them.
    const QString path = tempPath(QStringLiteral("count.tlx"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("one\r\ntwo\r\nthree\r\n");
    }
    ASSERT_TRUE(file.OpenFile(path, true));
    EXPECT_EQ(file.RecordCount(), 3);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("four\r\n");
    }
    EXPECT_EQ(file.RecordCount(), 3) << "the first count stays until the next OpenFile";
    // Counting leaves the next read at the first line, not at the end of the file.
    file.MoveFirst();
    EXPECT_EQ(file.currentLine(), QStringLiteral("one"));
    ASSERT_TRUE(file.OpenFile(path, true));
    EXPECT_EQ(file.RecordCount(), 4);
}

TEST_F(TlxFileTest, RecordCountWithoutAReadableFile) {
    // A count of -1 means nothing readable is open. A source that cannot be rewound gives 0 and
    // leaves an error text.
    EXPECT_EQ(file.RecordCount(), -1) << "no file open";
    ASSERT_TRUE(file.OpenFile(tempPath(QStringLiteral("out.tlx")), false));
    EXPECT_EQ(file.RecordCount(), -1) << "open for writing";
    ASSERT_TRUE(file.OpenSource(std::make_unique<FailingSource>("a\r\n")));
    EXPECT_EQ(file.RecordCount(), 0);
    EXPECT_FALSE(file.GetLastErrorStr().isEmpty());
}

TEST_F(TlxFileTest, OpenFailureGivesTheSystemsDescription) {
    EXPECT_FALSE(file.OpenFile(tempPath(QStringLiteral("missing.tlx")), true));
    // The missing-file text is the system's own description of ENOENT. A folder path fails on
    // reading, and a path through missing folders fails on writing.
    EXPECT_EQ(file.GetLastErrorStr(), QStringLiteral("No such file or directory"));
    EXPECT_FALSE(file.OpenFile(tempPath(QString()), true)) << "a folder is not a file";
    EXPECT_FALSE(file.GetLastErrorStr().isEmpty());
    EXPECT_FALSE(file.OpenFile(tempPath(QStringLiteral("no/such/folder/out.tlx")), false));
}

// ---------------------------------------------------------------------------------------------
// Header memory

TEST_F(TlxFileTest, ParsedHeadersAreRememberedAndRetrieved) {
    // ParseHeader stores the header under "TLX Headers", keyed by its first field and joined with
    // commas. Any other CTLXFile can then retrieve it.
    openBytes("!CUST\tNAME\tREFNUM\r\n");
    file.MoveFirst();
    file.ParseHeader();
    EXPECT_EQ(setting(QStringLiteral("TLX Headers"), QStringLiteral("!CUST")),
              QStringLiteral("!CUST,NAME,REFNUM"));

    CTLXFile other;
    // Retrieval takes the key without its "!", gives the names joined with tabs, and makes the
    // retrieved header the one GetColIndex searches.
    EXPECT_EQ(other.RetrieveHeader(QStringLiteral("CUST")), QStringLiteral("!CUST\tNAME\tREFNUM"));
    EXPECT_EQ(other.GetColIndex(QStringLiteral("REFNUM")), 2);

    // A key that was never stored shows one critical message and gives an empty header.
    messages.answerNext(platform::vbOK);
    EXPECT_EQ(other.RetrieveHeader(QStringLiteral("VEND")), QString());
    ASSERT_EQ(messages.prompts().size(), 1u);
    EXPECT_EQ(messages.prompts()[0].text,
              QStringLiteral(
                  "The settings file vttimer.ini is missing or corrupted:\rThe line '!VEND' is missing.\r"
                  "Please import Halvern Accounts lists again and then export again."));
    EXPECT_EQ(messages.prompts()[0].buttons, platform::vbCritical);
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST_F(TlxFileTest, SetColGrowsTheRowAndSetColByNameUsesTheHeader) {
    const QString path = tempPath(QStringLiteral("out.tlx"));
    ASSERT_TRUE(file.OpenFile(path, false));
    // On an empty row, SetCol(5) grows it to six fields, the first five empty. That row is written
    // as five tabs and then x.
    file.AddNew();
    file.SetCol(5, QStringLiteral("x"));
    EXPECT_EQ(file.rowFieldCount(), 6);
    EXPECT_TRUE(file.Update());
    // SetHeader takes comma-joined names and writes nothing to the file. !TIMEACT is index 0, DATE
    // 1 and JOB 2, so JOB is written third and the unknown NOTE lands one past the last name, at
    // index 3. The null in DATE is written as an empty field.
    file.SetHeader(QStringLiteral("!TIMEACT,DATE,JOB"));
    file.AddNew();
    file.SetColByName(QStringLiteral("JOB"), QStringLiteral("Smith"));
    file.SetColByName(QStringLiteral("NOTE"), QStringLiteral("past the end"));
    file.SetCol(0, QStringLiteral("TIMEACT"));
    file.SetCol(1, QVariant());
    EXPECT_EQ(file.MoveNext(), 0) << "writing: MoveNext writes the row";
    EXPECT_TRUE(file.CloseFile());
    EXPECT_EQ(readAll(path), QByteArray("\t\t\t\t\tx\r\nTIMEACT\t\tSmith\tpast the end\r\n"));
}

// Keeps every block the writer hands over, apart.
class BlockSink : public interchange::TlxSink {
public:
    // The caller's vector must outlive the sink; each write call becomes one element.
    explicit BlockSink(std::vector<QByteArray>* blocks) : blocks_(blocks) {}
    bool write(const char* data, qint64 size) override {
        blocks_->emplace_back(data, size);
        return true;
    }
    bool diskFull() const override { return false; }
    QString errorString() const override { return {}; }

private:
    std::vector<QByteArray>* blocks_;
};

// The bytes of a text as the code page gives them, character by character (no surrogates here).
QByteArray referenceBytes(const QString& text) {
    // The expected bytes are built one character at a time through fromUnicode, apart from the
    // writer's own encode.
    QByteArray bytes;
    for (const QChar c : text)
        bytes += char(interchange::cp1252::fromUnicode(c.unicode()));
    return bytes;
}

TEST_F(TlxFileTest, RowsOfEveryLengthCrossTheWriteBlocksWhole) {
    // Rows from empty fields to one far larger than a block, in texts of one byte a character
    // whatever their code (ASCII, Latin-1, the code page's own, none at all): the blocks handed
    // over join into exactly the rows, however the rows fall across them. Every third row is made
    // apart, by a file that is not open (AppendRowTo), and written as made (UpdateMade).
    const QString pieces[] = {QStringLiteral("Fitted the units "), QStringLiteral("caf\u00e9 "),
                              QStringLiteral("\u20ac\u201c\u0160\u201d "), QStringLiteral("\u4e2d\u6587 "),
                              QString()};
    std::vector<QByteArray> blocks;
    ASSERT_TRUE(file.OpenSink(std::make_unique<BlockSink>(&blocks)));
    QByteArray expected;
    interchange::CTLXFile apart;
    for (int row = 0; row < 1200; ++row) {
        // Rows 2, 5, 8 and so on are made in the second, unopened file.
        const bool made = row % 3 == 2;
        interchange::CTLXFile& target = made ? apart : file;
        target.AddNew();
        QByteArray line;
        // Rows have from 1 to 13 fields. For example, row 2 has three fields, and its field 0
        // repeats (14 + 0) % 40 = 14 pieces.
        const int fields = 1 + row % 13;
        for (int f = 0; f < fields; ++f) {
            QString text;
            const int repeat = row == 700 && f == 0 ? 20000 : (row * 7 + f * 3) % 40;
            for (int r = 0; r < repeat; ++r)
                text += pieces[(row + f + r) % std::size(pieces)];
            // Fields are set out of order, some twice: the last value counts.
            if (f % 4 == 1)
                target.SetCol(f, QStringLiteral("overwritten"));
            // Odd fields end with the text. Even fields are first set to null, then overwritten
            // with the text just below, so every field ends holding its text.
            target.SetCol(f, f % 2 ? QVariant(text) : QVariant());
            if (f % 2 == 0)
                target.SetCol(f, text);
            line += (f > 0 ? "\t" : "") + referenceBytes(text);
        }
        expected += line + "\r\n";
        if (made) {
            // AppendRowTo must add to the bytes already there. The first 12 bytes, "kept before ",
            // are cut off so that UpdateMade receives only the row.
            QByteArray bytes = "kept before ";
            apart.AppendRowTo(bytes);
            ASSERT_TRUE(bytes.startsWith("kept before ")) << row;
            ASSERT_TRUE(file.UpdateMade(QByteArrayView(bytes).sliced(12))) << row;
        } else {
            ASSERT_TRUE(target.Update()) << row;
        }
    }
    ASSERT_TRUE(file.CloseFile());
    // More than four blocks are required, so that rows do fall across block edges.
    ASSERT_GT(blocks.size(), 4u) << "the rows must span several blocks";
    QByteArray written;
    for (const QByteArray& block : blocks)
        written += block;
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

struct FieldCase {
    const char* name;
    QVariant value;
    QByteArray bytes;
};

TEST_F(TlxFileTest, EveryKindOfValueIsWrittenAsItsText) {
    // Worked cases: the euro sign becomes byte 0x80. A surrogate pair outside the basic plane
    // becomes a single ?. A lone surrogate also becomes ?. A boolean is written as true.
    const std::vector<FieldCase> cases = {
        {"null", QVariant(), ""},
        {"null text", QVariant(QString()), ""},
        {"empty text", QVariant(QStringLiteral("")), ""},
        {"ASCII with tab and quotes", QVariant(QStringLiteral("a\"b\tc'd")), "a\"b\tc'd"},
        {"Latin-1", QVariant(QStringLiteral("\u00e9\u00ff\u00a0\u00c0")), "\xe9\xff\xa0\xc0"},
        {"the code page's own", QVariant(QStringLiteral("\u20ac\u201a\u0192\u2122\u0178")),
         "\x80\x82\x83\x99\x9f"},
        {"undefined bytes as controls", QVariant(QStringLiteral("\u0081\u008d\u009d")), "\x81\x8d\x9d"},
        {"outside the code page", QVariant(QStringLiteral("\u4e2d\u0100x")), "??x"},
        {"beyond the basic plane", QVariant(QStringLiteral("a\U0001F600b")), "a?b"},
        {"a lone high surrogate", QVariant(QString(QChar(0xD83D)) + QLatin1Char('x')), "?x"},
        {"a lone high surrogate at the end", QVariant(QStringLiteral("x") + QChar(0xD83D)), "x?"},
        {"a lone low surrogate", QVariant(QString(QChar(0xDE00)) + QLatin1Char('x')), "?x"},
        {"line ends kept", QVariant(QStringLiteral("a\r\nb")), "a\r\nb"},
        {"integer", QVariant(qint64(-42)), "-42"},
        {"number", QVariant(2.5), "2.5"},
        {"boolean", QVariant(true), "true"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool asText : {false, true}) {
            // Text values run twice, once as the variant and once as a plain string, and must give
            // the same bytes. QVariant(QString()) counts as text too.
            if (asText && c.value.typeId() != QMetaType::QString)
                continue;
            QByteArray written;
            ASSERT_TRUE(file.OpenSink(std::make_unique<FailingSink>(&written, 1 << 20, false)));
            file.AddNew();
            // The value is framed by X and Y so that any stray or missing tab or line end shows in
            // the comparison.
            file.SetCol(0, QStringLiteral("X"));
            if (asText)
                file.SetCol(1, c.value.toString());
            else
                file.SetCol(1, c.value);
            file.SetCol(2, QStringLiteral("Y"));
            ASSERT_TRUE(file.Update());
            ASSERT_TRUE(file.CloseFile());
            EXPECT_EQ(written, "X\t" + c.bytes + "\tY\r\n");
            EXPECT_EQ(interchange::cp1252::encode(c.value.toString()), c.bytes);
        }
    }
}

TEST_F(TlxFileTest, UpdateOfARowWithoutFieldsIsAnError) {
    // A row with no fields makes both Update and AppendRowTo throw, and AppendRowTo leaves the
    // target bytes untouched.
    ASSERT_TRUE(file.OpenFile(tempPath(QStringLiteral("out.tlx")), false));
    file.AddNew();
    EXPECT_THROW(file.Update(), interchange::TlxFileError);
    QByteArray made;
    EXPECT_THROW(file.AppendRowTo(made), interchange::TlxFileError);
    EXPECT_TRUE(made.isEmpty());
}

TEST_F(TlxFileTest, UpdateWhileReadingWritesNothing) {
    // While the file is open for reading, both Update and UpdateMade return false.
    openBytes("a\r\n");
    file.AddNew();
    file.SetCol(0, QStringLiteral("x"));
    EXPECT_FALSE(file.Update());
    EXPECT_FALSE(file.UpdateMade("x\r\n"));
}

struct HeaderCase {
    const char* name;
    std::optional<std::pair<QString, int>> company;
    QByteArray dataRow;
};

TEST_F(TlxFileTest, TimerHeaderBlock) {
    const std::vector<HeaderCase> cases = {
        {"no company", std::nullopt, "TIMERHDR\t 9\t 0\t???\tN\tY\t0\r\n"},
        {"company", std::make_pair(QStringLiteral("Caf\u00e9 \u20ac Co"), 1012345678),
         "TIMERHDR\t 9\t 0\tCaf\xe9 \x80 Co\tN\tY\t1012345678\r\n"},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a fresh copy of the template, and the database is closed at the end of
        // the case, so no company row carries over.
        openAsTimerFile(copyTemplate(QStringLiteral("Header.tdb")));
        if (c.company) {
            dao::Recordset rs =
                App().TimerDB.OpenRecordset(QStringLiteral("Company Info"), dao::dbOpenDynaset);
            rs.AddNew();
            rs.setValue(QStringLiteral("CompanyName"), c.company->first);
            rs.setValue(QStringLiteral("CompanyID"), c.company->second);
            rs.Update();
            rs.Close();
        }
        const QString path = tempPath(QStringLiteral("header.tlx"));
        ASSERT_TRUE(file.OpenFile(path, false));
        EXPECT_TRUE(file.WriteHeader());
        EXPECT_TRUE(file.CloseFile());
        EXPECT_EQ(readAll(path),
                  "!TIMERHDR\tVER\tREL\tCOMPANYNAME\tIMPORTEDBEFORE\tFROMTIMER\tCOMPANYCREATETIME\r\n" +
                      c.dataRow);
        App().TimerDB.Close();
    }
}

TEST_F(TlxFileTest, WriteHeaderNeedsAFileOpenForWriting) {
    // False both with nothing open and with a file open for reading.
    EXPECT_FALSE(file.WriteHeader());
    openBytes("a\r\n");
    EXPECT_FALSE(file.WriteHeader());
}

struct WriteFailureCase {
    const char* name;
    bool diskFull;
    int secondLine;
};

TEST_F(TlxFileTest, AWriteFailureShowsWhy) {
    // Rows "ROW\tN\r\n" take 7 to 10 bytes each, 98890 bytes for all 10000, so the 20000-byte
    // capacity always runs out before the loop ends.
    const std::vector<WriteFailureCase> cases = {{"disk full", true, 2020}, {"other error", false, 2021}};
    for (const WriteFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        QByteArray written;
        ASSERT_TRUE(file.OpenSink(std::make_unique<FailingSink>(&written, 20000, c.diskFull)));
        messages.answerNext(platform::vbOK);
        bool failed = false;
        int rows = 0;
        QByteArray expected;
        // Rows are written out in blocks: the failure shows at the Update that writes a block.
        for (; rows < 10000 && !failed; ++rows) {
            file.AddNew();
            file.SetCol(0, QStringLiteral("ROW"));
            file.SetCol(1, QString::number(rows));
            expected += "ROW\t" + QByteArray::number(rows) + "\r\n";
            failed = !file.Update();
        }
        // Exactly the capacity reached the sink, and it is a prefix of the rows in order. The
        // first message joins resource 2019, a CR and the case's second line.
        EXPECT_TRUE(failed);
        EXPECT_EQ(written.size(), 20000);
        EXPECT_TRUE(expected.startsWith(written)) << "what reached the file is the rows as written";
        EXPECT_FALSE(file.Update()) << "nothing is reported written after a failure";
        EXPECT_FALSE(file.CloseFile());
        ASSERT_EQ(messages.prompts().size(), 1u) << "the failure is shown once";
        EXPECT_EQ(messages.prompts()[0].text,
                  LoadResString(2019) + QLatin1Char('\r') + LoadResString(c.secondLine));
        EXPECT_EQ(messages.prompts()[0].buttons, platform::vbCritical);
    }
}

TEST_F(TlxFileTest, TheLastBlockFailingShowsAtClose) {
    QByteArray written;
    // The row TIMEACT\r\n is 9 bytes against a capacity of 4. Update only buffers it and succeeds,
    // and the failing write comes at CloseFile.
    ASSERT_TRUE(file.OpenSink(std::make_unique<FailingSink>(&written, 4, true)));
    file.AddNew();
    file.SetCol(0, QStringLiteral("TIMEACT"));
    EXPECT_TRUE(file.Update());
    messages.answerNext(platform::vbOK, LoadResString(2020));
    EXPECT_FALSE(file.CloseFile());
}

TEST_F(TlxFileTest, WritingToAFullDevice) {
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    // The open succeeds, but every write fails with no space. The answer is queued before
    // CloseFile, which writes the buffered row.
    ASSERT_TRUE(file.OpenFile(QStringLiteral("/dev/full"), false));
    file.AddNew();
    file.SetCol(0, QStringLiteral("TIMEACT"));
    file.Update();
    messages.answerNext(platform::vbOK, LoadResString(2020));
    EXPECT_FALSE(file.CloseFile());
}

// ---------------------------------------------------------------------------------------------
// The code page

TEST_F(TlxFileTest, EveryByteIsReadAndWrittenBackUnchanged) {
    QByteArray bytes;
    // Each of the 255 rows is byte b, a tab, x, then b again. CR is left out because it would end
    // the line, while a line feed stays text inside its row.
    for (int b = 0; b < 256; ++b) {
        if (b == '\r')
            continue;
        bytes += char(b);
        bytes += "\tx" + QByteArray(1, char(b)) + "\r\n";
    }
    openBytes(bytes);
    const std::vector<QString> rows = allRows();
    ASSERT_EQ(rows.size(), 255u);
    const QString path = tempPath(QStringLiteral("bytes.tlx"));
    CTLXFile out;
    ASSERT_TRUE(out.OpenFile(path, false));
    // Each row is written back whole as one field, its tabs included, so the output must equal the
    // input bytes exactly.
    for (const QString& row : rows) {
        out.AddNew();
        out.SetCol(0, row);
        ASSERT_TRUE(out.Update());
    }
    ASSERT_TRUE(out.CloseFile());
    EXPECT_EQ(readAll(path), bytes);
}

struct CodePageCase {
    unsigned char byte;
    char16_t ch;
};

TEST(CodePage, WindowsCharactersMapBothWays) {
    // Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to the control characters of the same number, both
    // ways.
    const std::vector<CodePageCase> cases = {
        {0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
        {0x9D, 0x009D}, {0x93, 0x201C}, {0x94, 0x201D}, {0x96, 0x2013}, {0x9F, 0x0178},
        {0xB0, 0x00B0}, {0xE9, 0x00E9}, {0x41, u'A'},   {0x00, 0},      {0xFF, 0x00FF},
    };
    for (const CodePageCase& c : cases) {
        EXPECT_EQ(interchange::cp1252::toUnicode(c.byte), c.ch) << int(c.byte);
        EXPECT_EQ(interchange::cp1252::fromUnicode(c.ch), c.byte) << int(c.byte);
    }
}

TEST(CodePage, CharactersOutsideThePageAreWrittenAsQuestionMarks) {
    // Each character outside the page becomes one ?, and a surrogate pair counts as one character.
    EXPECT_EQ(interchange::cp1252::encode(u"a\u0100b\u4E2Dc"), QByteArray("a?b?c"));
    EXPECT_EQ(interchange::cp1252::encode(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"))
        << "one mark for a character beyond the basic plane";
    // U+0080 cannot be encoded because byte 0x80 is taken by the euro sign, while U+0081 maps to
    // byte 0x81.
    EXPECT_FALSE(interchange::cp1252::canEncode(0x0080));
    EXPECT_TRUE(interchange::cp1252::canEncode(0x0081));
}

} // namespace
