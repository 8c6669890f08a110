#pragma once
// Files made whole or not at all: small files replaced whole, whole-file and whole-folder copies that
// never leave a half-written target, files staged under a hidden name until they are finished, and
// reading only regular files.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace platform {

// A file that cannot be made, written or named; the message names it.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CopyError : public FileError {
public:
    using FileError::FileError;
};

// Opens `file` for reading without waiting, and only when it is a regular file (or a link to one): a
// named pipe would otherwise hold open() until another program writes to it. Returns the descriptor,
// which the caller closes. Throws FileError whose message is the reason alone, for the caller to put
// after the file's name: "it is not a file" for a pipe, a folder or a device, else the system's.
int openRegularFile(const std::filesystem::path& file);

// Whose permissions a file written by replaceFile gets.
enum class ModeRule {
    ForNewFile, // a new file gets the mode (less the umask); a file that is replaced keeps its own
    Always,     // the file gets exactly the mode, whatever was there
};

// The calls through which replaceFile writes and finishes its temporary; tests hand in failing ones.
struct WriteCalls {
    std::function<ssize_t(int descriptor, const void* data, std::size_t size)> write;
    std::function<int(int descriptor)> sync;
    std::function<int(int descriptor)> close; // closes the descriptor whatever it returns
    static const WriteCalls& system();
};

// Puts `bytes` in the file `target` in place of what it held, all or nothing: they go to a temporary
// in the target's folder, every write, the sync and the close are checked, and only then is the
// temporary renamed over the target. On any failure the temporary is removed, the old file stays
// whole and FileError is thrown whose message is the reason alone ("No space left on device"), for
// the caller to put after the file's name. It keeps what the user set on the file:
//  - a link is followed, and each link on the way to the file, as the system follows them: the file
//    it leads to is replaced, or made when missing, and the links stay;
//  - a file whose mode gives us no write permission is refused ("it is read-only") and left as it
//    is. The mode's bits decide, for root too, whom the system would let write it: the owner's bits
//    for its owner, the group's for a member of its group, the others' for everyone else.
// A folder removed while the program holds it (Folders::settings()) is told as "the folder <its
// path> is gone".
void replaceFile(const std::filesystem::path& target, std::string_view bytes, mode_t mode = 0666,
                 ModeRule rule = ModeRule::ForNewFile, const WriteCalls& calls = WriteCalls::system());
// The same for a path and bytes as Qt holds them.
void replaceFile(const QString& target, const QByteArray& bytes, mode_t mode = 0666,
                 ModeRule rule = ModeRule::ForNewFile);

// Copies `source` over `target`: the bytes go to a temporary name in the target's folder, which is
// then renamed onto the target, so a reader never sees a partial file. Throws CopyError naming the
// files when the source is missing, the target folder cannot be written, or source and target are
// one file (a copy onto itself would otherwise empty it).
void copyFile(const std::filesystem::path& source, const std::filesystem::path& target);

// A file written under a hidden temporary name in a folder, ".<name>.<random>.part", and then given
// its real name in one step. A program killed at any moment leaves at most the temporary, never a
// short or empty file under the real name. The file holds a lock on its temporary while it lives, so
// removeAbandonedCopies() tells it from a killed program's.
class StagedFile {
public:
    // Makes the temporary in `folder` from `name`, empty and open for reading and writing. Throws
    // FileError naming the folder when it cannot be written.
    StagedFile(const std::filesystem::path& folder, const std::string& name);
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile(); // removes the temporary unless it was published

    // The open temporary, for the writer of the content.
    int descriptor() const { return m_fd; }
    const std::filesystem::path& temporaryPath() const { return m_part; }

    // Gives the finished file the name `target` (in the same folder), never replacing a file: false
    // when something of that name is there already, which stays untouched. Throws FileError for any
    // other failure, and when the file has been published already.
    bool publishAs(const std::filesystem::path& target);
    // Gives the finished file the name `target`, replacing a file of that name in one step.
    void replace(const std::filesystem::path& target);
    // Moves the unpublished temporary to another hidden name `temporary` in the same folder, never
    // replacing a file: false when that name is taken. The file stays locked under its new name, so a
    // fixed name claimed this way belongs to this file alone until it is published or dropped.
    bool moveTemporary(const std::filesystem::path& temporary);

private:
    void checkUnpublished(const std::filesystem::path& target) const;
    std::filesystem::path m_part;
    int m_fd = -1;
    bool m_published = false;
};

// Gives the finished file `source` the name `target` in the same file system, never replacing a file:
// false when something of that name is there already, which stays untouched. Throws FileError naming
// both for any other failure.
bool renameWithoutReplacing(const std::filesystem::path& source, const std::filesystem::path& target);

// A copy of a file staged as above: the bytes are copied and made durable before the copy is named.
class StagedCopy : public StagedFile {
public:
    // Copies `source` into `folder` under a temporary made from `name`. Throws CopyError naming the
    // files when the source cannot be read or the folder cannot be written.
    StagedCopy(const std::filesystem::path& source, const std::filesystem::path& folder, const std::string& name);
};

// Removes from `folder` the temporaries of staged files whose program was killed before it
// published them: those that no living staged file holds locked. Failures are ignored: an entry
// that cannot be removed now is tried again by the next call.
void removeAbandonedCopies(const std::filesystem::path& folder);

// Hands each regular file of `folder` whose name `isTemporary` accepts and that no living staged file
// holds locked to `settle`, which runs while this call holds the lock and may rename or remove the
// file. Entries that cannot be listed or locked are left for a later call.
void settleAbandoned(const std::filesystem::path& folder, const std::function<bool(const std::string&)>& isTemporary,
                     const std::function<void(const std::filesystem::path&)>& settle);

// Merges the folder `source` into `target` (made when missing): every file of the source tree is
// copied with copyFile, replacing files of the same name; files only in the target stay.
void copyFolder(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace platform
