/*
 * Builds ZIP archives from files on disk and reads finished ones back to check them, turning
 * libzip failures into ArchiveError. writeZip expands the items into sources and queues one entry
 * for each, but file data is read, compressed and written in zip_close, so late errors and
 * progress both come from there. Progress reaches the caller through a thread-local pointer to the
 * innermost ZipProgressScope, which has to be alive on the same thread before the close begins.
 * Handles sit in owning pointers, so a throw part-way discards the pending changes.
 */
#include "platform/archive/ZipArchive.h"

#include "platform/archive/ArchiveError.h"
#include "platform/archive/ArchiveItems.h"
#include "platform/os/FileCopy.h"
#include "platform/os/TextBytes.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <memory>

namespace platform {

namespace {

// Discarding drops the queued changes without writing, so an early exit leaves a file already at
// the archive's path as it was.
struct Discard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, Discard>;

struct CloseFile {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The archiver code for a libzip failure: only a full disk has a code of its own.
int codeOf(const zip_error_t* error, int otherwise)
{
    // The system code is an errno only when the error type is ZIP_ET_SYS; for other types the
    // comparison with ENOSPC would mean nothing.
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) == ENOSPC)
        return archiver_code::diskFull;
    return otherwise;
}

// The error belongs to the archive handle, so the handle must still be open here; code and text
// are copied into the exception before unwinding discards it.
[[noreturn]] void fail(zip_t* archive, const std::string& what, int otherwise)
{
    zip_error_t* error = zip_get_error(archive);
    throw ArchiveError(codeOf(error, otherwise), what + ": " + zip_error_strerror(error));
}

// libzip writes no file for an archive without entries; the caller still gets the file it asked for:
// a lone end-of-central-directory record.
void writeEmptyZip(const QString& archive)
{
    // The signature fills 4 of the 22 bytes and the language zeroes the other 18, which gives zero
    // entries, zero directory size and offset, and no comment.
    static constexpr char endRecord[22] = {'P', 'K', 5, 6};
    try {
        platform::replaceFile(archive, QByteArray(endRecord, sizeof endRecord));
    } catch (const platform::FileError& error) {
        throw ArchiveError(archiver_code::cannotWrite,
                           "Cannot write the archive " + utf8(archive) + ": " + error.what());
    }
}

// Top of this thread's stack of scopes, linked through m_outer; null when nobody listens.
thread_local const ZipProgressScope* currentProgress = nullptr;

void reportProgress(zip_t*, double fraction, void* scope)
{
    static_cast<const ZipProgressScope*>(scope)->report(fraction);
}

// The Unix attributes of an entry: its kind and the permission bits of what it was read from.
// Special bits (set-user-ID and the like) are not carried: a restored file must not gain them.
zip_uint32_t unixAttributes(const ArchiveSource& source)
{
    struct stat status {};
    mode_t permissions = source.isFolder ? 0755 : 0644;
    // stat follows links, so a link gets its target's permissions. If it fails, the defaults above
    // stand.
    if (::stat(QFile::encodeName(source.file).constData(), &status) == 0)
        permissions = status.st_mode & 0777;
    const mode_t kind = source.isFolder ? S_IFDIR : S_IFREG;
    // ZIP keeps the Unix mode in the upper 16 bits: a file with 0640 gives 0100640, or 0x81A0,
    // stored as 0x81A00000.
    return static_cast<zip_uint32_t>(kind | permissions) << 16;
}

} // namespace

// m_outer saves the previous scope before the body replaces it, so scopes must end in reverse
// order of creation, on the thread that made them.
ZipProgressScope::ZipProgressScope(std::function<void(double fraction)> progress)
    : m_progress(std::move(progress)), m_outer(currentProgress)
{
    currentProgress = this;
}

ZipProgressScope::~ZipProgressScope()
{
    currentProgress = m_outer;
}

// An empty function is allowed; such a scope silences the outer one while it lives.
void ZipProgressScope::report(double fraction) const
{
    if (m_progress)
        m_progress(fraction);
}

