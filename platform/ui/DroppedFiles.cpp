/*
 * Lets a widget take dropped local files through an event filter, so the widget's class needs no
 * change. takeFileDrops attaches a FileDropTaker to the target; the filter asks droppedFiles what
 * each drag or drop carries and either accepts and consumes the event or lets it go on to the
 * widget. The callback runs later, from the event loop.
 */
#include "platform/ui/DroppedFiles.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace platform {

namespace {

class FileDropTaker : public QObject {
public:
    FileDropTaker(QWidget* target, std::function<void(const QStringList&)> dropped)
        : QObject(target), m_dropped(std::move(dropped))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so this cast fits both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (droppedFiles(drag->mimeData()).isEmpty())
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList files = droppedFiles(drop->mimeData());
            if (files.isEmpty())
                return false;
            drop->acceptProposedAction();
            // The list is captured by value because the drop's data need not outlive the event.
            // With the filter as context, the call is dropped if the target, which owns the
            // filter, is destroyed first.
            QMetaObject::invokeMethod(
                this, [this, files] { m_dropped(files); }, Qt::QueuedConnection);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    std::function<void(const QStringList&)> m_dropped;
};

} // namespace

QStringList droppedFiles(const QMimeData* data)
{
    QStringList files;
    if (data == nullptr)
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

void takeFileDrops(QWidget* target, std::function<void(const QStringList& files)> dropped)
{
    target->setAcceptDrops(true);
    target->installEventFilter(new FileDropTaker(target, std::move(dropped)));
}

} // namespace platform
