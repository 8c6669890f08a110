#pragma once
// The one window that lists the messages of unattended work, newest first, each with its time. It
// keeps the last `kept` of them, so that a program left alone with a failing schedule stays the size
// it was; it never waits for anyone and comes forward when a message arrives. A text longer than
// `shownCharacters` is cut for display, with its length said (standard error has it whole).
#include "platform/ui/Dialogs.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QTreeWidget;

namespace reporter {

class NoticeWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kept = 300;
    static constexpr qsizetype shownCharacters = 4000;
    // A message read whole beneath the list is cut past this many characters, so that laying out a
    // runaway text never stalls the window.
    static constexpr qsizetype wholeCharacters = 65536;

    // A window of its own, owned by `owner` (the main window), shown or hidden on its own.
    explicit NoticeWindow(QWidget* owner);

    // Puts the message at the top of the list, drops the oldest beyond `kept`, and shows the window
    // in front.
    void add(const QDateTime& at, const QString& text, platform::Icon icon);

    // The message as the list shows it, cut to `limit` characters with its length said, control
    // characters escaped; the box beneath the list shows it cut to wholeCharacters, with its line breaks.
    static QString shownText(const QString& text, qsizetype limit = shownCharacters);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showChosen();
    void copyChosen() const;

    QWidget* m_owner;
    QTreeWidget* m_list = nullptr;     // objectName "MessageList": columns Time and Message
    QPlainTextEdit* m_whole = nullptr; // objectName "MessageText": the chosen message, whole
    bool m_placed = false;
};

} // namespace reporter
