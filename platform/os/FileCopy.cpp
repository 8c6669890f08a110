#include "platform/os/FileCopy.h"

#include "platform/os/Folders.h"
#include "platform/os/SystemPath.h"
#include "platform/os/TextBytes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// A file descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            close();
            m_fd = other.release();
        }
        return *this;
    }
    ~Descriptor() { close(); }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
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

constexpr std::string_view partSuffix = ".part";
constexpr std::size_t randomDigits = 16;

// True for a name that makePartFile gives: ".<name>.<16 hex digits>.part".
bool isPartName(std::string_view name)
{
    const std::size_t tail = 1 + randomDigits + partSuffix.size();
    if (name.size() < 1 + tail || name.front() != '.' || !name.ends_with(partSuffix))
        return false;
    const std::string_view digits = name.substr(name.size() - tail + 1, randomDigits);
    return name[name.size() - tail] == '.' && digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// True when `fd` is still the file that `path` names: a cleaner may have removed a temporary
// between its making and its locking.
bool stillNamed(int fd, const fs::path& path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Makes a new file in `folder` under a name no one else uses, ".<name>.<random>.part", and locks it
// for as long as it is open, so that removeAbandonedCopies() leaves it alone.
Descriptor makePartFile(const fs::path& folder, const std::string& name, fs::path& part, mode_t mode = 0666)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::array<char, randomDigits + 1> suffix{};
        std::snprintf(suffix.data(), suffix.size(), "%016llx", static_cast<unsigned long long>(random()));
        part = folder / ("." + name + "." + suffix.data() + std::string(partSuffix));
        // The umask takes its part of the mode, as for any file the user makes.
        Descriptor fd(::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.get() < 0) {
            if (errno != EEXIST)
                return fd;
            continue;
        }
        // A file system without locks: the cleaner cannot lock either, so it removes nothing.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EOPNOTSUPP)
            continue; // a cleaner holds it and is about to remove it
        if (stillNamed(fd.get(), part))
            return fd;
    }
    errno = EEXIST;
    return Descriptor();
}

bool writeAll(int fd, const char* data, std::size_t size,
              const std::function<ssize_t(int, const void*, std::size_t)>& write = ::write)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            // Nothing taken and no reason given: trying again would never end.
            errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Makes the folder's entries durable: after a rename, the new name. A file system that cannot sync
// a folder still holds the file whole under its name, so a failure here changes nothing the caller
// can act on.
void syncFolder(const fs::path& folder)
{
    const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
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
        if (!writeAll(to, buffer.data(), static_cast<std::size_t>(got)))
            return false;
    }
}

int openSource(const fs::path& source, const fs::path& target)
{
    try {
        return openRegularFile(source);
    } catch (const FileError& reason) {
        fail(source, target, std::string("cannot read the source: ") + reason.what());
    }
}

// The path that `named` leads to, each link on the way followed as the system follows it, to a path
// that is no link (and may name no file yet). A relative link is taken from the folder that holds it,
// joined as text: the system then takes a ".." in it from where the links before it lead.
fs::path followLinks(fs::path named)
{
    // The system's own limit on the links of one path (MAXSYMLINKS).
    constexpr int mostLinks = 40;
    for (int links = 0;; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(named, error)))
            return named;
        if (links == mostLinks)
            throw FileError(std::strerror(ELOOP));
        const fs::path leadsTo = fs::read_symlink(named, error);
        if (error)
            throw FileError(error.message());
        named = leadsTo.is_absolute() ? leadsTo : named.parent_path() / leadsTo;
    }
}

bool isGroupMember(gid_t group)
{
    if (group == ::getegid())
        return true;
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// A folder that has been removed while something held it open: reached still through the holder's
// descriptor, it takes no new entry. The settings folder is held so (Folders::settings()).
bool isRemovedFolder(const fs::path& folder)
{
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_nlink == 0;
}

std::string removedFolderReason(const fs::path& folder)
{
    return "the folder " + utf8(shownPath(QFile::decodeName(folder.c_str()))) + " is gone";
}

// Whether the file's mode lets this process write it, judged from the mode's bits as the system judges
// an ordinary user: the owner's bits for its owner, the group's for a member, the others' for the rest.
// Root, whom the system lets write any file, is judged the same way, so that a file made read-only
// stays so for it too.
bool writableByUs(const struct stat& status)
{
    if (status.st_uid == ::geteuid())
        return (status.st_mode & S_IWUSR) != 0;
    if (isGroupMember(status.st_gid))
        return (status.st_mode & S_IWGRP) != 0;
    return (status.st_mode & S_IWOTH) != 0;
}

} // namespace

int openRegularFile(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw FileError(systemError());
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw FileError("it is not a file");
    }
    return fd;
}

const WriteCalls& WriteCalls::system()
{
    static const WriteCalls calls{::write, ::fsync, ::close};
    return calls;
}

