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

// Merges the folder `source` into `target` (made when missing): every file of the source tree is
// copied with copyFile, replacing files of the same name; files only in the target stay.
void copyFolder(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace platform
