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
#include <vector>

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

// A library entry that the backup left out, and why.
struct LeftOut {
    QString entry;  // its path below the library
    QString reason; // for the user
};

struct BackupResult {
    QString archive;              // the archive's path
    std::vector<LeftOut> leftOut; // in the order they were met
};

// Backs the library at `strDataLocation` up into `destination` (with or without a trailing "/"),
// whatever the library folder's own name: the archive is made from a mirror of it named
// "Tabularix_Data", so its entries always begin with "Tabularix_Data/" and nothing is written
// beside the library. Both folders are taken as the system opens them, a ".." after a link leading
// back from where the link leads (platform::systemPath); the messages and the archive's path name
// them as they were given. The caller holds `blnArcBusy`.
//
// The archive holds the library as the reports read it: a link to a file or a folder goes in as
// what it leads to, each folder once; the library's own folders come before those that links lead
// to. Left out, and returned with the reason: a link back into a folder the archive holds already
// (a loop, or a second way to one folder), a link that leads nowhere or to something that is no
// file or folder, a pipe, socket or device, a file or folder that cannot be read, and `destination`
// or a backup's staging folder, whether a link leads to it or it lies in a folder that a link leads
// to. A database's journal goes in as part of the database's snapshot.
//
// Staging folders of earlier backups into `destination` that were cut short (the program killed)
// are removed first: only those bearing the mark a backup puts in its staging folder, and not the one
// of a backup that is still running, which is locked.
//
// Throws BackupError when the library folder cannot be walked (missing, not a folder, its entries
// cannot be listed or looked up), when the destination is missing, when the destination lies
// inside the library, when a database cannot be snapshotted (its message names the file), and when
// any other step fails; the destination then holds no new file. The archive is named for the moment
// it was finished or, when that name is taken (a second backup in the same second), the first free
// second after it; no file is ever replaced.
BackupResult makeBackup(const QString& strDataLocation, const QString& destination, const platform::Clock& clock,
                        const ArchiveTools& tools, BackupProgress* progress = nullptr);

// Why no backup can be saved in `destination`, for the user: it is no folder that exists, or it is
// the data library at `strDataLocation` or lies inside it, both taken as the system opens them (links
// and ".." followed). "" for any other folder. makeBackup refuses by this rule, and so does the window
// where the scheduled backup's folder is set.
QString destinationRefusal(const QString& strDataLocation, const QString& destination);

// The message that closes a backup: where the archive went (when `sayWhere`), then every entry left
// out with its reason, one a line. Empty when there is neither.
QString closingMessage(const BackupResult& result, bool sayWhere);

// The prefix of a backup's staging folder in the destination, and the file that marks such a folder
// as made by a backup.
inline constexpr char backupStagingPrefix[] = ".Tabularix_Data-backup-";
inline constexpr char backupStagingMark[] = ".Tabularix_Data-backup-staging";

} // namespace reporter
