/*
 * Builds a sunken QFrame rule that is deleted with its parent; without one, the caller owns it.
 */
#include "platform/ui/HorizontalLine.h"

#include <QFrame>

namespace platform {

QFrame* horizontalLine(QWidget* parent, const QString& objectName)
{
    auto* line = new QFrame(parent);
    line->setObjectName(objectName);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace platform
