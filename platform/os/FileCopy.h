#pragma once
// Whole-file and whole-folder copies that never leave a half-written target.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform {

class CopyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Copies `source` over `target`: the bytes go to a temporary name in the target's folder, which is
// then renamed onto the target, so a reader never sees a partial file. Throws CopyError naming the
// files when the source is missing, the target folder cannot be written, or source and target are
// one file (a copy onto itself would otherwise empty it).
void copyFile(const std::filesystem::path& source, const std::filesystem::path& target);

// A copy of a file finished under a hidden temporary name in a folder, ".<name>.<random>.part", and
// then given its real name in one step that never replaces a file. A program killed at any moment
// leaves at most the temporary, never a short or empty file under the real name. The copy holds a
// lock on its temporary while it lives, so removeAbandonedCopies() tells it from a killed one's.
class StagedCopy {
public:
    // Copies `source` into `folder` under a temporary made from `name`. Throws CopyError naming the
    // files when the source cannot be read or the folder cannot be written.
    StagedCopy(const std::filesystem::path& source, const std::filesystem::path& folder, const std::string& name);
    StagedCopy(const StagedCopy&) = delete;
    StagedCopy& operator=(const StagedCopy&) = delete;
    ~StagedCopy(); // removes the temporary unless it was published

    // Gives the copy the name `target` (in the same folder): false when something of that name is
    // there already, which stays untouched. Throws CopyError for any other failure.
    bool publishAs(const std::filesystem::path& target);

private:
    std::filesystem::path m_source;
    std::filesystem::path m_part;
    int m_fd = -1;
    bool m_published = false;
};

// Removes from `folder` the temporaries of copies whose program was killed before it published
// them: those that no living copy holds locked. Failures are ignored: an entry that cannot be
// removed now is tried again by the next call.
void removeAbandonedCopies(const std::filesystem::path& folder);

// Merges the folder `source` into `target` (made when missing): every file of the source tree is
// copied with copyFile, replacing files of the same name; files only in the target stay.
void copyFolder(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace platform
