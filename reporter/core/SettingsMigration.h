#pragma once
// The settings files of the older layout (cpct.ini, smtp.ini, RAS.ini, hide.ini in the settings
// folder), folded into TYRP.ini at start-up and then deleted.
#include "reporter/core/Module1.h"
#include "reporter/core/iniEdit.h"

namespace reporter {

// For each older file present: reads its items, writes them to their keys (an item the file lacks
// as ""), sets the matching variables of `module` (the password in its stored form; the start-up
// decodes it afterwards), and deletes the file. A file that cannot be read, or whose keys cannot be
// written, is kept, so that nothing is lost and the next start tries again. Nothing is reported.
void MigrateOldSettings(const QString& settingsFolder, const iniEdit& ini, Module1& module);

} // namespace reporter
