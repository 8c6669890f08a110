#pragma once
// Messages of unattended jobs (a scheduled report's mail, ...): shown without blocking anything and
// written to standard error, so that no job waits for a click and the scheduler goes on.
#include "platform/ui/Dialogs.h"

#include <QString>

class QWidget;

namespace reporter {

class Notices {
public:
    virtual ~Notices() = default;
    virtual void notify(const QString& text, platform::Icon icon) = 0;
};

// A message box that does not block (it closes itself when the user presses OK), titled with the
// program's name, and the same text on standard error.
class NonBlockingNotices : public Notices {
public:
    explicit NonBlockingNotices(QWidget* parent = nullptr) : m_parent(parent) {}
    void notify(const QString& text, platform::Icon icon) override;

private:
    QWidget* m_parent;
};

} // namespace reporter
