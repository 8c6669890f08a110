#include "platform/os/Folders.h"

#include "platform/os/SystemPath.h"
#include "platform/os/TextBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t privateMode = 0700;

// Where the system names the files this process holds open, by their descriptors.
const QString descriptorFolder = QStringLiteral("/proc/self/fd/");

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

// The settings folder, opened once and held by its descriptor, so that it can be found again
// whatever becomes of its path.
class Folders::HeldFolder {
public:
    HeldFolder() = default;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }

    QString name(const QString& path)
    {
        const std::lock_guard lock(m_mutex);
        if (m_descriptor < 0)
            open(path);
        if (leadsHere(m_name))
            return m_name;
        const QString byDescriptor = descriptorFolder + QString::number(m_descriptor);
        const QString present = QFileInfo(byDescriptor).symLinkTarget(); // " (deleted)" once removed
        if (leadsHere(present))
            return present;
        if (leadsHere(byDescriptor))
            return byDescriptor;
        return m_name; // no /proc to find it by: the name it had is all there is
    }

private:
    void open(const QString& path)
    {
        const QString folder = systemPath(path);
        makeFolder(folder, "settings");
        const QString made = systemPath(folder); // a ".." after a folder it made is resolved now
        const int descriptor = ::open(QFile::encodeName(made).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat status {};
        if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
            const int error = errno;
            if (descriptor >= 0)
                ::close(descriptor);
            throw std::runtime_error("Cannot open the settings folder " + nativePath(made) + ": " +
                                     std::strerror(error));
        }
        m_descriptor = descriptor;
        m_device = status.st_dev;
        m_inode = status.st_ino;
        m_name = made;
    }

    bool leadsHere(const QString& path) const
    {
        struct stat status {};
        return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &status) == 0 &&
               status.st_dev == m_device && status.st_ino == m_inode;
    }

    std::mutex m_mutex;
    int m_descriptor = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QString m_name;
};

Folders::Folders(QString program, QString executableFolder)
    : m_program(std::move(program)), m_executableFolder(std::move(executableFolder)),
      m_settings(std::make_shared<HeldFolder>())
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
        return systemPath(overridden);
    // In the build tree the templates are made beside the executables.
    const QDir beside(executableFolder());
    if (beside.exists(QStringLiteral("forms.mdb")) || beside.exists(QStringLiteral("report.mdb")))
        return QDir::cleanPath(beside.absolutePath());
    return QDir::cleanPath(beside.absoluteFilePath(QStringLiteral("../share/tabularix")));
}

QString Folders::settings() const
{
    return m_settings->name(settingsPath());
}

FolderName Folders::settingsName() const
{
    return [folders = *this] { return folders.settings(); };
}

QString Folders::settingsPath() const
{
    const QString overridden = environment("TABULARIX_SETTINGS");
    if (!overridden.isEmpty())
        return absolutePath(overridden);
    // XDG_CONFIG_HOME as it was set: Qt leaves a ".." in it to the system.
    return absolutePath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + m_program);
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

FolderName fixedFolder(QString folder)
{
    return [folder = std::move(folder)] { return folder; };
}

QString shownPath(const QString& path)
{
    if (!path.startsWith(descriptorFolder))
        return path;
    const qsizetype end = path.indexOf(u'/', descriptorFolder.size());
    const QString held = path.left(end < 0 ? path.size() : end);
    QString folder = QFileInfo(held).symLinkTarget();
    // The system gives a removed folder the path it had with this after it.
    static const QString removedMark = QStringLiteral(" (deleted)");
    if (folder.endsWith(removedMark))
        folder.chop(removedMark.size());
    return folder.isEmpty() ? path : folder + path.mid(held.size());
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
