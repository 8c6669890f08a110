#include "library/DataLocationOperations.h"

#include "library/DataLocationFile.h"
#include "library/LibraryFolder.h"
#include "library/LibraryLayout.h"
#include "library/LibraryPaths.h"
#include "platform/os/FileCopy.h"
#include "platform/os/SystemPath.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace library {

namespace {

const QString chooserTitle = QStringLiteral("Choose folder");

const QString specifyLocationMessage = QStringLiteral(
    "Please specify Data library location. If your PC is connected to network, it is recommended to choose "
    "network drive to store data to make accessible from any PC on network.");

const QString locationNeededMessage = QStringLiteral(
    "You need to specify data library location to go next step. If necessary, please make new folder by Windows "
    "Explorer before you proceed.");

const QString libraryNotFoundMessage = QStringLiteral(
    "Data library is not found in the location you specified. This may occur somebody move the location or "
    "delete data. Click Yes to make new data folder, or click No to locate new data location.");

// A library that is there but cannot be read is no lost library: no new one is offered over it.
QString libraryUnreadableQuestion(const QString& cause)
{
    return QStringLiteral("Data library in the location you specified cannot be read: %1. Click Yes to locate new "
                          "data location, or click No to keep this location until it can be read again.")
        .arg(cause);
}

const QString replaceQuestion = QStringLiteral(
    "New data location you specified already have system database. If you want to replace. click 'Yes'. This "
    "will delete all registered forms in new location, but move registered forms from old location to new "
    "location. Click No to keep new location's system database.");

} // namespace

bool holdsCatalogue(const QString& location)
{
    return !location.isEmpty() && QFileInfo(LibraryPaths(location).formsCatalogue()).isFile();
}

DataLocationOperations::DataLocationOperations(platform::Dialogs& dialogs, platform::FolderName settingsFolder,
                                               QString resourcesFolder)
    : m_dialogs(dialogs), m_settingsFolder(std::move(settingsFolder)), m_resourcesFolder(std::move(resourcesFolder))
{
}

QString DataLocationOperations::browseFolder()
{
    return m_dialogs.chooseFolder(chooserTitle);
}

LocationOutcome DataLocationOperations::mDataLocClick(QString& strDataLocation)
{
    return changeLocation(strDataLocation);
}

LocationOutcome DataLocationOperations::failed(const QString& failure)
{
    // Said at start-up too, where the rest of the set-up is skipped and start-up goes on with its
    // next step: the question that follows would otherwise call a library that was never made "not
    // found", with the cause (a full disk) nowhere in sight.
    m_dialogs.message(failure, platform::Icon::Exclamation, platform::Buttons::Ok);
    return {LocationOutcome::Status::Failed, failure};
}

LocationOutcome DataLocationOperations::changeLocation(QString& strDataLocation)
{
    const QString oldLocation = strDataLocation;
    const QString chosen = browseFolder();
    if (chosen.isEmpty())
        return {LocationOutcome::Status::Cancelled, {}};
    const QString newLocation = adjustChosenPath(chosen);
    strDataLocation = newLocation;

    LocationOutcome outcome;
    if (oldLocation.isEmpty()) {
        outcome = newSetUp(newLocation);
    } else if (platform::systemPath(newLocation) == platform::systemPath(oldLocation)) {
        // Another spelling of the same folder (through a link) is the same library.
        strDataLocation = oldLocation;
        return {LocationOutcome::Status::Unchanged, {}};
    } else if (!holdsCatalogue(newLocation)) {
        strDataLocation = oldLocation;
        return {LocationOutcome::Status::Unchanged, {}};
    } else {
        const platform::Answer answer =
            m_dialogs.message(replaceQuestion, platform::Icon::Exclamation, platform::Buttons::YesNoDefaultNo);
        if (answer == platform::Answer::Yes) {
            // A library chosen inside the old one would be copied into itself without end: refused
            // before anything changes.
            if (platform::isWithin(newLocation, oldLocation)) {
                strDataLocation = oldLocation;
                return failed(QStringLiteral("The data library %1 cannot be copied into %2, a folder inside itself.")
                                  .arg(oldLocation, newLocation));
            }
            outcome = replaceLibrary(oldLocation, newLocation);
        } else {
            outcome = writeLocationFile(newLocation);
        }
    }

    if (outcome.status == LocationOutcome::Status::Failed)
        return failed(outcome.failure);
    return {LocationOutcome::Status::Changed, {}};
}

LocationOutcome DataLocationOperations::writeLocationFile(const QString& location)
{
    try {
        DataLocationFile(m_settingsFolder()).write(location);
    } catch (const DataLocationFileError& error) {
        return {LocationOutcome::Status::Failed, QString::fromStdString(error.what())};
    }
    return {LocationOutcome::Status::Changed, {}};
}