void writeZip(const QString& archive, const QString& baseFolder, const QStringList& items, const ZipOptions& options)
{
    const std::vector<ArchiveSource> sources = expandItems(baseFolder, items, options.recurse, archive);

    int openError = 0;
    ZipHandle zip(zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &openError));
    if (!zip) {
        // A failed open returns no handle to ask, so the error is rebuilt from the code. Text and
        // code are taken before zip_error_fini releases it.
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const std::string text = zip_error_strerror(&error);
        const int code = codeOf(&error, archiver_code::cannotWrite);
        zip_error_fini(&error);
        throw ArchiveError(code, "Cannot make the archive " + utf8(archive) + ": " + text);
    }

    const auto setAttributes = [&](zip_int64_t index, const ArchiveSource& source) {
        if (zip_file_set_external_attributes(zip.get(), static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             unixAttributes(source)) < 0)
            fail(zip.get(), "Cannot set the attributes of " + utf8(source.entryName), archiver_code::cannotWrite);
    };
    for (const ArchiveSource& source : sources) {
        const QByteArray name = source.entryName.toUtf8();
        if (source.isFolder) {
            const zip_int64_t index = zip_dir_add(zip.get(), name.constData(), ZIP_FL_ENC_UTF_8);
            if (index < 0)
                fail(zip.get(), "Cannot add " + utf8(source.entryName), archiver_code::cannotWrite);
            setAttributes(index, source);
            continue;
        }
        // The file is read when the archive is closed, so a file that cannot be read fails there.
        zip_source_t* data = zip_source_file(zip.get(), QFile::encodeName(source.file).constData(), 0, -1);
        if (!data)
            fail(zip.get(), "Cannot read " + utf8(source.file), archiver_code::cannotRead);
        // With ZIP_FL_OVERWRITE a later file of the same entry name replaces the earlier one
        // instead of failing.
        const zip_int64_t index = zip_file_add(zip.get(), name.constData(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // libzip takes ownership of the source only when the add succeeds; after a failure it
            // must be freed here.
            zip_source_free(data);
            fail(zip.get(), "Cannot add " + utf8(source.entryName), archiver_code::cannotWrite);
        }
        // A negative level skips this call and leaves libzip's default compression.
        if (options.level >= 0 && zip_set_file_compression(zip.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                                           static_cast<zip_uint32_t>(options.level)) < 0)
            fail(zip.get(), "Cannot set the compression of " + utf8(source.entryName), archiver_code::badCommandLine);
        setAttributes(index, source);
    }

    if (sources.empty()) {
        writeEmptyZip(archive);
        return;
    }
    // 0.001 limits the calls to steps of about a tenth of a percent. No free function is passed,
    // since the scope belongs to the caller.
    if (currentProgress)
        zip_register_progress_callback_with_state(zip.get(), 0.001, reportProgress, nullptr,
                                                  const_cast<ZipProgressScope*>(currentProgress));
    // A failed close leaves the handle valid, so fail can still read its error and the owner then
    // discards it.
    if (zip_close(zip.get()) < 0)
        fail(zip.get(), "Cannot write the archive " + utf8(archive), archiver_code::cannotWrite);
    zip.release(); // closed: nothing left to discard
}

QStringList verifyZip(const QString& archive)
{
    int openError = 0;
    ZipHandle zip(zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw ArchiveError(openError == ZIP_ER_NOENT ? archiver_code::notFound : archiver_code::cannotRead,
                           "Cannot open the archive " + utf8(archive) + ": " + text);
    }
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    std::array<char, 64 * 1024> buffer{};
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // The guess flag makes libzip convert names in an older encoding, so the result can be
        // taken as UTF-8.
        const char* name = zip_get_name(zip.get(), index, ZIP_FL_ENC_GUESS);
        if (!name)
            fail(zip.get(), "Cannot read an entry name of " + utf8(archive), archiver_code::cannotRead);
        names << QString::fromUtf8(name);
        std::unique_ptr<zip_file_t, CloseFile> file(zip_fopen_index(zip.get(), index, 0));
        if (!file)
            fail(zip.get(), "Cannot open the entry " + std::string(name), archiver_code::cannotRead);
        zip_int64_t got = 0;
        // The data is thrown away; the CRC is compared only once the end is reached, so stopping
        // early would miss damage.
        while ((got = zip_fread(file.get(), buffer.data(), buffer.size())) > 0) {
        }
        // Read errors are kept on the entry's handle, not the archive's, so fail would report the
        // wrong one.
        if (got < 0)
            throw ArchiveError(archiver_code::cannotRead, "The entry " + std::string(name) + " of " + utf8(archive) +
                                                              " is damaged: " + zip_file_strerror(file.get()));
    }
    return names;
}

} // namespace platform
