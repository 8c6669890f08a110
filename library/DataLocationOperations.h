#pragma once
// The import program's operations that choose, create or locate the data library, and the two
// library checks of its start-up. They are the logic behind Form1's folder chooser, its menu
// File - Data Location and its start-up; they talk to the user only through platform::Dialogs, so
// that they run in tests without a display.
#include "platform/os/Folders.h"
#include "platform/ui/Dialogs.h"

#include <QString>

namespace library {

// What an operation did to the data location.
struct LocationOutcome {
    enum class Status {
        Unchanged, // the location stayed as it was: the same folder, or a folder without a library
        Cancelled, // the folder chooser was cancelled
        Changed,   // a new location is in force and DataLocation.txt names it
        Failed     // a set-up step failed and the rest of the set-up was skipped; see `failure`
    };
    Status status = Status::Unchanged;
    QString failure; // what failed, naming the file, when `status` is Failed
};

// True when `location` names a data library: a folder holding the catalogue forms.mdb. An empty
// location names none.
bool holdsCatalogue(const QString& location);

class DataLocationOperations {
public:
    // The folder that `settingsFolder` names at each read and write holds DataLocation.txt;
    // `resourcesFolder` the blank template forms.mdb.
    DataLocationOperations(platform::Dialogs& dialogs, platform::FolderName settingsFolder, QString resourcesFolder);

    // Form1.BrowseFolder: the folder chooser titled "Choose folder"; "" when cancelled.
    QString browseFolder();

    // Form1.MDataLoc_Click, from the menu: a new location is chosen and, by the old and the new
    // location and whether the new one holds forms.mdb, adopted, merged into, set up or refused.
    // A failed set-up step (writing DataLocation.txt, a copy) is shown in a message naming the file.
    LocationOutcome mDataLocClick(QString& strDataLocation);

    // Form1.LocateDataLibrary: points the location and DataLocation.txt at a chosen folder without
    // testing or making anything there. A cancelled chooser leaves the location empty. A failed write
    // of DataLocation.txt is shown in a message naming the file, and returned.
    LocationOutcome locateDataLibrary(QString& strDataLocation);

    // Start-up's location check: reads DataLocation.txt when it exists; otherwise asks for a
    // location, and asks again until one is set.
    LocationOutcome checkLocationAtStartup(QString& strDataLocation);

    // Start-up's catalogue check, made once: when the library lacks forms.mdb (or no location is
    // known), asks whether to make a new library (Yes: the new set-up) or locate one (No). A library
    // folder that is there but cannot be read is said so with the cause, and only another location
    // is offered (Yes); No, or a cancelled chooser, keeps the location.
    LocationOutcome checkCatalogueAtStartup(QString& strDataLocation);

private:
    LocationOutcome changeLocation(QString& strDataLocation);
    LocationOutcome writeLocationFile(const QString& location);
    LocationOutcome newSetUp(const QString& location);
    LocationOutcome replaceLibrary(const QString& oldLocation, const QString& newLocation);
    LocationOutcome failed(const QString& failure);

    platform::Dialogs& m_dialogs;
    platform::FolderName m_settingsFolder;
    QString m_resourcesFolder;
};

} // namespace library