LocationOutcome DataLocationOperations::newSetUp(const QString& location)
{
    if (LocationOutcome written = writeLocationFile(location); written.status == LocationOutcome::Status::Failed)
        return written;

    // Either folder may exist already, when an existing library is adopted: failures are ignored.
    const LibraryPaths paths(location);
    QDir().mkdir(paths.root());
    QDir().mkdir(paths.excelData());

    if (!QFileInfo(paths.formsCatalogue()).isFile()) {
        const QString blank = m_resourcesFolder + QLatin1Char('/') + QLatin1String(layout::formsTemplate);
        try {
            platform::copyFile(toPath(blank), toPath(paths.formsCatalogue()));
        } catch (const std::exception& error) {
            return {LocationOutcome::Status::Failed, QStringLiteral("The new data library could not be set up: ") +
                                                         QString::fromStdString(error.what())};
        }
    }
    return {LocationOutcome::Status::Changed, {}};
}

LocationOutcome DataLocationOperations::replaceLibrary(const QString& oldLocation, const QString& newLocation)
{
    if (LocationOutcome written = writeLocationFile(newLocation); written.status == LocationOutcome::Status::Failed)
        return written;

    try {
        platform::copyFolder(toPath(oldLocation), toPath(newLocation));
    } catch (const std::exception& error) {
        return {LocationOutcome::Status::Failed,
                QStringLiteral("The data library %1 could not be copied to %2: %3")
                    .arg(oldLocation, newLocation, QString::fromStdString(error.what()))};
    }
    return {LocationOutcome::Status::Changed, {}};
}

LocationOutcome DataLocationOperations::locateDataLibrary(QString& strDataLocation)
{
    strDataLocation = browseFolder();
    if (strDataLocation.isEmpty())
        return {LocationOutcome::Status::Cancelled, {}};
    strDataLocation = adjustChosenPath(strDataLocation);
    if (LocationOutcome written = writeLocationFile(strDataLocation); written.status == LocationOutcome::Status::Failed)
        return failed(written.failure);
    return {LocationOutcome::Status::Changed, {}};
}

LocationOutcome DataLocationOperations::checkLocationAtStartup(QString& strDataLocation)
{
    const DataLocationFile file(m_settingsFolder());
    if (file.exists()) {
        try {
            strDataLocation = file.read();
        } catch (const DataLocationFileError& error) {
            return {LocationOutcome::Status::Failed, QString::fromStdString(error.what())};
        }
        return {LocationOutcome::Status::Changed, {}};
    }

    m_dialogs.message(specifyLocationMessage, platform::Icon::Information, platform::Buttons::Ok);
    LocationOutcome outcome;
    while (strDataLocation.isEmpty()) {
        outcome = changeLocation(strDataLocation);
        if (strDataLocation.isEmpty())
            m_dialogs.message(locationNeededMessage, platform::Icon::Exclamation, platform::Buttons::Ok);
    }
    return outcome;
}

LocationOutcome DataLocationOperations::checkCatalogueAtStartup(QString& strDataLocation)
{
    // With no location known there is no library to find either: the same question leads to one.
    if (holdsCatalogue(strDataLocation))
        return {LocationOutcome::Status::Unchanged, {}};

    // The folder is named: a location taken from a relative path, or one that ends in a blank, is
    // not where the user would look.
    const auto named = [&strDataLocation](QString question) {
        if (const QString lookedIn = lookedInSentence(strDataLocation); !lookedIn.isEmpty())
            question += QStringLiteral("\n\n") + lookedIn;
        return question;
    };
    if (const FolderState state = folderState(platform::systemPath(strDataLocation));
        state.kind == FolderState::Kind::Unreadable) {
        const platform::Answer answer = m_dialogs.message(named(libraryUnreadableQuestion(unreadableCause(state))),
                                                          platform::Icon::Exclamation, platform::Buttons::YesNo);
        if (answer != platform::Answer::Yes)
            return {LocationOutcome::Status::Unchanged, {}};
        const QString kept = strDataLocation;
        const LocationOutcome located = locateDataLibrary(strDataLocation);
        if (located.status == LocationOutcome::Status::Cancelled)
            strDataLocation = kept;
        return located;
    }
    const platform::Answer answer =
        m_dialogs.message(named(libraryNotFoundMessage), platform::Icon::Exclamation, platform::Buttons::YesNo);
    if (answer == platform::Answer::Yes) {
        strDataLocation.clear();
        return changeLocation(strDataLocation);
    }
    return locateDataLibrary(strDataLocation);
}

} // namespace library
