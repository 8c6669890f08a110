#pragma once
// INI files with the rules of the Windows profile functions: sections and keys match without
// regard to case, a missing file, section or key reads as the default, and a write replaces one
// key (adding the section or key when missing) and keeps every other line of the file.
// Files are UTF-8, written with CR LF, read with CR LF or LF.
#include <QString>

namespace platform {

QString readIni(const QString& file, const QString& section, const QString& key, const QString& defaultValue = {});
// Returns false when the file cannot be written. The file is replaced through a temporary name.
bool writeIni(const QString& file, const QString& section, const QString& key, const QString& value);

} // namespace platform
