#include "platform/os/SingleInstance.h"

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

#include <unistd.h>

namespace platform {

namespace {

// How long a later start waits for the first copy's socket; the system queues the connection even
// while the first copy's window thread is busy.
constexpr int callTimeoutMs = 3000;

} // namespace

SingleInstance::SingleInstance(const QString& program, const QString& settingsFolder, const QString& runtimeFolder)
{
    // The folder as the user named it, a link to it included: each spelling is the one folder.
    m_lock = lockFolder(settingsFolder, FolderLink::Followed);
    const int error = errno;
    if (m_lock >= 0)
        m_first = true;
    else if (error != EWOULDBLOCK)
        throw std::runtime_error("Cannot lock the settings folder " + settingsFolder.toStdString() + ": " +
                                 std::strerror(error));
    if (!runtimeFolder.isEmpty()) {
        // One socket per settings folder, however the folder is spelt.
        const QString folder = QFileInfo(settingsFolder).canonicalFilePath();
        const QByteArray digest =
            QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256).toHex().left(16);
        m_socket =
            QDir(runtimeFolder).filePath(program + u'-' + QString::fromLatin1(digest) + QStringLiteral(".socket"));
    }
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lock >= 0)
        ::close(m_lock);
}

bool SingleInstance::listen(std::function<void()> comeForward)
{
    if (!m_first || m_socket.isEmpty())
        return false;
    m_comeForward = std::move(comeForward);
    // The lock is ours, so a socket of this name is a copy's that ended without removing it.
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
    if (m_first || m_socket.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_socket);
    const bool reached = socket.waitForConnected(callTimeoutMs);
    socket.abort();
    return reached;
}

} // namespace platform