void replaceFile(const fs::path& named, std::string_view bytes, mode_t mode, ModeRule rule, const WriteCalls& calls)
{
    // The rename would put a file in a link's place and leave what it leads to as it was.
    const fs::path target = followLinks(named);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

    struct stat replaced {};
    const bool exists = ::stat(target.c_str(), &replaced) == 0;
    // A rename would replace even a file the user made read-only; the user keeps what was set on it.
    if (exists && !S_ISDIR(replaced.st_mode) && !writableByUs(replaced))
        throw FileError("it is read-only");

    // The temporary gets its final permissions before the first byte, so that a settings file's
    // bytes are never readable by more than the finished file will be.
    fs::path part;
    Descriptor fd = makePartFile(folder, target.filename().string(), part, mode);
    if (fd.get() < 0)
        throw FileError(errno == ENOENT && isRemovedFolder(folder) ? removedFolderReason(folder) : systemError());
    const auto failed = [&part](int cause) {
        ::unlink(part.c_str());
        throw FileError(std::strerror(cause));
    };

    if (rule == ModeRule::Always && ::fchmod(fd.get(), mode) != 0)
        failed(errno);
    if (rule == ModeRule::ForNewFile && exists && ::fchmod(fd.get(), replaced.st_mode & 07777) != 0)
        failed(errno);
    if (!writeAll(fd.get(), bytes.data(), bytes.size(), calls.write))
        failed(errno);
    if (calls.sync(fd.get()) != 0)
        failed(errno);
    // Some file systems (NFS among them) tell a failed write only when the file is closed.
    if (calls.close(fd.release()) != 0)
        failed(errno);
    if (::rename(part.c_str(), target.c_str()) != 0)
        failed(errno);
    syncFolder(folder);
}

void replaceFile(const QString& target, const QByteArray& bytes, mode_t mode, ModeRule rule)
{
    replaceFile(fs::path(nativePath(target)),
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), mode, rule);
}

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

    const Descriptor in(openSource(source, target));

    fs::path part;
    Descriptor out = makePartFile(target.parent_path(), target.filename().string(), part);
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

StagedFile::StagedFile(const fs::path& folder, const std::string& name)
{
    Descriptor fd = makePartFile(folder, name, m_part);
    if (fd.get() < 0)
        throw FileError("Cannot write in the folder " + folder.string() + ": " + systemError());
    m_fd = fd.release();
}

StagedFile::~StagedFile()
{
    if (!m_published)
        ::unlink(m_part.c_str());
    ::close(m_fd);
}

void StagedFile::checkUnpublished(const fs::path& target) const
{
    if (m_published)
        throw FileError("Cannot name the file " + target.string() + ": it has been published already");
}

bool StagedFile::publishAs(const fs::path& target)
{
    checkUnpublished(target);
    m_published = renameWithoutReplacing(m_part, target);
    return m_published;
}

bool renameWithoutReplacing(const fs::path& source, const fs::path& target)
{
    const auto failToName = [&] {
        throw FileError("Cannot give " + source.string() + " the name " + target.string() + ": " + systemError());
    };
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        failToName();

    // A file system that cannot rename without replacing: a second name, then the source's gone.
    if (::link(source.c_str(), target.c_str()) == 0) {
        ::unlink(source.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno != EPERM && errno != EOPNOTSUPP)
        failToName();

    // Nor any second name: claim the name, then rename onto it. Only here can a kill between the two
    // leave an empty file under the name.
    const int claimed = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (claimed < 0) {
        if (errno == EEXIST)
            return false;
        failToName();
    }
    ::close(claimed);
    if (::rename(source.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(target.c_str());
        errno = renameError;
        failToName();
    }
    return true;
}

bool StagedFile::moveTemporary(const fs::path& temporary)
{
    checkUnpublished(temporary);
    if (!renameWithoutReplacing(m_part, temporary))
        return false;
    m_part = temporary;
    return true;
}

void StagedFile::replace(const fs::path& target)
{
    checkUnpublished(target);
    if (::rename(m_part.c_str(), target.c_str()) != 0)
        throw FileError("Cannot give " + m_part.string() + " the name " + target.string() + ": " + systemError());
    m_published = true;
}

StagedCopy::StagedCopy(const fs::path& source, const fs::path& folder, const std::string& name)
try : StagedFile(folder, name) {
    const fs::path target = folder / name;
    std::error_code error;
    if (!fs::is_regular_file(source, error))
        fail(source, target, fs::exists(source, error) ? "the source is not a file" : "the source file does not exist");
    const Descriptor in(openSource(source, target));
    if (!copyBytes(in.get(), descriptor()) || ::fsync(descriptor()) != 0)
        fail(source, target, systemError());
} catch (const CopyError&) {
    throw;
} catch (const FileError& error) {
    throw CopyError("Cannot copy " + source.string() + " into " + folder.string() + ": " + error.what());
}

void removeAbandonedCopies(const fs::path& folder)
{
    settleAbandoned(
        folder, [](const std::string& name) { return isPartName(name); },
        [](const fs::path& path) { ::unlink(path.c_str()); });
}

void settleAbandoned(const fs::path& folder, const std::function<bool(const std::string&)>& isTemporary,
                     const std::function<void(const fs::path&)>& settle)
{
    std::error_code error;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const fs::path& path = it->path();
        if (!isTemporary(path.filename().string()) || !it->is_regular_file(error))
            continue;
        // A living staged file holds its temporary locked; a killed program's lock died with it. The
        // file may have been renamed between the listing and the lock, and another file may now
        // have its name.
        const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && stillNamed(fd.get(), path))
            settle(path);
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
        if (isWithin(target, source))
            fail(source, target, "the target lies inside the source");
        fs::create_directories(target);
        for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
            // The entry's place below the source, as the walk named it: fs::relative would resolve a
            // link to a file and put the copy where the link leads.
            const fs::path destination = target / it->path().lexically_relative(source);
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
