#pragma once
// The screens that window tests run on (tests/support/screens.json, given to the offscreen platform
// by CTest): "small", 1024x768, "wide", 1366x768, and "large", 1600x1000, the sizes that users'
// desktops range over.
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <optional>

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
inline QScreen* wideScreen()
{
    return testScreen("wide");
}

// Records where the frame of the window named `name` stands when it is first shown. A window manager
// takes a window moved after that for placed by its inside, not its frame, and its title bar can
// leave the screen: a window is placed before it is shown.
class FrameWhenShown : public QObject {
public:
    explicit FrameWhenShown(const QString& name) : m_name(name)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !frame && watched->isWidgetType() && watched->objectName() == m_name &&
            static_cast<QWidget*>(watched)->isWindow())
            frame = static_cast<QWidget*>(watched)->frameGeometry();
        return false;
    }
    std::optional<QRect> frame;

private:
    QString m_name;
};

// The window stood where it stands now when it was first shown, but for the few pixels by which a
// frame that comes late can move it.
inline ::testing::AssertionResult placedBeforeShown(const FrameWhenShown& shown, const QWidget* window)
{
    constexpr int lateFrame = 16;
    if (!shown.frame)
        return ::testing::AssertionFailure() << "not shown";
    const QPoint moved = window->frameGeometry().topLeft() - shown.frame->topLeft();
    if (moved.manhattanLength() <= lateFrame)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << window->objectName().toStdString() << " moved by (" << moved.x() << ", "
                                         << moved.y() << ") after it was shown";
}

// A window manager that places a window anew each time it is shown: once the program has placed it,
// it puts the window's frame at `first`, where it put the window when it was first shown.
class PlacesAnewWhenShown : public QObject {
public:
    PlacesAnewWhenShown(QWidget* window, QPoint first) : m_window(window), m_first(first)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this] { m_window->move(m_first); });
        return false;
    }

private:
    QWidget* m_window;
    QPoint m_first;
};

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
