#pragma once
// One running copy of a program per settings path. The first start holds a lock on the settings
// folder itself for its life (released by the system however the process ends; no file made,
// removed or replaced in the folder undoes it), and holds the path too, by a name for the path as it
// was given, one for the folder the system opens by it, and one for that folder's identity (device
// and inode, which a bind mount shares), in Linux's abstract socket namespace:
// those lie in no folder, so no environment variable and nothing done to a folder moves where a
// later start looks. A folder put in the old one's place (a restore from a backup), or a link given
// as the path pointed at a copy, is free to lock but still has its name held. A later start finds
// the folder locked or a name held by a copy of this user's and, through that name, asks the first
// to come forward. Copies with settings folders of their own never meet.
//
// The abstract namespace is open to every user of the machine, so each name carries the user's id,
// and both sides look at who holds the other end (SO_PEERCRED): a name held by another user is no
// copy of ours (this start runs, on the lock and the names it holds), and only a copy of the same
// user is asked to come forward or heeded when it asks.
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

class QSocketNotifier;

namespace platform {

// Who runs the process at the other end of a connected local socket: the system's answer, or a
// stand-in for tests, which cannot always be another user.
class PeerCredentials {
public:
    virtual ~PeerCredentials() = default;
    // The user id of the peer; nothing when it cannot be read.
    virtual std::optional<uid_t> userOf(int socket) const = 0;
    static const PeerCredentials& system(); // SO_PEERCRED
};

class SingleInstance {
public:
    // Takes the lock on the folder that `settingsPath` leads to, an existing folder, and the names of
    // the path: `settingsPath` as it was given (a link or ".." in it as it came), the folder it leads
    // to now, and that folder's identity. A start that finds the folder locked looks for a name that
    // answers for up to two seconds, the time a first copy may take from its lock to its names.
    // Throws std::runtime_error naming the folder and the cause when it cannot be opened or locked for
    // any reason but another copy's lock. `peers`, which must outlive the copy, tells whose process
    // holds a name or calls.
    SingleInstance(const QString& program, const QString& settingsPath,
                   const PeerCredentials& peers = PeerCredentials::system());
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    ~SingleInstance();

    // False when another copy holds the folder or a name of the path.
    bool isFirst() const { return m_first; }

    // In the first copy: answers later starts from the event loop, running `comeForward` at each
    // that asks, also those that asked before it listened. False when it holds no name.
    bool listen(std::function<void()> comeForward);
    // In a later copy, once: asks the first to come forward; false when no copy of this user's was
    // found at a name of the path (the folder is locked by one that cannot be reached).
    bool callFirst() const;

private:
    void answerCallers(int name);
    void answer(int caller);

    const PeerCredentials& m_peers;
    int m_lock = -1;
    bool m_first = false;
    std::vector<int> m_names; // the listening sockets of the names held, in the first copy
    int m_firstCopy = -1;     // a connection to the first copy, in a later one
    std::vector<std::unique_ptr<QSocketNotifier>> m_listeners;
    std::map<int, std::unique_ptr<QSocketNotifier>> m_callers;
    std::function<void()> m_comeForward;
};

} // namespace platform
