#pragma once
// Where a report run's messages go. The engine never shows a window itself: a manual run shows its
// messages in modal boxes, an unattended (scheduled) run writes them to standard error and hands
// them to a non-blocking notice, so that no scheduled job waits for a click.
#include "platform/ui/Dialogs.h"
#include "reporter/automation/Notices.h"

#include <QString>

namespace reporter {

class RunMessages {
public:
    virtual ~RunMessages() = default;
    // A fault that the user can act on (the exclamation icon of a modal box in a manual run).
    virtual void show(const QString& text) = 0;
};

// Modal boxes with the exclamation icon and an OK button, under the program's title.
class DialogRunMessages : public RunMessages {
public:
    explicit DialogRunMessages(platform::Dialogs& dialogs) : m_dialogs(dialogs) {}
    void show(const QString& text) override;

private:
    platform::Dialogs& m_dialogs;
};

// The notices of unattended work (shown without blocking, and on standard error); standard error
// alone when there are none.
class UnattendedRunMessages : public RunMessages {
public:
    explicit UnattendedRunMessages(Notices* notices = nullptr) : m_notices(notices) {}
    void show(const QString& text) override;

private:
    Notices* m_notices;
};

} // namespace reporter
