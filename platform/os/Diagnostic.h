#pragma once
// The one way a program writes a diagnostic line on standard error: its name, ": " and the text on
// one line, control characters escaped, so that a stored name can neither break the line nor hide
// part of it.
#include <QString>

namespace platform {

// `text` with its control characters and NULs shown as C escapes ("\n", "\t", "\0", "\x1b"). With
// `keepLineBreaks`, line breaks and tabs stay as they are, for a window that shows them.
QString escapedControls(const QString& text, bool keepLineBreaks = false);

// Writes "<program>: <text>" whole, escaped, as one line of standard error, flushed at once: the
// program may wait for an answer or end right after it.
void writeDiagnostic(const QString& program, const QString& text);

} // namespace platform
