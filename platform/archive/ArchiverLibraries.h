#pragma once
// The family of archiver libraries, one per archive kind, each driven the same way: an archiving or
// extracting function that takes a window handle and a command line in the manner of a command-line
// archiver, and a test function that tells whether a file is an archive of its kind. Here they are
// in-process back-ends over libzip and libarchive, found by the libraries' names; no command line
// ever reaches a shell or another program.
//
// What each library can do here:
//   zip32j    writes ZIP (libzip); "--sfx" (a self-extracting Windows program) cannot be made
//   Unzip32   reads and extracts ZIP (libarchive)
//   tar32     writes and extracts TAR, also gzip or bzip2 compressed (libarchive)
//   Unlha32   extracts LZH (libarchive); cannot write LZH
//   cab32     extracts CAB (libarchive); cannot write CAB
//   unrar32   extracts RAR (libarchive)
//   UnGCA32, Bga32, Unarj32j: no library here reads or writes GCA, BGA or ARJ archives
// A call that no library here can serve fails as a library that cannot be loaded
// (ArchiverUnavailable), and the file-search test finds no such library.
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace platform {

class ArchiverLibrary {
public:
    virtual ~ArchiverLibrary() = default;
    // The archiving or extracting function: 0 for success, else an error code (archiver_code).
    virtual int run(int hWnd, const QString& commandLine) = 0;
    // The test function: nonzero when `file` is an archive of this library's kind.
    virtual int check(const QString& file, int mode) = 0;
};

// A library, or a function of one, that cannot be loaded: nothing here does what was asked.
class ArchiverUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ArchiverLibraries {
public:
    virtual ~ArchiverLibraries() = default;
    // The library of that name ("zip32j", "Unzip32", ...), loaded on first use; throws
    // ArchiverUnavailable when it cannot be loaded.
    virtual ArchiverLibrary& load(const QString& name) = 0;
    // Whether the library's file ("Unzip32.DLL", ...) is found; names compare without regard to case.
    virtual bool isAvailable(const QString& fileName) const = 0;
};

// The libraries as this system has them (see above).
class StandardArchiverLibraries : public ArchiverLibraries {
public:
    StandardArchiverLibraries();
    ~StandardArchiverLibraries() override;
    ArchiverLibrary& load(const QString& name) override;
    bool isAvailable(const QString& fileName) const override;

private:
    struct Loaded;
    std::unique_ptr<Loaded> m_loaded;
};

// Splits a command line into its arguments. Blanks separate them; an argument that begins with a
// double quote runs to the next double quote that is followed by a blank or the end of the line,
// and loses that pair of quotes, so a quoted path may hold blanks and quotes of its own.
QStringList splitCommandLine(const QString& line);

// The items of a list file ("@file" on a command line): one per line, CR LF or LF, blank lines
// skipped, a line wholly enclosed in double quotes unquoted. Throws ArchiveError.
QStringList readListFile(const QString& file);

} // namespace platform
