#pragma once
// What a widget test does in a window as a user would: let queued events run, press a button, type
// into a box, drop files. Controls are found by object name; a missing one fails the test.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QList>
#include <QMimeData>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

// Lets zero-interval timers fire, queued handlers run and windows that closed go away.
inline void runEvents()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

inline void click(QWidget* window, const char* button)
{
    auto* found = window->findChild<QPushButton*>(button);
    ASSERT_NE(found, nullptr) << button;
    QTest::mouseClick(found, Qt::LeftButton);
}

inline void type(QWidget* window, const char* box, const QString& text)
{
    auto* found = window->findChild<QLineEdit*>(box);
    ASSERT_NE(found, nullptr) << box;
    found->setText(text);
}

// Turns the mouse wheel by `notches` (negative: towards the user, down the page) over the middle of
// `over`, as the system does: to the widget under the pointer, which takes the keys by the wheel if
// it takes them so and leaves the wheel to its parents if it does not use it.
inline void turnWheel(QWidget* over, int notches)
{
    QWidget* window = over->window();
    const QPoint inWindow = over->mapTo(window, over->rect().center());
    QWidget* under = window->childAt(inWindow);
    ASSERT_NE(under, nullptr);
    const QPoint local = under->mapFrom(window, inWindow);
    QWheelEvent wheel(local, under->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel); // only a wheel from the system goes on to the parents
    QApplication::instance()->notify(under, &wheel);
    runEvents();
}

// Drags `files` over the middle of `target` and drops them there; what the drop queues is left to
// the caller's runEvents().
inline void dropFiles(QWidget* target, const QStringList& files)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    data.setUrls(urls);
    const QPoint inside(target->width() / 2, target->height() / 2);
    // As in a real drag, the target takes the drag in before the drop.
    QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}

// Opens the list of `box` with a click on its arrow, as a user does.
inline void openList(QComboBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 5, box->height() / 2));
    runEvents();
    ASSERT_TRUE(box->view()->isVisible()) << "the list of " << box->objectName().toStdString() << " opens";
}

// Where the system sends a key: into the open list while one is open, else to the widget with the
// keys. An editable box hands keys to its line edit itself, so a key sent there proves nothing.
inline QWidget* keysGoTo()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

// Presses `key` where the system sends a user's key (keysGoTo()). It goes in through that widget's
// window, as the system's keys do, so that the window's own key handling and the list's meet it in the
// system's order; a key sent straight to a widget passes the window by.
inline void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = keysGoTo();
    ASSERT_NE(target, nullptr) << "no widget has the keys";
    ASSERT_NE(target->window()->windowHandle(), nullptr);
    QTest::keyClick(target->window()->windowHandle(), key, modifiers);
    runEvents();
}

// Gives `box` the keys, then leaves it with Tab, as a user passing through it does.
inline void leaveWithTab(QWidget* box)
{
    box->setFocus();
    runEvents();
    pressKey(Qt::Key_Tab);
}

// Opens the list of `box` and closes it with Escape: nothing is chosen.
inline void openAndCloseList(QComboBox* box)
{
    openList(box);
    pressKey(Qt::Key_Escape);
}

// Chooses `item` in the list of `box`, opened with its arrow, with the keys.
inline void chooseInList(QComboBox* box, const QString& item)
{
    const int row = box->findText(item);
    ASSERT_GE(row, 0) << item.toStdString() << " in " << box->objectName().toStdString();
    openList(box);
    box->view()->setCurrentIndex(box->model()->index(row, 0));
    pressKey(Qt::Key_Return);
}

// Chooses `item` in the list of `box`, opened with its arrow, with the mouse: the pointer moves onto
// the item, then clicks it. The list takes a click only after the pointer has moved in it, and Qt
// tells no move to the point where the pointer already is, so it comes from the list's corner.
inline void clickInList(QComboBox* box, const QString& item)
{
    const int row = box->findText(item);
    ASSERT_GE(row, 0) << item.toStdString() << " in " << box->objectName().toStdString();
    openList(box);
    QWidget* items = box->view()->viewport();
    const QPoint at = box->view()->visualRect(box->model()->index(row, 0)).center();
    QTest::mouseMove(items, QPoint(1, 1)); // QTest takes (0, 0) for the middle
    QTest::mouseMove(items, at);
    QTest::mouseClick(items, Qt::LeftButton, {}, at);
    runEvents();
    ASSERT_FALSE(box->view()->isVisible()) << "the click closes the list of " << box->objectName().toStdString();
}

// Every list of `window`: its name, its text and its items, one line each, in name order.
inline QStringList listsOf(QWidget* window)
{
    QStringList shown;
    for (QComboBox* box : window->findChildren<QComboBox*>()) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        shown << box->objectName() + ": \"" + box->currentText() + "\" of " + items.join(", ");
    }
    shown.sort();
    return shown;
}

// The lines of `now` that `before` does not hold: what changed, as it reads now.
inline QStringList changedLines(const QStringList& before, const QStringList& now)
{
    QStringList changed;
    for (const QString& line : now)
        if (!before.contains(line))
            changed << line;
    return changed;
}
