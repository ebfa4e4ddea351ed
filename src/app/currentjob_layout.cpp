// The main window's layout: the grown window with its list and menus, the shrunk one with only
// the clock and its buttons, and the switch between them.

#include "app/currentjob.h"

#include "platform/twips.h"
#include "resources/strings.h"
#include "store/state.h"
#include "store/timerfile.h"
#include "ui/arrowicons.h"
#include "ui/winpos.h"

#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

QString res(int number) {
    return LoadResString(number);
}

int px(int twips) {
    return platform::twipsToPixels(twips);
}
int tw(int pixels) {
    return platform::pixelsToTwips(pixels);
}

void placeTwips(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(px(left), px(top), px(width), px(height));
}

// The grown window's size and its controls' places, in twips, as drawn for the clock's Arial. A
// font that needs more room moves the controls to its right and below further out.
constexpr int kGrownWidth = 7785;
constexpr int kGrownHeight = 2160;
constexpr int kButtonHeight = 375;
constexpr int kFrameWidth = 120;  // the two borders
constexpr int kFrameHeight = 570; // title bar and borders
constexpr int kMinGap = 105;      // the least room between two controls side by side
constexpr int kMargin = 150;      // right and bottom margin of the client area

// A caption as shown: "&Edit" shows "Edit", "&&" one "&".
QString shownText(const QString& caption) {
    QString text = caption;
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// The width a push button needs for the widest of its captions in its own font, with room on
// both sides; never less than the width drawn for it. Twips.
int buttonWidth(const QPushButton* button, std::initializer_list<int> captions, int drawnTwips) {
    const QStyle* style = button->style();
    const int padding = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                        2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) + 8;
    int widest = 0;
    for (int caption : captions)
        widest = std::max(widest, button->fontMetrics().horizontalAdvance(shownText(res(caption))));
    return std::max(drawnTwips, tw(widest + padding));
}

// The width a clock label needs for any text it shows ("00" to "99", "---", ":"). Pixels.
int clockLabelWidth(const QLabel* label, std::initializer_list<QString> texts) {
    const QFontMetrics metrics = label->fontMetrics();
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max({widest, metrics.horizontalAdvance(text), metrics.boundingRect(text).width()});
    return widest + 2;
}

int heightOf(const QWidget* w, int drawnTwips) {
    return std::max(drawnTwips, tw(w->sizeHint().height()));
}

} // namespace

void CurrentJob::sizeClock() {
    const auto digitsWidth = [](const QLabel* label) {
        return clockLabelWidth(label, {QStringLiteral("00"), QStringLiteral("88"), QStringLiteral("---")});
    };
    const int digits = digitsWidth(Label);
    const int height = std::max(
        {Label->sizeHint().height(), LabelColon->sizeHint().height(), Label->fontMetrics().height()});
    Label->resize(digits, height);
    // The minutes show the same texts as the hours, most often in the same font.
    LabelMin->resize(LabelMin->font() == Label->font() ? digits : digitsWidth(LabelMin), height);
    LabelColon->resize(clockLabelWidth(LabelColon, {QStringLiteral(":")}), height);
}

void CurrentJob::placeClock(int left, int top) {
    Label->move(left, top);
    LabelColon->move(Label->geometry().right() + 1, top);
    LabelMin->move(LabelColon->geometry().right() + 1, top);
}

