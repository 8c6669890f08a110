#pragma once
// Where each program keeps its files.
//  - resources: read-only files shipped beside the programs (template databases, help); the
//    executable's folder in the build tree, <prefix>/share/tabularix when installed;
//    TABULARIX_RESOURCES overrides.
//  - settings: files a program writes about itself (DataLocation.txt, TYRP.ini, ...);
//    $XDG_CONFIG_HOME/<program>, TABULARIX_SETTINGS overrides.
// A folder named by an environment variable is taken as the system opens it: a ".." after a link
// leads back from where the link leads.
//  - temporary: the per-user runtime folder ($XDG_RUNTIME_DIR, else a folder of the user's own
//    under the system temp folder), checked to be the user's own, mode 0700, not a symlink.
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// A folder's name, asked anew at each use. What keeps files in a folder for as long as the program
// runs holds this rather than the name as text, so that it follows the folder, not a path that may
// come to lead elsewhere. Empty: no folder.
using FolderName = std::function<QString()>;
// The name of a folder that stays where `folder` names it.
FolderName fixedFolder(QString folder);

class Folders {
public:
    // `program` is "Tabularix_Encoder" or "Tabularix_Reporter". `executableFolder` stands in for
    // the running program's folder (tests); empty means the running program's own.
    explicit Folders(QString program, QString executableFolder = {});

    QString resources() const;
    // The settings folder, made when missing, opened at the first call and held from then on: every
    // later call, of this object or of a copy, leads to that same folder, whatever becomes of the path
    // meanwhile (a link in it pointed elsewhere, the folder moved aside, replaced or removed). It is
    // named as the system resolved it at the first call while that name still leads to it, else by
    // the name the system now gives it, or through its descriptor once it has none (then nothing can
    // be made in it). Throws std::runtime_error naming the folder when it cannot be made or opened.
    QString settings() const;
    // settings(), asked at each call: it holds a copy of this object, so it leads to the same folder.
    FolderName settingsName() const;
    // The settings path as it was given, made absolute but not resolved: a link or ".." in it stays.
    QString settingsPath() const;
    QString temporary() const; // made when missing; throws std::runtime_error when unsafe
    QString desktop() const;   // the user's desktop folder (XDG), may not exist

    const QString& program() const { return m_program; }

private:
    class HeldFolder;
    QString executableFolder() const;
    QString m_program;
    QString m_executableFolder;
    std::shared_ptr<HeldFolder> m_settings; // shared by the copies
};

// How a message names `path`. A settings folder removed while the program runs is still reached
// through the descriptor that holds it (Folders::settings() gives "/proc/self/fd/N"), a name the user
// never saw: a path into it is named by the path the folder had. Other paths are given as they are.
QString shownPath(const QString& path);

// True when `folder` exists, is a real folder (not a symlink), belongs to this user and no one
// else can read, write or enter it (mode 0700).
bool isPrivateFolder(const QString& folder);

} // namespace platform
