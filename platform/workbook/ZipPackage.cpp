#include "platform/workbook/ZipPackage.h"

#include "platform/os/FileCopy.h"
#include "platform/workbook/Workbook.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unistd.h>

namespace platform {

namespace {

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

std::string inQuotes(const std::filesystem::path& file)
{
    return "\"" + file.string() + "\"";
}

std::string libzipMessage(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    return message;
}

std::string archiveMessage(zip_t* archive)
{
    return zip_error_strerror(zip_get_error(archive));
}

// The file that a new archive is written into: an open descriptor that the caller owns and names
// afterwards. libzip's own file target writes a temporary of its own beside a path and renames it,
// which leaves that temporary behind when the program is killed; this one writes where it is told.
class DescriptorTarget {
public:
    explicit DescriptorTarget(int fd) : m_fd(fd) { zip_error_init(&m_error); }
    ~DescriptorTarget() { zip_error_fini(&m_error); }
    DescriptorTarget(const DescriptorTarget&) = delete;
    DescriptorTarget& operator=(const DescriptorTarget&) = delete;

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        return static_cast<DescriptorTarget*>(state)->run(data, length, command);
    }

private:
    zip_int64_t systemFailure(int code)
    {
        zip_error_set(&m_error, code, errno);
        return -1;
    }

    zip_int64_t run(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                                  ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                                  ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
        // The archive is new: there is nothing to read.
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_TELL:
            return 0;
        case ZIP_SOURCE_SEEK:
            return zip_source_seek_compute_offset(0, 0, data, length, &m_error) < 0 ? -1 : 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &m_error);
            if (!stat)
                return -1;
            zip_stat_init(stat);
            stat->size = 0;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m_error, data, length);
        case ZIP_SOURCE_BEGIN_WRITE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
            if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
                return systemFailure(ZIP_ER_WRITE);
            return 0;
        case ZIP_SOURCE_WRITE: {
            const char* bytes = static_cast<const char*>(data);
            zip_uint64_t left = length;
            while (left > 0) {
                const ssize_t written = ::write(m_fd, bytes, left);
                if (written < 0) {
                    if (errno == EINTR)
                        continue;
                    return systemFailure(ZIP_ER_WRITE);
                }
                bytes += written;
                left -= static_cast<zip_uint64_t>(written);
            }
            return static_cast<zip_int64_t>(length);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            const auto* seek = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &m_error);
            if (!seek)
                return -1;
            if (::lseek(m_fd, static_cast<off_t>(seek->offset), seek->whence) < 0)
                return systemFailure(ZIP_ER_SEEK);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE: {
            const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
            return at < 0 ? systemFailure(ZIP_ER_TELL) : static_cast<zip_int64_t>(at);
        }
        case ZIP_SOURCE_COMMIT_WRITE:
            // On the disk before the caller gives the file its name.
            return ::fsync(m_fd) == 0 ? 0 : systemFailure(ZIP_ER_WRITE);
        default:
            zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    int m_fd;
    zip_error_t m_error;
};

} // namespace

PartFile::PartFile() : m_file(std::tmpfile())
{
    if (!m_file)
        throw WorkbookError(std::string("Cannot make a temporary file for a part of the workbook: ") +
                            std::strerror(errno));
}

void PartFile::append(std::string_view bytes)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file.get()) != bytes.size())
        throw WorkbookError(std::string("Cannot write a part of the workbook into a temporary file: ") +
                            std::strerror(errno));
}

struct ZipPackage::Archive {
    ZipHandle handle;
};

ZipPackage::ZipPackage(const std::filesystem::path& file) : m_path(file), m_archive(std::make_unique<Archive>())
{
    int fd = -1;
    try {
        fd = openRegularFile(file);
    } catch (const FileError& error) {
        throw WorkbookError("Cannot open the workbook " + inQuotes(file) + ": " + error.what());
    }
    int code = 0;
    zip_t* archive = zip_fdopen(fd, 0, &code); // takes the descriptor when it succeeds
    if (!archive) {
        ::close(fd);
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS)
            throw NotAWorkbookError("The file " + inQuotes(file) +
                                    " is not an .xlsx workbook: it must be saved as .xlsx");
        throw WorkbookError("Cannot open the workbook " + inQuotes(file) + ": " + libzipMessage(code));
    }
    m_archive->handle.reset(archive);
}

