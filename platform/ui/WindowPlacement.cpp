#include "platform/ui/WindowPlacement.h"

#include <algorithm>

namespace platform {

QRect placeBeside(const QRect& anchor, QSize size, const QRect& available, int gap)
{
    size = size.boundedTo(available.size());
    const int lastX = available.x() + available.width() - size.width();
    const int lastY = available.y() + available.height() - size.height();

    int x = anchor.x() + anchor.width() + gap;
    if (x > lastX) {
        const int left = anchor.x() - gap - size.width();
        x = left >= available.x() ? left : lastX;
    }
    const int y = std::clamp(anchor.y(), available.y(), lastY);
    return QRect(QPoint(x, y), size);
}

} // namespace platform
