#pragma once
// The one way the programs tell the user something or ask: modal boxes and choosers of Qt's for a
// user's own action (QtDialogs.h), boxes that never wait for anyone for unattended work (the report
// program's UnattendedDialogs), and a scripted stand-in for tests.
#include <QString>
#include <QStringList>

namespace platform {

enum class Icon { None, Information, Exclamation, Question, Critical };
// YesNoDefaultNo: Yes and No with No as the default button, for a question whose Yes destroys data,
// so that Enter never does.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo };
enum class Answer { Ok, Cancel, Yes, No };

// The answer of a box closed without a button (Escape, the window's close button), which is also
// what a user who wants nothing to happen presses: its cancelling button, No, or its only button.
inline Answer cancellingAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoDefaultNo:
        return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
        return Answer::Cancel;
    }
    return Answer::Cancel;
}

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A message box; an empty title shows the program's name.
    virtual Answer message(const QString& text, Icon icon, Buttons buttons, const QString& title = {}) = 0;
    // A fault that the user can act on: the exclamation icon and an OK button, under the program's name.
    void alert(const QString& text) { message(text, Icon::Exclamation, Buttons::Ok); }
    // The folder chooser; "" when cancelled.
    virtual QString chooseFolder(const QString& title) = 0;
    // The file-open dialog; `filter` as Qt writes it ("Workbooks (*.xlsx *.xlsm)"); "" when cancelled.
    virtual QString chooseFile(const QString& title, const QString& filter) = 0;
    // A one-line text prompt; `ok` tells whether the user confirmed.
    virtual QString prompt(const QString& text, const QString& title, const QString& initial, bool* ok) = 0;
};

// Dialogs that wait for no one and keep what they are told: each message goes to record() and gets
// its box's cancelling answer; every chooser and prompt is cancelled.
class RecordingDialogs : public Dialogs {
public:
    Answer message(const QString& text, Icon icon, Buttons buttons, const QString& title = {}) override
    {
        record(text, icon, title);
        return cancellingAnswer(buttons);
    }
    QString chooseFolder(const QString&) override { return {}; }
    QString chooseFile(const QString&, const QString&) override { return {}; }
    QString prompt(const QString&, const QString&, const QString&, bool* ok) override
    {
        if (ok)
            *ok = false;
        return {};
    }

protected:
    virtual void record(const QString& text, Icon icon, const QString& title) = 0;
};

} // namespace platform
