#include "reporter/automation/Notices.h"

#include "reporter/automation/NoticeWindow.h"

#include <cstdio>

namespace reporter {

QString escapedControls(const QString& text, bool keepLineBreaks)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
        if (!control || (keepLineBreaks && (code == u'\n' || code == u'\t'))) {
            escaped.append(c);
            continue;
        }
        const char* named = code == u'\0'   ? "\\0"
                            : code == u'\n' ? "\\n"
                            : code == u'\r' ? "\\r"
                            : code == u'\t' ? "\\t"
                                            : nullptr;
        if (named)
            escaped.append(QLatin1String(named));
        else
            escaped.append(QStringLiteral("\\x%1").arg(static_cast<unsigned>(code), 2, 16, QLatin1Char('0')));
    }
    return escaped;
}

void writeToStandardError(const QString& text)
{
    std::fprintf(stderr, "Tabularix_Reporter: %s\n", escapedControls(text).toLocal8Bit().constData());
    std::fflush(stderr);
}

NoticeWindow* NonBlockingNotices::window() const
{
    return m_window;
}

void NonBlockingNotices::notify(const QString& text, platform::Icon icon)
{
    writeToStandardError(text);
    if (!m_window)
        m_window = new NoticeWindow(&m_owner);
    m_window->add(m_clock.now(), text, icon);
}

} // namespace reporter
