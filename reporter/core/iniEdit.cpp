#include "reporter/core/iniEdit.h"

#include "platform/ini/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace reporter {

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

const char* const blankLines[] = {
    "[Hide]",      "HideRet=", "[cpct]", "Freq=", "Time=", "Day=",      "Date=",        "[smtp]",
    "SMTPServer=", "Domain=",  "From=",  "[ras]", "RAS=",  "RASEntry=", "RASUserName=", "RASPassWord=",
    "[backup]",    "Freq=",    "Time=",  "Day=",  "Date=", "Location=",
};

} // namespace

iniEdit::iniEdit(QString settingsFolder) : m_settingsFolder(std::move(settingsFolder)) {}

QString iniEdit::path() const
{
    return m_settingsFolder + u'/' + QLatin1String(fileName);
}

bool iniEdit::exists() const
{
    return QFileInfo(path()).isFile();
}

QString iniEdit::ReadIni(const QString& strSection, const QString& strKey) const
{
    return platform::readIni(path(), strSection, strKey).left(maxValueLength);
}

bool iniEdit::WriteIni(const QString& strSection, const QString& strKey, const QString& strValue) const
{
    const QString file = path();
    const bool made = !QFileInfo::exists(file);
    if (!platform::writeIni(file, strSection, strKey, strValue))
        return false;
    if (made)
        QFile::setPermissions(file, ownerOnly);
    return true;
}

QByteArray iniEdit::blankTemplate()
{
    QByteArray bytes;
    for (const char* line : blankLines)
        bytes += QByteArray(line) + "\r\n";
    return bytes;
}

void iniEdit::CreateIniTemplate() const
{
    const QByteArray bytes = blankTemplate();
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnly) || file.write(bytes) != bytes.size() ||
        !file.commit())
        throw IniTemplateError("Cannot write the settings file " + path().toStdString() + ": " +
                               file.errorString().toStdString());
}

} // namespace reporter
