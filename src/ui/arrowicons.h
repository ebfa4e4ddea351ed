#pragma once

// The main window's shrink and grow icons, drawn here: a dark triangle pointing up (shrink the
// window to its clock) or down (grow it again), the marks of a window's shade and unshade
// buttons. Drawn, not read from image files, so that no image format is looked for when the
// window is built.

#include <QIcon>

// Images of 16, 32 and 48 pixels; the other modes (disabled, active, selected) are made from
// them by the style, as for any icon of images.
QIcon ShrinkIcon(); // pointing up
QIcon GrowIcon();   // pointing down
