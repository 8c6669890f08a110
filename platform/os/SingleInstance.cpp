#include "platform/os/SingleInstance.h"

#include "platform/os/FileCopy.h"
#include "platform/os/FolderLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

// How long a later start waits for the first copy's socket; the system queues the connection even
// while the first copy's window thread is busy.
constexpr int callTimeoutMs = 3000;

// True when a copy listens on `socket`; a socket file that no one listens on refuses at once.
bool reach(const QString& socket)
{
    QLocalSocket caller;
    caller.connectToServer(socket);
    const bool reached = caller.waitForConnected(callTimeoutMs);
    caller.abort();
    return reached;
}

// Locks `file`, made when missing, without waiting. Returns the descriptor that holds the lock; -1
// when it is not taken, with `heldByAnother` set when another copy holds it.
int lockPathFile(const QString& file, bool& heldByAnother)
{
    heldByAnother = false;
    const QByteArray name = QFile::encodeName(file);
    // Never removed once made: a start could lock the removed file while another made and locked
    // a new one of its name.
    const int made = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made >= 0)
        ::close(made);
    int descriptor = -1;
    try {
        descriptor = openRegularFile(name.constData());
    } catch (const FileError&) {
        return -1;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
        return descriptor;
    heldByAnother = errno == EWOULDBLOCK;
    ::close(descriptor);
    return -1;
}

} // namespace

SingleInstance::SingleInstance(const QString& program, const QString& settingsFolder, const QString& runtimeFolder)
{
    // The folder as the user named it, a link to it included: each spelling is the one folder.
    m_lock = lockFolder(settingsFolder, FolderLink::Followed);
    const int error = errno;
    if (m_lock < 0 && error != EWOULDBLOCK)
        throw std::runtime_error("Cannot lock the settings folder " + settingsFolder.toStdString() + ": " +
                                 std::strerror(error));
    m_first = m_lock >= 0;
    if (runtimeFolder.isEmpty())
        return;
    // One lock file and socket per settings path, however the folder is spelt.
    const QString folder = QFileInfo(settingsFolder).canonicalFilePath();
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256).toHex().left(16);
    const QString name = QDir(runtimeFolder).filePath(program + u'-' + QString::fromLatin1(digest));
    m_socket = name + QStringLiteral(".socket");
    if (!m_first)
        return;
    // The folder was free, but it may have taken the place of the one a running copy locked. That
    // copy holds the path's lock file, and answers on the path's socket whatever became of the file;
    // its answer is this start's call.
    bool heldByAnother = false;
    m_pathLock = lockPathFile(name + QStringLiteral(".lock"), heldByAnother);
    if (heldByAnother) {
        m_first = false;
    } else if (reach(m_socket)) {
        m_first = false;
        m_called = true;
    }
    if (!m_first) {
        ::close(m_lock);
        m_lock = -1;
        if (m_pathLock >= 0)
            ::close(m_pathLock);
        m_pathLock = -1;
    }
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_pathLock >= 0)
        ::close(m_pathLock);
    if (m_lock >= 0)
        ::close(m_lock);
}

bool SingleInstance::listen(std::function<void()> comeForward)
{
    if (!m_first || m_socket.isEmpty())
        return false;
    m_comeForward = std::move(comeForward);
    // The path is ours and no one answered on its socket, so a socket of this name is a copy's that
    // ended without removing it.
    QLocalServer::removeServer(m_socket);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (QLocalSocket* caller = m_server->nextPendingConnection()) {
            caller->disconnectFromServer();
            caller->deleteLater();
            if (m_comeForward)
                m_comeForward();
        }
    });
    if (!m_server->listen(m_socket)) {
        m_server.reset();
        return false;
    }
    return true;
}

bool SingleInstance::callFirst() const
{
    if (m_called)
        return true;
    if (m_first || m_socket.isEmpty())
        return false;
    return reach(m_socket);
}

} // namespace platform
