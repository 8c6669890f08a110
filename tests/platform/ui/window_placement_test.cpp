// Windows placed as a user needs them: a workbook viewer and the window that reads it side by side,
// every frame within the screen's free area, a window opened over its owner.
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WorkbookViewer.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestScreens.h"
#include "tests/support/WindowActions.h"

#include <QDialog>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::placeSideBySide;

TEST(PlaceSideBySide, PutsTheViewerLeftAndTheWindowRightOverlappingOnlyWhereTheAreaIsTooNarrow)
{
    struct Case {
        const char* name;
        QSize viewer;
        QSize window;
        QRect available;
        QRect expectedViewer;
        QRect expectedWindow;
    };
    const Case cases[] = {
        {"room for both: the pair centred", QSize(904, 604), QSize(500, 400), QRect(0, 0, 1600, 1000),
         QRect(94, 198, 904, 604), QRect(1006, 300, 500, 400)},
        {"just room for both", QSize(904, 604), QSize(688, 500), QRect(0, 0, 1600, 1000), QRect(0, 198, 904, 604),
         QRect(912, 250, 688, 500)},
        {"too narrow: the viewer gives up width", QSize(904, 604), QSize(400, 500), QRect(0, 0, 1024, 768),
         QRect(0, 82, 616, 604), QRect(624, 134, 400, 500)},
        {"far too narrow: the viewer keeps half, the window overlaps its right", QSize(904, 604), QSize(688, 500),
         QRect(0, 0, 1024, 768), QRect(0, 82, 452, 604), QRect(336, 134, 688, 500)},
        {"a panel at the top and left", QSize(904, 604), QSize(500, 400), QRect(48, 32, 1552, 968),
         QRect(118, 214, 904, 604), QRect(1030, 316, 500, 400)},
        {"frames larger than the area are shrunk to it", QSize(1700, 1100), QSize(900, 900), QRect(0, 0, 1024, 768),
         QRect(0, 0, 512, 768), QRect(124, 0, 900, 768)},
    };
    for (const Case& c : cases) {
        const platform::SideBySide place = placeSideBySide(c.viewer, c.window, c.available);
        EXPECT_EQ(place.viewer, c.expectedViewer) << c.name;
        EXPECT_EQ(place.window, c.expectedWindow) << c.name;
        EXPECT_TRUE(c.available.contains(place.viewer) && c.available.contains(place.window)) << c.name;
    }
}

TEST(KeptWithin, MovesAndShrinksAFrameIntoTheArea)
{
    const QRect area(0, 0, 1024, 768);
    const std::pair<QRect, QRect> cases[] = {
        {QRect(10, 10, 300, 200), QRect(10, 10, 300, 200)},
        {QRect(124, 146, 901, 624), QRect(123, 144, 901, 624)},
        {QRect(-20, 700, 300, 200), QRect(0, 568, 300, 200)},
        {QRect(100, 100, 1100, 900), QRect(0, 0, 1024, 768)},
    };
    for (const auto& [frame, expected] : cases)
        EXPECT_EQ(platform::keptWithin(frame, area), expected);
}

// A top-level window of `size`, not shown yet, on `screen`.
std::unique_ptr<QWidget> windowOf(QSize size, QScreen* screen, const char* name)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
    window->setObjectName(name);
    putOn(window.get(), screen);
    window->resize(size);
    return window;
}

