/*
 * Recognises, lists and extracts archives and writes TAR through libarchive. The reading functions
 * share openReader; extraction goes through the archive twice, first to judge each entry and then
 * to write the selected ones. writeTar takes its sources from expandItems and builds the archive
 * in a temporary file that is renamed at the end. Each public function holds a Utf8Locale while it
 * works, and failures travel as ArchiveError, which detectFormat alone turns into an answer.
 */
#include "platform/archive/LibArchive.h"

#include "platform/archive/ArchiveError.h"
#include "platform/archive/ArchiveItems.h"
#include "platform/os/TextBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fnmatch.h>
#include <locale.h>
#include <sys/stat.h>

namespace platform {

namespace {

// libarchive converts names through the C library's character set, which is plain ASCII in the
// "C" locale a program starts in; every call here runs its thread in a UTF-8 locale, so names with
// any letters come through, whatever the user's locale.
class Utf8Locale {
public:
    // uselocale changes the calling thread only. If the system has no C.UTF-8, m_utf8 stays null
    // and the thread keeps the locale it had.
    Utf8Locale()
    {
        m_utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (m_utf8)
            m_previous = ::uselocale(m_utf8);
    }
    // The old locale is put back before the new one is freed, because a locale in use must not be
    // freed.
    ~Utf8Locale()
    {
        if (m_utf8) {
            ::uselocale(m_previous);
            ::freelocale(m_utf8);
        }
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t m_utf8 = static_cast<locale_t>(0);
    locale_t m_previous = static_cast<locale_t>(0);
};

struct FreeReader {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct FreeWriter {
    void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, FreeReader>;
using Writer = std::unique_ptr<archive, FreeWriter>;

std::string errorText(archive* a)
{
    // libarchive gives null when no error text is set, and a std::string must not be built from
    // null.
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

int writeCode(archive* a)
{
    return archive_errno(a) == ENOSPC ? archiver_code::diskFull : archiver_code::cannotWrite;
}

// libarchive's words for a failed write ("Write error") leave out the system's reason, which its
// error number holds ("No space left on device"): the reason follows them, unless they hold it.
std::string writeErrorText(archive* a)
{
    std::string text = errorText(a);
    if (const int code = archive_errno(a); code > 0) {
        const std::string reason = std::strerror(code);
        if (text.find(reason) == std::string::npos)
            text += ": " + reason;
    }
    return text;
}

// Opens `file` for reading every format and filter libarchive knows, but never as raw data.
Reader openReader(const QString& file)
{
    Reader reader(archive_read_new());
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(file).constData(), 64 * 1024) != ARCHIVE_OK) {
        const int code = QFileInfo::exists(file) ? archiver_code::cannotRead : archiver_code::notFound;
        throw ArchiveError(code, "Cannot open the archive " + utf8(file) + ": " + errorText(reader.get()));
    }
    return reader;
}

QString entryName(archive_entry* entry)
{
    // The fallback takes the raw bytes when the name has no UTF-8 form. An entry without a name
    // yields an empty string, which isSafeEntryName refuses on extraction.
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    const char* name = archive_entry_pathname(entry);
    return name ? QFile::decodeName(name) : QString();
}

// Calls `visit` for each entry header; a read failure throws.
template <typename Visit> void forEachEntry(archive* reader, const QString& file, Visit visit)
{
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF)
            return;
        // A warning still delivers a usable entry; only what ranks below it, ARCHIVE_FAILED and
        // ARCHIVE_FATAL, throws.
        if (status < ARCHIVE_WARN)
            throw ArchiveError(archiver_code::cannotRead,
                               "Cannot read the archive " + utf8(file) + ": " + errorText(reader));
        // The entry belongs to the reader and is reused for the next header, so visit must copy
        // whatever it keeps.
        visit(entry);
    }
}

bool isLinkOrSpecial(archive_entry* entry)
{
    const mode_t type = archive_entry_filetype(entry);
    // A hard link can carry the type of a regular file, so the type alone does not settle it.
    return (type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry) != nullptr ||
           archive_entry_symlink(entry) != nullptr;
}

bool selected(const QString& name, const QStringList& patterns)
{
    const QString path = name.endsWith(u'/') ? name.chopped(1) : name;
    const QByteArray whole = path.toUtf8();
    const QByteArray last = path.mid(path.lastIndexOf(u'/') + 1).toUtf8();
    for (const QString& pattern : patterns) {
        if (pattern == u'*')
            return true;
        const QByteArray p = pattern.toUtf8();
        if (fnmatch(p.constData(), whole.constData(), 0) == 0 || fnmatch(p.constData(), last.constData(), 0) == 0)
            return true;
    }
    return false;
}

ArchiveFormat formatOf(int code)
{
    // The mask drops the variant, so ustar, pax and GNU archives all count as TAR. Other means a
    // format that libarchive knows but no case here names; Unknown is left to detectFormat.
    switch (code & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP:
        return ArchiveFormat::Zip;
    case ARCHIVE_FORMAT_TAR:
        return ArchiveFormat::Tar;
    case ARCHIVE_FORMAT_LHA:
        return ArchiveFormat::Lha;
    case ARCHIVE_FORMAT_CAB:
        return ArchiveFormat::Cab;
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5:
        return ArchiveFormat::Rar;
    default:
        return ArchiveFormat::Other;
    }
}

} // namespace

ArchiveFormat detectFormat(const QString& file)
{
    // The object needs its name: an unnamed temporary would give the old locale back at once.
    const Utf8Locale utf8Names;
    try {
        Reader reader = openReader(file);
        archive_entry* entry = nullptr;
        // The format is known only after a header, or the end of the archive, has been read.
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN && status != ARCHIVE_EOF)
            return ArchiveFormat::Unknown;
        // An empty TAR or ZIP has a format too, once its end has been read.
        return formatOf(archive_format(reader.get()));
    } catch (const ArchiveError&) {
        return ArchiveFormat::Unknown; // not an archive of any kind we read: the answer, not a failure
    }
}

