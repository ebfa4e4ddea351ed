// The program's style: the desktop's own, with the extension buttons' icons made when first
// shown, so that a menu bar is made without reading image files; every other icon as the style
// gives it at once.

#include "app/appstyle.h"
#include "test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QToolButton>

using namespace testing_support;

namespace {

// Fusion, counting the icons asked of it.
class CountingStyle : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        ++asked[icon];
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    mutable QHash<int, int> asked;
};

// Every image the two icons give, of each size and in each mode and state, as a pixmap and
// painted.
void expectSameImages(const QIcon& shown, const QIcon& base) {
    ASSERT_FALSE(shown.isNull());
    for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            SCOPED_TRACE(static_cast<int>(mode) * 10 + static_cast<int>(state));
            EXPECT_EQ(shown.availableSizes(mode, state), base.availableSizes(mode, state));
            for (const int size : {8, 16, 24, 32, 48, 64}) {
                SCOPED_TRACE(size);
                const QSize asked(size, size);
                EXPECT_EQ(shown.actualSize(asked, mode, state), base.actualSize(asked, mode, state));
                EXPECT_EQ(shown.pixmap(asked, mode, state).toImage(),
                          base.pixmap(asked, mode, state).toImage());
                QImage painted(asked, QImage::Format_ARGB32_Premultiplied);
                painted.fill(Qt::transparent);
                QImage reference = painted;
                QPainter onShown(&painted);
                shown.paint(&onShown, QRect(QPoint(0, 0), asked), Qt::AlignCenter, mode, state);
                onShown.end();
                QPainter onBase(&reference);
                base.paint(&onBase, QRect(QPoint(0, 0), asked), Qt::AlignCenter, mode, state);
                onBase.end();
                EXPECT_EQ(painted, reference);
            }
        }
    }
}

class AppStyleTest : public ChronelTest {};

// A menu bar under the program's style asks nothing of the base style for its extension button
// until the button's icon is first drawn; then it shows the base style's icon exactly.
TEST_F(AppStyleTest, AMenuBarsExtensionIconIsAskedForWhenFirstDrawn) {
    const QString before = QApplication::style()->name();
    auto* counting = new CountingStyle;
    QApplication::setStyle(new AppStyle(counting));
    {
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
        window.resize(300, 100);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(counting->asked.value(QStyle::SP_ToolBarHorizontalExtensionButton), 0);

        QToolButton* extension = nullptr;
        for (auto* button : window.menuBar()->findChildren<QToolButton*>())
            if (!button->icon().isNull())
                extension = button;
        ASSERT_NE(extension, nullptr) << "the menu bar has its extension button";
        const QIcon shown = extension->icon();
        EXPECT_EQ(counting->asked.value(QStyle::SP_ToolBarHorizontalExtensionButton), 0);
        expectSameImages(shown, counting->baseStyle()->standardIcon(
                                    QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, &window));
        EXPECT_EQ(counting->asked.value(QStyle::SP_ToolBarHorizontalExtensionButton), 1) << "made once";
    }
    QApplication::setStyle(QStyleFactory::create(before));
}

struct IconCase {
    const char* name;
    QStyle::StandardPixmap icon;
    bool deferred;
};

class AppStyleIcons : public AppStyleTest, public ::testing::WithParamInterface<IconCase> {};

// Both extension icons wait; the others are asked for at once. Each gives the base style's
// images.
TEST_P(AppStyleIcons, GiveTheBaseStylesImages) {
    auto* counting = new CountingStyle;
    const AppStyle style(counting);
    const QIcon icon = style.standardIcon(GetParam().icon);
    EXPECT_EQ(counting->asked.value(GetParam().icon), GetParam().deferred ? 0 : 1);
    expectSameImages(icon, counting->baseStyle()->standardIcon(GetParam().icon));
    EXPECT_EQ(counting->asked.value(GetParam().icon), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Icons, AppStyleIcons,
    ::testing::Values(IconCase{"HorizontalExtension", QStyle::SP_ToolBarHorizontalExtensionButton, true},
                      IconCase{"VerticalExtension", QStyle::SP_ToolBarVerticalExtensionButton, true},
                      IconCase{"Information", QStyle::SP_MessageBoxInformation, false},
                      IconCase{"TitleBarShade", QStyle::SP_TitleBarShadeButton, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An icon that outlives its style is empty, not a crash.
TEST_F(AppStyleTest, AnIconOutlivingItsStyleIsEmpty) {
    QIcon icon;
    {
        AppStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
        icon = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    }
    EXPECT_TRUE(icon.pixmap(16, 16).isNull());
}

// Installed as the program installs it: over the style the application had, once however often it
// is installed, and the combo boxes' list style still made from the style's name.
TEST_F(AppStyleTest, InstallsOverTheApplicationsStyleOnce) {
    QStyle* before = QApplication::style();
    const QString name = before->name();
    InstallAppStyle();
    auto* installed = qobject_cast<AppStyle*>(QApplication::style());
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->baseStyle(), before);
    InstallAppStyle();
    EXPECT_EQ(QApplication::style(), installed);
    EXPECT_EQ(installed->baseStyle()->name(), name);
    {
        QComboBox box;
        box.addItem(QStringLiteral("Today's Activities"));
        box.show();
        QApplication::processEvents();
    }
    // Back to a plain style for the tests that follow; the application deletes the installed one.
    const QPointer<QStyle> gone(installed);
    QApplication::setStyle(QStyleFactory::create(name));
    EXPECT_TRUE(gone.isNull());
}

} // namespace
