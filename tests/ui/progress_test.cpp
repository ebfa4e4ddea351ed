// The percentage bar and the working message.

#include "resources/strings.h"
#include "test_support.h"
#include "ui/percentbar.h"
#include "ui/progresswindow.h"
#include "ui/workingmsg.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QProxyStyle>
#include <QStyleOptionProgressBar>
#include <QTest>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

using namespace testing_support;

namespace {

// 200 by 20 pixels: two pixels per per cent, and the number's text starts at 86.7 pixels and at
// 4 pixels from the top, so rows 0 to 3 hold nothing but the bar.
constexpr int kWidth = 200;
// Height of the drawing area in pixels.
constexpr int kHeight = 20;
// Whole part of 86.7, so columns 0 to 85 can hold no pixel of the number.
constexpr int kTextLeft = 86;
// First row the number can reach.
constexpr int kTextTop = 4;

// Flips the red, green and blue bits and keeps alpha, as an inverting draw does to a pixel; white
// 0xffffffff becomes 0xff000000.
QRgb inverted(QRgb c) {
    return c ^ 0x00ffffffu;
}

class PercentBarTest : public ChronelTest {
protected:
    // The picture is named and sized to 200 by 20 before the bar is given it, and is set to draw
    // by inverting. The background colour is read with alpha forced opaque so it compares with
    // pixel().
    void SetUp() override {
        ChronelTest::SetUp();
        picture.setObjectName(QStringLiteral("Picture1"));
        picture.resize(kWidth, kHeight);
        picture.setInvertDrawing(true);
        background = picture.backColor().rgb() | 0xff000000u;
        bar.Picture(&picture);
    }

    // Alpha is forced opaque so comparisons look only at the colour.
    QRgb pixel(int x, int y) const { return picture.image().pixel(x, y) | 0xff000000u; }

    // Rows above the text show the bar alone: inverted up to the percentage, background after it.
    void expectBarRowsShow(int percentage) {
        for (int y = 0; y < kTextTop; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // For example, 42 per cent fills columns 0 to 83, since 42 * 200 / 100 = 84.
                const QRgb expected = x < percentage * kWidth / 100 ? inverted(background) : background;
                ASSERT_EQ(pixel(x, y), expected) << "pixel " << x << "," << y << " at " << percentage << "%";
            }
    }

    // Pixels of the number that lie beyond the bar, which differ from the background.
    int textPixelsRightOfBar(int percentage) const {
        // Counts from the first column past the bar to the right edge, in the rows the number can
        // occupy.
        int n = 0;
        for (int y = kTextTop; y < kHeight; ++y)
            for (int x = percentage * kWidth / 100; x < kWidth; ++x)
                n += pixel(x, y) != background;
        return n;
    }

    // True only if every pixel still has the background colour.
    bool blank() const {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (pixel(x, y) != background)
                    return false;
        return true;
    }

    // The drawing surface the bar paints on.
    PictureBox picture;
    // The bar under test, attached to picture in SetUp.
    PercentBar bar;
    // Opaque background colour of the picture, taken in SetUp.
    QRgb background = 0;
};

// Zero per cent on a fresh bar is not drawn at all, and the surface stays blank.
TEST_F(PercentBarTest, AFreshBarGivenProgressZeroDrawsNothing) {
    bar.ShowProgress(0);
    EXPECT_EQ(bar.drawCount(), 0);
    EXPECT_TRUE(blank());
}

TEST_F(PercentBarTest, RangeTwoHundredDrawsOnlyWhenTheRoundedPercentageChanges) {
    // 200 steps make each step half a per cent.
    bar.Range(200);
    struct Step {
        int count;
        int draws;      // total draws after this step
        int percentage; // last percentage drawn
    };
    // 0.5 -> 0, 1 -> 1, 1.5 -> 2, 2 -> 2, 2.5 -> 2, 3 -> 3
    const Step steps[] = {{1, 0, 0}, {2, 1, 1}, {3, 2, 2}, {4, 2, 2}, {5, 2, 2}, {6, 3, 3}};
    // PlusPlus returns the new count; draws is cumulative, so an unchanged value means the step
    // was not drawn.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.count);
        EXPECT_EQ(bar.PlusPlus(), step.count);
        EXPECT_EQ(bar.drawCount(), step.draws);
        EXPECT_EQ(bar.lastPercentage(), step.percentage);
        // Before the first drawing the whole surface, not only the bar rows, is still background.
        if (step.draws == 0) {
            EXPECT_TRUE(blank());
        } else {
            expectBarRowsShow(step.percentage);
        }
    }
}

