#pragma once
// What the report program's windows and logic are given from outside: the dialogs, the clock, the
// program's folders, the desktop's opener and the dial-up component. main() makes the real ones;
// tests hand in scripted dialogs, a fixed clock, temporary folders and stand-ins.
#include "platform/dialup/Dialup.h"
#include "platform/dialup/NoDialup.h"
#include "platform/os/Clock.h"
#include "platform/os/DesktopOpener.h"
#include "platform/os/Folders.h"
#include "platform/ui/Dialogs.h"

#include <memory>

namespace reporter {

struct Services {
    platform::Dialogs& dialogs;
    platform::Clock& clock;
    platform::Folders folders{"Tabularix_Reporter"};
    platform::DesktopOpener opener{};
    // objRasDial: made once by main() before the windows, which keep a reference to it, and held for
    // the program's life; a component with no entries until then.
    std::unique_ptr<platform::Dialup> objRasDial = std::make_unique<platform::NoDialup>();
};

} // namespace reporter
