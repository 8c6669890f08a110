#pragma once
// Messages of unattended work (a scheduled report, its mail, a scheduled compaction or backup): shown
// without blocking anything and written to standard error, so that no job waits for a click and the
// scheduler goes on.
#include "platform/ui/Dialogs.h"

#include <QString>

class QMessageBox;
class QWidget;

namespace reporter {

class Notices {
public:
    virtual ~Notices() = default;
    virtual void notify(const QString& text, platform::Icon icon) = 0;
};

// A message box that does not block (it goes when the user presses OK), titled with the program's
// name, over `window` while that is shown (a box over a hidden window would have nothing to stand
// on). Its object name is "UnattendedMessage".
QMessageBox* showWithoutBlocking(const QString& text, platform::Icon icon, QWidget* window);

// Writes `text` on one line of standard error, after the program's name.
void writeToStandardError(const QString& text);

// showWithoutBlocking, and the same text on standard error.
class NonBlockingNotices : public Notices {
public:
    explicit NonBlockingNotices(QWidget* window = nullptr) : m_window(window) {}
    void notify(const QString& text, platform::Icon icon) override;

private:
    QWidget* m_window = nullptr;
};

} // namespace reporter