QStringList listArchive(const QString& file)
{
    const Utf8Locale utf8Names;
    Reader reader = openReader(file);
    QStringList names;
    forEachEntry(reader.get(), file, [&](archive_entry* entry) { names << entryName(entry); });
    return names;
}

// Patterns limit only the second pass: one refused entry stops the extraction even if no pattern
// selects it. A failure in the second pass leaves the files already written in place.
void extractArchive(const QString& file, const QString& targetFolder, const QStringList& patterns)
{
    const Utf8Locale utf8Names;
    // First pass: the whole archive is judged before anything is written.
    {
        Reader reader = openReader(file);
        forEachEntry(reader.get(), file, [&](archive_entry* entry) {
            const QString name = entryName(entry);
            if (!isSafeEntryName(name) || isLinkOrSpecial(entry))
                throw ArchiveError(archiver_code::unsafeEntry, "The archive " + utf8(file) + " holds the entry " +
                                                                   utf8(name) + ", which would land outside " +
                                                                   utf8(targetFolder) + "; nothing was extracted");
        });
    }

    // Made only after the first pass, so a refused archive leaves no new folder behind;
    // canonicalFilePath below needs the folder to exist.
    if (!QDir().mkpath(targetFolder))
        throw ArchiveError(archiver_code::cannotWrite, "Cannot make the folder " + utf8(targetFolder));
    // Entries were checked to stay below the target; the target itself is taken without links, since
    // libarchive refuses to write through any link on the way.
    const QString target = QFileInfo(targetFolder).canonicalFilePath();

    // A reader only moves forward, so the second pass opens the archive anew.
    Reader reader = openReader(file);
    Writer disk(archive_write_disk_new());
    // ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS would not fit here, because each entry is given an
    // absolute path below the target. Without the owner flag, the files belong to the user who
    // extracts.
    archive_write_disk_set_options(disk.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    std::array<char, 64 * 1024> buffer{};
    forEachEntry(reader.get(), file, [&](archive_entry* entry) {
        const QString name = entryName(entry);
        // The data of an entry passed over needs no reading; the next header call skips it.
        if (!selected(name, patterns))
            return;
        const QByteArray path = QFile::encodeName(target + u'/' + name);
        archive_entry_set_pathname(entry, path.constData());
        // The stored modes are replaced, so no set-user-id bit, and no execute bit of a file,
        // comes out of the archive.
        archive_entry_set_perm(entry, archive_entry_filetype(entry) == AE_IFDIR ? 0755 : 0644);
        if (archive_write_header(disk.get(), entry) < ARCHIVE_WARN)
            throw ArchiveError(writeCode(disk.get()),
                               "Cannot extract " + utf8(name) + ": " + writeErrorText(disk.get()));
        la_ssize_t got = 0;
        while ((got = archive_read_data(reader.get(), buffer.data(), buffer.size())) > 0)
            if (archive_write_data(disk.get(), buffer.data(), static_cast<size_t>(got)) < 0)
                throw ArchiveError(writeCode(disk.get()),
                                   "Cannot extract " + utf8(name) + ": " + writeErrorText(disk.get()));
        if (got < 0)
            throw ArchiveError(archiver_code::cannotRead,
                               "Cannot read " + utf8(name) + " from " + utf8(file) + ": " + errorText(reader.get()));
        if (archive_write_finish_entry(disk.get()) < ARCHIVE_WARN)
            throw ArchiveError(writeCode(disk.get()),
                               "Cannot extract " + utf8(name) + ": " + writeErrorText(disk.get()));
    });
    // libarchive sets folder times at the close, after the files inside are written, so errors can
    // still appear here.
    if (archive_write_close(disk.get()) != ARCHIVE_OK)
        throw ArchiveError(writeCode(disk.get()),
                           "Cannot finish extracting " + utf8(file) + ": " + writeErrorText(disk.get()));
}

void writeTar(const QString& archive, const QString& baseFolder, const QStringList& items, TarCompression compression,
              bool recurse)
{
    const Utf8Locale utf8Names;
    // Expanded before the temporary file exists, so that file cannot be listed, and a bad item
    // leaves nothing behind.
    const std::vector<ArchiveSource> sources = expandItems(baseFolder, items, recurse, archive);

    // Placed beside the archive, as rename works only within one file system. If a step below
    // throws, the object's destructor removes the file.
    QTemporaryFile partial(archive + QStringLiteral(".XXXXXX"));
    if (!partial.open())
        throw ArchiveError(archiver_code::cannotWrite,
                           "Cannot make the archive " + utf8(archive) + ": " + utf8(partial.errorString()));
    Writer writer(archive_write_new());
    archive_write_set_format_pax_restricted(writer.get());
    if (compression == TarCompression::Gzip)
        archive_write_add_filter_gzip(writer.get());
    else if (compression == TarCompression::Bzip2)
        archive_write_add_filter_bzip2(writer.get());
    // The descriptor remains partial's own: libarchive writes to it but does not close it.
    if (archive_write_open_fd(writer.get(), partial.handle()) != ARCHIVE_OK)
        throw ArchiveError(writeCode(writer.get()),
                           "Cannot make the archive " + utf8(archive) + ": " + writeErrorText(writer.get()));

    std::array<char, 64 * 1024> buffer{};
    for (const ArchiveSource& source : sources) {
        struct stat status {};
        // stat follows links, as reading through QFile does, so the size in the header is that of
        // the file whose contents are stored.
        if (::stat(QFile::encodeName(source.file).constData(), &status) != 0)
            throw ArchiveError(archiver_code::cannotRead, "Cannot read " + utf8(source.file));
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_copy_stat(entry.get(), &status);
        archive_entry_set_pathname_utf8(entry.get(), source.entryName.toUtf8().constData());
        // stat gives a folder a size of its own, often 4096, but its entry carries no data.
        if (source.isFolder)
            archive_entry_set_size(entry.get(), 0);
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
            throw ArchiveError(writeCode(writer.get()),
                               "Cannot add " + utf8(source.entryName) + ": " + writeErrorText(writer.get()));
        if (source.isFolder)
            continue;
        QFile in(source.file);
        if (!in.open(QIODevice::ReadOnly))
            throw ArchiveError(archiver_code::cannotRead, "Cannot read " + utf8(source.file));
        qint64 got = 0;
        while ((got = in.read(buffer.data(), buffer.size())) > 0)
            if (archive_write_data(writer.get(), buffer.data(), static_cast<size_t>(got)) < 0)
                throw ArchiveError(writeCode(writer.get()),
                                   "Cannot add " + utf8(source.entryName) + ": " + writeErrorText(writer.get()));
        if (got < 0)
            throw ArchiveError(archiver_code::cannotRead, "Cannot read " + utf8(source.file));
    }
    // The close writes the end of the TAR and what the compressor still holds, so it must succeed
    // before the file is closed and renamed.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        throw ArchiveError(writeCode(writer.get()),
                           "Cannot write the archive " + utf8(archive) + ": " + writeErrorText(writer.get()));
    partial.close();
    // rename(2) replaces an older archive of that name in one step.
    if (::rename(QFile::encodeName(partial.fileName()).constData(), QFile::encodeName(archive).constData()) != 0)
        throw ArchiveError(errno == ENOSPC ? archiver_code::diskFull : archiver_code::cannotWrite,
                           "Cannot name the archive " + utf8(archive) + ": " + std::strerror(errno));
    // Switched off last: until the rename has succeeded, a throw removes the partial file and
    // leaves an older archive as it was.
    partial.setAutoRemove(false);
}

} // namespace platform
