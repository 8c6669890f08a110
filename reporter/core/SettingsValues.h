#pragma once
// The values of TYRP.ini that the program holds in memory (Module1::settings), read as the start-up
// reads them. Each read is its own step: one that fails leaves its variable as it was.
#include "reporter/core/Module1.h"
#include "reporter/core/iniEdit.h"

namespace reporter {

// [cpct] Freq, Time, Day, Date, then [backup] Freq, Time, Day, Date, Location.
void readScheduledMaintenance(const iniEdit& ini, Settings& values);
// [smtp] SMTPServer, Domain, From; values held after a failed write (Settings::blnSmtpHeld) stay.
void readMailServer(const iniEdit& ini, Settings& values);
// [ras]: the entry, the user name, the password decoded, and the dial-up flag: on only for "True",
// off for "", "False" or anything else (exact, case-sensitive).
void readDialUp(const iniEdit& ini, Settings& values);

// True when `strHideRet` asks for a hidden start (exactly "Hide").
bool startsHidden(const QString& strHideRet);

} // namespace reporter
