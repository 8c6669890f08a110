#include "reporter/automation/Backup.h"

#include "library/LibraryFolder.h"
#include "library/LibraryLayout.h"
#include "library/LibraryPaths.h"
#include "library/StampedFiles.h"
#include "library/ValueText.h"
#include "platform/archive/ArchiveError.h"
#include "platform/archive/ZipArchive.h"
#include "platform/db/Database.h"
#include "platform/os/FileCopy.h"
#include "platform/os/FolderLock.h"
#include "platform/os/SystemPath.h"
#include "platform/os/TextBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

namespace reporter {

namespace {

bool isDatabase(const QString& name)
{
    return name.endsWith(QLatin1String(library::layout::datafileSuffix), Qt::CaseInsensitive);
}

// A database's journal belongs to the live file only: beside a snapshot it would be rolled back
// into it and damage it. It goes in as part of its database's snapshot.
bool isJournal(const QString& name)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return isDatabase(name.chopped(static_cast<qsizetype>(std::strlen(suffix))));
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

// Removes a staging folder and all it holds, its mark last, so that a kill in the middle leaves a
// folder that still bears it.
void removeStaging(const QString& folder)
{
    const QDir staging(folder);
    for (const QFileInfo& entry :
         staging.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (entry.fileName() == QLatin1String(backupStagingMark))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
    QFile::remove(staging.filePath(QLatin1String(backupStagingMark)));
    QDir().rmdir(folder);
}

// The backup's staging folder in the destination, private to this user and locked while it lives,
// so that a later backup tells it from the folder of a backup that was killed. The mark goes in
// once the lock is held and before anything else: a folder of this name without it is not a
// backup's. The folder goes with all it holds (the mirror, a partial archive) on every path.
class Staging {
public:
    explicit Staging(const QString& folder)
    {
        QByteArray name = QFile::encodeName(folder + QLatin1String(backupStagingPrefix) + QStringLiteral("XXXXXX"));
        if (!::mkdtemp(name.data()))
            throw BackupError("Cannot write in the folder " + platform::utf8(folder) + ": " + std::strerror(errno));
        m_path = QFile::decodeName(name);
        const QByteArray mark = QFile::encodeName(m_path + u'/' + QLatin1String(backupStagingMark));
        // The lock marks the staging folder as in use until the descriptor is closed.
        m_lock = platform::lockFolder(m_path, platform::FolderLink::NotFollowed);
        const int marked =
            m_lock >= 0 ? ::open(mark.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
        if (marked < 0) {
            const std::string reason = std::strerror(errno);
            QDir(m_path).removeRecursively();
            if (m_lock >= 0)
                ::close(m_lock);
            throw BackupError("Cannot prepare the folder " + platform::utf8(m_path) + ": " + reason);
        }
        ::close(marked);
    }
    ~Staging()
    {
        removeStaging(m_path);
        ::close(m_lock);
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_lock = -1;
};

bool isMarkedStaging(const QString& folder)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(folder + u'/' + QLatin1String(backupStagingMark)).constData(), &status) == 0 &&
           S_ISREG(status.st_mode);
}

// Removes what killed backups left in `folder`: staging folders that bear a backup's mark and whose
// lock nobody holds, with the partial archives inside them. A folder of that name without the mark
// is someone else's and stays.
void removeLeftStaging(const QString& folder)
{
    const QFileInfoList found = QDir(folder).entryInfoList({QLatin1String(backupStagingPrefix) + u'*'},
                                                           QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& staging : found) {
        if (!isMarkedStaging(staging.filePath()))
            continue;
        const int lock = platform::lockFolder(staging.filePath(), platform::FolderLink::NotFollowed);
        if (lock < 0)
            continue; // a backup is running in it
        removeStaging(staging.filePath());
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

// What a folder of the backup is known by: its device and inode, whichever path reached it.
using FolderId = std::pair<dev_t, ino_t>;

std::optional<FolderId> folderIdOf(const QString& folder)
{
    struct stat status {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        return std::nullopt;
    return FolderId{status.st_dev, status.st_ino};
}

// One entry of the library as the backup takes it: its path below the library, the path it is read
// from (through the library's links) and whether it is a folder.
struct MirrorItem {
    QString relative;
    QString source;
    bool isFolder = false;
};

// The library's entries as the reports read them: links are followed, each folder is taken once
// (the folders of the library itself before any that a link leads to, so a link never takes a
// folder's place), and what cannot be taken is left out with the reason. The backup's destination
// and any backup's staging folder are never taken, whichever way a link leads to them: each archive
// would otherwise hold all the earlier ones.
class LibraryWalk {
public:
    LibraryWalk(const QString& libraryFolder, std::optional<FolderId> destination) : m_destination(destination)
    {
        if (const std::optional<FolderId> library = folderIdOf(libraryFolder))
            m_folders.emplace(*library, QString());
        m_toRead.push_back({QString(), libraryFolder, true});
        for (;;) {
            while (!m_toRead.empty()) {
                const MirrorItem folder = std::move(m_toRead.front());
                m_toRead.pop_front();
                read(folder);
            }
            if (m_linkedFolders.empty())
                break;
            const MirrorItem link = std::move(m_linkedFolders.front());
            m_linkedFolders.pop_front();
            followFolderLink(link);
        }
    }

    std::vector<MirrorItem> items;
    std::vector<LeftOut> leftOut;

private:
    void read(const MirrorItem& folder)
    {
        std::error_code error;
        std::vector<std::filesystem::directory_entry> entries;
        for (std::filesystem::directory_iterator it(library::toPath(folder.source), error), end; !error && it != end;
             it.increment(error))
            entries.push_back(*it);
        if (error && folder.relative.isEmpty())
            throw BackupError("The data library " + platform::utf8(folder.source) + " cannot be read (" +
                              error.default_error_condition().message() + ").");
        if (error) {
            leave(folder.relative, QStringLiteral("the folder cannot be read (%1)")
                                       .arg(QString::fromStdString(error.default_error_condition().message())));
            return;
        }
        std::ranges::sort(entries, {}, [](const auto& entry) { return entry.path().filename(); });
        for (const std::filesystem::directory_entry& entry : entries) {
            const QString name = QFile::decodeName(entry.path().filename().c_str());
            take(
                {folder.relative.isEmpty() ? name : folder.relative + u'/' + name, folder.source + u'/' + name, false});
        }
    }

    void take(MirrorItem item)
    {
        const QByteArray source = QFile::encodeName(item.source);
        struct stat status {};
        if (::lstat(source.constData(), &status) != 0) {
            leave(item.relative, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        const bool isLink = S_ISLNK(status.st_mode);
        if (isLink && ::stat(source.constData(), &status) != 0) {
            leave(item.relative,
                  QStringLiteral("a link to %1, which cannot be reached (%2)")
                      .arg(QFile::symLinkTarget(item.source), QString::fromLocal8Bit(std::strerror(errno))));
            return;
        }
        if (S_ISREG(status.st_mode)) {
            items.push_back(std::move(item));
            return;
        }
        if (!S_ISDIR(status.st_mode)) {
            // A pipe, socket or device: opening one for reading may wait for ever.
            leave(item.relative, isLink ? QStringLiteral("a link to %1, which is not a file or folder")
                                              .arg(QFile::symLinkTarget(item.source))
                                        : QStringLiteral("not a file or folder"));
            return;
        }
        item.isFolder = true;
        if (isLink)
            m_linkedFolders.push_back(std::move(item));
        else
            takeFolderOnce(std::move(item), status, false);
    }

    void followFolderLink(MirrorItem link)
    {
        struct stat status {};
        if (::stat(QFile::encodeName(link.source).constData(), &status) != 0) {
            leave(link.relative, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        takeFolderOnce(std::move(link), status, true);
    }

    // Takes the folder unless it is the backup's own or the backup holds it already, under another
    // path: then it is named.
    void takeFolderOnce(MirrorItem folder, const struct stat& status, bool isLink)
    {
        if (const QString own = backupsOwn(folder.source, status); !own.isEmpty()) {
            leave(folder.relative,
                  isLink ? QStringLiteral("a link to %1, which is %2").arg(QFile::symLinkTarget(folder.source), own)
                         : own);
            return;
        }
        const auto [held, taken] = m_folders.emplace(FolderId{status.st_dev, status.st_ino}, folder.relative);
        if (taken) {
            items.push_back(folder);
            m_toRead.push_back(std::move(folder));
            return;
        }
        const QString& heldAs = held->second;
        const QString where =
            heldAs.isEmpty() ? QStringLiteral("the data library itself") : QStringLiteral("the folder %1").arg(heldAs);
        if (!isLink)
            leave(folder.relative, QStringLiteral("the same folder as %1, which the backup holds already").arg(where));
        else if (heldAs.isEmpty() || folder.relative.startsWith(heldAs + u'/'))
            leave(folder.relative, QStringLiteral("a link back into %1, a loop").arg(where));
        else
            leave(folder.relative, QStringLiteral("a link to %1, which the backup holds already").arg(where));
    }

    // What the folder is to the backup when the backup made it or writes into it; "" otherwise.
    QString backupsOwn(const QString& folder, const struct stat& status) const
    {
        if (m_destination == FolderId{status.st_dev, status.st_ino})
            return QStringLiteral("the folder the backup is saved in");
        if (isMarkedStaging(folder))
            return QStringLiteral("a backup's staging folder");
        return {};
    }

    void leave(const QString& relative, const QString& reason) { leftOut.push_back({relative, reason}); }

    std::optional<FolderId> m_destination;
    std::map<FolderId, QString> m_folders; // every folder taken, with its path below the library
    std::deque<MirrorItem> m_toRead;
    std::deque<MirrorItem> m_linkedFolders; // followed once the library's own folders are all taken
};

// Whether the file can be read, without waiting on it; the reason when it cannot.
QString unreadableReason(const QString& path)
{
    try {
        ::close(platform::openRegularFile(library::toPath(path)));
        return {};
    } catch (const platform::FileError& error) {
        return QString::fromUtf8(error.what());
    }
}

// Mirrors the library below `mirror`: folders are made, databases are copied as snapshots, every
// other regular file is a link to the live one (the archiver reads through links to files), so that
// only the databases take room. A destination whose file system has no links (a FAT-formatted
// stick) gets copies instead. Each entry keeps its source's permissions, which the archive stores;
// a folder keeps its owner's full access as well, so the staging folder can always be removed.
// The backup's `destination` is left out wherever the library leads to it. Returns the entries left
// out, with the reason.
std::vector<LeftOut> mirrorLibrary(const QString& libraryFolder, const QString& mirror,
                                   std::optional<FolderId> destination, BackupProgress* progress)
{
    if (!QDir().mkpath(mirror))
        throw BackupError("Cannot make the folder " + platform::utf8(mirror));
    setPermissions(mirror, permissionsOf(libraryFolder) | 0700);
    LibraryWalk walk(libraryFolder, destination);
    const std::vector<MirrorItem>& items = walk.items;
    std::vector<LeftOut> leftOut = std::move(walk.leftOut);

    const auto total = static_cast<int>(items.size());
    for (int i = 0; i < total; ++i) {
        if (progress)
            progress->preparing(i, total);
        const MirrorItem& item = items[static_cast<std::size_t>(i)];
        const QString target = mirror + u'/' + item.relative;
        if (item.isFolder) {
            if (!QDir().mkpath(target))
                throw BackupError("Cannot make the folder " + platform::utf8(target));
            setPermissions(target, permissionsOf(item.source) | 0700);
            continue;
        }
        const QString name = QFileInfo(item.relative).fileName();
        if (isJournal(name))
            continue;
        if (isDatabase(name)) {
            snapshot(item.source, target);
            continue;
        }
        // Read now, so a file that cannot be read is named here rather than failing the archive.
        if (const QString reason = unreadableReason(item.source); !reason.isEmpty()) {
            leftOut.push_back({item.relative, QStringLiteral("cannot be read (%1)").arg(reason)});
            continue;
        }
        // The source is absolute, below the library as the system resolved it, so the link leads to
        // it from the mirror as well.
        if (!QFile::link(item.source, target) && !QFile::copy(item.source, target))
            throw BackupError("Cannot prepare " + platform::utf8(item.source) + " for the archive");
    }
    if (progress)
        progress->preparing(total, total);
    return leftOut;
}

// The library folder at `location` as the system opens it, once it is known that the backup can walk
// it. Throws BackupError naming the location otherwise.
QString walkableLibrary(const QString& location)
{
    try {
        return library::readableLibraryFolder(location);
    } catch (const library::LibraryFolderError& error) {
        throw BackupError(error.what());
    }
}

// The destination as the backup takes it. Only a separator is added: a blank at the end belongs to
// the folder's name.
QString destinationFolder(const QString& destination)
{
    return destination.endsWith(u'/') ? destination : destination + u'/';
}

// Why no backup can be saved in `destination` when it is the data library at `strDataLocation` or lies
// inside it; "" for any other folder, also for one that does not exist (yet).
QString insideLibraryRefusal(const QString& strDataLocation, const QString& destination)
{
    const QString location = library::removeTrailingSeparator(strDataLocation);
    if (!platform::isWithin(destinationFolder(destination), location))
        return {};
    return QStringLiteral("A backup cannot be saved inside the data library. Please choose a folder outside %1.")
        .arg(location);
}

} // namespace

QString destinationRefusal(const QString& strDataLocation, const QString& destination)
{
    const QString given = destinationFolder(destination);
    if (!QFileInfo(given).isDir())
        return QStringLiteral("The folder %1 does not exist.").arg(given);
    return insideLibraryRefusal(strDataLocation, given);
}

BackupResult makeBackup(const QString& strDataLocation, const QString& destination, const platform::Clock& clock,
                        const ArchiveTools& tools, BackupProgress* progress)
{
    // The library and the destination are taken as the system opens them, resolved once: every path
    // of the backup then leads into the folders the reports read and write, and no step that takes
    // ".." as text can lead it elsewhere. Messages name them as they were given.
    const QString location = library::removeTrailingSeparator(strDataLocation);
    const QString libraryFolder = walkableLibrary(location);
    if (const QString refusal = destinationRefusal(location, destination); !refusal.isEmpty())
        throw BackupError(platform::utf8(refusal));
    const QString given = destinationFolder(destination);
    const QString folder = library::removeTrailingSeparator(platform::systemPath(given)) + u'/';

    removeLeftStaging(folder);
    const Staging staging(folder);
    const QString stagingFolder = staging.path() + u'/';
    BackupResult result;
    result.leftOut = mirrorLibrary(libraryFolder, stagingFolder + QLatin1String(library::layout::libraryFolder),
                                   folderIdOf(folder), progress);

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

    // A second backup in the same second (two PCs on one schedule) takes the next free second, and
    // no file that this backup did not write is ever replaced.
    try {
        const QString published = library::publishStamped(zip, library::removeTrailingSeparator(folder),
                                                          QLatin1String(backupArchiveName), clock.now())
                                      .path;
        result.archive = given + QFileInfo(published).fileName();
    } catch (const std::runtime_error& error) {
        throw BackupError(std::string("The archive could not be saved: ") + error.what());
    }
    return result;
}

QString closingMessage(const BackupResult& result, bool sayWhere)
{
    QStringList parts;
    if (sayWhere)
        parts << QStringLiteral("The data library was backed up to %1").arg(result.archive);
    if (!result.leftOut.empty()) {
        QStringList lines{QStringLiteral("These entries of the data library were left out of the backup:")};
        for (const LeftOut& entry : result.leftOut)
            lines << entry.entry + QStringLiteral(": ") + entry.reason;
        parts << lines.join(u'\n');
    }
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace reporter
