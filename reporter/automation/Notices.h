#pragma once
// Messages of unattended work (a scheduled report, its mail, a scheduled compaction or backup): shown
// without blocking anything and written to standard error, so that no job waits for a click and the
// scheduler goes on.
#include "platform/os/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QPointer>
#include <QString>

class QWidget;

namespace reporter {

class NoticeWindow;

class Notices {
public:
    virtual ~Notices() = default;
    virtual void notify(const QString& text, platform::Icon icon) = 0;
};

// `text` with its control characters and NULs shown as C escapes ("\n", "\t", "\0", "\x1b"), so that
// a stored name can neither break a line of standard error nor hide part of a message. With
// `keepLineBreaks`, line breaks and tabs stay as they are, for a window that shows them.
QString escapedControls(const QString& text, bool keepLineBreaks = false);

// Writes the whole of `text`, escaped, on one line of standard error, after the program's name.
void writeToStandardError(const QString& text);

// Every message once on standard error and in the one notice window, which is made the first time
// and brought forward with each message; `owner` (the main window) owns it.
class NonBlockingNotices : public Notices {
public:
    NonBlockingNotices(QWidget& owner, const platform::Clock& clock) : m_owner(owner), m_clock(clock) {}
    void notify(const QString& text, platform::Icon icon) override;
    // Null until the first message.
    NoticeWindow* window() const;

private:
    QWidget& m_owner;
    const platform::Clock& m_clock;
    QPointer<NoticeWindow> m_window;
};

} // namespace reporter