ZipPackage::~ZipPackage() = default;
ZipPackage::ZipPackage(ZipPackage&&) noexcept = default;
ZipPackage& ZipPackage::operator=(ZipPackage&&) noexcept = default;

std::vector<std::string> ZipPackage::entryNames() const
{
    zip_t* archive = m_archive->handle.get();
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        names.emplace_back(name ? name : "");
    }
    return names;
}

namespace {
zip_int64_t locate(zip_t* archive, std::string_view name)
{
    const std::string key(name);
    zip_int64_t index = zip_name_locate(archive, key.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0)
        index = zip_name_locate(archive, key.c_str(), ZIP_FL_ENC_RAW | ZIP_FL_NOCASE);
    return index;
}
} // namespace

bool ZipPackage::contains(std::string_view name) const
{
    return locate(m_archive->handle.get(), name) >= 0;
}

std::string ZipPackage::storedName(std::string_view name) const
{
    zip_t* archive = m_archive->handle.get();
    const zip_int64_t index = locate(archive, name);
    const char* stored = index < 0 ? nullptr : zip_get_name(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
    return stored ? stored : "";
}

std::size_t ZipPackage::claimedSize(std::string_view name) const
{
    zip_t* archive = m_archive->handle.get();
    const zip_int64_t index = locate(archive, name);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE) || stat.size > std::numeric_limits<std::size_t>::max())
        return 0;
    return static_cast<std::size_t>(stat.size);
}

void ZipPackage::readInPieces(std::string_view name, const std::function<void(std::string_view piece)>& piece,
                              std::size_t grace) const
{
    zip_t* archive = m_archive->handle.get();
    const zip_int64_t index = locate(archive, name);
    if (index < 0)
        throw WorkbookError("The workbook " + inQuotes(m_path) + " has no part " + std::string(name));
    const auto entry = static_cast<zip_uint64_t>(index);
    zip_stat_t stat;
    zip_stat_init(&stat);
    ZipFileHandle file(zip_stat_index(archive, entry, 0, &stat) == 0 ? zip_fopen_index(archive, entry, 0) : nullptr);
    if (!file)
        throw WorkbookError("The part " + std::string(name) + " of the workbook " + inQuotes(m_path) +
                            " cannot be read: " + archiveMessage(archive));
    // The sizes in the archive's directory are what the package claims, not what the part inflates
    // to: nothing is sized by them.
    const zip_uint64_t compressed = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    const zip_uint64_t bombSize = std::max<zip_uint64_t>(
        grace, compressed > UINT64_MAX / maximumInflateRatio ? UINT64_MAX : compressed * maximumInflateRatio);
    zip_uint64_t inflated = 0;
    // Pieces small enough to stay in the processor's cache while the caller copies or parses them.
    constexpr std::size_t pieceSize = std::size_t{64} << 10;
    const auto buffer = std::make_unique_for_overwrite<char[]>(pieceSize);
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer.get(), pieceSize);
        if (got == 0)
            return;
        if (got < 0)
            throw WorkbookError("The part " + std::string(name) + " of the workbook " + inQuotes(m_path) +
                                " is damaged: " + zip_error_strerror(zip_file_get_error(file.get())));
        inflated += static_cast<zip_uint64_t>(got);
        if (inflated > bombSize)
            throw WorkbookError("The part " + std::string(name) + " of the workbook " + inQuotes(m_path) +
                                " inflates to more than " + std::to_string(maximumInflateRatio) +
                                " times its compressed size: it is not a workbook's content");
        piece(std::string_view(buffer.get(), static_cast<std::size_t>(got)));
    }
}

