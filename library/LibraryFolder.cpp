/*
 * Asks the system what stands at a path and whether its names can be listed and looked up.
 * readableLibraryFolder turns each unfit answer into an error text.
 */
#include "library/LibraryFolder.h"

#include "platform/os/SystemPath.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace library {

FolderState folderState(const QString& folder)
{
    if (folder.isEmpty())
        return {FolderState::Kind::Missing, ENOENT};
    const QByteArray name = QFile::encodeName(folder);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0) {
        // ENOTDIR means that a part of the path before the last is a file. Other errors, such as a
        // parent folder that denies access, count as unreadable.
        if (errno == ENOENT || errno == ENOTDIR)
            return {FolderState::Kind::Missing, errno};
        return {FolderState::Kind::Unreadable, errno};
    }
    if (!S_ISDIR(status.st_mode))
        return {FolderState::Kind::NotAFolder, 0};
    // AT_EACCESS tests the effective user, as opening the folder would; R_OK covers listing and
    // X_OK looking up.
    if (::faccessat(AT_FDCWD, name.constData(), R_OK | X_OK, AT_EACCESS) != 0)
        return {FolderState::Kind::Unreadable, errno};
    return {FolderState::Kind::Readable, 0};
}

QString unreadableCause(const FolderState& state)
{
    return QString::fromLocal8Bit(std::strerror(state.error));
}

QString readableLibraryFolder(const QString& location)
{
    const QString folder = platform::systemPath(location);
    const FolderState state = folderState(folder);
    const QString named = QStringLiteral("The data library ") + location;
    switch (state.kind) {
    case FolderState::Kind::Readable:
        return folder;
    case FolderState::Kind::Missing:
        throw LibraryFolderError((named + QStringLiteral(" cannot be found.")).toStdString());
    case FolderState::Kind::NotAFolder:
        throw LibraryFolderError((named + QStringLiteral(" is not a folder.")).toStdString());
    case FolderState::Kind::Unreadable:
        break;
    }
    // The cause is filled in before the texts are joined, so a "%1" in the location stays as it
    // is.
    throw LibraryFolderError((named + QStringLiteral(" cannot be read (%1).").arg(unreadableCause(state))).toStdString());
}

} // namespace library
