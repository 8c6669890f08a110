#pragma once
// The dialogs of unattended work (a scheduled report, its mail, a scheduled compaction or backup):
// nothing waits for a user. A message goes once to standard error and into the one notice window,
// which is made with the first message and brought forward with each; the box's cancelling answer
// is returned at once. A chooser or a prompt is never answered: it returns "" as if cancelled.
#include "platform/os/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QPointer>

class QWidget;

namespace reporter {

class NoticeWindow;

class UnattendedDialogs : public platform::Dialogs {
public:
    // Standard error alone.
    UnattendedDialogs() = default;
    // Standard error and the notice window, owned by `owner` (the main window).
    UnattendedDialogs(QWidget& owner, const platform::Clock& clock) : m_owner(&owner), m_clock(&clock) {}

    platform::Answer message(const QString& text, platform::Icon icon, platform::Buttons buttons,
                             const QString& title = {}) override;
    QString chooseFolder(const QString& title) override;
    QString chooseFile(const QString& title, const QString& filter) override;
    QString prompt(const QString& text, const QString& title, const QString& initial, bool* ok) override;

    // Null until the first message, and always without an owner.
    NoticeWindow* window() const;

private:
    void report(const QString& title, const QString& text, platform::Icon icon);

    QWidget* m_owner = nullptr;
    const platform::Clock* m_clock = nullptr;
    QPointer<NoticeWindow> m_window;
};

} // namespace reporter
