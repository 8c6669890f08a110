#pragma once
// One running copy of a program per settings folder. The first start holds a lock on the folder
// itself for its life (released by the system however the process ends; no file made, removed or
// replaced in the folder undoes it) and listens on a local socket named after the folder; a later
// start finds the lock held and, through the socket, asks the first to come forward. Copies with
// settings folders of their own never meet.
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace platform {

class SingleInstance {
public:
    // Takes the lock on `settingsFolder`, an existing folder; the socket lies in `runtimeFolder`, a
    // private folder of the user's, or nowhere when it is empty. Throws std::runtime_error naming
    // the folder and the cause when it cannot be opened or locked for any reason but another copy's
    // lock.
    SingleInstance(const QString& program, const QString& settingsFolder, const QString& runtimeFolder);
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    ~SingleInstance();

    // False when another copy holds the lock.
    bool isFirst() const { return m_first; }

    // In the first copy: listens, and runs `comeForward` from the event loop at each later start.
    // False when no socket can listen (no runtime folder, a name too long for a socket).
    bool listen(std::function<void()> comeForward);
    // In a later copy: asks the first to come forward; false when it cannot be reached.
    bool callFirst() const;

private:
    int m_lock = -1;
    bool m_first = false;
    QString m_socket;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_comeForward;
};

} // namespace platform
