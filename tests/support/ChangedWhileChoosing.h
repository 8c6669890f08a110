#pragma once
// Dialogs that answer as the ones they wrap, and have something done to the files while the folder
// chooser is open, as a user or another program may do while the chooser waits.
#include "platform/ui/Dialogs.h"

#include <functional>
#include <utility>

class ChangedWhileChoosing : public platform::Dialogs {
public:
    ChangedWhileChoosing(platform::Dialogs& answers, std::function<void()> change)
        : m_answers(answers), m_change(std::move(change))
    {
    }
    platform::Answer message(const QString& text, platform::Icon icon, platform::Buttons buttons,
                             const QString& title) override
    {
        return m_answers.message(text, icon, buttons, title);
    }
    QString chooseFolder(const QString& title) override
    {
        m_change();
        return m_answers.chooseFolder(title);
    }
    QString chooseFile(const QString& title, const QString& filter) override
    {
        return m_answers.chooseFile(title, filter);
    }
    QString prompt(const QString& text, const QString& title, const QString& initial, bool* ok) override
    {
        return m_answers.prompt(text, title, initial, ok);
    }

private:
    platform::Dialogs& m_answers;
    std::function<void()> m_change;
};
