#pragma once
// The data-library backup: the whole library folder zipped into "(stamp)Tabularix_Data.Zip" in a
// chosen folder. The databases go into the archive as consistent snapshots (SQLite's backup API),
// never as live files that another PC may be writing; the archive is made in the destination under
// a temporary name, read through to check it, and only then given its stamped name.
#include "platform/os/Clock.h"
#include "reporter/automation/MdlArchive.h"

#include <QString>

#include <stdexcept>

namespace reporter {

// A backup that was not made; the text is for the user.
class BackupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The name of a backup archive after its stamp prefix.
inline constexpr char backupArchiveName[] = "Tabularix_Data.Zip";

// Backs the library at `strDataLocation` up into `destination` (with or without a trailing "/"),
// whatever the library folder's own name: the archive is made from a mirror of it named
// "Tabularix_Data", so its entries always begin with "Tabularix_Data/" and nothing is written
// beside the library.
// holding `blnArcBusy` while the archiver runs. Returns the archive's path. Throws BackupError when
// the library or the destination is missing, when the destination lies inside the library, and when
// any step fails; the destination then holds no new file and nothing of the library has changed.
// When the stamped name is taken (a second backup in the same second) the archive stays in the
// destination as "Tabularix_Data.zip" and that is reported.
QString makeBackup(const QString& strDataLocation, const QString& destination, const platform::Clock& clock,
                   const ArchiveTools& tools, bool& blnArcBusy);

} // namespace reporter
