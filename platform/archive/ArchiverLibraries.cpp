/*
 * Serves command lines in the style of archiver programs with calls to in-process readers and
 * writers. StandardArchiverLibraries::load picks a back-end by name and keeps it; its run splits
 * the line, sorts out switches, archive, folder and remaining arguments, and calls extractArchive,
 * writeZip or writeTar. Failures leave in two ways: guarded turns an ArchiveError into a returned
 * code and drops its text, while ArchiverUnavailable passes through to the caller.
 */
#include "platform/archive/ArchiverLibraries.h"

#include "platform/archive/ArchiveError.h"
#include "platform/archive/LibArchive.h"
#include "platform/archive/ZipArchive.h"
#include "platform/os/TextBytes.h"

#include <QFile>
#include <QFileInfo>

#include <functional>
#include <map>

namespace platform {

namespace {

// A command line after its switches: the archive, the folder and what is left.
struct Arguments {
    QStringList switches;
    QString archive;
    QString folder;
    QStringList rest;
};

// Reads by position: leading words with "-" are switches, then come the archive, the folder and
// the rest. "-r -5 out.zip /data *.txt" gives the switches -r and -5, archive out.zip, folder
// /data and rest *.txt. A missing folder stays empty for the caller to judge; a "-" word after the
// archive counts as folder or item.
Arguments parseArguments(const QStringList& tokens)
{
    Arguments arguments;
    qsizetype i = 0;
    while (i < tokens.size() && tokens[i].startsWith(u'-'))
        arguments.switches << tokens[i++];
    if (i < tokens.size())
        arguments.archive = tokens[i++];
    if (i < tokens.size())
        arguments.folder = tokens[i++];
    arguments.rest = tokens.mid(i);
    if (arguments.archive.isEmpty())
        throw ArchiveError(archiver_code::badCommandLine, "The command line names no archive");
    return arguments;
}

// Items as a command line gives them: names, or "@" and a list file.
QStringList itemsOf(const QStringList& tokens)
{
    QStringList items;
    // Only the tokens are tested for "@", not the lines of a list file, so a file whose name
    // starts with "@" can be named through a list.
    for (const QString& token : tokens) {
        if (token.startsWith(u'@'))
            items << readListFile(token.mid(1));
        else
            items << token;
    }
    if (items.isEmpty())
        throw ArchiveError(archiver_code::badCommandLine, "The command line names nothing to archive");
    return items;
}

// The archivers add their extension to an archive name that has none.
QString withExtension(const QString& archive, const char* extension)
{
    // The suffix is what follows the last dot: "out" becomes "out.zip", but "out.v2" stays as it
    // is.
    return QFileInfo(archive).suffix().isEmpty() ? archive + QLatin1String(extension) : archive;
}

// Throws on failure, so it is called inside guarded. With no patterns given, "*" selects every
// entry.
int extract(const Arguments& arguments)
{
    if (arguments.folder.isEmpty())
        throw ArchiveError(archiver_code::badCommandLine, "The command line names no folder to extract to");
    const QStringList patterns = arguments.rest.isEmpty() ? QStringList{QStringLiteral("*")} : arguments.rest;
    extractArchive(arguments.archive, arguments.folder, patterns);
    return archiver_code::success;
}

// Runs `body`, turning an archive failure into its code as the libraries return it.
int guarded(const std::function<int()>& body)
{
    try {
        return body();
    } catch (const ArchiveError& error) {
        return error.code();
    }
}

int checkFormat(const QString& file, ArchiveFormat format)
{
    return detectFormat(file) == format ? 1 : 0;
}

class ZipLibrary : public ArchiverLibrary {
public:
    int run(int, const QString& commandLine) override
    {
        const QStringList tokens = splitCommandLine(commandLine);
        // Looked for wherever it stands among the tokens, and before the line is parsed, so no
        // archive is begun.
        if (tokens.contains(QStringLiteral("--sfx")))
            throw ArchiverUnavailable("zip32j: self-extracting archives (Windows programs) cannot be made here");
        return guarded([&] {
            const Arguments arguments = parseArguments(tokens);
            ZipOptions options;
            options.recurse = false;
            // An unknown switch ends the call before anything is written. Of several digits the
            // last one counts: "-1 -9" gives level 9.
            for (const QString& flag : arguments.switches) {
                if (flag == u"-r")
                    options.recurse = true;
                else if (flag.size() == 2 && flag[1].isDigit())
                    options.level = flag[1].digitValue();
                else
                    throw ArchiveError(archiver_code::badCommandLine, "zip32j: unknown switch " + utf8(flag));
            }
            writeZip(withExtension(arguments.archive, ".zip"), arguments.folder, itemsOf(arguments.rest), options);
            return archiver_code::success;
        });
    }
    int check(const QString&, int) override { return 0; } // the library has no test function
};

// A library that only extracts: `extractSwitch` starts an extraction; `writeSwitches` would make an
// archive, which no library here can do for this kind.
class ReadingLibrary : public ArchiverLibrary {
public:
    ReadingLibrary(const char* name, ArchiveFormat format, QStringList extractWords, QStringList writeWords,
                   bool commandWordFirst)
        : m_name(name), m_format(format), m_extractWords(std::move(extractWords)), m_writeWords(std::move(writeWords)),
          m_commandWordFirst(commandWordFirst)
    {
    }

