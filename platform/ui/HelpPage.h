#pragma once
// A program's help page: an HTML file of the resources folder, opened in the desktop's browser.
#include "platform/os/DesktopOpener.h"
#include "platform/ui/Dialogs.h"

#include <QString>

class QObject;

namespace platform {

// Opens `resourcesFolder`/`fileName` with `opener`. A missing page is said at once in a message
// naming the file; an opener that cannot start or finds no browser is said as soon as it has ended,
// while `context` (the window that asked) lives. The busy cursor shows from the click until the
// opener has ended, for a few seconds at most.
void openHelpPage(Dialogs& dialogs, const DesktopOpener& opener, QObject* context, const QString& resourcesFolder,
                  const QString& fileName);

} // namespace platform
