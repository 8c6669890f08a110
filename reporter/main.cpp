// Tabularix_Reporter: fills report templates from the data library, on demand or on a schedule.
#include "platform/dialup/SystemDialup.h"
#include "platform/os/Clock.h"
#include "platform/os/Diagnostic.h"
#include "platform/os/SingleInstance.h"
#include "platform/ui/QtDialogs.h"
#include "reporter/app/Form1.h"
#include "reporter/core/Module1.h"
#include "reporter/core/ProgramName.h"
#include "reporter/core/Services.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <exception>
#include <optional>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tabularix_Reporter");
    // Start-up shows its questions before the main window, and the window may hide behind its
    // notification-area icon: neither may end the program. The main window ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    reporter::Module1 module;
    platform::QtDialogs dialogs(nullptr);
    platform::SystemClock clock;
    reporter::Services services{dialogs, clock};
    // Every setting lives in the settings folder: without it the program cannot start.
    try {
        services.folders.settings();
    } catch (const std::exception& error) {
        platform::writeDiagnostic(reporter::programName, QString::fromLocal8Bit(error.what()));
        dialogs.message(QString::fromLocal8Bit(error.what()), platform::Icon::Exclamation, platform::Buttons::Ok);
        return 1;
    }
    // One copy per settings folder: a second would run every scheduled job again.
    std::optional<platform::SingleInstance> instance;
    QString unlocked; // why this copy runs without the lock, told once its window is there
    try {
        instance.emplace(reporter::programName, services.folders.settingsPath());
    } catch (const std::exception& error) {
        unlocked = QString::fromLocal8Bit(error.what()) +
                   QStringLiteral(". Another start on these settings would not find this one and would make every "
                                  "scheduled job a second time.");
    }
    if (instance && !instance->isFirst()) {
        const QString message = QLatin1String(reporter::programName) + QStringLiteral(" is already running.");
        platform::writeDiagnostic(reporter::programName, message);
        // The first copy's window coming forward says it; a copy that cannot be reached is named in a box.
        if (!instance->callFirst())
            dialogs.message(message, platform::Icon::Information, platform::Buttons::Ok);
        return 0;
    }
    // The dial-up instance (objRasDial) lives until the program ends; the windows are handed it.
    try {
        services.objRasDial = platform::makeSystemDialup(QStringLiteral("nmcli"), services.folders.temporary());
    } catch (const std::exception& error) {
        // Without a private temporary folder no password can be handed over: no dial-up then.
        platform::writeDiagnostic(reporter::programName, "no dial-up: " + QString::fromLocal8Bit(error.what()));
    }
    reporter::Form1 window(module, services);
    if (instance)
        instance->listen([&window] { window.comeForward(); });
    // The program runs on without the lock, so the message waits for no one.
    if (!unlocked.isEmpty())
        window.notifyUnattended(unlocked);
    // Ending ends the process at once, as the End menu asks: no window event, close handler or
    // destructor runs after it. It may come while a job waits in a nested event loop (a mail being
    // sent, a line being dialled), so what is open then is left as a crash would leave it: a database
    // write is a transaction that SQLite rolls back on the next open, a file is written whole through
    // a temporary name, and a dialled line stays up. Only the standard streams need flushing.
    window.setEndProgram([](int status) {
        std::fflush(nullptr);
        std::_Exit(status);
    });

    // The scheduler's interval can be shortened for a test of the built program; nothing else sets it.
    bool isNumber = false;
    const int interval = qEnvironmentVariableIntValue("TABULARIX_TIMER_INTERVAL", &isNumber);
    if (isNumber && interval > 0)
        window.setTimerInterval(interval);

    // Start-up runs once the event loop runs, as a window's load handler does.
    QTimer::singleShot(0, &window, &reporter::Form1::Form_Load);
    return app.exec();
}
