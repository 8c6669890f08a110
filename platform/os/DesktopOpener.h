#pragma once
// Opens a file with the desktop's own program for its kind (a web page in the browser) through the
// freedesktop opener, xdg-open, without waiting for that program to end.
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

namespace platform {

class DesktopOpener {
public:
    // `command`: the opener; tests put a stand-in there.
    explicit DesktopOpener(QString command = QStringLiteral("xdg-open")) : m_command(std::move(command)) {}

    // Starts the opener on `file`. The opener reports on its standard error alone when no program
    // takes the file, so its status is watched: `failed` runs from the event loop, while `context`
    // lives, when the opener cannot be started or ends with a failure status. `ended`, when given,
    // runs first, once the opener has ended whatever its status or could not be started.
    void open(const QString& file, QObject* context, std::function<void()> failed,
              std::function<void()> ended = {}) const;

private:
    QString m_command;
};

} // namespace platform
