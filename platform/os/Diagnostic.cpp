#include "platform/os/Diagnostic.h"

#include <cstdio>

namespace platform {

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

void writeDiagnostic(const QString& program, const QString& text)
{
    // One write per line, so that lines of two threads never interleave.
    const QByteArray line = (program + QStringLiteral(": ") + escapedControls(text) + u'\n').toLocal8Bit();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace platform
