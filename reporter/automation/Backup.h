#pragma once
// The data-library backup: the whole library folder zipped into "(stamp)Tabularix_Data.Zip" in a
// chosen folder. The databases go into the archive as consistent snapshots of what was committed
// (SQLite's backup API, after SQLite has rolled back what a killed writer left half done), never
// as raw copies of files that another PC may be writing; the archive is made in a staging folder of
// the destination, read through to check it, and only then given its stamped name.
#include "platform/os/Clock.h"
#include "reporter/automation/MdlArchive.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace reporter {

// A backup that was not made; the text is for the user.
class BackupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The name of a backup archive after its stamp prefix.
inline constexpr char backupArchiveName[] = "Tabularix_Data.Zip";

// How far a backup is. It is told from the thread that makes the backup.
class BackupProgress {
public:
    virtual ~BackupProgress() = default;
    // The library's entries are being prepared: `done` of `total`.
    virtual void preparing(int done, int total) = 0;
    // The archive is being written: the fraction (0 to 1) of its bytes.
    virtual void zipping(double fraction) = 0;
};

struct BackupResult {
    QString archive;     // the archive's path
    QStringList skipped; // library entries left out: neither regular files nor folders (pipes, sockets, devices)
};

// Backs the library at `strDataLocation` up into `destination` (with or without a trailing "/"),
// whatever the library folder's own name: the archive is made from a mirror of it named
// "Tabularix_Data", so its entries always begin with "Tabularix_Data/" and nothing is written
// beside the library. The caller holds `blnArcBusy`.
//
// Staging folders of earlier backups into `destination` that were cut short (the program killed)
// are removed first; the one of a backup that is still running is locked and kept.
//
// Throws BackupError when the library or the destination is missing, when the destination lies
// inside the library, when a database cannot be snapshotted (its message names the file), and when
// any other step fails; the destination then holds no new file. When the stamped name is taken (a
// second backup in the same second) the archive stays in the destination as "Tabularix_Data.zip"
// and that is reported.
BackupResult makeBackup(const QString& strDataLocation, const QString& destination, const platform::Clock& clock,
                        const ArchiveTools& tools, BackupProgress* progress = nullptr);

// The prefix of a backup's staging folder in the destination.
inline constexpr char backupStagingPrefix[] = ".Tabularix_Data-backup-";

} // namespace reporter
