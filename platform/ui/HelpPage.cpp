#include "platform/ui/HelpPage.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <memory>

namespace platform {

namespace {

// An opener that started a browser may wait until the browser is closed: the busy cursor does not
// wait with it.
constexpr int busyAtMostMilliseconds = 5000;

} // namespace

void openHelpPage(Dialogs& dialogs, const DesktopOpener& opener, QObject* context, const QString& resourcesFolder,
                  const QString& fileName)
{
    const QString help = resourcesFolder + u'/' + fileName;
    if (!QFileInfo(help).isFile()) {
        dialogs.message("The help file \"" + help + "\" is not found.", Icon::Exclamation, Buttons::Ok);
        return;
    }
    // The opener may take seconds to find a browser, or to find that there is none: the user sees at
    // once that the click was taken.
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    const auto busy = std::make_shared<bool>(true);
    const auto notBusy = [busy] {
        if (*busy) {
            *busy = false;
            QGuiApplication::restoreOverrideCursor();
        }
    };
    QTimer::singleShot(busyAtMostMilliseconds, notBusy);
    opener.open(
        help, context,
        [&dialogs, help] {
            dialogs.message("The help file \"" + help +
                                "\" could not be opened: no web browser could be started. "
                                "Please open it with a web browser of your choice.",
                            Icon::Exclamation, Buttons::Ok);
        },
        notBusy);
}

} // namespace platform
