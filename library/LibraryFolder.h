#pragma once
// Whether the folder at a data location, or a folder in it, can be read as the programs read the
// library: there, a folder, its names listed and its entries looked up. A folder whose names can be
// listed but not looked up would have every entry fail one by one. The backup, the compaction and the
// import program's start-up judge the library's folder by this, and say the same of it.
#include <QString>

#include <stdexcept>

namespace library {

// What stands at a folder's path, as the system opens it (links and ".." followed).
struct FolderState {
    enum class Kind { Readable, Missing, NotAFolder, Unreadable };
    Kind kind = Kind::Missing;
    int error = 0; // the system's error number when Unreadable
};

FolderState folderState(const QString& folder);

// The cause of an unreadable folder, as the system words it ("Permission denied").
QString unreadableCause(const FolderState& state);

// The library folder at `location` cannot be read; the text names it and says why.
class LibraryFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The library folder at `location` as the system opens it. Throws LibraryFolderError when it cannot be
// found (also for an empty location), is not a folder, or cannot be read: "The data library <location>
// cannot be read (Permission denied)."
QString readableLibraryFolder(const QString& location);

} // namespace library
