/*
 * Copies ini values group by group into the settings held in memory, and turns stored texts into
 * flags by exact comparison. A missing key reads as "" and so empties its field; nothing here
 * fills in a default.
 */
#include "reporter/core/SettingsValues.h"

#include "reporter/core/PWDEncrypt.h"

namespace reporter {

void readScheduledMaintenance(const iniEdit& ini, Settings& values)
{
    values.strCpctFreq = ini.ReadIni("cpct", "Freq");
    values.strCpctTime = ini.ReadIni("cpct", "Time");
    values.strCpctDay = ini.ReadIni("cpct", "Day");
    values.strCpctDate = ini.ReadIni("cpct", "Date");
    values.strBackupFreq = ini.ReadIni("backup", "Freq");
    values.strBackupTime = ini.ReadIni("backup", "Time");
    values.strBackupDay = ini.ReadIni("backup", "Day");
    values.strBackupDate = ini.ReadIni("backup", "Date");
    values.strBackupLocation = ini.ReadIni("backup", "Location");
}

void readMailServer(const iniEdit& ini, Settings& values)
{
    // Reading on would replace the held values with the file's.
    if (values.blnSmtpHeld)
        return;
    values.strSmtpServer = ini.ReadIni("smtp", "SMTPServer");
    values.strSmtpDomain = ini.ReadIni("smtp", "Domain");
    values.strSmtpFrom = ini.ReadIni("smtp", "From");
}

void readDialUp(const iniEdit& ini, Settings& values)
{
    // The flag's text is read first but applied last, so if a later read or the decoding throws,
    // blnUseRas keeps its earlier value.
    const QString ras = ini.ReadIni("ras", "RAS");
    values.strRasEntry = ini.ReadIni("ras", "RASEntry");
    values.strRasUserName = ini.ReadIni("ras", "RASUserName");
    // A stored value that is not of the encoded form gives no password: the stored digits are never
    // taken for the password itself.
    values.strRasPassWord = PWDEncrypt::DecodePassword(ini.ReadIni("ras", "RASPassWord"));
    values.blnUseRas = ras == QLatin1String("True");
}

bool startsHidden(const QString& strHideRet)
{
    return strHideRet == QLatin1String("Hide");
}

} // namespace reporter
