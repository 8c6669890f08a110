// Drops of files on a window or a control: what is accepted, which files arrive, and when.
#include "platform/ui/DroppedFiles.h"

#include "tests/support/QtApplicationForTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WindowActions.h"

#include <QLineEdit>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

TEST(TakeFileDrops, FilesArriveInOrderOnceTheDropHasBeenAnswered)
{
    QLineEdit box;
    QList<QStringList> arrived;
    platform::takeFileDrops(&box, [&](const QStringList& files) { arrived << files; });
    EXPECT_TRUE(box.acceptDrops());

    dropFiles(&box, {"/srv/in/B.xlsx", "/srv/in/A.xlsx"});
    EXPECT_TRUE(arrived.isEmpty()) << "nothing runs while the sender waits for the drop's answer";
    runEvents();
    EXPECT_EQ(arrived, (QList<QStringList>{{"/srv/in/B.xlsx", "/srv/in/A.xlsx"}}));
}

TEST(TakeFileDrops, ADragWithoutFilesIsLeftToTheTarget)
{
    QLineEdit box;
    bool called = false;
    platform::takeFileDrops(&box, [&](const QStringList&) { called = true; });
    QMimeData text;
    text.setText("some text");
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &enter);
    QDropEvent dropped(QPointF(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &dropped);
    runEvents();
    EXPECT_FALSE(called);
    EXPECT_EQ(platform::droppedFiles(&text), QStringList());
}

} // namespace
