#pragma once
// Dialogs that, while echoing is on, also write every message to standard error when it is shown,
// one line each, so that the log of a program started by a script or another program says what it
// waits for.
#include "platform/ui/Dialogs.h"

namespace platform {

class EchoingDialogs : public Dialogs {
public:
    // `inner` shows the dialogs; each echoed line starts with `program` and ": ".
    EchoingDialogs(Dialogs& inner, QString program);

    void setEchoing(bool echoing) { m_echoing = echoing; }
    bool echoing() const { return m_echoing; }

    Answer message(const QString& text, Icon icon, Buttons buttons, const QString& title = {}) override;
    QString chooseFolder(const QString& title) override;
    QString chooseFile(const QString& title, const QString& filter) override;
    QString prompt(const QString& text, const QString& title, const QString& initial, bool* ok) override;

private:
    void echo(const QString& line) const;

    Dialogs& m_inner;
    QString m_program;
    bool m_echoing = false;
};

} // namespace platform
