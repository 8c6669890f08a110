#pragma once
// What the import program's windows and logic are given from outside: the dialogs, the clock and
// the program's folders. main() makes the real ones; tests hand in scripted dialogs, a fixed clock
// and temporary folders.
#include "platform/os/Clock.h"
#include "platform/os/Folders.h"
#include "platform/ui/Dialogs.h"

namespace encoder {

struct Services {
    platform::Dialogs& dialogs;
    platform::Clock& clock;
    platform::Folders folders{"Tabularix_Encoder"};
};

} // namespace encoder
