#include "platform/ui/HelpPage.h"

#include <QFileInfo>

namespace platform {

void openHelpPage(Dialogs& dialogs, const DesktopOpener& opener, QObject* context, const QString& resourcesFolder,
                  const QString& fileName)
{
    const QString help = resourcesFolder + u'/' + fileName;
    if (!QFileInfo(help).isFile()) {
        dialogs.message("The help file \"" + help + "\" is not found.", Icon::Exclamation, Buttons::Ok);
        return;
    }
    opener.open(help, context, [&dialogs, help] {
        dialogs.message("The help file \"" + help +
                            "\" could not be opened: no web browser could be started. "
                            "Please open it with a web browser of your choice.",
                        Icon::Exclamation, Buttons::Ok);
    });
}

} // namespace platform
