#include "platform/os/SingleInstance.h"

#include "platform/os/FolderLock.h"
#include "platform/os/SystemPath.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// A name held by a socket that does not listen belongs to a copy between its bind and its listen, or
// to one that has just ended; it is tried again this often, this long apart, before it is left as
// another's.
constexpr int claimAttempts = 100;
constexpr auto claimPause = std::chrono::milliseconds(10);

constexpr char comeForwardRequest = 'F';

// A start that finds the folder locked while no name answers has most likely met the first copy
// between its lock and its names: it looks again this often, this long apart, before it gives up.
constexpr int lookAttempts = 200;
constexpr auto lookPause = std::chrono::milliseconds(10);

// The folder that `path` leads to, by what the system knows it as (device and inode), so that a
// bind mount, which shows one folder at another path, has the same one. "" when it cannot be read.
QString folderIdentity(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    // No path begins so: the identity never meets a path's name.
    return QStringLiteral("folder:%1:%2").arg(status.st_dev).arg(status.st_ino);
}

// A name in the abstract socket namespace, for one user, program and path.
class Name {
public:
    Name(const QString& program, const QString& path)
    {
        const QByteArray digest =
            QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256).toHex().left(32);
        m_text = "tabularix/" + QByteArray::number(::geteuid()) + '/' + program.toUtf8() + '/' + digest;
    }
    bool operator<(const Name& other) const { return m_text < other.m_text; }
    bool operator==(const Name& other) const { return m_text == other.m_text; }

    // The address: a leading NUL puts the name in the abstract namespace, where it is no file.
    struct Address {
        sockaddr_un address{};
        socklen_t size = 0;
        const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
    };
    Address address() const
    {
        Address result;
        result.address.sun_family = AF_UNIX;
        const std::size_t length =
            std::min(static_cast<std::size_t>(m_text.size()), sizeof result.address.sun_path - 1);
        std::memcpy(result.address.sun_path + 1, m_text.constData(), length);
        result.size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
        return result;
    }

private:
    QByteArray m_text;
};

int newSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// The credentials the system took from the peer when it connected or listened.
class SystemPeerCredentials : public PeerCredentials {
public:
    std::optional<uid_t> userOf(int socket) const override
    {
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
            return std::nullopt;
        return credentials.uid;
    }
};

// Whether the process at the other end of `socket` is this user's.
bool sameUser(const PeerCredentials& peers, int socket)
{
    return peers.userOf(socket) == ::geteuid();
}

// A connection to the copy of this user's that listens on `name`, or -1: then `busy` tells that a
// socket holds the name without taking connections (not listening yet, or a full queue).
int connectTo(const Name& name, const PeerCredentials& peers, bool& busy)
{
    busy = false;
    const int socket = newSocket();
    if (socket < 0)
        return -1;
    const Name::Address address = name.address();
    if (::connect(socket, address.get(), address.size) == 0) {
        if (sameUser(peers, socket))
            return socket;
    } else {
        busy = errno == ECONNREFUSED || errno == EAGAIN;
    }
    ::close(socket);
    return -1;
}

// What a start found at a name: it holds it (`listening`), a copy of this user's does (`copy`, a
// connection to it), or neither (another user holds it, or no socket can be made).
struct Claim {
    int listening = -1;
    int copy = -1;
};

Claim claim(const Name& name, const PeerCredentials& peers)
{
    const Name::Address address = name.address();
    for (int attempt = 0; attempt < claimAttempts; ++attempt) {
        const int socket = newSocket();
        if (socket < 0)
            return {};
        // Listening at once: a later start is queued from now on, before this one's event loop runs.
        if (::bind(socket, address.get(), address.size) == 0 && ::listen(socket, SOMAXCONN) == 0)
            return {socket, -1};
        const int error = errno;
        ::close(socket);
        if (error != EADDRINUSE)
            return {};
        bool busy = false;
        const int copy = connectTo(name, peers, busy);
        if (copy >= 0)
            return {-1, copy};
        if (!busy)
            return {};
        std::this_thread::sleep_for(claimPause);
    }
    return {};
}

} // namespace

