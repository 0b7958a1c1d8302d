// Keeping a window wholly on the screen it opens on, its frame included.
// A window manager adds the frame only once the window is mapped, so where
// a window lies is known for sure only after it shows; the watcher looks
// again whenever the window is shown, moved or resized.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// The place that keeps frame inside area, moved the least distance; a
// frame larger than the area is cut to it (its top-left corner kept
// inside). client is the window's own area inside frame; the result is
// the client area to set.
QRect ClientOnScreen(const QRect& frame, const QRect& client, const QRect& area);

// Places a window's frame (caption and borders included) with its top-left
// corner at topLeft, also before the window manager has framed it: a plain
// move() of a window not yet shown places its client area there, and the
// manager then puts the caption above it, off the top of the screen.
void MoveFrameTo(QWidget* window, const QPoint& topLeft);

// Watches window from now on: whenever it shows, moves or changes size
// partly off its screen's available area, it is moved (and, when it may
// change size, cut to fit) back onto it. The manager adds the frame a
// moment after the window shows, without telling the window, so after
// each showing the watcher looks again until the frame is there (for up to
// two seconds).
void KeepOnScreen(QWidget* window);
