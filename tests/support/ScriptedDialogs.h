#pragma once
// Dialogs for tests: records every dialog the code under test shows and answers each from one queue
// that the test fills in the order the dialogs are expected. A dialog that was not expected (nothing
// queued, or the next answer is for another kind of dialog or names a button the box does not have)
// goes to the failure handler with a description that quotes the dialog's text; the call then gets a
// harmless answer (Cancel, No or Ok as the box allows, "" for a chooser or a prompt) so the code
// under test can go on.
#include "platform/ui/Dialogs.h"

#include <deque>
#include <functional>
#include <vector>

namespace platform {

enum class DialogKind { Message, Folder, File, Prompt };

// One dialog as it was shown. Fields that a kind of dialog does not have stay empty.
struct ShownDialog {
    DialogKind kind = DialogKind::Message;
    QString text; // a message's or a prompt's text
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    QString title;   // as the caller passed it: empty means the program's name
    QString filter;  // the file chooser's filter
    QString initial; // the prompt's initial text
};

class ScriptedDialogs : public Dialogs {
public:
    using FailureHandler = std::function<void(const QString& description)>;

    // The default handler prints the description to stderr and aborts.
    explicit ScriptedDialogs(FailureHandler onUnexpected = {});

    // Queue the answer to the next dialog, in the order the dialogs will come.
    void answer(Answer answer);
    void answerFolder(const QString& folder); // "" stands for a cancelled chooser
    void answerFile(const QString& file);     // "" stands for a cancelled chooser
    void answerPrompt(const QString& text, bool ok = true);

    const std::vector<ShownDialog>& shown() const { return m_shown; }
    // True when every queued answer has been used.
    bool allAnswered() const { return m_queue.empty(); }

    Answer message(const QString& text, Icon icon, Buttons buttons, const QString& title = {}) override;
    QString chooseFolder(const QString& title) override;
    QString chooseFile(const QString& title, const QString& filter) override;
    QString prompt(const QString& text, const QString& title, const QString& initial, bool* ok) override;

private:
    struct Reply {
        DialogKind kind;
        Answer answer = Answer::Cancel;
        QString text;
        bool ok = false;
    };
    // Takes the next reply when it is for `kind`; otherwise reports the call and leaves the queue alone.
    bool takeReply(DialogKind kind, const QString& description, Reply& reply);

    FailureHandler m_onUnexpected;
    std::deque<Reply> m_queue;
    std::vector<ShownDialog> m_shown;
};

QString toString(DialogKind kind);
QString toString(Answer answer);

} // namespace platform