// At 42 per cent the bar ends at column 84; columns 84 and 85 must stay background in every row,
// because the number begins at 86.7.
TEST_F(PercentBarTest, TheNumberIsShownRightOfTheBar) {
    bar.ShowProgress(42);
    expectBarRowsShow(42);
    EXPECT_GT(textPixelsRightOfBar(42), 10);
    // The number starts at 43.3 of the 100 units.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 42 * kWidth / 100; x < kTextLeft; ++x)
            EXPECT_EQ(pixel(x, y), background) << x << "," << y;
}

// At 100 per cent every pixel is either the inverted background or the background, and background
// pixels can only be the number's, lying at or right of column 86 and at or below row 4.
TEST_F(PercentBarTest, AFullBarInvertsEverythingAndShowsTheNumberInTheBackgroundColour) {
    bar.ShowProgress(100);
    expectBarRowsShow(100);
    int numberPixels = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const QRgb p = pixel(x, y);
            ASSERT_TRUE(p == inverted(background) || p == background) << x << "," << y;
            if (p == background) {
                ++numberPixels;
                EXPECT_GE(x, kTextLeft);
                EXPECT_GE(y, kTextTop);
            }
        }
    EXPECT_GT(numberPixels, 10);
}

// Without a clear, inverting columns 0 to 59 again after the 80 per cent drawing would turn them
// back to background and leave columns 60 to 159 inverted, so the check for 30 per cent would
// fail.
TEST_F(PercentBarTest, EachDrawingStartsFromAClearArea) {
    bar.ShowProgress(80);
    bar.ShowProgress(30);
    expectBarRowsShow(30);
}

