#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace platform {

namespace {

// The window manager frames a window some time after it is shown; a frame later than this is not
// waited for.
constexpr int frameWatchMilliseconds = 3000;

int centred(int length, int start, int areaLength)
{
    return start + std::max(0, (areaLength - length) / 2);
}

// Moves its window's first frame within the screen's free area, then goes. Given a place, it puts
// the frame's top left there instead, and once the frame has stood there it waits for one move
// elsewhere to undo: a window manager may place a window anew each time it is shown, after the
// window was put back where it stood.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget* window, std::optional<QPoint> place) : QObject(window), m_window(window), m_place(place)
    {
        window->installEventFilter(this);
        QTimer::singleShot(0, this, &FrameWatch::check); // a window framed already
        QTimer::singleShot(frameWatchMilliseconds, this, &QObject::deleteLater);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_window && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show))
            QTimer::singleShot(0, this, &FrameWatch::check);
        return false;
    }

private:
    void check()
    {
        if (!m_window->isVisible() || m_window->frameGeometry() == m_window->geometry())
            return; // not framed yet
        const QRect frame = m_window->frameGeometry();
        const QRect wanted =
            keptWithin(m_place ? QRect(*m_place, frame.size()) : frame, m_window->screen()->availableGeometry());
        if (wanted == frame) {
            if (m_place)
                m_inPlace = true;
            else
                deleteLater();
            return;
        }
        m_window->resize(m_window->size() - (frame.size() - wanted.size()));
        m_window->move(wanted.topLeft());
        if (!m_place || m_inPlace)
            deleteLater();
    }

    QWidget* m_window;
    std::optional<QPoint> m_place;
    bool m_inPlace = false; // the frame has stood at its place
};

} // namespace

SideBySide placeSideBySide(QSize viewer, QSize window, const QRect& available, int gap)
{
    window = window.boundedTo(available.size());
    viewer = viewer.boundedTo(available.size());
    const int room = available.width() - window.width() - gap;
    if (room < viewer.width())
        viewer.setWidth(std::min(viewer.width(), std::max(room, viewer.width() / 2)));

    const int total = viewer.width() + gap + window.width();
    const int left = centred(total, available.x(), available.width());
    const QPoint viewerAt(left, centred(viewer.height(), available.y(), available.height()));
    const int windowX = std::min(left + viewer.width() + gap, available.x() + available.width() - window.width());
    const QPoint windowAt(windowX, centred(window.height(), available.y(), available.height()));
    return {QRect(viewerAt, viewer), QRect(windowAt, window)};
}

QRect keptWithin(const QRect& frame, const QRect& available)
{
    const QSize size = frame.size().boundedTo(available.size());
    const int x = std::clamp(frame.x(), available.x(), available.x() + available.width() - size.width());
    const int y = std::clamp(frame.y(), available.y(), available.y() + available.height() - size.height());
    return QRect(QPoint(x, y), size);
}

QMargins frameMargins(const QWidget* window, const QWidget* framed)
{
    const auto known = [](const QWidget* candidate) -> std::optional<QMargins> {
        if (candidate == nullptr || !candidate->isVisible() || !candidate->isWindow())
            return std::nullopt;
        const QRect frame = candidate->frameGeometry();
        const QRect inner = candidate->geometry();
        if (frame == inner)
            return std::nullopt;
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                        frame.bottom() - inner.bottom());
    };
    for (const QWidget* candidate : {window, framed})
        if (const std::optional<QMargins> margins = known(candidate))
            return *margins;
    // The program's other windows have the same decorations.
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (const std::optional<QMargins> margins = known(other))
            return *margins;
    return {};
}

void keepFrameWithinScreen(QWidget* window)
{
    new FrameWatch(window, std::nullopt);
}

void showAgainAt(QWidget* window, QPoint place)
{
    window->move(place);
    new FrameWatch(window, place);
    window->showNormal();
}

void placeOver(QWidget* window, const QWidget* owner)
{
    if (owner == nullptr || !owner->isVisible()) {
        keepFrameWithinScreen(window);
        return;
    }
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QWidget* ownerWindow = owner->window();
    const QMargins margins = frameMargins(window, ownerWindow);
    const QSize frame = window->size().grownBy(margins);
    const QRect over = ownerWindow->frameGeometry();
    const QRect wanted(over.center() - QPoint(frame.width() / 2, frame.height() / 2), frame);
    const QRect place = keptWithin(wanted, ownerWindow->screen()->availableGeometry());
    window->resize(place.size().shrunkBy(margins));
    window->move(place.topLeft());
    keepFrameWithinScreen(window);
}

} // namespace platform
