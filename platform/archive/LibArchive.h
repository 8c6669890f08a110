#pragma once
// Archives of every kind that libarchive reads (ZIP, TAR with or without gzip or bzip2, LHA, CAB,
// RAR, ...), and TAR archives written with it.
#include <QString>
#include <QStringList>

namespace platform {

enum class ArchiveFormat { Unknown, Zip, Tar, Lha, Cab, Rar, Other };

// The kind of archive `file` is, from its contents (never from its name); Unknown for a file that is
// no archive libarchive reads, or that cannot be opened.
ArchiveFormat detectFormat(const QString& file);

// The entry names of an archive, in archive order. Throws ArchiveError.
QStringList listArchive(const QString& file);

// Extracts the entries of `file` that match one of `patterns` ("*" for all; otherwise shell
// patterns matched against an entry's path or its last part) into `targetFolder` (made when
// missing). An archive holding any entry that could land outside the target (an absolute path, a
// ".." part, a link) is refused whole before anything is written. Only files and folders are
// made, with this user's default permissions. Throws ArchiveError.
void extractArchive(const QString& file, const QString& targetFolder, const QStringList& patterns);

enum class TarCompression { None, Gzip, Bzip2 };

// Writes the TAR archive `archive` of `items` below `baseFolder` (see expandItems), through a
// temporary name beside it and a rename. Throws ArchiveError.
void writeTar(const QString& archive, const QString& baseFolder, const QStringList& items, TarCompression compression,
              bool recurse = true);

} // namespace platform
