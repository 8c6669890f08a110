#pragma once
// The report program's settings file TYRP.ini in its settings folder, read and written one key at a
// time. Section and key names match without regard to case ("hide" reaches "[Hide]"); a missing
// file, section or key reads as "". The file holds the encoded dial-up password, so a file made here
// is the user's alone (0600).
#include "platform/ini/IniFile.h"
#include "platform/os/Folders.h"

#include <QString>

#include <stdexcept>

namespace reporter {

class IniTemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class iniEdit {
public:
    static constexpr char fileName[] = "TYRP.ini";
    // A read gives at most this many characters of a value, as the settings always have.
    static constexpr qsizetype maxValueLength = 1023;

    // The file in the folder that `settingsFolder` names at each read and write.
    explicit iniEdit(platform::FolderName settingsFolder);
    // The file in `settingsFolder`, wherever that path leads at the time.
    explicit iniEdit(QString settingsFolder);

    QString path() const;
    bool exists() const;

    // The value of `strKey` in `strSection`, cut to maxValueLength; "" when missing.
    QString ReadIni(const QString& strSection, const QString& strKey) const;
    // Sets one key, adding the section or key (and the file) when missing; every other line stays.
    // False when the file could not be written, with why in `failure` when one is given ("No space
    // left on device"); the file is then as it was.
    bool WriteIni(const QString& strSection, const QString& strKey, const QString& strValue,
                  QString* failure = nullptr) const;
    // Writes the keys of `strSection` in one write, all of them or none: false when the file could not
    // be written, with why in `failure`.
    bool writeKeys(const QString& strSection, const platform::IniKeys& keys, QString& failure) const;
    // What the user is told when a write failed for `failure`: the file, why, and `consequence`.
    QString unwritten(const QString& failure, const QString& consequence) const;
    // Writes the blank file of 22 lines (CR LF), replacing any file of that name. Throws
    // IniTemplateError naming the file when it cannot be written.
    void CreateIniTemplate() const;

    // The blank file's bytes.
    static QByteArray blankTemplate();

private:
    platform::FolderName m_settingsFolder;
};

} // namespace reporter
