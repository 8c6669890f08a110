#pragma once
// The line that a window draws between groups of controls: a sunken horizontal rule.
#include <QString>

class QFrame;
class QWidget;

namespace platform {

// A line owned by `parent`, with `objectName` so that tests find it.
QFrame* horizontalLine(QWidget* parent, const QString& objectName);

} // namespace platform
