#pragma once
// A text's bytes, in the two ways the programs need them.
#include <QFile>
#include <QString>

#include <string>

namespace platform {

// A text as UTF-8, the encoding of every message and exception text.
inline std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A path as the file system spells it, for the C library's file calls.
inline std::string nativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace platform
