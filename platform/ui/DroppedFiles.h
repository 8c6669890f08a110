#pragma once
// The files of a drop: the local files it carries, in the order the sender listed them, and the
// windows and controls that take such drops.
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

namespace platform {

// Empty for a null drop or one that carries no local file.
QStringList droppedFiles(const QMimeData* data);

// Makes `target` (a window, or a control in one) take drops of local files: a drag that carries some
// is accepted, and `dropped` gets the files once the drop has been answered, so that the program they
// came from is not kept waiting behind what the drop starts. A drag that carries no file is left to
// the target's own handling (a line edit takes text).
void takeFileDrops(QWidget* target, std::function<void(const QStringList& files)> dropped);

} // namespace platform
