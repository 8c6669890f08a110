#include "platform/os/DesktopOpener.h"

#include <QProcess>

#include <memory>

namespace platform {

void DesktopOpener::open(const QString& file, QObject* context, std::function<void()> failed,
                         std::function<void()> ended) const
{
    // Not owned by `context`: closing the window must not kill a browser that the opener waits on.
    // The process object goes once the opener has ended or could not start.
    auto* process = new QProcess;
    process->setProgram(m_command);
    process->setArguments({file});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });

    if (ended) {
        const auto end = std::make_shared<std::function<void()>>(std::move(ended));
        QObject::connect(process, &QProcess::finished, process, [end] { (*end)(); });
        QObject::connect(process, &QProcess::errorOccurred, process, [end](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                (*end)();
        });
    }
    const auto report = std::make_shared<std::function<void()>>(std::move(failed));
    QObject::connect(process, &QProcess::errorOccurred, context, [report](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) // a crash also ends in finished()
            (*report)();
    });
    QObject::connect(process, &QProcess::finished, context, [report](int exitCode, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || exitCode != 0)
            (*report)();
    });
    process->start();
}

} // namespace platform