TEST(ShowBeside, TheWholeFramesOfTheViewerAndTheWindowStayOnTheScreen)
{
    for (QScreen* screen : {smallScreen(), wideScreen(), largeScreen()}) {
        SCOPED_TRACE(screen->name().toStdString());
        const auto wizard = windowOf(QSize(682, 500), screen, "wizard");
        wizard->show();
        runEvents();
        const auto viewer = windowOf(QSize(900, 600), screen, "viewer");
        platform::showBeside(viewer.get(), wizard.get());
        runEvents();

        EXPECT_TRUE(frameWithinScreen(viewer.get()));
        EXPECT_TRUE(frameWithinScreen(wizard.get()));
        EXPECT_NE(viewer->frameGeometry(), viewer->geometry()) << "framed";
        EXPECT_LE(viewer->frameGeometry().left(), wizard->frameGeometry().left()) << "the viewer on the left";
        if (screen == largeScreen()) {
            EXPECT_FALSE(viewer->frameGeometry().intersects(wizard->frameGeometry())) << "room for both";
        } else {
            EXPECT_GE(wizard->frameGeometry().left() - viewer->frameGeometry().left(), viewer->width() / 2 - 8)
                << "the viewer's first half stays in view";
        }
        EXPECT_EQ(QApplication::activeWindow(), wizard.get());
    }
}

TEST(KeepFrameWithinScreen, MovesAWindowInsideOnceItIsFramed)
{
    const auto window = windowOf(QSize(900, 600), smallScreen(), "late");
    // Placed as if the frame did not count: the frame reaches past the right and bottom edges.
    window->move(124, 168);
    platform::keepFrameWithinScreen(window.get());
    window->show();
    runEvents();
    EXPECT_TRUE(frameWithinScreen(window.get()));
    EXPECT_EQ(window->size(), QSize(900, 600));

    // Later moves are the user's own.
    window->move(500, 500);
    runEvents();
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(500, 500));
}

TEST(ShowAgainAt, PutsAWindowBackWhereItStoodWithinTheScreenAndLeavesLaterMovesToTheUser)
{
    for (QScreen* screen : {smallScreen(), largeScreen()}) {
        SCOPED_TRACE(screen->name().toStdString());
        const QRect available = screen->availableGeometry();
        const QPoint first = available.topLeft() + QPoint(100, 80);
        const QPoint stood = available.topLeft() + QPoint(300, 250);
        const struct {
            const char* name;
            QPoint left;   // where the user left the frame
            bool inCorner; // past the screen's bottom right corner: back against it
        } cases[] = {
            {"where it stood", stood, false},
            {"within the screen", available.bottomRight() - QPoint(200, 100), true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const auto window = windowOf(QSize(500, 300), screen, "again");
            window->move(first);
            window->show();
            runEvents();
            window->move(c.left);
            runEvents();
            window->hide();

            PlacesAnewWhenShown windowManager(window.get(), first);
            platform::showAgainAt(window.get(), c.left);
            runEvents();
            EXPECT_TRUE(window->isVisible());
            const QRect frame = window->frameGeometry();
            EXPECT_EQ(frame.topLeft(),
                      c.inCorner ? available.bottomRight() - QPoint(frame.width(), frame.height()) + QPoint(1, 1)
                                 : c.left);
            EXPECT_TRUE(frameWithinScreen(window.get()));

            window->move(stood);
            runEvents();
            EXPECT_EQ(window->frameGeometry().topLeft(), stood) << "a later move is the user's";
        }
    }
}

TEST(PlaceOver, CentresAWindowOverItsOwnerWithinTheScreen)
{
    const auto owner = windowOf(QSize(600, 400), largeScreen(), "owner");
    owner->move(largeScreen()->availableGeometry().topLeft() + QPoint(300, 200));
    owner->show();
    runEvents();
    const struct {
        const char* name;
        QPoint ownerAt;
    } cases[] = {{"over the owner", QPoint(300, 200)}, {"the owner at the bottom right corner", QPoint(1300, 800)}};
    for (const auto& c : cases) {
        owner->move(largeScreen()->availableGeometry().topLeft() + c.ownerAt);
        runEvents();
        QWidget window(owner.get(), Qt::Window);
        window.resize(400, 300);
        platform::placeOver(&window, owner.get());
        window.show();
        runEvents();
        EXPECT_TRUE(frameWithinScreen(&window)) << c.name;
        if (c.ownerAt == QPoint(300, 200)) {
            EXPECT_LE((window.frameGeometry().center() - owner->frameGeometry().center()).manhattanLength(), 2)
                << c.name;
        }
    }
}

} // namespace
