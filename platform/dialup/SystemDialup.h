#pragma once
// The dial-up component that this system has: NetworkManager's when its nmcli is found, else one
// with no entries that refuses to dial.
#include "platform/dialup/Dialup.h"

#include <memory>

namespace platform {

// `nmcli` is a program name looked up on the PATH, or a path; `secretsFolder` the user's private
// temporary folder (Folders::temporary()).
std::unique_ptr<Dialup> makeSystemDialup(const QString& nmcli, const QString& secretsFolder);

} // namespace platform
