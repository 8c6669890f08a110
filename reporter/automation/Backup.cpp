#include "reporter/automation/Backup.h"

#include "library/LibraryLayout.h"
#include "library/LibraryPaths.h"
#include "library/ValueText.h"
#include "platform/archive/ArchiveError.h"
#include "platform/archive/ZipArchive.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace reporter {

namespace {

std::string local(const QString& text)
{
    return text.toStdString();
}

bool isDatabase(const QString& name)
{
    return name.endsWith(QLatin1String(library::layout::datafileSuffix), Qt::CaseInsensitive);
}

// A database's journal belongs to the live file only: beside a snapshot it would be rolled back
// into it and damage it.
bool isJournal(const QString& name)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    return false;
}

// Mirrors the library below `mirror`: folders are made, databases are copied as snapshots, every
// other file is a link to the live one (the archiver reads through links to files), so that only
// the databases take room. A destination whose file system has no links (a FAT-formatted stick)
// gets copies instead.
void mirrorLibrary(const QString& libraryFolder, const QString& mirror)
{
    if (!QDir().mkpath(mirror))
        throw BackupError("Cannot make the folder " + local(mirror));
    const QDir root(libraryFolder);
    QDirIterator it(libraryFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = mirror + u'/' + root.relativeFilePath(path);
        if (info.isSymLink())
            continue; // what a link in the library points at is not the library's own
        if (info.isDir()) {
            if (!QDir().mkpath(target))
                throw BackupError("Cannot make the folder " + local(target));
            continue;
        }
        if (isJournal(info.fileName()))
            continue;
        if (isDatabase(info.fileName())) {
            try {
                platform::Database(library::toPath(path), platform::Database::Mode::ReadOnly)
                    .backupInto(library::toPath(target));
                continue;
            } catch (const platform::DbError& error) {
                if (error.isBusy())
                    throw BackupError("The database " + local(path) + " stayed locked by another program or PC");
                // Not a database after all: it goes into the archive as it is.
            }
        }
        if (!QFile::link(path, target) && !QFile::copy(path, target))
            throw BackupError("Cannot prepare " + local(path) + " for the archive");
    }
}

bool isInside(const QString& folder, const QString& container)
{
    const QString inner = QFileInfo(folder).canonicalFilePath();
    const QString outer = QFileInfo(container).canonicalFilePath();
    return !inner.isEmpty() && !outer.isEmpty() && (inner == outer || inner.startsWith(outer + u'/'));
}

} // namespace

QString makeBackup(const QString& strDataLocation, const QString& destination, const platform::Clock& clock,
                   const ArchiveTools& tools, bool& blnArcBusy)
{
    const QString location = library::removeTrailingSeparator(strDataLocation);
    if (location.isEmpty() || !QFileInfo(location).isDir())
        throw BackupError("The data library " + local(location) + " cannot be found.");
    // Only a separator is added: a blank at the end belongs to the folder's name.
    const QString folder = destination.endsWith(u'/') ? destination : destination + u'/';
    if (!QFileInfo(folder).isDir())
        throw BackupError("The folder " + local(folder) + " does not exist.");
    if (isInside(folder, location))
        throw BackupError("A backup cannot be saved inside the data library. Please choose a folder outside " +
                          local(location) + ".");

    // The staging folder lies in the destination, private to this user, and goes on every path.
    QTemporaryDir staging(folder + QStringLiteral(".Tabularix_Data-backup-XXXXXX"));
    if (!staging.isValid())
        throw BackupError("Cannot write in the folder " + local(folder) + ": " + local(staging.errorString()));
    const QString stagingFolder = staging.path() + u'/';
    mirrorLibrary(location, stagingFolder + QLatin1String(library::layout::libraryFolder));

    QString zip;
    try {
        const ArcBusyGuard busy(blnArcBusy);
        zip = ZipAndMove(QLatin1String(library::layout::libraryFolder), stagingFolder, stagingFolder, tools);
    } catch (const ZipError& error) {
        throw BackupError(std::string("The archive could not be made: ") + error.what());
    } catch (const platform::ArchiverUnavailable& error) {
        throw BackupError(std::string("The archive could not be made: ") + error.what());
    }
    try {
        if (platform::verifyZip(zip).isEmpty())
            throw BackupError("The archive " + local(zip) + " came out empty.");
    } catch (const platform::ArchiveError& error) {
        throw BackupError(std::string("The archive could not be checked: ") + error.what());
    }

    const QString stamped = folder + library::stampPrefix(clock.now()) + QLatin1String(backupArchiveName);
    if (QFile::rename(zip, stamped)) // never replaces a file of that name
        return stamped;
    const QString unnamed = folder + QLatin1String(library::layout::libraryFolder) + QStringLiteral(".zip");
    QFile::remove(unnamed);
    if (!QFile::rename(zip, unnamed))
        throw BackupError("The archive could not be saved in " + local(folder) + ".");
    throw BackupError("The archive could not be named " + local(stamped) +
                      " (a file of that name exists); it was saved as " + local(unnamed) + ".");
}

} // namespace reporter
