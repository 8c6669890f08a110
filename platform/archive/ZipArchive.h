#pragma once
// ZIP archives written with libzip.
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

struct ZipOptions {
    bool recurse = true; // a folder brings everything below it
    int level = 6;       // deflate level 0..9; 6 is the ZIP default, the balance of size and time
};

// Receives the progress (0 to 1) of the archives that writeZip writes on this thread while the
// scope lives; the archiving interfaces carry only command lines, so a caller that shows progress
// listens here. Scopes nest: the innermost one listens.
class ZipProgressScope {
public:
    explicit ZipProgressScope(std::function<void(double fraction)> progress);
    ~ZipProgressScope();
    ZipProgressScope(const ZipProgressScope&) = delete;
    ZipProgressScope& operator=(const ZipProgressScope&) = delete;
    void report(double fraction) const;

private:
    std::function<void(double)> m_progress;
    const ZipProgressScope* m_outer;
};

// Writes a new ZIP archive `archive` of `items` (see expandItems: files, folders or patterns named
// relative to `baseFolder`), replacing an archive of that name only once the new one is whole:
// libzip writes a temporary file beside it and renames it at the end. Entry names are the items'
// paths below the base, "/"-separated and UTF-8, so "Tabularix_Data" gives entries that start with
// "Tabularix_Data/". Each entry keeps its file's or folder's own permissions (read through links),
// so an archive restores nothing more open than its source. Throws ArchiveError; a full disk has the code
// archiver_code::diskFull.
void writeZip(const QString& archive, const QString& baseFolder, const QStringList& items,
              const ZipOptions& options = {});

// Reads every entry of the ZIP archive `archive` through to its end, so that libzip checks its
// size and CRC, and returns the entry names in archive order. Throws ArchiveError when the archive
// cannot be opened or an entry is damaged.
QStringList verifyZip(const QString& archive);

} // namespace platform