// Values above 100 per cent or below 0, the int extremes included, are ignored entirely: no draw,
// no new last percentage and no change to the image.
TEST_F(PercentBarTest, ProgressBeyondTheRangeKeepsTheLastDrawing) {
    bar.ShowProgress(50);
    const QImage before = picture.image().copy();
    for (int progress : {101, 150, std::numeric_limits<int>::max(), -1, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(progress);
        bar.ShowProgress(progress);
        EXPECT_EQ(bar.drawCount(), 1);
        EXPECT_EQ(bar.lastPercentage(), 50);
        EXPECT_EQ(picture.image(), before);
    }
}

// The queued call can only run if something processes events: ShowProgress(0) draws nothing and
// must not, while the step to 1 per cent draws and lets it run.
TEST_F(PercentBarTest, DrawingLetsPendingEventsRun) {
    bool ran = false;
    QMetaObject::invokeMethod(
        &picture, [&ran] { ran = true; }, Qt::QueuedConnection);
    bar.ShowProgress(0); // nothing to draw: nothing else runs either
    EXPECT_FALSE(ran);
    bar.PlusPlus();
    EXPECT_TRUE(ran);
}

// Without a picture the count and the percentage still advance, but nothing is drawn.
TEST_F(PercentBarTest, ABarWithoutAPictureCountsAndDrawsNowhere) {
    PercentBar alone;
    EXPECT_EQ(alone.PlusPlus(), 1);
    EXPECT_EQ(alone.lastPercentage(), 1);
    EXPECT_EQ(alone.drawCount(), 0);
}

// The image is resized to the widget's new size, not kept at 200 by 20.
TEST_F(PercentBarTest, TheSurfaceFollowsTheWidgetsSize) {
    picture.resize(300, 30);
    EXPECT_EQ(picture.image().size(), QSize(300, 30));
}

// Rounding of progress / range * 100.
struct RoundingCase {
    // Progress passed to percentageOf.
    int progress;
    // Range passed to percentageOf.
    int range;
    // Expected result; nullopt when there is no percentage.
    std::optional<int> percentage;
};

class PercentageRounding : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(PercentageRounding, HalvesGoToTheEvenNeighbour) {
    const RoundingCase& c = GetParam();
    // The result is a 16 bit integer, hence the clamping cases.
    const std::optional<std::int16_t> got = PercentBar::percentageOf(c.progress, c.range);
    ASSERT_EQ(got.has_value(), c.percentage.has_value());
    if (got) {
        EXPECT_EQ(*got, *c.percentage);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PercentageRounding,
                         ::testing::Values(RoundingCase{1, 200, 0}, RoundingCase{3, 200, 2},
                                           RoundingCase{5, 200, 2}, RoundingCase{7, 200, 4},
                                           RoundingCase{1, 3, 33}, RoundingCase{2, 3, 67},
                                           RoundingCase{9, 200, 4}, RoundingCase{199, 200, 100},
                                           RoundingCase{201, 200, 100}, RoundingCase{-1, 200, 0},
                                           RoundingCase{-3, 200, -2}, RoundingCase{-5, 200, -2},
                                           // far outside 16 bits: held at the limits instead of overflowing
                                           RoundingCase{std::numeric_limits<int>::max(), 1, 32767},
                                           RoundingCase{std::numeric_limits<int>::min(), 1, -32768},
                                           // no range to divide by
                                           RoundingCase{5, 0, std::nullopt}, RoundingCase{0, 0, std::nullopt},
                                           RoundingCase{5, -3, std::nullopt}));

// Range and Count below their minimum warn, and the value is kept all the same.
struct SetterCase {
    const char* name;
    // True tests the range setter, false the count setter.
    bool range; // Range, else Count
    // Value handed to the setter.
    int value;
    int message; // 0: no message
};

class PercentBarSetters : public PercentBarTest, public ::testing::WithParamInterface<SetterCase> {};

// answerNext prepares the OK answer for the one warning expected; Range below 1 warns with message
// 9500 and Count below 0 with 9501, and either way the value is stored. The warning has exactly
// one prompt, with button code 0.
TEST_P(PercentBarSetters, WarnBelowTheMinimumAndStoreTheValue) {
    const SetterCase& c = GetParam();
    if (c.message)
        messages.answerNext(platform::vbOK, LoadResString(c.message));
    if (c.range)
        bar.Range(c.value);
    else
        bar.Count(c.value);
    // The value is stored whether or not it drew a warning.
    EXPECT_EQ(c.range ? bar.range() : bar.count(), c.value);
    if (c.message) {
        ASSERT_EQ(messages.prompts().size(), 1u);
        EXPECT_EQ(messages.prompts()[0].text, LoadResString(c.message));
        EXPECT_EQ(messages.prompts()[0].buttons, 0);
    }
    // Whatever was stored, the bar goes on without failing and draws only a percentage in 0..100.
    for (int i = 0; i < 3; ++i)
        bar.PlusPlus();
    const int p = bar.lastPercentage();
    EXPECT_TRUE(p >= 0 && p <= 100) << p;
    // With a range below 1 percentageOf yields nothing, so three steps draw nothing and the
    // surface stays blank.
    if (c.range && c.value < 1) {
        EXPECT_EQ(bar.drawCount(), 0);
        EXPECT_TRUE(blank());
    }
}

// Range 1 and Count 0 are the lowest values that pass without a warning.
INSTANTIATE_TEST_SUITE_P(Cases, PercentBarSetters,
                         ::testing::Values(SetterCase{"RangeZero", true, 0, 9500},
                                           SetterCase{"RangeNegative", true, -5, 9500},
                                           SetterCase{"RangeOne", true, 1, 0},
                                           SetterCase{"CountMinusOne", false, -1, 9501},
                                           SetterCase{"CountZero", false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The bar of a progress window: the style's frame and track around the inverting bar

class BareProgressWindow : public ProgressWindow {
public:
    // Title, message text, button caption and 320 go to the progress window as they stand.
    BareProgressWindow()
        : ProgressWindow(QStringLiteral("Progress"), QStringLiteral("Working"), QStringLiteral("Cancel"),
                         320) {}

protected:
    // Does nothing, so only the test moves the bar.
    void run() override {}
};

class ProgressWindowBar : public ChronelTest {
protected:
    // The window is shown and exposed before the image is copied, so empty holds the frame and
    // track as first painted. The size checks leave room for distinct edge, inset and middle
    // pixels.
    void SetUp() override {
        ChronelTest::SetUp();
        window = std::make_unique<BareProgressWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        picture = window->Picture1;
        size = picture->size();
        ASSERT_GT(size.width(), 100);
        ASSERT_GT(size.height(), 10);
        empty = picture->image().copy();
    }
    // Alpha is forced opaque so images from different sources compare by colour alone.
    QRgb at(const QImage& image, int x, int y) const { return image.pixel(x, y) | 0xff000000u; }

    // Owns the window under test.
    std::unique_ptr<BareProgressWindow> window;
    // The window's bar, owned by the window.
    PictureBox* picture = nullptr;
    // Size of the bar, taken in SetUp.
    QSize size;
    // The bar's image before any progress.
    QImage empty;
};

// The middle pixel must match an empty QProgressBar of the same size with no text; the top, left
// and right edge pixels must differ from it, showing a frame.
TEST_F(ProgressWindowBar, ShowsTheStylesFrameAndTrackBeforeAnyProgress) {
    // The track is what the style draws for an empty progress bar of the same size.
    QProgressBar reference;
    reference.setTextVisible(false);
    reference.setRange(0, 100);
    reference.setValue(0);
    reference.resize(size);
    const QImage drawn = reference.grab().toImage();
    const QPoint middle(size.width() / 2, size.height() / 2);
    EXPECT_EQ(at(empty, middle.x(), middle.y()), at(drawn, middle.x(), middle.y()));
    // A frame stands around it: the edges differ from the track.
    EXPECT_NE(at(empty, middle.x(), 0), at(empty, middle.x(), middle.y()));
    EXPECT_NE(at(empty, 0, middle.y()), at(empty, middle.x(), middle.y()));
    EXPECT_NE(at(empty, size.width() - 1, middle.y()), at(empty, middle.x(), middle.y()));
}

// Checks the middle row and column at 50 and 100 per cent.
TEST_F(ProgressWindowBar, TheBarInvertsTheTrackAndNumberInsideTheFrame) {
    window->setRange(100);
    for (int percentage : {50, 100}) {
        SCOPED_TRACE(percentage);
        window->setValue(percentage);
        const QImage now = picture->image();
        // The frame stays as it was; inside it, the bar inverts the track up to the percentage
        // (the number's pixels invert back), and the rest of the track is as it was.
        const int y = size.height() / 2;
        // Left, right, top and bottom edge pixels must equal those of the empty bar, so the bar
        // never paints over the frame.
        EXPECT_EQ(at(now, 0, y), at(empty, 0, y));
        EXPECT_EQ(at(now, size.width() - 1, y), at(empty, size.width() - 1, y));
        EXPECT_EQ(at(now, size.width() / 2, 0), at(empty, size.width() / 2, 0));
        EXPECT_EQ(at(now, size.width() / 2, size.height() - 1),
                  at(empty, size.width() / 2, size.height() - 1));
        const QRgb track = at(empty, size.width() / 2, y);
        // Column 5 lies inside the bar at either percentage, so it shows the track inverted.
        EXPECT_EQ(at(now, 5, y), inverted(track));
        // Six columns from the right edge is inverted only when the bar is full.
        EXPECT_EQ(at(now, size.width() - 6, y), percentage == 100 ? inverted(track) : track);
        int numberPixels = 0;
        // Counts pixels on the middle row that differ from the bar colour at column 5 and equal
        // the plain track, that is the number's pixels inverted back.
        for (int x = 4; x < size.width() - 4; ++x)
            numberPixels += at(now, x, y) != at(now, 5, y) && at(now, x, y) == track;
        if (percentage == 100) {
            EXPECT_GT(numberPixels, 3) << "the number shows in the track's colour inside the bar";
        }
    }
}

// A clear after drawing 50 per cent restores exactly the first image. With red Button and Window
// colours, a clear must redraw the frame for that palette, pixel for pixel like a new bar given
// the same palette, size and frame.
TEST_F(ProgressWindowBar, EachClearShowsTheFrameAsTheStyleDrawsItForTheBarsPalette) {
    window->setRange(100);
    window->setValue(50);
    picture->Cls();
    EXPECT_EQ(picture->image(), empty) << "cleared again, the bar shows the same frame and track";

    // Another palette draws another frame: a clear draws it, as a new bar with that palette does.
    QPalette red = picture->palette();
    red.setColor(QPalette::Button, Qt::red);
    red.setColor(QPalette::Window, Qt::red);
    picture->setPalette(red);
    picture->Cls();
    PictureBox fresh(window.get());
    fresh.setPalette(red);
    fresh.resize(size);
    fresh.setBarFrame(true);
    EXPECT_NE(picture->image(), empty);
    EXPECT_EQ(picture->image(), fresh.image());
}

// Counts the progress bar frames it draws: a frame is drawn in bands of columns, the first of
// which starts at the left edge.
class FrameCountingStyle : public QProxyStyle {
public:
    // Counts a groove drawing only when there is no clip or the clip starts at column 0 or before,
    // so a frame drawn in several bands counts once.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        frames += element == CE_ProgressBarGroove &&
                  (!painter->hasClipping() || painter->clipBoundingRect().left() <= 0);
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // Mutable because drawControl is const.
    mutable int frames = 0;
};

// The frame is drawn in bands of columns; together they are the style's one drawing of it, for
// widths below, at and across the bands' width, and for a wide window's bar.
class PictureBoxFrameWidth : public ::testing::TestWithParam<int> {};

// The picture's banded frame must equal one groove drawing of the full width, made by the style
// onto an image filled with the picture's background colour.
TEST_P(PictureBoxFrameWidth, IsTheStylesOwnDrawing) {
    QWidget window;
    auto* picture = new PictureBox(&window);
    picture->resize(GetParam(), 24);
    picture->setBarFrame(true);
    picture->Cls();

    QImage whole(picture->size(), QImage::Format_RGB32);
    whole.fill(picture->backColor());
    QStyleOptionProgressBar option;
    option.initFrom(picture);
    option.rect = QRect(QPoint(0, 0), whole.size());
    option.minimum = 0;
    option.maximum = 100;
    option.progress = 0;
    option.textVisible = false;
    QPainter painter(&whole);
    picture->style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter, picture);
    painter.end();
    EXPECT_EQ(picture->image(), whole);
}

INSTANTIATE_TEST_SUITE_P(Widths, PictureBoxFrameWidth, ::testing::Values(20, 63, 64, 65, 296, 1000));

// A bar given its frame in a window not yet shown draws the frame when the window is first
// painted, once; clearing it again while nothing changed copies that drawing.
TEST(PictureBoxFrame, IsDrawnWhenTheWindowIsFirstPaintedAndOnce) {
    // Declared before the window, so it outlives the picture that uses it.
    FrameCountingStyle style;
    QWidget window;
    auto* picture = new PictureBox(&window);
    picture->setStyle(&style);
    picture->setGeometry(10, 10, 240, 24);
    picture->setBarFrame(true);
    // Giving a hidden window's bar its frame must not draw it yet.
    EXPECT_EQ(style.frames, 0) << "drawn for a window nobody sees";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lets the pending first paint run.
    QCoreApplication::processEvents();
    EXPECT_EQ(style.frames, 1);
    const QImage first = picture->image().copy();
    // Two clears with nothing changed reuse the first drawing: the count stays 1 and the image is
    // identical.
    picture->Cls();
    picture->Cls();
    EXPECT_EQ(style.frames, 1);
    EXPECT_EQ(picture->image(), first);
    // A new size is a new drawing, of the new size.
    picture->resize(200, 20);
    EXPECT_EQ(picture->image().size(), QSize(200, 20));
    EXPECT_EQ(style.frames, 2);
    // Returns the picture to the application's style before the locals go.
    picture->setStyle(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The working message

class HostWindow : public QWidget, public WorkingHost {
public:
    // Records every call, in order, then enables or disables the window itself.
    void EnableForm(bool enable) override {
        calls.push_back(enable);
        setEnabled(enable);
    }
    // The window the message is placed with.
    QWidget* hostWidget() override { return this; }
    // Every EnableForm argument, in call order.
    std::vector<bool> calls;
};

// A message merely hidden but not deleted would still count here.
int loadedWorkingMsgs() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->objectName() == QLatin1String("WorkingMsg");
    return n;
}

class WorkingMsgTest : public ChronelTest {
protected:
    // The host is named, sized, shown and exposed before each test; other is only sized and stays
    // hidden until a test shows it.
    void SetUp() override {
        ChronelTest::SetUp();
        host.setObjectName(QStringLiteral("CurrentJob"));
        host.resize(300, 120);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        other.resize(100, 100);
    }
    // Hides a message a test left showing and pops every override cursor, so one test's busy
    // pointer cannot carry into the next.
    void TearDown() override {
        if (WorkingMsg::current())
            HideWorkingMsg(host);
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        ChronelTest::TearDown();
    }

    HostWindow host;
    QWidget other;
};

// The message is shown but not modal, its label wraps, the 32 by 32 image is present and the title
// bar has no close, minimise, maximise or system menu. The host gets exactly one
// EnableForm(false), and a busy pointer is on.
TEST_F(WorkingMsgTest, ShowingDisablesTheWindowAndShowsTheMessageWithTheBusyPointer) {
    ShowWorkingMsg(host, QStringLiteral("Backing up the timer file..."));
    WorkingMsg* msg = WorkingMsg::current();
    ASSERT_NE(msg, nullptr);
    EXPECT_TRUE(msg->isVisible());
    EXPECT_FALSE(msg->isModal());
    EXPECT_EQ(msg->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QStringLiteral("Backing up the timer file..."));
    EXPECT_TRUE(msg->Label1->wordWrap());
    EXPECT_EQ(msg->windowTitle(), LoadResString(3500));
    EXPECT_EQ(msg->findChild<QLabel*>(QStringLiteral("Image1"))->size(), QSize(32, 32));
    const Qt::WindowFlags flags = msg->windowFlags();
    EXPECT_FALSE(flags &
                 (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint));
    EXPECT_FALSE(host.isEnabled());
    EXPECT_EQ(host.calls, std::vector<bool>{false});
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

// QTRY_COMPARE waits until the other window is really active. After hiding, no message is current
// or loaded, the host got EnableForm(false) then EnableForm(true), it is active again and no
// override cursor is left.
TEST_F(WorkingMsgTest, HidingEnablesAndActivatesTheWindowAndRestoresThePointer) {
    ShowWorkingMsg(host, QStringLiteral("Condensing..."));
    // Someone else has the focus meanwhile; hiding must bring it back to the caller.
    other.show();
    other.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &other);

    HideWorkingMsg(host);
    EXPECT_EQ(WorkingMsg::current(), nullptr);
    EXPECT_EQ(loadedWorkingMsgs(), 0);
    EXPECT_TRUE(host.isEnabled());
    EXPECT_EQ(host.calls, (std::vector<bool>{false, true}));
    EXPECT_EQ(QApplication::activeWindow(), &host);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A second show reuses the one message and replaces its text, and does not leave a second busy
// pointer that one hide would miss.
TEST_F(WorkingMsgTest, OnlyOneMessageIsShownAndOneHideRestoresThePointer) {
    ShowWorkingMsg(host, QStringLiteral("first"));
    ShowWorkingMsg(host, QStringLiteral("second"));
    EXPECT_EQ(loadedWorkingMsgs(), 1);
    EXPECT_EQ(WorkingMsg::current()->Label1->text(), QStringLiteral("second"));
    HideWorkingMsg(host);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The caller's own busy pointer survives the hide, and one restore by its owner removes it.
TEST_F(WorkingMsgTest, ABusyPointerSetBeforeStaysWithItsOwner) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowWorkingMsg(host, QStringLiteral("Opening..."));
    HideWorkingMsg(host);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The queued call runs during ShowWorkingMsg, so the call processes events before it returns.
TEST_F(WorkingMsgTest, ShowingLetsTheMessagePaintBeforeReturning) {
    bool ran = false;
    QMetaObject::invokeMethod(
        &host, [&ran] { ran = true; }, Qt::QueuedConnection);
    ShowWorkingMsg(host, QStringLiteral("Loading program..."));
    EXPECT_TRUE(ran);
}

// A message built directly shows resource texts 12000 and 12001 and stands centred on the
// available area to within one pixel.
TEST_F(WorkingMsgTest, ALoadedMessageHasItsPlaceholderTextsAndIsCentred) {
    WorkingMsg msg;
    EXPECT_EQ(msg.windowTitle(), LoadResString(12000));
    EXPECT_EQ(msg.Label1->text(), LoadResString(12001));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint offset = msg.frameGeometry().center() - area.center();
    EXPECT_LE(std::abs(offset.x()), 1);
    EXPECT_LE(std::abs(offset.y()), 1);
}

} // namespace
