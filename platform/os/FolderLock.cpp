#include "platform/os/FolderLock.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

int lockFolder(const QString& folder, FolderLink link)
{
    // Reading is enough: flock() locks whatever the descriptor was opened for.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link == FolderLink::NotFollowed ? O_NOFOLLOW : 0);
    const int descriptor = ::open(QFile::encodeName(folder).constData(), flags);
    if (descriptor < 0)
        return -1;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        return descriptor;
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return -1;
}

} // namespace platform
