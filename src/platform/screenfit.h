#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace platform {

// Where a window goes that would like to be `wanted` large (without its frame) and whose frame
// adds `frame` around it: as large as it likes but no larger than `available` holds with the frame,
// its frame centred over `over` (anywhere when `over` is empty) and moved as little as needed to lie
// wholly within `available`. Answers the window's geometry without the frame.
QRect fitWithin(const QRect& available, const QSize& wanted, const QMargins& frame, const QRect& over);

} // namespace platform
