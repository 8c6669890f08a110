#pragma once
// A stand-in for the dialogs that records what it is told and waits for no one: every box gets its
// cancelling answer, every chooser and prompt is cancelled.
#include "platform/ui/Dialogs.h"

#include <QString>

class MessageRecorder : public platform::Dialogs {
public:
    platform::Answer message(const QString& text, platform::Icon icon, platform::Buttons buttons,
                             const QString& title = {}) override
    {
        record(text, icon, title);
        return platform::cancellingAnswer(buttons);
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
    virtual void record(const QString& text, platform::Icon icon, const QString& title) = 0;
};
