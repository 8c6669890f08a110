#include "reporter/automation/Backup.h"

#include "library/LibraryLayout.h"
#include "library/LibraryPaths.h"
#include "library/ValueText.h"
#include "platform/archive/ArchiveError.h"
#include "platform/archive/ZipArchive.h"
#include "platform/db/Database.h"
#include "platform/os/TextBytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace reporter {

namespace {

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

mode_t permissionsOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 0700;
}

void setPermissions(const QString& path, mode_t permissions)
{
    ::chmod(QFile::encodeName(path).constData(), permissions);
}

// Takes the lock that marks a staging folder as in use; true when it was free. The descriptor
// holds the lock until it is closed.
bool lockFolder(const QString& folder, int& descriptor)
{
    descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        return true;
    ::close(descriptor);
    descriptor = -1;
    return false;
}

// The backup's staging folder in the destination, private to this user and locked while it lives,
// so that a later backup tells it from the folder of a backup that was killed. It goes with all it
// holds (the mirror, a partial archive) on every path.
class Staging {
public:
    explicit Staging(const QString& folder)
    {
        QByteArray name = QFile::encodeName(folder + QLatin1String(backupStagingPrefix) + QStringLiteral("XXXXXX"));
        if (!::mkdtemp(name.data()))
            throw BackupError("Cannot write in the folder " + platform::utf8(folder) + ": " + std::strerror(errno));
        m_path = QFile::decodeName(name);
        if (!lockFolder(m_path, m_lock)) {
            QDir(m_path).removeRecursively();
            throw BackupError("Cannot lock the folder " + platform::utf8(m_path));
        }
    }
    ~Staging()
    {
        QDir(m_path).removeRecursively();
        ::close(m_lock);
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_lock = -1;
};

// Removes what killed backups left in `folder`: staging folders whose lock nobody holds, with the
// partial archives inside them.
void removeLeftStaging(const QString& folder)
{
    const QFileInfoList found = QDir(folder).entryInfoList({QLatin1String(backupStagingPrefix) + u'*'},
                                                           QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& staging : found) {
        int lock = -1;
        if (!lockFolder(staging.filePath(), lock))
            continue; // a backup is running in it
        QDir(staging.filePath()).removeRecursively();
        ::close(lock);
    }
}

// Copies the committed state of the database at `path` into the new file `target`. The database is
// opened for writing so that SQLite rolls back what a writer killed inside a transaction left in the
// file; the connection itself writes nothing.
void snapshot(const QString& path, const QString& target)
{
    try {
        platform::Database database(library::toPath(path));
        database.exec("PRAGMA query_only = 1");
        database.backupInto(library::toPath(target));
    } catch (const platform::DbError& error) {
        if (error.isBusy())
            throw BackupError("The database " + platform::utf8(path) +
                              " stayed locked by another program or PC, so no backup was made.");
        throw BackupError("The database " + platform::utf8(path) +
                          " could not be copied as a database, so no backup was made (" + error.what() + ").");
    }
    setPermissions(target, permissionsOf(path));
}

// Mirrors the library below `mirror`: folders are made, databases are copied as snapshots, every
// other regular file is a link to the live one (the archiver reads through links to files), so that
// only the databases take room. A destination whose file system has no links (a FAT-formatted
// stick) gets copies instead. Each entry keeps its source's permissions, which the archive stores;
// a folder keeps its owner's full access as well, so the staging folder can always be removed.
// Returns the entries that are neither regular files nor folders, which are left out.
QStringList mirrorLibrary(const QString& libraryFolder, const QString& mirror, BackupProgress* progress)
{
    if (!QDir().mkpath(mirror))
        throw BackupError("Cannot make the folder " + platform::utf8(mirror));
    setPermissions(mirror, permissionsOf(libraryFolder) | 0700);
    const QDir root(libraryFolder);
    QFileInfoList entries;
    QDirIterator it(libraryFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << it.fileInfo();
    }

    QStringList skipped;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (progress)
            progress->preparing(static_cast<int>(i), static_cast<int>(entries.size()));
        const QFileInfo& info = entries[i];
        const QString path = info.filePath();
        const QString relative = root.relativeFilePath(path);
        const QString target = mirror + u'/' + relative;
        if (info.isSymLink())
            continue; // what a link in the library points at is not the library's own
        if (info.isDir()) {
            if (!QDir().mkpath(target))
                throw BackupError("Cannot make the folder " + platform::utf8(target));
            setPermissions(target, permissionsOf(path) | 0700);
            continue;
        }
        if (!info.isFile()) {
            // A pipe, socket or device: opening one for reading may wait for ever.
            skipped << relative;
            continue;
        }
        if (isJournal(info.fileName()))
            continue;
        if (isDatabase(info.fileName())) {
            snapshot(path, target);
            continue;
        }
        if (!QFile::link(path, target) && !QFile::copy(path, target))
            throw BackupError("Cannot prepare " + platform::utf8(path) + " for the archive");
    }
    if (progress)
        progress->preparing(static_cast<int>(entries.size()), static_cast<int>(entries.size()));
    return skipped;
}

