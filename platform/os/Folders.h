#pragma once
// Where each program keeps its files.
//  - resources: read-only files shipped beside the programs (template databases, help); the
//    executable's folder in the build tree, <prefix>/share/tabularix when installed;
//    TABULARIX_RESOURCES overrides.
//  - settings: files a program writes about itself (DataLocation.txt, TYRP.ini, ...);
//    $XDG_CONFIG_HOME/<program>, TABULARIX_SETTINGS overrides.
//  - temporary: the per-user runtime folder ($XDG_RUNTIME_DIR, else a folder of the user's own
//    under the system temp folder), checked to be the user's own, mode 0700, not a symlink.
#include <QString>

namespace platform {

class Folders {
public:
    // `program` is "Tabularix_Encoder" or "Tabularix_Reporter". `executableFolder` stands in for
    // the running program's folder (tests); empty means the running program's own.
    explicit Folders(QString program, QString executableFolder = {});

    QString resources() const;
    QString settings() const;  // made when missing
    QString temporary() const; // made when missing; throws std::runtime_error when unsafe
    QString desktop() const;   // the user's desktop folder (XDG), may not exist

    const QString& program() const { return m_program; }

private:
    QString executableFolder() const;
    QString m_program;
    QString m_executableFolder;
};

// True when `folder` exists, is a real folder (not a symlink), belongs to this user and no one
// else can read, write or enter it (mode 0700).
bool isPrivateFolder(const QString& folder);

} // namespace platform
