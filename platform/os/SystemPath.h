#pragma once
// Paths as the system opens them. The system follows a link before it takes the ".." after it: with
// /office/ln leading to /office/lib/Tabularix_Data, "/office/ln/../Tabularix_Data" is the library
// itself, while ".." taken as text (QDir::cleanPath, lexically_normal, QFileInfo::absoluteFilePath)
// makes it /office/Tabularix_Data, another folder or none. Whatever compares, walks or hands on a
// path the user gave takes it from here, never cleaned as text.
#include <QString>

#include <filesystem>

namespace platform {

// `path` made absolute from the current folder, with its "." parts and doubled or trailing
// separators dropped: what cannot change the folder it names. A ".." stays. "" stays "".
QString absolutePath(const QString& path);

// `path` as the system resolves it: absolute, every link followed and each ".." taken where the
// system takes it. The longest beginning that the system can resolve is resolved; the rest (a
// missing folder, a link leading nowhere, a folder that cannot be entered) is kept as absolutePath
// gives it, its ".." included, since what such a ".." leads back from is not known. "" stays "".
QString systemPath(const QString& path);

// Whether `inner` is the folder `outer` or lies inside it, both as the system resolves them.
bool isWithin(const QString& inner, const QString& outer);
bool isWithin(const std::filesystem::path& inner, const std::filesystem::path& outer);

} // namespace platform
