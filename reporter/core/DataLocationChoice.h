#pragma once
// The report program's side of the data library: choosing its location (menu File - Data Location,
// also the first start), and the report program's entries that the start-up puts into a library.
// Unlike the import program's choice, it never appends the library's name and never makes a library:
// a location must name a folder "Tabularix_Data" that the import program made.
#include "platform/os/Folders.h"
#include "platform/ui/Dialogs.h"

#include <QString>

namespace reporter {

enum class LocationChoice {
    Unchanged,  // cancelled, the same folder, a refused folder while a location is set, or a failed write
    Changed,    // strDataLocation and DataLocation.txt name the chosen folder
    EndProgram, // a refused folder while no location is set: the program cannot go on
};

// Form1.MDataLoc_Click. The chosen folder must contain "Tabularix_Data" (exact case); one trailing
// separator is removed and the result becomes `strDataLocation` and the one line of DataLocation.txt
// in the folder that `settingsFolder` names once the folder is chosen. A file that cannot be written is
// shown in a message and nothing changes.
LocationChoice chooseDataLocation(platform::Dialogs& dialogs, const platform::FolderName& settingsFolder,
                                  QString& strDataLocation);

// Form1.BrowseFolder: the folder chooser titled "Choose folder"; "" when cancelled.
QString browseFolder(platform::Dialogs& dialogs);

// A location as the start-up takes it from DataLocation.txt: one trailing separator removed, except
// from the file-system root itself, which stays "/".
QString startupLocation(const QString& strDataLocation);

// Copies the blank report.mdb of `resourcesFolder` into the library when the library has none; an
// existing catalogue is never overwritten. Throws platform::CopyError naming the files.
void copyBlankReportCatalogue(const QString& resourcesFolder, const QString& strDataLocation);

// Makes the folders Reports and Report_Forms of the library; each that cannot be made is skipped.
void createReportFolders(const QString& strDataLocation);

} // namespace reporter
