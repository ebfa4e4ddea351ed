#include "ui/winpos.h"

#include "platform/settings.h"
#include "platform/twips.h"
#include "resources/strings.h"
#include "store/state.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

using platform::pixelsToTwips;
using platform::twipsToPixels;

QString sectionOf(const QWidget* form, const QString& desc) {
    return desc.isEmpty() ? form->objectName() : form->objectName() + QLatin1Char(' ') + desc;
}

// The usable part of the primary screen, in pixels.
QRect screenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// A stored number, or the fallback when the key is missing or holds no number.
int storedTwips(const QString& section, int key, int fallback) {
    const QString text = GetSetting(App().AppName, section, LoadResString(key)).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > 1e9)
        return fallback;
    return static_cast<int>(std::lround(value));
}

// Where a window of the given size stands when no place is stored: where it was put when it has
// been shown or moved; a window never placed (a Qt window not yet shown stands at 0, 0) is centred
// over the window it belongs to, or over the screen, and kept on the screen.
QPoint defaultTopLeft(const QWidget* form, const QSize& size) {
    if (form->isVisible() || form->testAttribute(Qt::WA_Moved))
        return form->frameGeometry().topLeft();
    const QRect area = screenArea();
    QRect over = area;
    if (const QWidget* parent = form->parentWidget(); parent && parent->window()->isVisible())
        over = parent->window()->frameGeometry();
    QPoint topLeft = over.center() - QPoint(size.width() / 2, size.height() / 2);
    topLeft.setX(
        std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    topLeft.setY(
        std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    return topLeft;
}

} // namespace

void CWinPos::SavePosEx(QWidget* MyForm, const QString& Desc) {
    const QString section = sectionOf(MyForm, Desc);
    const QString& app = App().AppName;
    const QRect frame = MyForm->frameGeometry();
    SaveSetting(app, section, LoadResString(4000), QString::number(pixelsToTwips(frame.x())));
    SaveSetting(app, section, LoadResString(4001), QString::number(pixelsToTwips(frame.y())));
    SaveSetting(app, section, LoadResString(4002), QString::number(pixelsToTwips(MyForm->height())));
    SaveSetting(app, section, LoadResString(4003), QString::number(pixelsToTwips(MyForm->width())));
}

void CWinPos::GetPosEx(QWidget* MyForm, const QString& Desc) {
    const QString section = sectionOf(MyForm, Desc);
    const QRect area = screenArea();
    const int limitX = pixelsToTwips(area.width()) + 480;
    const int limitY = pixelsToTwips(area.height()) + 480;
    const int height = storedTwips(section, 4002, pixelsToTwips(MyForm->height()));
    const int width = storedTwips(section, 4003, pixelsToTwips(MyForm->width()));
    const QPoint fallback = defaultTopLeft(MyForm, QSize(twipsToPixels(width), twipsToPixels(height)));

    int left = storedTwips(section, 4000, pixelsToTwips(fallback.x()));
    if (left < -480 || left > limitX)
        left = 100;
    int top = storedTwips(section, 4001, pixelsToTwips(fallback.y()));
    if (top < -480 || top > limitY)
        top = 100;
    if (static_cast<long long>(top) + height > limitY)
        top = 100;
    if (static_cast<long long>(left) + width > limitX)
        left = 100;

    MyForm->move(twipsToPixels(left), twipsToPixels(top));
    MyForm->resize(twipsToPixels(width), twipsToPixels(height));
}

void CWinPos::Center(QWidget* MyForm) {
    if (MyForm->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QRect area = screenArea();
    const QSize outer = MyForm->frameGeometry().size();
    const int top = (pixelsToTwips(area.height()) - pixelsToTwips(outer.height())) / 2;
    const int left = (pixelsToTwips(area.width()) - pixelsToTwips(outer.width())) / 2;
    MyForm->move(area.x() + twipsToPixels(left), area.y() + twipsToPixels(top));
}
