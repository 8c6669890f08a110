// A helper window beside the window it serves, always within the screen's free area.
#include "platform/ui/WindowPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

// Found by argument-dependent lookup, so QRect's namespace (the global one).
void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << "QRect(" << rect.x() << ", " << rect.y() << ", " << rect.width() << ", " << rect.height() << ")";
}

namespace {

TEST(PlaceBeside, KeepsTheWindowWithinTheAreaBesideTheAnchorWhereThereIsRoom)
{
    const QRect screen(0, 0, 1280, 1024);
    struct Case {
        const char* name;
        QRect anchor;
        QSize size;
        QRect available;
        QRect expected;
    };
    const Case cases[] = {
        {"room on the right", QRect(10, 100, 300, 400), QSize(600, 500), screen, QRect(318, 100, 600, 500)},
        {"no room on the right, room on the left", QRect(660, 100, 400, 400), QSize(600, 500), screen,
         QRect(52, 100, 600, 500)},
        {"room on neither side: overlapping, at the right edge", QRect(300, 100, 500, 400), QSize(900, 600), screen,
         QRect(380, 100, 900, 600)},
        {"a wizard at the left of a small screen", QRect(0, 0, 380, 300), QSize(900, 600), QRect(0, 0, 1280, 800),
         QRect(380, 0, 900, 600)},
        {"the bottom stays on the screen", QRect(10, 900, 300, 100), QSize(600, 500), screen,
         QRect(318, 524, 600, 500)},
        {"a panel at the top and left", QRect(60, 10, 300, 400), QSize(600, 500), QRect(48, 32, 1232, 992),
         QRect(368, 32, 600, 500)},
        {"a window larger than the screen is shrunk to it", QRect(100, 100, 300, 300), QSize(1600, 1200),
         QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 1024)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::placeBeside(c.anchor, c.size, c.available), c.expected) << c.name;
}

} // namespace