const PeerCredentials& PeerCredentials::system()
{
    static const SystemPeerCredentials credentials;
    return credentials;
}

SingleInstance::SingleInstance(const QString& program, const QString& settingsPath, const PeerCredentials& peers)
    : m_peers(peers)
{
    // The folder as the system opens it by the path, a link to it included: each spelling is the one folder.
    m_lock = lockFolder(settingsPath, FolderLink::Followed);
    const int error = errno;
    if (m_lock < 0 && error != EWOULDBLOCK)
        throw std::runtime_error("Cannot lock the settings folder " + settingsPath.toStdString() + ": " +
                                 std::strerror(error));
    // Taken in one order by every start, so that of starts racing for the same names one gets them all.
    std::vector<Name> names{Name(program, absolutePath(settingsPath)), Name(program, systemPath(settingsPath))};
    if (const QString identity = folderIdentity(settingsPath); !identity.isEmpty())
        names.emplace_back(program, identity);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    if (m_lock < 0) {
        for (int attempt = 0; attempt < lookAttempts; ++attempt) {
            for (const Name& name : names) {
                bool busy = false;
                m_firstCopy = connectTo(name, m_peers, busy);
                if (m_firstCopy >= 0)
                    return;
            }
            std::this_thread::sleep_for(lookPause);
        }
        return;
    }
    // The folder was free, but it may have taken the place of the one a running copy locked, or the
    // path may lead elsewhere than when that copy started: the names of the path say.
    for (const Name& name : names) {
        const Claim found = claim(name, m_peers);
        if (found.copy >= 0) {
            m_firstCopy = found.copy;
            for (const int held : m_names)
                ::close(held);
            m_names.clear();
            ::close(m_lock);
            m_lock = -1;
            return;
        }
        if (found.listening >= 0)
            m_names.push_back(found.listening);
    }
    m_first = true;
}

SingleInstance::~SingleInstance()
{
    m_listeners.clear();
    for (auto& [caller, notifier] : m_callers) {
        notifier.reset();
        ::close(caller);
    }
    for (const int name : m_names)
        ::close(name);
    if (m_firstCopy >= 0)
        ::close(m_firstCopy);
    if (m_lock >= 0)
        ::close(m_lock);
}

bool SingleInstance::listen(std::function<void()> comeForward)
{
    if (!m_first || m_names.empty() || !m_listeners.empty())
        return false;
    m_comeForward = std::move(comeForward);
    for (const int name : m_names) {
        auto notifier = std::make_unique<QSocketNotifier>(name, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                         [this, name] { answerCallers(name); });
        m_listeners.push_back(std::move(notifier));
    }
    return true;
}

void SingleInstance::answerCallers(int name)
{
    for (;;) {
        const int caller = ::accept4(name, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (caller < 0)
            return;
        if (!sameUser(m_peers, caller)) {
            ::close(caller);
            continue;
        }
        auto notifier = std::make_unique<QSocketNotifier>(caller, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                         [this, caller] { answer(caller); });
        m_callers.emplace(caller, std::move(notifier));
    }
}

void SingleInstance::answer(int caller)
{
    char request = 0;
    const ssize_t got = ::recv(caller, &request, 1, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // One request a connection; a start that only looked who holds the name ends it without one. The
    // notifier is inside its own signal, so it goes once the signal has returned.
    const auto found = m_callers.find(caller);
    found->second->setEnabled(false);
    found->second.release()->deleteLater();
    m_callers.erase(found);
    ::close(caller);
    if (got == 1 && request == comeForwardRequest && m_comeForward)
        m_comeForward();
}

bool SingleInstance::callFirst() const
{
    if (m_first || m_firstCopy < 0)
        return false;
    // The request waits in the connection while the first copy's window thread is busy, or while it
    // still starts up, and is taken when its event loop runs.
    return ::send(m_firstCopy, &comeForwardRequest, 1, MSG_NOSIGNAL) == 1;
}

} // namespace platform
