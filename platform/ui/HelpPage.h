#pragma once
// A program's help page: an HTML file of the resources folder, opened in the desktop's browser.
#include "platform/ui/Dialogs.h"

#include <QString>

namespace platform {

// Opens `resourcesFolder`/`fileName` in the browser. A page that is missing, or that the desktop
// cannot open, is said in a message naming the file.
void openHelpPage(Dialogs& dialogs, const QString& resourcesFolder, const QString& fileName);

} // namespace platform