bool isInside(const QString& folder, const QString& container)
{
    const QString inner = QFileInfo(folder).canonicalFilePath();
    const QString outer = QFileInfo(container).canonicalFilePath();
    return !inner.isEmpty() && !outer.isEmpty() && (inner == outer || inner.startsWith(outer + u'/'));
}

} // namespace

BackupResult makeBackup(const QString& strDataLocation, const QString& destination, const platform::Clock& clock,
                        const ArchiveTools& tools, BackupProgress* progress)
{
    const QString location = library::removeTrailingSeparator(strDataLocation);
    if (location.isEmpty() || !QFileInfo(location).isDir())
        throw BackupError("The data library " + platform::utf8(location) + " cannot be found.");
    // Only a separator is added: a blank at the end belongs to the folder's name.
    const QString folder = destination.endsWith(u'/') ? destination : destination + u'/';
    if (!QFileInfo(folder).isDir())
        throw BackupError("The folder " + platform::utf8(folder) + " does not exist.");
    if (isInside(folder, location))
        throw BackupError("A backup cannot be saved inside the data library. Please choose a folder outside " +
                          platform::utf8(location) + ".");

    removeLeftStaging(folder);
    const Staging staging(folder);
    const QString stagingFolder = staging.path() + u'/';
    BackupResult result;
    result.skipped = mirrorLibrary(location, stagingFolder + QLatin1String(library::layout::libraryFolder), progress);

    QString zip;
    try {
        const platform::ZipProgressScope zipping([progress](double fraction) {
            if (progress)
                progress->zipping(fraction);
        });
        zip = ZipAndMove(QLatin1String(library::layout::libraryFolder), stagingFolder, stagingFolder, tools);
    } catch (const ZipError& error) {
        throw BackupError(std::string("The archive could not be made: ") + error.what());
    } catch (const platform::ArchiverUnavailable& error) {
        throw BackupError(std::string("The archive could not be made: ") + error.what());
    }
    try {
        if (platform::verifyZip(zip).isEmpty())
            throw BackupError("The archive " + platform::utf8(zip) + " came out empty.");
    } catch (const platform::ArchiveError& error) {
        throw BackupError(std::string("The archive could not be checked: ") + error.what());
    }

    const QString stamped = folder + library::stampPrefix(clock.now()) + QLatin1String(backupArchiveName);
    if (QFile::rename(zip, stamped)) { // never replaces a file of that name
        result.archive = stamped;
        return result;
    }
    const QString unnamed = folder + QLatin1String(library::layout::libraryFolder) + QStringLiteral(".zip");
    QFile::remove(unnamed);
    if (!QFile::rename(zip, unnamed))
        throw BackupError("The archive could not be saved in " + platform::utf8(folder) + ".");
    throw BackupError("The archive could not be named " + platform::utf8(stamped) +
                      " (a file of that name exists); it was saved as " + platform::utf8(unnamed) + ".");
}

} // namespace reporter
