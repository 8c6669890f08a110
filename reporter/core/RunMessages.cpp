#include "reporter/core/RunMessages.h"

namespace reporter {

void DialogRunMessages::show(const QString& text)
{
    m_dialogs.message(text, platform::Icon::Exclamation, platform::Buttons::Ok);
}

void UnattendedRunMessages::show(const QString& text)
{
    if (m_notices)
        m_notices->notify(text, platform::Icon::Exclamation);
    else
        writeToStandardError(text);
}

} // namespace reporter
