// Window placement, one-time message switches, twips and the single-instance lock.

#include "platform/settings.h"
#include "platform/singleinstance.h"
#include "platform/twips.h"
#include "store/access.h"
#include "store/state.h"
#include "test_support.h"
#include "ui/onetime.h"
#include "ui/winpos.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;
using platform::pixelsToTwips;
using platform::twipsToPixels;

namespace {

// ---------------------------------------------------------------------------------------------
// Twips

struct TwipsCase {
    // Twips count passed to twipsToPixels.
    int twips;
    // Pixel count expected back, rounded to the nearest whole pixel.
    int pixels;
};

class TwipsToPixels : public ::testing::TestWithParam<TwipsCase> {};

TEST_P(TwipsToPixels, RoundsToTheNearestPixel) {
    EXPECT_EQ(twipsToPixels(GetParam().twips), GetParam().pixels);
}

// The cases fit 15 twips to a pixel, rounded to the nearest: 7 twips is 0.47 pixel and gives 0, 8
// is 0.53 and gives 1, 100 is 6.67 and gives 7, 7785 is exactly 519. Negative counts round the
// same way on their own side of zero, so -7 gives 0 and -8 gives -1.
INSTANTIATE_TEST_SUITE_P(Cases, TwipsToPixels,
                         ::testing::Values(TwipsCase{0, 0}, TwipsCase{7, 0}, TwipsCase{8, 1},
                                           TwipsCase{15, 1}, TwipsCase{100, 7}, TwipsCase{-100, -7},
                                           TwipsCase{-480, -32}, TwipsCase{-7, 0}, TwipsCase{-8, -1},
                                           TwipsCase{7785, 519}, TwipsCase{-48000, -3200}));

// Pixels turned into twips and back must return the same count, negative ones included, so saving
// and restoring a placement never drifts by a pixel.
TEST(Twips, PixelsComeBackUnchanged) {
    for (int pixels : {-3200, -32, -1, 0, 1, 7, 144, 519, 1920})
        EXPECT_EQ(twipsToPixels(pixelsToTwips(pixels)), pixels) << pixels;
}

// ---------------------------------------------------------------------------------------------
// CWinPos

// A window may stand out 480 twips beyond each edge of the screen; the limits are the screen's
// size in twips plus that margin.
class PlacementTest : public ChronelTest {
protected:
    // Each test reads the primary screen's available area and fails at once if it is below 640 by
    // 480. The limits follow from it, for example a 1920 pixel wide area gives 28800 + 480 = 29280
    // twips. The object name "CustList" is the settings section that SavePos and GetPos use by
    // default.
    void SetUp() override {
        ChronelTest::SetUp();
        area = QGuiApplication::primaryScreen()->availableGeometry();
        ASSERT_GE(area.width(), 640);
        ASSERT_GE(area.height(), 480);
        limitX = pixelsToTwips(area.width()) + 480;
        limitY = pixelsToTwips(area.height()) + 480;
        form.setObjectName(QStringLiteral("CustList"));
    }

    // Writes the four placement values as decimal strings under the application's name, in one
    // section; a test may then overwrite one key with a bad value.
    void store(const QString& section, int left, int top, int height, int width) {
        SaveSetting(App().AppName, section, QStringLiteral("Left"), QString::number(left));
        SaveSetting(App().AppName, section, QStringLiteral("Top"), QString::number(top));
        SaveSetting(App().AppName, section, QStringLiteral("Height"), QString::number(height));
        SaveSetting(App().AppName, section, QStringLiteral("Width"), QString::number(width));
    }

