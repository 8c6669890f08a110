#pragma once
// Dialogs for unattended work (scheduled compaction, backup, mail): nothing waits for a user. A
// message goes to the notices (shown without blocking and written to standard error), or to standard
// error alone when there are none; the box's cancelling answer is returned at once. A chooser or a
// prompt is never answered: it returns "" as if cancelled.
#include "platform/ui/Dialogs.h"
#include "reporter/automation/Notices.h"

namespace reporter {

class UnattendedDialogs : public platform::Dialogs {
public:
    // `notices` may be null: standard error alone.
    explicit UnattendedDialogs(Notices* notices = nullptr) : m_notices(notices) {}

    platform::Answer message(const QString& text, platform::Icon icon, platform::Buttons buttons,
                             const QString& title = {}) override;
    QString chooseFolder(const QString& title) override;
    QString chooseFile(const QString& title, const QString& filter) override;
    QString prompt(const QString& text, const QString& title, const QString& initial, bool* ok) override;

private:
    void report(const QString& title, const QString& text, platform::Icon icon);
    Notices* m_notices;
};

} // namespace reporter
