#pragma once
// The screens that window tests run on (tests/support/screens.json, given to the offscreen platform
// by CTest): "small", 1024x768, and "large", 1600x1000, the sizes that users' desktops range over.
#include <QGuiApplication>
#include <QLabel>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

inline QScreen* testScreen(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    ADD_FAILURE() << "no test screen " << name.toStdString() << ": run under CTest";
    return QGuiApplication::primaryScreen();
}

inline QScreen* smallScreen()
{
    return testScreen("small");
}
inline QScreen* largeScreen()
{
    return testScreen("large");
}

// Puts a window that is not shown yet on `screen`, at the top left of its free area; the windows it
// opens open there too.
inline void putOn(QWidget* window, QScreen* screen)
{
    window->setScreen(screen);
    window->move(screen->availableGeometry().topLeft());
}

// The whole of `window`, its frame included, lies within its screen's free area.
inline ::testing::AssertionResult frameWithinScreen(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect available = window->screen()->availableGeometry();
    if (available.contains(frame))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << window->objectName().toStdString() << " frame (" << frame.x() << ", "
                                         << frame.y() << ", " << frame.width() << "x" << frame.height()
                                         << ") leaves the free area (" << available.x() << ", " << available.y() << ", "
                                         << available.width() << "x" << available.height() << ")";
}

// Every label of `window` that is shown is wide enough for its text on one line (a label that
// wraps, for its shortest wrapping).
inline ::testing::AssertionResult labelsWhole(const QWidget* window)
{
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const int needed = label->wordWrap() ? label->minimumSizeHint().width() : label->sizeHint().width();
        if (label->width() < needed)
            return ::testing::AssertionFailure()
                   << "label \"" << label->text().toStdString() << "\" is " << label->width() << " wide of " << needed;
    }
    return ::testing::AssertionSuccess();
}