    // Never shown unless a test shows it, so its frame geometry is compared directly with the
    // geometry set on it.
    QWidget form;
    // Available geometry of the primary screen, used for the limits and as the centring target.
    QRect area;
    // Horizontal limit in twips: screen width in twips plus the 480 twip margin.
    int limitX = 0;
    // Vertical limit in twips: screen height in twips plus the 480 twip margin.
    int limitY = 0;
};

// Every pixel value is stored times 15: 20, 30, 300 and 200 pixels give Left 300, Top 450, Width
// 4500 and Height 3000 twips.
TEST_F(PlacementTest, SavePosWritesTwipsUnderTheFormsName) {
    form.setGeometry(20, 30, 300, 200);
    CWinPos::SavePos(&form);
    EXPECT_EQ(setting(QStringLiteral("CustList"), QStringLiteral("Left")), QStringLiteral("300"));
    EXPECT_EQ(setting(QStringLiteral("CustList"), QStringLiteral("Top")), QStringLiteral("450"));
    EXPECT_EQ(setting(QStringLiteral("CustList"), QStringLiteral("Height")), QStringLiteral("3000"));
    EXPECT_EQ(setting(QStringLiteral("CustList"), QStringLiteral("Width")), QStringLiteral("4500"));
}

// SavePosEx writes to the section "<name> <description>", so the same form keeps one placement per
// description and the plain "CurrentJob" section gets no Width. GetPosEx then restores the
// "Expanded" placement although the form was last left in its shrunk geometry.
TEST_F(PlacementTest, ADescriptionMakesItsOwnSection) {
    form.setObjectName(QStringLiteral("CurrentJob"));
    form.setGeometry(10, 10, 519, 144);
    CWinPos::SavePosEx(&form, QStringLiteral("Expanded"));
    form.setGeometry(40, 50, 300, 60);
    CWinPos::SavePosEx(&form, QStringLiteral("Shrunk"));
    EXPECT_EQ(setting(QStringLiteral("CurrentJob Expanded"), QStringLiteral("Width")),
              QStringLiteral("7785"));
    EXPECT_EQ(setting(QStringLiteral("CurrentJob Shrunk"), QStringLiteral("Width")), QStringLiteral("4500"));
    EXPECT_EQ(setting(QStringLiteral("CurrentJob"), QStringLiteral("Width")), QStringLiteral("<missing>"));

    CWinPos::GetPosEx(&form, QStringLiteral("Expanded"));
    EXPECT_EQ(form.frameGeometry(), QRect(10, 10, 519, 144));
}

// The form is moved and resized in between, so the expected rectangle can only come from the
// stored values.
TEST_F(PlacementTest, APlacementComesBackAsSaved) {
    form.setGeometry(120, 90, 410, 230);
    CWinPos::SavePos(&form);
    form.setGeometry(0, 0, 100, 100);
    CWinPos::GetPos(&form);
    EXPECT_EQ(form.frameGeometry(), QRect(120, 90, 410, 230));
}

// A shown window has a frame around it: the frame's top-left and the client size are what must
// come back, not the client's own position.
TEST_F(PlacementTest, AShownWindowComesBackWithItsFrameWhereItWas) {
    form.setGeometry(120, 90, 410, 230);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect frame = form.frameGeometry();
    const QSize size = form.size();
    CWinPos::SavePos(&form);
    form.move(0, 0);
    form.resize(100, 100);
    CWinPos::GetPos(&form);
    EXPECT_EQ(form.frameGeometry().topLeft(), frame.topLeft());
    EXPECT_EQ(form.size(), size);
}

// With no section stored, GetPos leaves the geometry exactly as it was.
TEST_F(PlacementTest, NothingStoredKeepsTheCurrentPlacement) {
    form.setGeometry(45, 75, 300, 200);
    CWinPos::GetPos(&form);
    EXPECT_EQ(form.frameGeometry(), QRect(45, 75, 300, 200));
}

// Only the unreadable Left falls back to the current 45 pixels; the other three keys hold 1500
// twips, which is 100 pixels each, giving the rectangle 45, 100, 100, 100.
TEST_F(PlacementTest, AValueThatIsNoNumberKeepsTheCurrentOne) {
    form.setGeometry(45, 75, 300, 200);
    store(QStringLiteral("CustList"), 1500, 1500, 1500, 1500);
    SaveSetting(App().AppName, QStringLiteral("CustList"), QStringLiteral("Left"), QStringLiteral("wide"));
    CWinPos::GetPos(&form);
    EXPECT_EQ(form.frameGeometry(), QRect(45, 100, 100, 100));
}

// A stored coordinate, either as it is or counted from where the window's far edge meets the limit
// (limit - extent + value).
struct Coord {
    // Twips, or the offset from the limit when fromLimit is set.
    int value;
    bool fromLimit = false;
    // For example, with limitX 29280, width 4500 and value 15 the left edge is 24795 twips and the
    // right edge 29295, one pixel past the limit.
    int resolve(int limit, int extent) const { return fromLimit ? limit - extent + value : value; }
};

struct OffScreenCase {
    // Test name suffix.
    const char* name;
    // Stored left and top coordinates, before resolving against the limits.
    Coord left, top;
    int height, width;      // twips
    // Each axis is judged on its own: a left edge out of bounds does not reset the top.
    bool leftKept, topKept; // else put at 100 twips
};

class PlacementOffScreen : public PlacementTest, public ::testing::WithParamInterface<OffScreenCase> {};

// The stored size is always applied; only the position may be replaced, by 100 twips on the axis
// found out of bounds.
TEST_P(PlacementOffScreen, ComesBackOnTheScreen) {
    const OffScreenCase& c = GetParam();
    const int left = c.left.resolve(limitX, c.width);
    const int top = c.top.resolve(limitY, c.height);
    store(QStringLiteral("CustList"), left, top, c.height, c.width);
    CWinPos::GetPos(&form);
    const int expectedLeft = c.leftKept ? left : 100;
    const int expectedTop = c.topKept ? top : 100;
    EXPECT_EQ(form.frameGeometry().topLeft(),
              QPoint(twipsToPixels(expectedLeft), twipsToPixels(expectedTop)));
    EXPECT_EQ(form.size(), QSize(twipsToPixels(c.width), twipsToPixels(c.height)));
}

// -480 is exactly on the margin and is kept, -495 is one pixel (15 twips) further and is replaced.
// The far-edge cases put the edge exactly on the limit (offset 0) or one pixel past it (offset
// 15). With a height or width of 0 the near edge itself lies past the limit, so it is the
// position, not the extent, that gets rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementOffScreen,
    ::testing::Values(OffScreenCase{"OnScreen", {1500}, {1200}, 3000, 4500, true, true},
                      OffScreenCase{"LeftAtTheMargin", {-480}, {1200}, 3000, 4500, true, true},
                      OffScreenCase{"LeftBeyondTheMargin", {-495}, {1200}, 3000, 4500, false, true},
                      OffScreenCase{"TopAtTheMargin", {1500}, {-480}, 3000, 4500, true, true},
                      OffScreenCase{"TopBeyondTheMargin", {1500}, {-495}, 3000, 4500, true, false},
                      OffScreenCase{"Minimised", {-48000}, {-48000}, 3000, 4500, false, false},
                      OffScreenCase{"BottomAtTheMargin", {1500}, {0, true}, 3000, 4500, true, true},
                      OffScreenCase{"BottomBeyondTheMargin", {1500}, {15, true}, 3000, 4500, true, false},
                      OffScreenCase{"TopBelowTheScreen", {1500}, {15, true}, 0, 4500, true, false},
                      OffScreenCase{"RightAtTheMargin", {0, true}, {1200}, 3000, 4500, true, true},
                      OffScreenCase{"RightBeyondTheMargin", {15, true}, {1200}, 3000, 4500, false, true},
                      OffScreenCase{"LeftRightOfTheScreen", {15, true}, {1200}, 3000, 0, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct CenterCase {
    // Test name suffix.
    const char* name;
    // Window state set before Center is called.
    Qt::WindowState state;
    // Whether Center is expected to move the window.
    bool moved;
};

class PlacementCenter : public PlacementTest, public ::testing::WithParamInterface<CenterCase> {};

// Centring is checked to within one pixel, since halving an odd difference loses half a pixel; a
// minimised or maximised window must keep its frame unchanged.
TEST_P(PlacementCenter, CentresOnlyANormalWindow) {
    form.setGeometry(10, 20, 300, 200);
    form.setWindowState(GetParam().state);
    const QRect before = form.frameGeometry();
    CWinPos::Center(&form);
    const QRect after = form.frameGeometry();
    if (GetParam().moved) {
        EXPECT_LE(std::abs(after.center().x() - area.center().x()), 1) << after.x();
        EXPECT_LE(std::abs(after.center().y() - area.center().y()), 1) << after.y();
    } else {
        EXPECT_EQ(after, before);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementCenter,
                         ::testing::Values(CenterCase{"Normal", Qt::WindowNoState, true},
                                           CenterCase{"Minimised", Qt::WindowMinimized, false},
                                           CenterCase{"Maximised", Qt::WindowMaximized, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// COneTime

class OneTimeTest : public ChronelTest {
protected:
    // Each test opens a fresh copy of the template as its timer file, so no switch starts out
    // stored.
    void SetUp() override {
        ChronelTest::SetUp();
        openAsTimerFile(copyTemplate());
    }
    static QString stored(const QString& guide) {
        return CPrefs::GetStrSetting(QStringLiteral("Prefs - One Time Messages"), guide,
                                     QStringLiteral("<none>"));
    }
};

// In a new file nothing is stored, and IsEnabled treats a missing value as enabled.
TEST_F(OneTimeTest, EveryGuideIsEnabledInANewFile) {
    for (const char* guide : {"ImportGuide", "ExportGuide", "UseActGuide"}) {
        EXPECT_EQ(stored(QString::fromLatin1(guide)), QStringLiteral("<none>")) << guide;
        EXPECT_TRUE(COneTime::IsEnabled(QString::fromLatin1(guide))) << guide;
    }
}

// The widget overloads take the key from the object name; setting one switch must not touch the
// others.
TEST_F(OneTimeTest, TheFormsNameChoosesTheSwitch) {
    QWidget exportGuide;
    exportGuide.setObjectName(QStringLiteral("ExportGuide"));
    COneTime::SetStatus(&exportGuide, 1);
    EXPECT_FALSE(COneTime::IsEnabled(&exportGuide));
    EXPECT_EQ(stored(QStringLiteral("ExportGuide")), QStringLiteral("N"));
    EXPECT_TRUE(COneTime::IsEnabled(QStringLiteral("ImportGuide")));
    EXPECT_TRUE(COneTime::IsEnabled(QStringLiteral("UseActGuide")));
}

struct StatusCase {
    // Checkbox state passed to SetStatus.
    int state;
    // Text expected in the settings afterwards.
    const char* stored;
    // Whether IsEnabled is expected to report the message as shown.
    bool enabled;
};

class OneTimeStatus : public OneTimeTest, public ::testing::WithParamInterface<StatusCase> {};

// Only the state 1 stores "N" and disables; 0 and the unexpected -1 both store "Y".
TEST_P(OneTimeStatus, OnlyATickedBoxTurnsTheMessageOff) {
    const StatusCase& c = GetParam();
    // Start from the opposite of what is expected, so the write is seen.
    COneTime::SetStatus(QStringLiteral("ImportGuide"), c.enabled ? 1 : 0);
    // The write under test, coming after the priming write.
    COneTime::SetStatus(QStringLiteral("ImportGuide"), c.state);
    EXPECT_EQ(stored(QStringLiteral("ImportGuide")), QString::fromLatin1(c.stored));
    EXPECT_EQ(COneTime::IsEnabled(QStringLiteral("ImportGuide")), c.enabled);
}

// 1 turns the message off, while 0 and -1 both leave it on.
INSTANTIATE_TEST_SUITE_P(Cases, OneTimeStatus,
                         ::testing::Values(StatusCase{1, "N", false}, StatusCase{0, "Y", true},
                                           StatusCase{-1, "Y", true}));

// ---------------------------------------------------------------------------------------------
// SingleInstance

class SingleInstanceTest : public ChronelTest {
protected:
    // Each test gets its own temporary directory for lock files, so tests never meet each other's
    // locks.
    void SetUp() override {
        ChronelTest::SetUp();
        ASSERT_TRUE(lockDir.isValid());
    }
    QTemporaryDir lockDir;
};

// A holder asking again for a lock it already holds succeeds; a second holder is refused until
// unlock, then granted.
TEST_F(SingleInstanceTest, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    platform::SingleInstance first(lockDir.path());
    platform::SingleInstance second(lockDir.path());
    ASSERT_TRUE(first.tryLock(QStringLiteral("vttimer")));
    EXPECT_TRUE(first.tryLock(QStringLiteral("vttimer")));
    EXPECT_FALSE(second.tryLock(QStringLiteral("vttimer")));
    first.unlock();
    EXPECT_TRUE(second.tryLock(QStringLiteral("vttimer")));
}

// Both objects use the default location rather than the temporary directory, so the lock they
// contend for is the user's one.
TEST_F(SingleInstanceTest, TheDefaultLockIsSharedByEveryCopyOfTheUser) {
    platform::SingleInstance first;
    platform::SingleInstance second;
    ASSERT_TRUE(first.tryLock(QStringLiteral("vttimer")));
    EXPECT_FALSE(second.tryLock(QStringLiteral("vttimer")));
}

TEST_F(SingleInstanceTest, AnotherRunningCopyHoldsTheLockAndADeadOnesLockIsTakenOver) {
    // Child to parent: reports whether the child got the lock.
    int locked[2];
    // Parent to child: the signal to exit.
    int release[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(release), 0);
    // The child leaves through _exit so it never returns into the test framework or runs the
    // destructors it inherited from the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other copy: take the lock, say so, wait, and die without unlocking.
        platform::SingleInstance other(lockDir.path());
        // Sending 'y' or 'n' lets the parent assert that the child really holds the lock before
        // testing its own refusal.
        const char ok = other.tryLock(QStringLiteral("vttimer")) ? 'y' : 'n';
        // Exit codes 2 and 3 tell which pipe step failed; the parent's exit-status check catches
        // either.
        if (write(locked[1], &ok, 1) != 1)
            _exit(2);
        char go = 0;
        if (read(release[0], &go, 1) != 1)
            _exit(3);
        _exit(0);
    }
    char ok = 0;
    // Blocks until the child has tried the lock, so the parent's attempt surely comes after it.
    ASSERT_EQ(read(locked[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');

    platform::SingleInstance self(lockDir.path());
    // Refused while the child is alive and holding the lock.
    EXPECT_FALSE(self.tryLock(QStringLiteral("vttimer")));

    const char go = 'g';
    // Releases the child, then waits for it; a zero exit status proves it ended without calling
    // unlock.
    ASSERT_EQ(write(release[1], &go, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The dead child's lock file is still there, yet the next line must succeed: a file left
    // behind is not enough to refuse the lock.
    EXPECT_TRUE(QFile::exists(self.lockFilePath(QStringLiteral("vttimer"))));

    EXPECT_TRUE(self.tryLock(QStringLiteral("vttimer")));
    // The parent closes all four pipe ends, including those the child used.
    for (int fd : {locked[0], locked[1], release[0], release[1]})
        close(fd);
}

} // namespace

namespace {

struct UnplacedCase {
    const char* name;
    bool parent;      // the window belongs to another window
    bool parentShown; // which is on the screen
    bool stored;      // a place is stored
};

class PlacementUnplaced : public PlacementTest, public ::testing::WithParamInterface<UnplacedCase> {};

// A window never shown nor moved stands at 0, 0: with nothing stored it opens centred over the
// window it belongs to (or the screen), not in the corner; a stored place still wins.
TEST_P(PlacementUnplaced, OpensCentredUnlessAPlaceIsStored) {
    // The owner lies inside the available area, 200 and 150 pixels in from its corner.
    const UnplacedCase& c = GetParam();
    QWidget owner;
    owner.setGeometry(area.x() + 200, area.y() + 150, 400, 300);
    // Left hidden otherwise, so centring has to fall back to the screen.
    if (c.parentShown) {
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }
    // A dialog window, owned by the 400 by 300 window or by nothing.
    QWidget dialog(c.parent ? &owner : nullptr, Qt::Dialog);
    dialog.setObjectName(QStringLiteral("EditActModal"));
    // Only resized, never moved, so it still stands at 0, 0 when GetPos runs.
    dialog.resize(200, 100);
    if (c.stored)
        store(QStringLiteral("EditActModal"), 1500, 1200, 1500, 3000);
    CWinPos::GetPos(&dialog);
    if (c.stored) {
        EXPECT_EQ(dialog.pos(), QPoint(twipsToPixels(1500), twipsToPixels(1200)));
        return;
    }
    // The owner's frame counts only when the dialog has an owner and that owner is shown;
    // otherwise the screen's available area is used.
    const QRect over = c.parent && c.parentShown ? owner.frameGeometry() : area;
    EXPECT_EQ(dialog.size(), QSize(200, 100));
    EXPECT_NEAR(dialog.geometry().center().x(), over.center().x(), 1);
    EXPECT_NEAR(dialog.geometry().center().y(), over.center().y(), 1);
    // and it is that place that is saved
    CWinPos::SavePos(&dialog);
    EXPECT_EQ(setting(QStringLiteral("EditActModal"), QStringLiteral("Left")),
              QString::number(pixelsToTwips(dialog.frameGeometry().x())));
}

// Cases cover an owner that is shown, an owner that is hidden, no owner at all, and a stored
// place.
INSTANTIATE_TEST_SUITE_P(Cases, PlacementUnplaced,
                         ::testing::Values(UnplacedCase{"OverItsWindow", true, true, false},
                                           UnplacedCase{"OverTheScreenWhileItsWindowIsHidden", true, false,
                                                        false},
                                           UnplacedCase{"OverTheScreenWithoutAWindow", false, false, false},
                                           UnplacedCase{"AtItsStoredPlace", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
