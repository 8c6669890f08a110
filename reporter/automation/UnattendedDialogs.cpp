/*
 * The four overrides pass their text to report() and then return a cancelled result without a
 * pause, so callers go down the path they take when a user cancels. report() writes the diagnostic
 * before it looks for an owner, so the text is put out even where no notice window can exist.
 */
#include "reporter/automation/UnattendedDialogs.h"

#include "platform/os/Diagnostic.h"
#include "reporter/automation/NoticeWindow.h"
#include "reporter/core/ProgramName.h"

namespace reporter {

void UnattendedDialogs::report(const QString& title, const QString& text, platform::Icon icon)
{
    // The notice carries the program's name as its title: a box's own title goes in front of its text.
    const QString shown = title.isEmpty() ? text : title + QStringLiteral(": ") + text;
    platform::writeDiagnostic(programName, shown);
    if (!m_owner)
        return;
    // The QPointer turns null when the window is destroyed, so the next message makes a new one.
    if (!m_window)
        m_window = new NoticeWindow(m_owner);
    // The constructor that sets the owner also sets the clock, so m_clock is not null past the
    // owner check.
    m_window->add(m_clock->now(), shown, icon);
}

NoticeWindow* UnattendedDialogs::window() const
{
    return m_window;
}

platform::Answer UnattendedDialogs::message(const QString& text, platform::Icon icon, platform::Buttons buttons,
                                            const QString& title)
{
    report(title, text, icon);
    return platform::cancellingAnswer(buttons);
}

QString UnattendedDialogs::chooseFolder(const QString& title)
{
    report(title, QStringLiteral("no folder can be chosen while no one is watching"), platform::Icon::Exclamation);
    return {};
}

QString UnattendedDialogs::chooseFile(const QString& title, const QString&)
{
    report(title, QStringLiteral("no file can be chosen while no one is watching"), platform::Icon::Exclamation);
    return {};
}

QString UnattendedDialogs::prompt(const QString& text, const QString& title, const QString&, bool* ok)
{
    report(title, text, platform::Icon::Exclamation);
    // Callers may pass no flag; false tells a cancelled prompt from an empty text that was
    // entered.
    if (ok)
        *ok = false;
    return {};
}

} // namespace reporter
