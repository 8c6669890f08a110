/*
 * Picks the dial-up component by whether an nmcli program can be executed at the moment of the
 * call.
 */
#include "platform/dialup/SystemDialup.h"

#include "platform/dialup/NmcliDialup.h"
#include "platform/dialup/NoDialup.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

std::unique_ptr<Dialup> makeSystemDialup(const QString& nmcli, const QString& secretsFolder)
{
    // findExecutable gives an empty string when the PATH holds no such program.
    const QString program = nmcli.contains(u'/') ? nmcli : QStandardPaths::findExecutable(nmcli);
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        return std::make_unique<NoDialup>();
    NmcliDialup::Settings settings;
    settings.nmcli = program;
    settings.secretsFolder = secretsFolder;
    return std::make_unique<NmcliDialup>(settings);
}

} // namespace platform
