#pragma once
// Where windows go on the screen: a workbook viewer and the wizard that reads it side by side, a
// window kept whole within the screen's free area.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

struct SideBySide {
    QRect viewer;
    QRect window;
};

// The frames of a workbook viewer of `viewer` size and a `window` that reads it, within `available`
// (the screen's area free of panels): the viewer on the left, the window on its right, both as wide
// as they ask where there is room. Where there is not, the window keeps its size at the right edge
// and the viewer at the left edge gives up width down to half of its own; what still does not fit
// overlaps the viewer's right-hand columns, so that its first columns and row numbers stay in view.
// Both are vertically centred within the area; a frame larger than the area is shrunk to it.
SideBySide placeSideBySide(QSize viewer, QSize window, const QRect& available, int gap = 8);

// `frame` moved, and shrunk where it is larger, so that it lies within `available`.
QRect keptWithin(const QRect& frame, const QRect& available);

// The window manager's frame around `window`: known once the window has been framed, else that of
// `framed` (a window of the program shown already) or of another window of the program, else none.
QMargins frameMargins(const QWidget* window, const QWidget* framed = nullptr);

// Keeps `window`'s whole frame within its screen's free area when the window manager frames it late:
// the first frame that it gets is moved inside. Watches for a few seconds only, so that a user who
// later moves the window part off the screen is not overruled.
void keepFrameWithinScreen(QWidget* window);

// Shows `window`, hidden, again with its frame's top left at `place`, where it stood before it was
// hidden, within its screen's free area. A window manager that places a window anew each time it is
// shown is overruled once, within a few seconds: later moves are the user's.
void showAgainAt(QWidget* window, QPoint place);

// Centres `window` (its frame) over `owner`'s frame, within the free area of `owner`'s screen. With
// no owner, or one that is hidden (in the notification area), only keeps the frame within the screen.
void placeOver(QWidget* window, const QWidget* owner);

} // namespace platform
