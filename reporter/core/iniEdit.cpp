/*
 * Gives access by key to one settings file, working out its path from the folder callback on each
 * call and leaving the parsing and writing to the platform functions. Neither path nor values are
 * kept here. Single-key writes, group writes and the blank template all pass the same owner-only
 * mode, because the file can hold the dial-up password.
 */
#include "reporter/core/iniEdit.h"

#include "platform/ini/IniFile.h"
#include "platform/os/FileCopy.h"
#include "platform/os/TextBytes.h"

#include <QFileInfo>

#include <utility>

namespace reporter {

namespace {

constexpr mode_t ownerOnly = 0600;

// Order matters: Freq, Time, Day and Date occur twice, and only the heading above them tells
// [cpct] from [backup].
const char* const blankLines[] = {
    "[Hide]",      "HideRet=", "[cpct]", "Freq=", "Time=", "Day=",      "Date=",        "[smtp]",
    "SMTPServer=", "Domain=",  "From=",  "[ras]", "RAS=",  "RASEntry=", "RASUserName=", "RASPassWord=",
    "[backup]",    "Freq=",    "Time=",  "Day=",  "Date=", "Location=",
};

} // namespace

iniEdit::iniEdit(platform::FolderName settingsFolder) : m_settingsFolder(std::move(settingsFolder)) {}

iniEdit::iniEdit(QString settingsFolder) : iniEdit(platform::fixedFolder(std::move(settingsFolder))) {}

QString iniEdit::path() const
{
    return m_settingsFolder() + u'/' + QLatin1String(fileName);
}

bool iniEdit::exists() const
{
    return QFileInfo(path()).isFile();
}

QString iniEdit::ReadIni(const QString& strSection, const QString& strKey) const
{
    // A shorter value comes back whole; one of 1030 characters loses its last 7.
    return platform::readIni(path(), strSection, strKey).left(maxValueLength);
}

bool iniEdit::WriteIni(const QString& strSection, const QString& strKey, const QString& strValue,
                       QString* failure) const
{
    return platform::writeIni(path(), strSection, strKey, strValue, failure, ownerOnly);
}

bool iniEdit::writeKeys(const QString& strSection, const platform::IniKeys& keys, QString& failure) const
{
    return platform::writeIni(path(), strSection, keys, &failure, ownerOnly);
}

QString iniEdit::unwritten(const QString& failure, const QString& consequence) const
{
    return "The settings file " + platform::shownPath(path()) + " cannot be written (" + failure + "); " + consequence +
           '.';
}

QByteArray iniEdit::blankTemplate()
{
    // Every line gets its CR LF, the last included, so the file ends with a line break.
    QByteArray bytes;
    for (const char* line : blankLines)
        bytes += QByteArray(line) + "\r\n";
    return bytes;
}

void iniEdit::CreateIniTemplate() const
{
    try {
        // This replaces the whole file, so calling it over an existing one discards the settings
        // stored there.
        platform::replaceFile(path(), blankTemplate(), ownerOnly, platform::ModeRule::Always);
    } catch (const platform::FileError& error) {
        throw IniTemplateError("Cannot write the settings file " + platform::utf8(platform::shownPath(path())) + ": " +
                               error.what());
    }
}

} // namespace reporter
