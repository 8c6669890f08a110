#pragma once
// Zipping one file or folder through the archiver wrapper, for the data-library backup and the
// zipped mail attachment, and the flag that keeps two zips from running at once.
#include "platform/archive/ArchiverLibraries.h"
#include "platform/ui/Dialogs.h"
#include "reporter/automation/ClsArchive.h"

#include <QString>

#include <stdexcept>

namespace reporter {

// What a zip needs besides its names.
struct ArchiveTools {
    platform::Dialogs& dialogs; // receives the wrapper's "Failed" box; unattended work passes UnattendedDialogs
    QString temporaryFolder;    // the private temporary folder (platform::Folders::temporary())
    platform::ArchiverLibraries* libraries = nullptr; // nullptr: the archiver libraries of this system
};

// A zip that was not made or not moved; the text says what happened, for a message or a log.
class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Mode passed to the wrapper: ZIP.
inline constexpr int lngArcType = 1;

// Zips the file or folder `itemName` of `sourceFolder` into sourceFolder/<itemName without its
// extension>.zip and, when `destinationFolder` is another folder, moves it there. Returns the zip's
// final path. Throws ZipError when no zip was made or it could not be moved (the zip then stays in
// the source folder and nothing else is removed), and platform::ArchiverUnavailable as the wrapper
// does. An archive of that name already in the destination is replaced only by a whole new one.
//     const QString zip = ZipAndMove(fileName, folder, folder, {dialogs, folders.temporary()});
QString ZipAndMove(const QString& itemName, const QString& sourceFolder, const QString& destinationFolder,
                   const ArchiveTools& tools);

// Holds blnArcBusy for one archiver call: waits while another call holds it, letting queued events
// run (the holder can only be a caller that yields to the event loop), then sets it; clears it when
// it goes, on every path, so a failed zip never blocks later ones.
class ArcBusyGuard {
public:
    explicit ArcBusyGuard(bool& blnArcBusy);
    ~ArcBusyGuard();
    ArcBusyGuard(const ArcBusyGuard&) = delete;
    ArcBusyGuard& operator=(const ArcBusyGuard&) = delete;

private:
    bool& m_busy;
};

} // namespace reporter
