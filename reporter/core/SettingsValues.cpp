#include "reporter/core/SettingsValues.h"

#include "reporter/core/PWDEncrypt.h"

namespace reporter {

void readScheduledMaintenance(const iniEdit& ini, Module1& module)
{
    module.strCpctFreq = ini.ReadIni("cpct", "Freq");
    module.strCpctTime = ini.ReadIni("cpct", "Time");
    module.strCpctDay = ini.ReadIni("cpct", "Day");
    module.strCpctDate = ini.ReadIni("cpct", "Date");
    module.strBackupFreq = ini.ReadIni("backup", "Freq");
    module.strBackupTime = ini.ReadIni("backup", "Time");
    module.strBackupDay = ini.ReadIni("backup", "Day");
    module.strBackupDate = ini.ReadIni("backup", "Date");
    module.strBackupLocation = ini.ReadIni("backup", "Location");
}

void readMailServer(const iniEdit& ini, Module1& module)
{
    module.strSmtpServer = ini.ReadIni("smtp", "SMTPServer");
    module.strSmtpDomain = ini.ReadIni("smtp", "Domain");
    module.strSmtpFrom = ini.ReadIni("smtp", "From");
}

void readDialUp(const iniEdit& ini, Module1& module)
{
    const QString ras = ini.ReadIni("ras", "RAS");
    module.strRasEntry = ini.ReadIni("ras", "RASEntry");
    module.strRasUserName = ini.ReadIni("ras", "RASUserName");
    // A stored value that is not of the encoded form gives no password: the stored digits are never
    // taken for the password itself.
    module.strRasPassWord = PWDEncrypt::DecodePassword(ini.ReadIni("ras", "RASPassWord"));
    module.blnUseRas = ras == QLatin1String("True");
}

bool startsHidden(const QString& strHideRet)
{
    return strHideRet == QLatin1String("Hide");
}

} // namespace reporter
