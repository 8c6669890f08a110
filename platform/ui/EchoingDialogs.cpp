/*
 * Writes a dialog's text as a diagnostic line and then hands the same call to another Dialogs,
 * whose answer comes back unchanged. Echoing comes first in each override, since the inner call
 * may not return until the user has answered.
 */
#include "platform/ui/EchoingDialogs.h"

#include "platform/os/Diagnostic.h"

#include <utility>

namespace platform {

namespace {

// What the box waits for, so that a log line of a question shows that an answer is awaited.
QString awaited(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return {};
    case Buttons::OkCancel:
        return QStringLiteral(" [OK/Cancel]");
    case Buttons::YesNo:
        return QStringLiteral(" [Yes/No]");
    case Buttons::YesNoDefaultNo:
        return QStringLiteral(" [Yes/No, default No]");
    case Buttons::YesNoCancel:
        return QStringLiteral(" [Yes/No/Cancel]");
    }
    return {};
}

} // namespace

// Only a reference to `inner` is kept, so it must outlive this object.
EchoingDialogs::EchoingDialogs(Dialogs& inner, QString program) : m_inner(inner), m_program(std::move(program)) {}

Answer EchoingDialogs::message(const QString& text, Icon icon, Buttons buttons, const QString& title)
{
    // With Buttons::YesNo, "Replace it?" is logged as "Replace it? [Yes/No]", while the box gets
    // the bare text.
    echo(text + awaited(buttons));
    return m_inner.message(text, icon, buttons, title);
}

QString EchoingDialogs::chooseFolder(const QString& title)
{
    echo(title);
    return m_inner.chooseFolder(title);
}

QString EchoingDialogs::chooseFile(const QString& title, const QString& filter)
{
    echo(title);
    return m_inner.chooseFile(title, filter);
}

QString EchoingDialogs::prompt(const QString& text, const QString& title, const QString& initial, bool* ok)
{
    echo(text);
    return m_inner.prompt(text, title, initial, ok);
}

void EchoingDialogs::echo(const QString& line) const
{
    // Turning echoing off drops the line only; the dialog is still shown.
    if (m_echoing)
        writeDiagnostic(m_program, line);
}

} // namespace platform
