#include "ui/winpos.h"

#include "platform/settings.h"
#include "platform/twips.h"
#include "resources/strings.h"
#include "store/state.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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
    const QRect frame = MyForm->frameGeometry();

    int left = storedTwips(section, 4000, pixelsToTwips(frame.x()));
    if (left < -480 || left > limitX)
        left = 100;
    int top = storedTwips(section, 4001, pixelsToTwips(frame.y()));
    if (top < -480 || top > limitY)
        top = 100;
    const int height = storedTwips(section, 4002, pixelsToTwips(MyForm->height()));
    if (static_cast<long long>(top) + height > limitY)
        top = 100;
    const int width = storedTwips(section, 4003, pixelsToTwips(MyForm->width()));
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
