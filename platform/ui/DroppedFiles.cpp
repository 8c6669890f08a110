#include "platform/ui/DroppedFiles.h"

#include <QMimeData>
#include <QUrl>

namespace platform {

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

} // namespace platform
