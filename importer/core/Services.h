#pragma once
// What the import program's windows and logic are given from outside: the dialogs, the clock, the
// program's folders and the desktop's opener. main() makes the real ones; tests hand in scripted
// dialogs, a fixed clock, temporary folders and a stand-in opener.
#include "platform/os/Clock.h"
#include "platform/os/DesktopOpener.h"
#include "platform/os/Folders.h"
#include "platform/ui/Dialogs.h"

namespace encoder {

struct Services {
    platform::Dialogs& dialogs;
    platform::Clock& clock;
    platform::Folders folders{"Tabularix_Encoder"};
    platform::DesktopOpener opener{};
};

} // namespace encoder
