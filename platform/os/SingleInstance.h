#pragma once
// One running copy of a program per settings path. The first start holds a lock on the folder
// itself for its life (released by the system however the process ends; no file made, removed or
// replaced in the folder undoes it), and holds the path too, in the user's private runtime folder,
// by a lock on a file named after it and a local socket of the same name: a folder put in the old
// one's place (a restore from a backup) is another folder, free to lock, but the same path. A later
// start finds one of them held or answering and, through the socket, asks the first to come
// forward. Copies with settings folders of their own never meet.
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace platform {

class SingleInstance {
public:
    // Takes the locks on `settingsFolder`, an existing folder; the path's lock file and socket lie
    // in `runtimeFolder`, a private folder of the user's, or nowhere when it is empty (then only the
    // folder itself is held). Throws std::runtime_error naming the folder and the cause when it
    // cannot be opened or locked for any reason but another copy's lock.
    SingleInstance(const QString& program, const QString& settingsFolder, const QString& runtimeFolder);
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    ~SingleInstance();

    // False when another copy holds the folder or the path, or answers on the path's socket.
    bool isFirst() const { return m_first; }

    // In the first copy: listens, and runs `comeForward` from the event loop at each later start.
    // False when no socket can listen (no runtime folder, a name too long for a socket).
    bool listen(std::function<void()> comeForward);
    // In a later copy: asks the first to come forward; false when it cannot be reached.
    bool callFirst() const;

private:
    int m_lock = -1;
    int m_pathLock = -1;
    bool m_first = false;
    bool m_called = false; // the first copy answered while this one looked for it
    QString m_socket;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_comeForward;
};

} // namespace platform
