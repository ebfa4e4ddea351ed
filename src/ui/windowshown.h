#pragma once

class QWidget;

// Waits, at most limitMs, until the window system has put a window just shown on the screen, so
// that the events processed next paint it. With a window manager a new window is mapped only after
// a round trip: the events pending right after show() hold nothing to paint it with, and a short
// step would be over before the window ever showed. Returns at once for a window already on the
// screen, and gives up after the limit for one that does not come (on another desktop, minimised).
void WaitUntilOnScreen(QWidget* window, int limitMs = 250);