// The places drawn in twips stay where the texts fit; a wider font pushes what stands to the right
// of a text, and below it, out as far as the text needs, and the window grows with it.
void CurrentJob::layOutGrown() {
    Button[1]->setText(res(3649));
    sizeClock();

    const int buttonHeight =
        std::max({heightOf(Button[0], kButtonHeight), heightOf(Button[2], kButtonHeight)});
    const int newWidth = buttonWidth(Button[0], {3502}, 1575);
    const int editWidth = buttonWidth(Button[1], {3649}, 1095);
    const int startWidth = buttonWidth(Button[2], {3503, 3537, 3536}, 855);
    const int shrinkWidth = 435;
    const int clockWidth = tw(Label->width() + LabelColon->width() + LabelMin->width());
    const int clockHeight = tw(Label->height());

    const int newLeft = 120;
    const int editLeft = std::max(2820, newLeft + newWidth + kMinGap);
    const int clockLeft = std::max(4380, editLeft + editWidth + kMinGap);
    const int startLeft = std::max(6120, clockLeft + clockWidth + kMinGap);
    const int shrinkLeft = std::max(7080, startLeft + startWidth + kMinGap);
    const int rowRight = shrinkLeft + shrinkWidth;

    const int buttonTop = 180;
    const int clockTop = 30;
    placeTwips(Button[0], newLeft, buttonTop, newWidth, buttonHeight);
    placeTwips(Button[1], editLeft, buttonTop, editWidth, buttonHeight);
    placeClock(px(clockLeft), px(clockTop));
    placeTwips(Button[2], startLeft, buttonTop, startWidth, buttonHeight);
    placeTwips(ShrinkGrowButton, shrinkLeft, buttonTop, shrinkWidth, buttonHeight);

    const int rowBottom = std::max(buttonTop + buttonHeight, clockTop + clockHeight);
    const int comboHeight = heightOf(Combo1, 345);
    const int labelHeight = heightOf(Label1, 300);
    const int comboTop = std::max(795, rowBottom + kMinGap);
    const int labelWidth =
        std::max(1500, tw(Label1->fontMetrics().horizontalAdvance(Label1->text())) + kMinGap);
    const int comboLeft = 120 + labelWidth;
    placeTwips(Label1, 120, comboTop + (comboHeight - labelHeight) / 2, labelWidth, labelHeight);
    placeTwips(Combo1, comboLeft, comboTop, std::max(rowRight, 7515) - comboLeft, comboHeight);
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Combo1, Button[0]})
        w->show();
    menuBar()->show();

    // The window's size counts its frame and title bar, which the window system adds around this.
    const int menuHeight = tw(menuBar()->sizeHint().height());
    const int width = std::max(kGrownWidth - kFrameWidth, std::max(rowRight, 7515) + kMargin);
    const int height = std::max(kGrownHeight - kFrameHeight, menuHeight + comboTop + comboHeight + kMargin);
    setFixedSize(px(width), px(height));
    laidOutGrown_ = true;
}

void CurrentJob::layOutShrunk() {
    laidOutGrown_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Combo1, Button[0]})
        w->hide();
    menuBar()->hide();
    Button[1]->setText(res(3647));
    sizeClock();
    const int buttonHeight =
        std::max({heightOf(Button[1], kButtonHeight), heightOf(Button[2], kButtonHeight)});
    placeTwips(Button[1], 0, 0, buttonWidth(Button[1], {3647}, 700), buttonHeight);
    placeTwips(Button[2], 0, 0, buttonWidth(Button[2], {3503, 3537, 3536}, 855), buttonHeight);
    ShrinkGrowButton->resize(px(435), px(buttonHeight));

    const int clockWidth = tw(LabelColon->width() + Label->width() + LabelMin->width());
    const int buttonsWidth = tw(Button[2]->width() + Button[1]->width() + ShrinkGrowButton->width());
    const int width = buttonsWidth < clockWidth ? clockWidth : buttonsWidth + 250;
    const int height = tw(Label->height()) + tw(Button[1]->height()) + 120;

    const int labelLeft = (width - clockWidth) / 2;
    placeClock(px(labelLeft), Label->y());

    const int buttonsTop = Label->y() + Label->height();
    const int gap = (width - buttonsWidth) / 4;
    Button[1]->move(px(gap), buttonsTop);
    Button[2]->move(Button[1]->geometry().right() + 1 + px(gap), buttonsTop);
    ShrinkGrowButton->move(Button[2]->geometry().right() + 1 + px(gap), buttonsTop);
    setFixedSize(px(width), px(height));
}

void CurrentJob::shrinkOrGrow() {
    hide();
    if (!shrunk_) {
        shrunk_ = true;
        CWinPos::SavePosEx(this, res(3612));
        layOutShrunk();
        ShrinkGrowButton->setIcon(GrowIcon());
        CWinPos::GetPosEx(this, res(3646));
        setWindowTitle(res(3648));
    } else {
        shrunk_ = false;
        CWinPos::SavePosEx(this, res(3646));
        layOutGrown();
        ShrinkGrowButton->setIcon(ShrinkIcon());
        CWinPos::GetPosEx(this, res(3612));
        setWindowTitle(App().TimerFileOpen ? BuildCaption() : res(3500));
    }
    show();
}
