#pragma once
// ZIP archives written with libzip.
#include <QString>
#include <QStringList>

namespace platform {

struct ZipOptions {
    bool recurse = true; // a folder brings everything below it
    int level = -1;      // deflate level 0..9; -1 is libzip's default
};

// Writes a new ZIP archive `archive` of `items` (see expandItems: files, folders or patterns named
// relative to `baseFolder`), replacing an archive of that name only once the new one is whole:
// libzip writes a temporary file beside it and renames it at the end. Entry names are the items'
// paths below the base, "/"-separated and UTF-8, so "Tabularix_Data" gives entries that start with
// "Tabularix_Data/". Throws ArchiveError; a full disk has the code archiver_code::diskFull.
void writeZip(const QString& archive, const QString& baseFolder, const QStringList& items,
              const ZipOptions& options = {});

// Reads every entry of the ZIP archive `archive` through to its end, so that libzip checks its
// size and CRC, and returns the entry names in archive order. Throws ArchiveError when the archive
// cannot be opened or an entry is damaged.
QStringList verifyZip(const QString& archive);

} // namespace platform
