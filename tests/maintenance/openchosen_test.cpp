// Files chosen in File → Open that are no timer file at all, or a damaged one: what the user is
// told, what is repaired, and what the next start is left to open. The program never ends here.

#include "maintenance/repairflow.h"
#include "maintenance_host.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/access.h"
#include "store/state.h"
#include "test_support.h"

#include <QDir>
#include <QFile>

#include <functional>

using namespace testing_support;
using platform::vbCancel;
using platform::vbOK;
using platform::vbYes;

namespace {

QString res(int n) {
    return LoadResString(n);
}

const QString CR = QStringLiteral("\r");

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Bytes that follow no format.
QByteArray noise(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7919 + 13) % 251);
    return bytes;
}

class OpenChosenTest : public ChronelTest {
protected:
    void SetUp() override {
        ChronelTest::SetUp();
        DamagedFileHandler::install(&flow);
        // Firm.tdb is open when the user chooses another file.
        firm = copySample(QStringLiteral("Firm.tdb"));
        SaveSetting(App().AppName, reg::Startup, reg::Database, firm);
        OpenTimerFile(host);
        ASSERT_TRUE(App().TimerFileOpen);
    }

    // File → Open with the chosen file, then Cancel in the dialog that comes again when it fails.
    void openChosen(const QString& path) {
        fileDialogs.answerNext(path);
        fileDialogs.answerNext(QString());
        EXPECT_NO_THROW(FileOpenDatabase(host)) << "the program does not end";
        EXPECT_EQ(programEnd.ends, 0);
    }

    // What a failed open leaves: no file open, and the next start opens the file that was open.
    void expectNothingOpenAndFirmRemembered() {
        EXPECT_FALSE(App().TimerFileOpen);
        EXPECT_FALSE(App().TimerDB.isOpen());
        EXPECT_EQ(fileDialogs.requests().size(), 2u) << "the dialog came again";
        EXPECT_EQ(setting(reg::Startup, reg::Database), firm);
        EXPECT_EQ(App().TimerFilePath, firm);
    }

    RecordingHost host;
    RepairHost repairUi;
    RepairFlow flow{repairUi};
    QString firm;
};

// ---- files that are no timer file

struct NotTimerCase {
    const char* name; // of the case
    const char* file;
    std::function<QByteArray()> contents;
    int warning; // the wrong-kind question answered Yes first; 0: none
};

void PrintTo(const NotTimerCase& c, std::ostream* os) {
    *os << c.name;
}

class NotATimerFile : public OpenChosenTest, public ::testing::WithParamInterface<NotTimerCase> {};

// They get the message of any file that cannot be opened, and the dialog comes again; no repair
// is offered, and nothing is written to them.
TEST_P(NotATimerFile, GetsTheOpenMessageAndTheDialogAgain) {
    const NotTimerCase& c = GetParam();
    const QString path = tempPath(QString::fromUtf8(c.file));
    writeFile(path, c.contents());
    if (c.warning)
        messages.answerNext(vbYes, res(c.warning));
    messages.answerNext(vbOK);
    openChosen(path);

    const auto& prompts = messages.prompts();
    ASSERT_EQ(prompts.size(), c.warning ? 2u : 1u);
    EXPECT_EQ(prompts.back().text, res(3622) + CR + CR + path + CR + CR + res(3625) + CR + res(3626));
    expectNothingOpenAndFirmRemembered();
    EXPECT_EQ(fileBytes(path), c.contents());
    EXPECT_TRUE(QDir(tempPath(QString())).entryList({QStringLiteral("*damaged*")}).isEmpty())
        << "nothing was taken for a damaged file";
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotATimerFile,
    ::testing::Values(
        NotTimerCase{"Text", "Junk.tdb",
                     [] { return QByteArray("Monday: call Acme about the kitchen job.\n").repeated(200); },
                     0},
        NotTimerCase{"Lists", "Lists.tlx",
                     [] {
                         return QByteArray("!HDR\tPROD\tVER\tREL\tIIFVER\tDATE\tTIME\r\n"
                                           "HDR\tHalvern Accounts\tVersion 5.0\tRelease R1\t1\t"
                                           "3/10/2026\t1015\r\n!CUST\tNAME\r\nCUST\tAcme\r\n");
                     },
                     8013},
        NotTimerCase{"Noise", "Noise.tdb", [] { return noise(64 * 1024); }, 0},
        NotTimerCase{"Empty", "Empty.tdb", [] { return QByteArray(); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- damaged timer files

enum class Damage { HeaderZeroed, PagesNoise };

struct DamagedCase {
    const char* name;
    Damage damage;
    int answer;  // to the question whether to repair
    int outcome; // the message that ends the flow; 0: none
    bool opens;
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedChosenFile : public OpenChosenTest, public ::testing::WithParamInterface<DamagedCase> {};

// A damaged file is offered the repair. Repaired, it opens; cancelled or beyond repair, nothing is
// open, the dialog comes again, and the file the user chose is left as it was.
TEST_P(DamagedChosenFile, IsOfferedTheRepairAndTheProgramGoesOn) {
    const DamagedCase& c = GetParam();
    const QString path = copySample(QStringLiteral("Other.tdb"));
    {
        QByteArray bytes = fileBytes(path);
        if (c.damage == Damage::HeaderZeroed)
            bytes.replace(0, 100, QByteArray(100, '\0'));
        else
            bytes.replace(100, bytes.size() - 100, noise(bytes.size() - 100)); // only the header is whole
        writeFile(path, bytes);
    }
    const QByteArray damaged = fileBytes(path);

    messages.answerNext(c.answer, res(8002));
    if (c.outcome)
        messages.answerNext(vbOK);
    if (c.opens) {
        fileDialogs.answerNext(path);
        EXPECT_NO_THROW(FileOpenDatabase(host));
        EXPECT_EQ(programEnd.ends, 0);
    } else {
        openChosen(path);
    }

    const auto& prompts = messages.prompts();
    ASSERT_EQ(prompts.size(), c.outcome ? 2u : 1u);
    if (c.outcome == 8010) {
        EXPECT_TRUE(prompts[1].text.startsWith(res(8010))) << prompts[1].text.toStdString();
    } else if (c.outcome) {
        EXPECT_EQ(prompts[1].text, res(3622) + CR + CR + path + CR + CR +
                                       QStringLiteral("The file is damaged and could not be repaired.") + CR +
                                       res(3664));
    }
    if (c.opens) {
        ASSERT_TRUE(App().TimerFileOpen);
        EXPECT_EQ(App().TimerFilePath, path);
        EXPECT_EQ(setting(reg::Startup, reg::Database), path);
        EXPECT_GT(App().TimerDB.OpenRecordset(QStringLiteral("Names"), dao::dbOpenTable).RecordCount(), 0);
        EXPECT_EQ(fileBytes(tempPath(QStringLiteral("Other (damaged).tdb"))), damaged)
            << "the damaged original is kept beside";
    } else {
        expectNothingOpenAndFirmRemembered();
        EXPECT_EQ(fileBytes(path), damaged);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, DamagedChosenFile,
                         ::testing::Values(DamagedCase{"Cancelled", Damage::HeaderZeroed, vbCancel, 0, false},
                                           DamagedCase{"Repaired", Damage::HeaderZeroed, vbOK, 8010, true},
                                           DamagedCase{"BeyondRepair", Damage::PagesNoise, vbOK, 3622,
                                                       false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
