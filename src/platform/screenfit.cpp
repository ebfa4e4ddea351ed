/*
 * Clamps the wanted size to the area's room inside the frame (at least 1×1), centres the framed
 * rectangle, then shifts it inside.
 */
#include "platform/screenfit.h"

#include <algorithm>

namespace platform {

QRect fitWithin(const QRect& available, const QSize& wanted, const QMargins& frame, const QRect& over) {
    const QSize room = available.size().shrunkBy(frame);
    const QSize size = wanted.boundedTo(room).expandedTo(QSize(1, 1));
    QRect outer(QPoint(0, 0), size.grownBy(frame));
    outer.moveCenter(over.isEmpty() ? available.center() : over.center());
    // right() and bottom() are inclusive, hence the +1 in both clamps.
    outer.moveLeft(std::max(available.left(), std::min(outer.left(), available.right() + 1 - outer.width())));
    outer.moveTop(std::max(available.top(), std::min(outer.top(), available.bottom() + 1 - outer.height())));
    return outer.marginsRemoved(frame);
}

} // namespace platform
