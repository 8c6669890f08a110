#pragma once
// The files and folders that an archiving call names: items relative to a base folder, each a
// file, a folder, or a pattern with "*" or "?" in its last part, expanded into archive entries.
#include <QString>
#include <QStringList>

#include <vector>

namespace platform {

struct ArchiveSource {
    QString entryName; // relative to the base, "/"-separated; a folder's ends with "/"
    QString file;      // the file's or folder's full path
    bool isFolder = false;
};

// Expands `items` below `baseFolder`. A folder brings what lies below it when `recurse` is set, else
// only its own entry. Links to folders are not followed (a loop would never end); links to files
// stand for the file. What is neither a regular file nor a folder (a pipe, a socket, a device) is
// left out. `excluded` (the archive being written) is left out. Entries come in a stable
// order, each once. Throws ArchiveError for an item that is absolute, climbs out of the base with
// "..", or names nothing that exists.
std::vector<ArchiveSource> expandItems(const QString& baseFolder, const QStringList& items, bool recurse,
                                       const QString& excluded = {});

// True when `entryName` stays inside the folder it is extracted to: relative, no ".." part.
bool isSafeEntryName(const QString& entryName);

} // namespace platform
