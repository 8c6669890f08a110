#pragma once
// The zip container of an Office Open XML package: reads parts by name and writes a copy in which
// some parts are replaced and every other entry is copied as it was stored (compressed bytes,
// name, time), so that a saved package differs from its template only where it was edited.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A part's new bytes, written piece by piece into an unnamed temporary file, so that a large part
// never lies in memory whole.
class PartFile {
public:
    PartFile(); // throws WorkbookError when no temporary file can be made
    void append(std::string_view bytes);

private:
    friend class ZipPackage;
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> m_file;
};

class ZipPackage {
public:
    // Throws WorkbookError when the file cannot be opened or is not a zip archive.
    explicit ZipPackage(const std::filesystem::path& file);
    ~ZipPackage();
    ZipPackage(ZipPackage&&) noexcept;
    ZipPackage& operator=(ZipPackage&&) noexcept;

    const std::filesystem::path& path() const { return m_path; }
    std::vector<std::string> entryNames() const;
    // Part names of a package match without regard to case; an exact match is preferred.
    bool contains(std::string_view name) const;
    // The name as the archive spells it (see contains); empty when there is no such entry.
    std::string storedName(std::string_view name) const;
    // What read() takes at most: a small part that a package inflates beyond this is refused.
    static constexpr std::size_t maximumPartSize = std::size_t{64} << 20;

    // The part's uncompressed bytes; a missing or damaged entry throws WorkbookError, and so does a
    // part that inflates to more than `maximum` bytes.
    std::string read(std::string_view name, std::size_t maximum = maximumPartSize) const;
    // A part that inflates beyond the grace to more than this many times its compressed size is a
    // bomb, not a workbook's XML (which inflates some 5 to 30 times): it is refused before it has
    // cost seconds of inflating.
    static constexpr std::size_t inflateGrace = std::size_t{16} << 20;
    static constexpr std::size_t maximumInflateRatio = 200;

    // The size the archive's directory gives for the part once inflated; 0 when the part is missing
    // or the directory gives none. A claim only: see readInPieces.
    std::size_t claimedSize(std::string_view name) const;

    // The part's uncompressed bytes in pieces, as they inflate: memory stays bounded whatever the
    // part inflates to. A missing or damaged entry, or a bomb (above), throws WorkbookError (the
    // checksum is checked after the last piece).
    void readInPieces(std::string_view name, const std::function<void(std::string_view piece)>& piece,
                      std::size_t grace = inflateGrace) const;

    // Writes the package into the open file `descriptor` (made empty first; its owner names it): the
    // entries named in `replaced` or `files` get the new bytes, those in `dropped` are left out, the
    // others are copied without recompression. Names as storedName gives them. The file is on the
    // disk when this returns; a failure throws WorkbookError and leaves the file's content undefined.
    void writeTo(int descriptor, const std::map<std::string, std::string>& replaced,
                 const std::set<std::string>& dropped = {}, const std::map<std::string, PartFile>& files = {}) const;

private:
    struct Archive;
    std::filesystem::path m_path;
    std::unique_ptr<Archive> m_archive;
};

} // namespace platform