std::string ZipPackage::read(std::string_view name, std::size_t maximum) const
{
    std::string bytes;
    readInPieces(name, [&](std::string_view piece) {
        if (piece.size() > maximum - bytes.size())
            throw WorkbookError("The part " + std::string(name) + " of the workbook " + inQuotes(m_path) +
                                " inflates to more than " + std::to_string(maximum >> 20) +
                                " MB, far more than such a part holds");
        bytes.append(piece);
    });
    return bytes;
}

void ZipPackage::writeTo(int descriptor, const std::map<std::string, std::string>& replaced,
                         const std::set<std::string>& dropped, const std::map<std::string, PartFile>& files) const
{
    zip_t* source = m_archive->handle.get();
    const auto fail = [&](const std::string& why) {
        return WorkbookError("Cannot write a copy of the workbook " + inQuotes(m_path) + ": " + why);
    };

    DescriptorTarget target(descriptor);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* sink = zip_source_function_create(&DescriptorTarget::callback, &target, &error);
    zip_t* opened = sink ? zip_open_from_source(sink, ZIP_TRUNCATE, &error) : nullptr;
    if (!opened) {
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        if (sink)
            zip_source_free(sink);
        throw fail(why);
    }
    zip_error_fini(&error);
    ZipHandle output(opened); // owns the source from here

    // libzip reads a filed part through a stream of its own, which it closes when it is done.
    const auto fileSource = [&](const PartFile& part) -> zip_source_t* {
        // The new stream shares the file's offset: it starts at the beginning.
        if (std::fflush(part.m_file.get()) != 0 || std::fseek(part.m_file.get(), 0, SEEK_SET) != 0)
            throw fail(std::strerror(errno));
        const int copy = ::dup(fileno(part.m_file.get()));
        std::FILE* stream = copy < 0 ? nullptr : ::fdopen(copy, "rb");
        if (!stream) {
            if (copy >= 0)
                ::close(copy);
            throw fail(std::strerror(errno));
        }
        zip_source_t* data = zip_source_filep(output.get(), stream, 0, -1);
        if (!data)
            std::fclose(stream);
        return data;
    };

    const zip_int64_t count = zip_get_num_entries(source, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(source, index, ZIP_FL_ENC_RAW, &stat) != 0)
            throw fail(archiveMessage(source));
        const std::string name = stat.name;
        if (dropped.count(name))
            continue;
        zip_int64_t added = -1;
        if (!name.empty() && name.back() == '/') {
            added = zip_dir_add(output.get(), name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* data = nullptr;
            const auto replacement = replaced.find(name);
            const auto file = files.find(name);
            if (replacement != replaced.end())
                data = zip_source_buffer(output.get(), replacement->second.data(), replacement->second.size(), 0);
            else if (file != files.end())
                data = fileSource(file->second);
            else
                data = zip_source_zip(output.get(), source, index, 0, 0, -1); // the stored bytes as they are
            if (!data)
                throw fail(archiveMessage(output.get()));
            added = zip_file_add(output.get(), name.c_str(), data, ZIP_FL_ENC_RAW);
            if (added < 0) {
                zip_source_free(data);
                throw fail(archiveMessage(output.get()));
            }
            // The fastest deflate level: a rewritten sheet of a large report is most of the save's
            // time at the default level, and XML shrinks nearly as well at this one.
            if ((replacement != replaced.end() || file != files.end()) &&
                zip_set_file_compression(output.get(), static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE, 1) != 0)
                throw fail(archiveMessage(output.get()));
        }
        if (added < 0)
            throw fail(archiveMessage(output.get()));
        if ((stat.valid & ZIP_STAT_MTIME) &&
            zip_file_set_mtime(output.get(), static_cast<zip_uint64_t>(added), stat.mtime, 0) != 0)
            throw fail(archiveMessage(output.get()));
    }

    if (zip_close(output.get()) != 0)
        throw fail(archiveMessage(output.get()));
    output.release(); // zip_close freed it
}

} // namespace platform
