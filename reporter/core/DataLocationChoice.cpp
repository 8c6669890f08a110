/*
 * Keeps the data library's location in step between memory and the settings file, and gives that
 * library the report program's catalogue and folders. A choice passes from the folder dialog
 * through the name check to the file write; the caller's string changes last, so each early return
 * leaves it as it was.
 */
#include "reporter/core/DataLocationChoice.h"

#include "library/DataLocationFile.h"
#include "library/LibraryLayout.h"
#include "library/LibraryPaths.h"
#include "platform/os/FileCopy.h"

#include <QDir>
#include <QFileInfo>

namespace reporter {

namespace {

const char notALibraryMessage[] = "Please specify folder 'Tabularix_Data' which must be made when you have run "
                                  "Tabularix_Encoder. If you do not know where it is, ask to administrator.";

} // namespace

QString browseFolder(platform::Dialogs& dialogs)
{
    return dialogs.chooseFolder(QStringLiteral("Choose folder"));
}

LocationChoice chooseDataLocation(platform::Dialogs& dialogs, const platform::FolderName& settingsFolder,
                                  QString& strDataLocation)
{
    const QString chosen = browseFolder(dialogs);
    if (chosen.isEmpty() || chosen == strDataLocation)
        return LocationChoice::Unchanged;
    if (!chosen.contains(QLatin1String(library::layout::libraryFolder), Qt::CaseSensitive)) {
        dialogs.message(QLatin1String(notALibraryMessage), platform::Icon::Exclamation, platform::Buttons::Ok);
        // With a location already set the program can go on using it; with none, as at a first
        // start, there is nothing to fall back on.
        return strDataLocation.isEmpty() ? LocationChoice::EndProgram : LocationChoice::Unchanged;
    }
    const QString location = library::removeTrailingSeparator(chosen);
    try {
        library::DataLocationFile(settingsFolder()).write(location);
    } catch (const library::DataLocationFileError& error) {
        dialogs.message(QString::fromStdString(error.what()), platform::Icon::Exclamation, platform::Buttons::Ok);
        return LocationChoice::Unchanged;
    }
    strDataLocation = location;
    return LocationChoice::Changed;
}

QString startupLocation(const QString& strDataLocation)
{
    // Stripping "/" would leave an empty string, which chooseDataLocation treats as no location
    // set.
    return strDataLocation == QLatin1String("/") ? strDataLocation : library::removeTrailingSeparator(strDataLocation);
}

void copyBlankReportCatalogue(const QString& resourcesFolder, const QString& strDataLocation)
{
    const QString target = library::LibraryPaths(strDataLocation).reportCatalogue();
    if (QFileInfo::exists(target))
        return;
    platform::copyFile(library::toPath(resourcesFolder + u'/' + QLatin1String(library::layout::reportTemplate)),
                       library::toPath(target));
}

void createReportFolders(const QString& strDataLocation)
{
    const library::LibraryPaths paths(strDataLocation);
    // mkdir makes one level only, so the library folder must already exist. It returns false for a
    // folder that is there, and ignoring that result lets this run again on a complete library.
    QDir().mkdir(paths.reportsFolder());
    QDir().mkdir(paths.reportFormsFolder());
}

} // namespace reporter
