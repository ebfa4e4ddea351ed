// The main window's controls, laid out for the fonts actually used: none overlaps another or cuts
// its text, grown or shrunk, whether the clock's Arial is found or a wider face stands in for it.

#include "app/currentjob.h"
#include "platform/settings.h"
#include "resources/strings.h"
#include "store/state.h"
#include "test_support.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>

using namespace testing_support;

namespace {

QString res(int n) {
    return LoadResString(n);
}

struct FontCase {
    const char* name;
    double scale;       // of the clock's and the window's font sizes; 0: the fonts as they are
    const char* family; // the face that stands in
};

class MainWindowLayout : public ChronelTest, public ::testing::WithParamInterface<FontCase> {
protected:
    void TearDown() override {
        if (window) {
            window->close();
            delete window;
        }
        ChronelTest::TearDown();
    }

    template <typename T> T* control(const char* name) { return window->findChild<T*>(QLatin1String(name)); }

    // Gives the clock and the window the wider face, as a machine without Arial would.
    void useWiderFonts(const FontCase& c) {
        for (const char* name : {"Label", "LabelColon", "LabelMin"}) {
            QFont clockFont(QString::fromLatin1(c.family));
            clockFont.setBold(true);
            clockFont.setPointSizeF(28.5 * c.scale);
            control<QLabel>(name)->setFont(clockFont);
        }
        QFont font(QString::fromLatin1(c.family));
        font.setPointSizeF(QApplication::font().pointSizeF() * c.scale);
        window->setFont(font);
    }

    void expectNothingOverlaps(const char* state) {
        QList<QWidget*> shown;
        for (const char* name : {"Button(0)", "Button(1)", "Button(2)", "ShrinkGrowButton", "Label",
                                 "LabelColon", "LabelMin", "Label1", "Combo1"}) {
            auto* w = control<QWidget>(name);
            ASSERT_NE(w, nullptr) << name;
            if (!w->isHidden())
                shown << w;
        }
        const QRect client = window->centralWidget()->rect();
        for (qsizetype i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(client.contains(shown[i]->geometry()))
                << state << ": " << shown[i]->objectName().toStdString() << " lies outside the window";
            for (qsizetype j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << state << ": " << shown[i]->objectName().toStdString() << " overlaps "
                    << shown[j]->objectName().toStdString();
        }
        // Every caption fits its button with room to spare, and every clock text its label.
        for (const char* name : {"Button(0)", "Button(1)", "Button(2)"}) {
            auto* button = control<QPushButton>(name);
            if (button->isHidden())
                continue;
            QStringList captions = {button->text()};
            if (QLatin1String(name) == QLatin1String("Button(2)"))
                captions = {res(3503), res(3537), res(3536)};
            for (QString caption : captions) {
                caption.remove(QLatin1Char('&'));
                EXPECT_LE(button->fontMetrics().horizontalAdvance(caption) + 8, button->width())
                    << state << ": \"" << caption.toStdString() << "\" fills " << name;
            }
        }
        for (const char* name : {"Label", "LabelMin"}) {
            auto* label = control<QLabel>(name);
            for (const QString& text : {QStringLiteral("00"), QStringLiteral("---")})
                EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->width())
                    << state << ": " << name;
            EXPECT_LE(label->fontMetrics().height(), label->height()) << state << ": " << name;
        }
    }

    CurrentJob* window = nullptr;
};

TEST_P(MainWindowLayout, NoControlOverlapsAnotherGrownOrShrunk) {
    clock.set(QFileInfo(samplePath()).lastModified());
    SaveSetting(App().AppName, reg::Startup, reg::Database, copySample());
    window = new CurrentJob;
    ASSERT_TRUE(window->Load(QString()));
    ASSERT_TRUE(App().TimerFileOpen);
    if (GetParam().scale > 0)
        useWiderFonts(GetParam());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    expectNothingOverlaps("grown");
    auto* shrinkGrow = control<QToolButton>("ShrinkGrowButton");
    QTest::mouseClick(shrinkGrow, Qt::LeftButton);
    ASSERT_TRUE(window->isShrunk());
    expectNothingOverlaps("shrunk");
    QTest::mouseClick(shrinkGrow, Qt::LeftButton);
    ASSERT_FALSE(window->isShrunk());
    expectNothingOverlaps("grown again");
}

// The width a clock label needs for its texts in its own font, measured as the layout measures it.
int clockTextsWidth(const QLabel* label) {
    int widest = 0;
    for (const QString& text : {QStringLiteral("00"), QStringLiteral("88"), QStringLiteral("---")})
        widest = std::max({widest, label->fontMetrics().horizontalAdvance(text),
                           label->fontMetrics().boundingRect(text).width()});
    return widest + 2;
}

// The hours and the minutes share one measurement only while they share a font: a minutes label
// in a font of its own is as wide as that font needs, wider or narrower than the hours.
TEST_F(MainWindowLayout, EachClockLabelIsAsWideAsItsOwnFontNeeds) {
    clock.set(QFileInfo(samplePath()).lastModified());
    SaveSetting(App().AppName, reg::Startup, reg::Database, copySample());
    window = new CurrentJob;
    ASSERT_TRUE(window->Load(QString()));
    auto* hours = control<QLabel>("Label");
    auto* minutes = control<QLabel>("LabelMin");
    const struct {
        const char* name;
        double minutesScale; // of the hours' font size
    } cases[] = {{"same font", 1.0}, {"larger minutes", 1.5}, {"smaller minutes", 0.6}};
    int sameWidth = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFont font = hours->font();
        font.setPointSizeF(hours->font().pointSizeF() * c.minutesScale);
        minutes->setFont(font);
        // A change of the window's font lays the window out again.
        QFont windowFont = window->font();
        windowFont.setPointSizeF(windowFont.pointSizeF() + 0.5);
        window->setFont(windowFont);
        EXPECT_EQ(hours->width(), clockTextsWidth(hours));
        EXPECT_EQ(minutes->width(), clockTextsWidth(minutes));
        if (c.minutesScale == 1.0)
            sameWidth = hours->width();
        else
            EXPECT_EQ(c.minutesScale > 1.0, minutes->width() > sameWidth);
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, MainWindowLayout,
                         ::testing::Values(FontCase{"AsInstalled", 0, ""},
                                           FontCase{"DejaVuSans", 1.0, "DejaVu Sans"},
                                           FontCase{"DejaVuSansLarger", 1.25, "DejaVu Sans"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
