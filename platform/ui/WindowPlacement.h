#pragma once
// Where a helper window goes beside the window it serves.
#include <QRect>
#include <QSize>

namespace platform {

// The frame of a window of `size` placed beside `anchor` (a window's frame), all within `available`
// (the screen's area free of panels): to the right of the anchor where there is room, else to its
// left, else as near the right edge as fits, overlapping the anchor. The top lines up with the
// anchor's as far as the area allows; a window larger than the area is shrunk to it.
QRect placeBeside(const QRect& anchor, QSize size, const QRect& available, int gap = 8);

} // namespace platform
