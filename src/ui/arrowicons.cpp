#include "ui/arrowicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A triangle in the square of side size, its base 13/16 of the side wide and its height a little
// over half of it, as a title bar's shade mark: resting on the lower part of the square when it
// points up, hanging from the upper part when it points down.
QPixmap triangle(int size, bool up) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 16.0;
    const qreal baseY = (up ? 13 : 3) * s;
    const qreal apexY = (up ? 4.5 : 11.5) * s;
    QPainterPath path;
    path.moveTo(1.4 * s, baseY);
    path.lineTo(14.6 * s, baseY);
    path.lineTo(8 * s, apexY);
    path.closeSubpath();
    painter.fillPath(path, QColor(53, 54, 55));
    return pixmap;
}

QIcon arrowIcon(bool up) {
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(triangle(size, up));
    return icon;
}

} // namespace

QIcon ShrinkIcon() {
    return arrowIcon(true);
}

QIcon GrowIcon() {
    return arrowIcon(false);
}
