#include "reporter/core/RunMessages.h"

namespace reporter {

void DialogRunMessages::show(const QString& text)
{
    m_dialogs.message(text, platform::Icon::Exclamation, platform::Buttons::Ok);
}

} // namespace reporter
