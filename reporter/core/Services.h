#pragma once
// What the report program's windows and logic are given from outside: the dialogs, the clock and
// the program's folders. main() makes the real ones; tests hand in scripted dialogs, a fixed clock
// and temporary folders.
#include "platform/os/Clock.h"
#include "platform/os/Folders.h"
#include "platform/ui/Dialogs.h"

namespace reporter {

struct Services {
    platform::Dialogs& dialogs;
    platform::Clock& clock;
    platform::Folders folders{"Tabularix_Reporter"};
    // objRasDial, the dial-up instance, joins these when its layer lands: made once by main() and
    // held for the program's life, as the start-up's step 5 asks.
};

} // namespace reporter
