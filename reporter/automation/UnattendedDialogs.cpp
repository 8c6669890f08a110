#include "reporter/automation/UnattendedDialogs.h"

#include <cstdio>

namespace reporter {

void UnattendedDialogs::report(const QString& title, const QString& text)
{
    const QString shownTitle = title.isEmpty() ? QStringLiteral("Tabularix_Reporter") : title;
    std::fprintf(stderr, "Tabularix_Reporter: %s: %s\n", shownTitle.toLocal8Bit().constData(),
                 QString(text).replace(u'\n', QStringLiteral(" / ")).toLocal8Bit().constData());
    std::fflush(stderr);
    if (m_notices)
        m_notices->notice(shownTitle, text);
}

platform::Answer UnattendedDialogs::message(const QString& text, platform::Icon, platform::Buttons buttons,
                                            const QString& title)
{
    report(title, text);
    return platform::cancellingAnswer(buttons);
}

QString UnattendedDialogs::chooseFolder(const QString& title)
{
    report(title, QStringLiteral("no folder can be chosen while no one is watching"));
    return {};
}

QString UnattendedDialogs::chooseFile(const QString& title, const QString&)
{
    report(title, QStringLiteral("no file can be chosen while no one is watching"));
    return {};
}

QString UnattendedDialogs::prompt(const QString& text, const QString& title, const QString&, bool* ok)
{
    report(title, text);
    if (ok)
        *ok = false;
    return {};
}

} // namespace reporter
