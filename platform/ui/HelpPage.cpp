#include "platform/ui/HelpPage.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform {

void openHelpPage(Dialogs& dialogs, const QString& resourcesFolder, const QString& fileName)
{
    const QString help = resourcesFolder + u'/' + fileName;
    QString problem;
    if (!QFileInfo(help).isFile())
        problem = "The help file \"" + help + "\" is not found.";
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
        problem = "The help file \"" + help + "\" could not be opened in the web browser.";
    if (!problem.isEmpty())
        dialogs.message(problem, Icon::Exclamation, Buttons::Ok);
}

} // namespace platform