    int run(int, const QString& commandLine) override
    {
        QStringList tokens = splitCommandLine(commandLine);
        QStringList words;
        // For Unlha32, "x a.lzh out" loses its first token to words, which leaves the archive in
        // front for parseArguments. Leading "-" words are only copied, as parseArguments takes
        // them off itself.
        if (m_commandWordFirst && !tokens.isEmpty())
            words << tokens.takeFirst();
        // Stops at the first token without "-", so an item named "-a" later on the line is not
        // taken for a write switch.
        for (const QString& token : tokens) {
            if (!token.startsWith(u'-'))
                break;
            words << token;
        }
        // Write words are judged first: a cab32 line with both "-a" and "-x" fails as unavailable
        // and extracts nothing.
        for (const QString& word : words)
            if (m_writeWords.contains(word))
                throw ArchiverUnavailable(m_name + ": archives of this kind are read here but cannot be made");
        return guarded([&] {
            const Arguments arguments = parseArguments(tokens);
            bool extracting = false;
            for (const QString& word : words)
                extracting = extracting || m_extractWords.contains(word);
            if (!extracting)
                throw ArchiveError(archiver_code::badCommandLine, m_name + ": the command line asks for nothing");
            return extract(arguments);
        });
    }

    int check(const QString& file, int) override { return checkFormat(file, m_format); }

private:
    std::string m_name;
    ArchiveFormat m_format;
    QStringList m_extractWords;
    // May be empty, as for Unzip32: no word then raises ArchiverUnavailable, and a line without an
    // extract word returns badCommandLine.
    QStringList m_writeWords;
    bool m_commandWordFirst;
};

class TarLibrary : public ArchiverLibrary {
public:
    int run(int, const QString& commandLine) override
    {
        return guarded([&] {
            const Arguments arguments = parseArguments(splitCommandLine(commandLine));
            // "-x" wins over "-c", and "-z" over "-B". Extraction ignores the compression switches
            // because the reader recognises gzip and bzip2 from the data.
            if (arguments.switches.contains(QStringLiteral("-x")))
                return extract(arguments);
            if (!arguments.switches.contains(QStringLiteral("-c")))
                throw ArchiveError(archiver_code::badCommandLine, "tar32: the command line asks for nothing");
            TarCompression compression = TarCompression::None;
            if (arguments.switches.contains(QStringLiteral("-z")))
                compression = TarCompression::Gzip;
            else if (arguments.switches.contains(QStringLiteral("-B")))
                compression = TarCompression::Bzip2;
            writeTar(arguments.archive, arguments.folder, itemsOf(arguments.rest), compression);
            return archiver_code::success;
        });
    }
    int check(const QString& file, int) override { return checkFormat(file, ArchiveFormat::Tar); }
};

// The library files that the search finds: those of the libraries above.
const QStringList availableFiles = {QStringLiteral("Unlha32.DLL"), QStringLiteral("Unzip32.DLL"),
                                    QStringLiteral("Cab32.DLL"),   QStringLiteral("unrar32.DLL"),
                                    QStringLiteral("Unrar.DLL"),   QStringLiteral("tar32.DLL"),
                                    QStringLiteral("zip32j.DLL")};

// Names come without ".DLL", unlike those isAvailable takes, and compare without regard to case. A
// null result tells load that no back-end fits.
std::unique_ptr<ArchiverLibrary> makeLibrary(const QString& name)
{
    const auto is = [&](const char* other) { return name.compare(QLatin1String(other), Qt::CaseInsensitive) == 0; };
    if (is("zip32j"))
        return std::make_unique<ZipLibrary>();
    if (is("tar32"))
        return std::make_unique<TarLibrary>();
    if (is("Unzip32"))
        return std::make_unique<ReadingLibrary>("Unzip32", ArchiveFormat::Zip, QStringList{"-x"}, QStringList{}, false);
    if (is("Unlha32"))
        return std::make_unique<ReadingLibrary>("Unlha32", ArchiveFormat::Lha, QStringList{"e", "x"},
                                                QStringList{"a", "u", "s"}, true);
    if (is("cab32"))
        return std::make_unique<ReadingLibrary>("cab32", ArchiveFormat::Cab, QStringList{"-x"}, QStringList{"-a", "-f"},
                                                false);
    if (is("unrar32"))
        return std::make_unique<ReadingLibrary>("unrar32", ArchiveFormat::Rar, QStringList{"-x"}, QStringList{}, false);
    return nullptr;
}

} // namespace

struct StandardArchiverLibraries::Loaded {
    std::map<QString, std::unique_ptr<ArchiverLibrary>> byName; // by lower-case name
};

StandardArchiverLibraries::StandardArchiverLibraries() : m_loaded(std::make_unique<Loaded>()) {}

// Defined here because unique_ptr can delete Loaded only where the struct is complete.
StandardArchiverLibraries::~StandardArchiverLibraries() = default;

// The reference stays valid as long as this object lives, since entries are never removed. An
// unknown name stores nothing and throws again on the next call.
ArchiverLibrary& StandardArchiverLibraries::load(const QString& name)
{
    const QString key = name.toLower();
    auto found = m_loaded->byName.find(key);
    if (found == m_loaded->byName.end()) {
        std::unique_ptr<ArchiverLibrary> library = makeLibrary(name);
        if (!library)
            throw ArchiverUnavailable(utf8(name) + ": no library here reads or writes archives of this kind");
        found = m_loaded->byName.emplace(key, std::move(library)).first;
    }
    return *found->second;
}

bool StandardArchiverLibraries::isAvailable(const QString& fileName) const
{
    // Looks in the fixed list above, not on the disk.
    return availableFiles.contains(fileName, Qt::CaseInsensitive);
}

QStringList splitCommandLine(const QString& line)
{
    QStringList tokens;
    qsizetype i = 0;
    const qsizetype n = line.size();
    // The end of the line counts as blank, so a quote in the last place also closes its argument.
    const auto blank = [&](qsizetype at) { return at >= n || line[at] == u' ' || line[at] == u'\t'; };
    while (i < n) {
        while (i < n && blank(i))
            ++i;
        if (i >= n)
            break;
        if (line[i] == u'"') {
            qsizetype close = i + 1;
            // A quote before a non-blank is part of the text: the line "a"b c.zip" out gives a"b
            // c.zip and out. Two quotes with nothing between them give an empty argument, which
            // still holds its place.
            while (close < n && !(line[close] == u'"' && blank(close + 1)))
                ++close;
            if (close < n) {
                tokens << line.mid(i + 1, close - i - 1);
                i = close + 1;
                continue;
            }
            // No closing quote: the argument runs to the next blank, quote kept.
        }
        const qsizetype start = i;
        while (i < n && !blank(i))
            ++i;
        tokens << line.mid(start, i - start);
    }
    return tokens;
}

QStringList readListFile(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw ArchiveError(archiver_code::notFound, "Cannot read the list file " + utf8(file));
    QStringList items;
    for (QString line : QString::fromUtf8(in.readAll()).split(u'\n')) {
        // The CR goes first, or a quoted line ending in CR LF would not end with its quote.
        if (line.endsWith(u'\r'))
            line.chop(1);
        // The length test keeps a lone quote from serving as both the opening and the closing one;
        // a pair with nothing between becomes empty and is skipped.
        if (line.size() >= 2 && line.startsWith(u'"') && line.endsWith(u'"'))
            line = line.mid(1, line.size() - 2);
        if (!line.isEmpty())
            items << line;
    }
    return items;
}

} // namespace platform
