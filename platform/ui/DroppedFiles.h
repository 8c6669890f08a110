#pragma once
// The files of a drop: the local files it carries, in the order the sender listed them.
#include <QStringList>

class QMimeData;

namespace platform {

// Empty for a null drop or one that carries no local file.
QStringList droppedFiles(const QMimeData* data);

} // namespace platform
