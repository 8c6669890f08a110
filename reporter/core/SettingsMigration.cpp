/*
 * Moves settings out of the older files by a table that pairs each item's position with a section,
 * a key and, for some, a settings variable. Each file is read whole, split into items and written
 * key by key, and is removed only once every one of its writes has succeeded. Files are handled
 * independently, so one that fails does not hold up the next.
 */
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
    QString Settings::*variable; // nullptr: the value goes to the file only
};

struct OldFile {
    const char* name;
    std::vector<Key> keys; // in the order of the file's items
};

const std::array<OldFile, 4>& oldFiles()
{
    static const std::array<OldFile, 4> files{{
        {"cpct.ini",
         {{"cpct", "Freq", &Settings::strCpctFreq},
          {"cpct", "Time", &Settings::strCpctTime},
          {"cpct", "Day", &Settings::strCpctDay},
          {"cpct", "Date", &Settings::strCpctDate}}},
        {"smtp.ini",
         {{"smtp", "SMTPServer", &Settings::strSmtpServer},
          {"smtp", "Domain", &Settings::strSmtpDomain},
          {"smtp", "From", &Settings::strSmtpFrom}}},
        {"RAS.ini",
         {{"ras", "RAS", nullptr},
          {"ras", "RASEntry", &Settings::strRasEntry},
          {"ras", "RASUserName", &Settings::strRasUserName},
          {"ras", "RASPassWord", &Settings::strRasPassWord}}},
        {"hide.ini", {{"hide", "HideRet", nullptr}}},
    }};
    return files;
}

// The file object closes on return, so the handle is gone before the caller removes the file.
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
            // Items pair with keys by position alone. A RAS.ini of two items fills RAS and
            // RASEntry, then "" is written for RASUserName and RASPassWord, while their variables
            // keep their values.
            const bool present = !items.atEnd();
            const QString value = present ? items.next() : QString();
            if (present && key.variable != nullptr)
                module.settings.*key.variable = value;
            // WriteIni stands first so that it still runs after an earlier key failed; swapped,
            // one failure would skip the remaining keys.
            written = ini.WriteIni(QLatin1String(key.section), QLatin1String(key.key), value) && written;
        }
        if (written)
            QFile::remove(path);
    }
}

} // namespace reporter
