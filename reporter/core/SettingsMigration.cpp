#include "reporter/core/SettingsMigration.h"

#include "library/SequentialItems.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <optional>
#include <vector>

namespace reporter {

namespace {

struct Key {
    const char* section;
    const char* key;
    QString Module1::*variable; // nullptr: the value goes to the file only
};

struct OldFile {
    const char* name;
    std::vector<Key> keys; // in the order of the file's items
};

const std::array<OldFile, 4>& oldFiles()
{
    static const std::array<OldFile, 4> files{{
        {"cpct.ini",
         {{"cpct", "Freq", &Module1::strCpctFreq},
          {"cpct", "Time", &Module1::strCpctTime},
          {"cpct", "Day", &Module1::strCpctDay},
          {"cpct", "Date", &Module1::strCpctDate}}},
        {"smtp.ini",
         {{"smtp", "SMTPServer", &Module1::strSmtpServer},
          {"smtp", "Domain", &Module1::strSmtpDomain},
          {"smtp", "From", &Module1::strSmtpFrom}}},
        {"RAS.ini",
         {{"ras", "RAS", nullptr},
          {"ras", "RASEntry", &Module1::strRasEntry},
          {"ras", "RASUserName", &Module1::strRasUserName},
          {"ras", "RASPassWord", &Module1::strRasPassWord}}},
        {"hide.ini", {{"hide", "HideRet", nullptr}}},
    }};
    return files;
}

std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

void MigrateOldSettings(const QString& settingsFolder, const iniEdit& ini, Module1& module)
{
    for (const OldFile& old : oldFiles()) {
        const QString path = settingsFolder + u'/' + QLatin1String(old.name);
        if (!QFileInfo(path).isFile())
            continue;
        const auto bytes = readWhole(path);
        if (!bytes)
            continue;
        library::SequentialItems items = library::SequentialItems::fromBytes(*bytes);
        bool written = true;
        for (const Key& key : old.keys) {
            const bool present = !items.atEnd();
            const QString value = present ? items.next() : QString();
            if (present && key.variable != nullptr)
                module.*key.variable = value;
            written = ini.WriteIni(QLatin1String(key.section), QLatin1String(key.key), value) && written;
        }
        if (written)
            QFile::remove(path);
    }
}

} // namespace reporter
