#include "platform/os/Folders.h"

#include "platform/os/TextBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t privateMode = 0700;

QString environment(const char* name)
{
    return qEnvironmentVariable(name);
}

// Makes `folder` and its parents; a folder made here is the user's alone.
void makeFolder(const QString& folder, const char* what)
{
    if (QFileInfo(folder).isDir())
        return;
    if (!QDir().mkpath(folder))
        throw std::runtime_error(std::string("Cannot make the ") + what + " folder " + nativePath(folder));
    ::chmod(QFile::encodeName(folder).constData(), privateMode);
}

} // namespace

Folders::Folders(QString program, QString executableFolder)
    : m_program(std::move(program)), m_executableFolder(std::move(executableFolder))
{
}

QString Folders::executableFolder() const
{
    if (!m_executableFolder.isEmpty())
        return m_executableFolder;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString Folders::resources() const
{
    const QString overridden = environment("TABULARIX_RESOURCES");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    // In the build tree the templates are made beside the executables.
    const QDir beside(executableFolder());
    if (beside.exists(QStringLiteral("forms.mdb")) || beside.exists(QStringLiteral("report.mdb")))
        return QDir::cleanPath(beside.absolutePath());
    return QDir::cleanPath(beside.absoluteFilePath(QStringLiteral("../share/tabularix")));
}

QString Folders::settings() const
{
    QString folder = environment("TABULARIX_SETTINGS");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + m_program;
    folder = QDir::cleanPath(folder);
    makeFolder(folder, "settings");
    return folder;
}

QString Folders::temporary() const
{
    // A shared temp folder would let another user drop workbooks into our hand-off folder or plant
    // links there, so only a folder of our own is used.
    const QString runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);

    const QString folder =
        QDir::cleanPath(QDir::tempPath() + QStringLiteral("/tabularix-") + QString::number(::geteuid()));
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), privateMode) == 0)
        ::chmod(name.constData(), privateMode); // the umask may have taken bits we want
    else if (errno != EEXIST)
        throw std::runtime_error("Cannot make the temporary folder " + nativePath(folder) + ": " +
                                 std::strerror(errno));
    if (!isPrivateFolder(folder))
        throw std::runtime_error("The temporary folder " + nativePath(folder) +
                                 " is not safe to use: it must be a folder (not a link) of this user's own, "
                                 "closed to everyone else (mode 0700)");
    return folder;
}

QString Folders::desktop() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

bool isPrivateFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // cleanPath drops a trailing "/", which would make lstat follow a link.
    struct stat status {};
    if (::lstat(QFile::encodeName(QDir::cleanPath(folder)).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

} // namespace platform
