#pragma once

#include <QRect>

class QScreen;
class QWindow;

// The part of the screen's available area that a window may take, in the window's pixels: at a
// fractional scale the area's rounded size can be a pixel more than the screen has.
QRect FittingArea(const QScreen& screen);

// Keeps the window, and the least size it may be shrunk to, within the available area of its
// screen: on a small or scaled screen (1366x768 at 150%) the designed size would put the title
// bar's buttons and the status bar off screen. Says so in the log when it had to shrink anything.
// False when nothing changed.
bool FitWindowToScreen(QWindow* window);
