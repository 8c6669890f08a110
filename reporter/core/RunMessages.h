#pragma once
// Where a report run's messages go. The engine never shows a window itself: a manual run shows its
// messages in modal boxes (DialogRunMessages over the program's dialogs); a scheduled run gives them
// to DialogRunMessages over UnattendedDialogs (reporter/automation), which writes them to standard
// error and shows them without blocking, so that no scheduled job waits for a click.
#include "platform/ui/Dialogs.h"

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

} // namespace reporter
