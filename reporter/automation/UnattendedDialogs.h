#pragma once
// Dialogs for unattended work (scheduled compaction, backup, mail): nothing waits for a user. A
// message is written to standard error and handed to a notice that shows it without blocking (the
// scheduler's); the box's cancelling answer is returned at once. A chooser or a prompt is never
// answered: it returns "" as if cancelled.
#include "platform/ui/Dialogs.h"

namespace reporter {

// Shows a message without waiting for anyone (a tray balloon, a window that is not modal).
class UnattendedNotices {
public:
    virtual ~UnattendedNotices() = default;
    virtual void notice(const QString& title, const QString& text) = 0;
};

class UnattendedDialogs : public platform::Dialogs {
public:
    // `notices` may be null: standard error alone.
    explicit UnattendedDialogs(UnattendedNotices* notices = nullptr) : m_notices(notices) {}

    platform::Answer message(const QString& text, platform::Icon icon, platform::Buttons buttons,
                             const QString& title = {}) override;
    QString chooseFolder(const QString& title) override;
    QString chooseFile(const QString& title, const QString& filter) override;
    QString prompt(const QString& text, const QString& title, const QString& initial, bool* ok) override;

private:
    void report(const QString& title, const QString& text);
    UnattendedNotices* m_notices;
};

} // namespace reporter
