#pragma once
// The dialogs that users see: Qt's message box, folder and file choosers and text prompt, each modal
// to the main window. Without a main window a message box stands over the window that is active when
// it opens, to which the focus goes back when it closes.
#include "platform/ui/Dialogs.h"

#include <QPointer>
#include <QWidget>

class QMessageBox;

namespace platform {

// Widens `box` so that a line of its text that names a path is shown on one line where the screen
// has room, and breaks such a line before the path where it has not: a message box wraps long
// lines, and it would break a path after any "/".
void keepPathsWhole(QMessageBox& box);

class QtDialogs : public Dialogs {
public:
    // `parent` is the main window, whose events wait while a dialog is open; it may be null.
    explicit QtDialogs(QWidget* parent);

    Answer message(const QString& text, Icon icon, Buttons buttons, const QString& title = {}) override;
    QString chooseFolder(const QString& title) override;
    QString chooseFile(const QString& title, const QString& filter) override;
    QString prompt(const QString& text, const QString& title, const QString& initial, bool* ok) override;

private:
    void standOverActiveWindow(QWidget* box) const;

    QPointer<QWidget> m_parent;
};

} // namespace platform
