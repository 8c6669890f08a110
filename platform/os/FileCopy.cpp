#include "platform/os/FileCopy.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// A file descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }
    int get() const { return m_fd; }
    int close()
    {
        const int result = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

[[noreturn]] void fail(const fs::path& source, const fs::path& target, const std::string& reason)
{
    throw CopyError("Cannot copy " + source.string() + " to " + target.string() + ": " + reason);
}

std::string systemError()
{
    return std::strerror(errno);
}

// Makes a new file beside `target` under a name no one else uses, ".<name>.<random>.part".
Descriptor makePartFile(const fs::path& target, fs::path& part)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::array<char, 17> suffix{};
        std::snprintf(suffix.data(), suffix.size(), "%016llx", static_cast<unsigned long long>(random()));
        part = target.parent_path() / ("." + target.filename().string() + "." + suffix.data() + ".part");
        // 0666 lets the umask decide, as for any file the user makes.
        const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return Descriptor(fd);
    }
    errno = EEXIST;
    return Descriptor();
}

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool copyBytes(int from, int to)
{
    std::array<char, 1 << 16> buffer;
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!writeAll(to, buffer.data(), got))
            return false;
    }
}

bool isInside(const fs::path& folder, const fs::path& inner)
{
    const fs::path a = fs::weakly_canonical(folder);
    const fs::path b = fs::weakly_canonical(inner);
    auto [end, ignored] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return end == a.end();
}

} // namespace

void copyFile(const fs::path& source, const fs::path& target)
{
    std::error_code error;
    if (!fs::is_regular_file(source, error))
        fail(source, target, fs::exists(source, error) ? "the source is not a file" : "the source file does not exist");
    const bool targetExists = fs::exists(target, error);
    if (targetExists) {
        if (fs::is_directory(target, error))
            fail(source, target, "the target is a folder");
        // Opening the target for writing would empty the source before a byte is read.
        if (fs::equivalent(source, target, error))
            fail(source, target, "source and target are the same file");
    }

    const Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        fail(source, target, "cannot read the source: " + systemError());

    fs::path part;
    Descriptor out = makePartFile(target, part);
    if (out.get() < 0)
        fail(source, target, "cannot write in the target's folder: " + systemError());

    struct stat status {};
    bool done = copyBytes(in.get(), out.get());
    // A replaced file keeps its permissions.
    if (done && targetExists && ::stat(target.c_str(), &status) == 0)
        done = ::fchmod(out.get(), status.st_mode & 07777) == 0;
    done = done && ::fsync(out.get()) == 0;
    done = out.close() == 0 && done;
    done = done && ::rename(part.c_str(), target.c_str()) == 0;
    if (!done) {
        const std::string reason = systemError();
        ::unlink(part.c_str());
        fail(source, target, reason);
    }
}

void copyFolder(const fs::path& source, const fs::path& target)
{
    std::error_code error;
    if (!fs::is_directory(source, error))
        fail(source, target,
             fs::exists(source, error) ? "the source is not a folder" : "the source folder does not exist");
    try {
        // The copies would otherwise land in the tree being walked, without end.
        if (isInside(source, target))
            fail(source, target, "the target lies inside the source");
        fs::create_directories(target);
        for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
            const fs::path destination = target / fs::relative(it->path(), source);
            if (it->is_symlink() && it->is_directory())
                fail(it->path(), destination, "a link to a folder is not copied");
            if (it->is_directory())
                fs::create_directories(destination);
            else if (it->is_regular_file())
                copyFile(it->path(), destination);
            else
                fail(it->path(), destination, "the source is not a file");
        }
    } catch (const fs::filesystem_error& e) {
        fail(source, target, e.code().message() + " (" + e.path1().string() + ")");
    }
}

} // namespace platform
