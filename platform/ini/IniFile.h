#pragma once
// INI files with the rules of the Windows profile functions: sections and keys match without
// regard to case, a missing file, section or key reads as the default, and a write replaces one
// key (adding the section or key when missing) and keeps every other line of the file.
// Files are UTF-8, written with CR LF, read with CR LF or LF.
#include <QString>

#include <utility>
#include <vector>

#include <sys/types.h>

namespace platform {

QString readIni(const QString& file, const QString& section, const QString& key, const QString& defaultValue = {});
// Returns false when the file cannot be written, and then puts why in `failure` when one is given; the
// file is then as it was. The file is replaced whole or not at all (platform/os/FileCopy.h); a new
// one gets `newFileMode` less the umask.
bool writeIni(const QString& file, const QString& section, const QString& key, const QString& value,
              QString* failure = nullptr, mode_t newFileMode = 0666);
// The same for several keys of one section, in one write: all of them are written, or none.
using IniKeys = std::vector<std::pair<QString, QString>>;
bool writeIni(const QString& file, const QString& section, const IniKeys& keys, QString* failure = nullptr,
              mode_t newFileMode = 0666);

} // namespace platform
