// The main window's clock face and its shrink and grow icons: the clock asks for an installed face
// directly and ends at the face, size and metrics a request for Arial gives; the icons are drawn
// arrows of every size and mode the button may ask for, up when the window can shrink and down
// when it can grow.

#include "app/clockfont.h"
#include "currentjob_fixture.h"
#include "ui/arrowicons.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>

using namespace currentjob_testing;

namespace {

struct FamilyCase {
    const char* name;
    QStringList installed;
    const char* expected;
};

class ClockFamily : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(ClockFamily, IsArialOrItsFirstInstalledMetricTwin) {
    EXPECT_EQ(ClockFontFamily(GetParam().installed), QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Installed, ClockFamily,
    ::testing::Values(
        FamilyCase{"ArialItself", {"DejaVu Sans", "Liberation Sans", "Arial", "Arimo"}, "Arial"},
        FamilyCase{"ArialInOtherCase", {"DejaVu Sans", "arial"}, "Arial"},
        FamilyCase{
            "LiberationOnly", {"DejaVu Sans", "Liberation Sans", "Liberation Serif"}, "Liberation Sans"},
        FamilyCase{"ArimoBeforeLiberation", {"Liberation Sans", "Arimo"}, "Arimo"},
        FamilyCase{"AlbanyLast", {"Albany AMT", "Albany", "DejaVu Sans"}, "Albany"},
        // Neither Arial nor a twin: the request stays Arial and the font configuration chooses.
        FamilyCase{"NoTwin", {"DejaVu Sans", "Liberation Sans Narrow"}, "Arial"},
        FamilyCase{"NothingInstalled", {}, "Arial"}),
    [](const auto& info) { return std::string(info.param.name); });

QFont requestedArial() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(28.5);
    font.setBold(true);
    return font;
}

// The clock's labels as built: the face, size and weight a request for Arial resolves to here,
// and the same room for their texts.
TEST_F(MainWindowTest, ClockShowsTheFaceArialResolvesTo) {
    startWith(copySample());
    const QFont arial = requestedArial();
    const QFontInfo expected(arial);
    const QFontMetrics expectedMetrics(arial);
    for (const char* name : {"Label", "LabelColon", "LabelMin"}) {
        auto* label = window->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        const QFontInfo shown(label->font());
        EXPECT_EQ(shown.family(), expected.family()) << name;
        EXPECT_DOUBLE_EQ(shown.pointSizeF(), 28.5) << name;
        EXPECT_TRUE(shown.bold()) << name;
        EXPECT_EQ(shown.style(), expected.style()) << name;
        const QFontMetrics metrics = label->fontMetrics();
        EXPECT_EQ(metrics.height(), expectedMetrics.height()) << name;
        EXPECT_EQ(metrics.ascent(), expectedMetrics.ascent()) << name;
        for (const QString& text :
             {QStringLiteral("00"), QStringLiteral("88"), QStringLiteral("---"), QStringLiteral(":")})
            EXPECT_EQ(metrics.horizontalAdvance(text), expectedMetrics.horizontalAdvance(text))
                << name << " " << text.toStdString();
    }
}

// Where the machine has Arial's metric twin the clock names it, so that no substitution is
// searched for at start; a machine with Arial itself names Arial.
TEST(ClockFontOnThisMachine, NamesAnInstalledFaceWhereThereIsOne) {
    const QStringList installed = QFontDatabase::families();
    const QFont font = ClockFont();
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 28.5);
    EXPECT_TRUE(font.bold());
    if (installed.contains(QStringLiteral("Arial"), Qt::CaseInsensitive) ||
        installed.contains(QStringLiteral("Liberation Sans"), Qt::CaseInsensitive)) {
        EXPECT_TRUE(installed.contains(font.family(), Qt::CaseInsensitive)) << font.family().toStdString();
    }
}

// Rows of the image with ink (alpha over half), top to bottom.
std::pair<int, int> inkRows(const QImage& image) {
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

// The width of the ink in a row.
int inkWidth(const QImage& image, int y) {
    int width = 0;
    for (int x = 0; x < image.width(); ++x)
        width += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    return width;
}

struct IconCase {
    const char* name;
    bool up;
};

class ArrowIcon : public ChronelTest, public ::testing::WithParamInterface<IconCase> {};

// Every size the button may ask for, in every mode and state: an image of that size, a triangle
// wide at its base and narrow at its tip, pointing the icon's way; disabled, lighter.
TEST_P(ArrowIcon, IsATrianglePointingItsWayAtEverySizeAndMode) {
    const QIcon icon = GetParam().up ? ShrinkIcon() : GrowIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    for (int size : {12, 16, 24, 32, 48, 64}) {
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            for (QIcon::State state : {QIcon::Off, QIcon::On}) {
                const QImage image = icon.pixmap(QSize(size, size), mode, state).toImage();
                ASSERT_FALSE(image.isNull()) << size << " " << mode;
                EXPECT_LE(image.width(), size);
                EXPECT_LE(image.height(), size);
                EXPECT_GE(image.width(), size * 3 / 4) << size << " " << mode;
                const auto [top, bottom] = inkRows(image);
                ASSERT_GE(top, 0) << size << " " << mode << ": no ink";
                ASSERT_GT(bottom, top) << size << " " << mode;
                const int topWidth = inkWidth(image, top);
                const int bottomWidth = inkWidth(image, bottom);
                if (GetParam().up)
                    EXPECT_GT(bottomWidth, topWidth * 3) << size << " " << mode;
                else
                    EXPECT_GT(topWidth, bottomWidth * 3) << size << " " << mode;
                EXPECT_GE(std::max(topWidth, bottomWidth), image.width() * 2 / 3) << size << " " << mode;
            }
        }
    }
    const QImage normal = icon.pixmap(16, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(16, QIcon::Disabled).toImage();
    const QPoint inside(8, 9);
    ASSERT_GT(qAlpha(normal.pixel(inside)), 128);
    EXPECT_GT(qGray(disabled.pixel(inside)), qGray(normal.pixel(inside)));
}

INSTANTIATE_TEST_SUITE_P(Directions, ArrowIcon,
                         ::testing::Values(IconCase{"ShrinkPointsUp", true},
                                           IconCase{"GrowPointsDown", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The button shows the way the window would go: up while grown, down while shrunk, up again.
TEST_F(MainWindowTest, ShrinkGrowButtonPointsTheWayTheWindowWouldGo) {
    startWith(copySample());
    auto* button = window->findChild<QToolButton*>(QStringLiteral("ShrinkGrowButton"));
    ASSERT_NE(button, nullptr);
    const auto pointsUp = [button] {
        const QImage image = button->icon().pixmap(button->iconSize()).toImage();
        const auto [top, bottom] = inkRows(image);
        return inkWidth(image, bottom) > inkWidth(image, top);
    };
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_TRUE(pointsUp());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(window->isShrunk());
    EXPECT_FALSE(pointsUp());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_FALSE(window->isShrunk());
    EXPECT_TRUE(pointsUp());
}

} // namespace
