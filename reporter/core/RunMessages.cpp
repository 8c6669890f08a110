#include "reporter/core/RunMessages.h"

#include <cstdio>

namespace reporter {

void DialogRunMessages::show(const QString& text)
{
    m_dialogs.message(text, platform::Icon::Exclamation, platform::Buttons::Ok);
}

void UnattendedRunMessages::show(const QString& text)
{
    std::fprintf(stderr, "Tabularix_Reporter: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (m_notice)
        m_notice(text);
}

} // namespace reporter
