#include "reporter/automation/ClsArchive.h"

#include "platform/ini/IniFile.h"
#include "platform/os/FileCopy.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include <unistd.h>

namespace reporter {

namespace {

const QString crlf = QStringLiteral("\r\n");
const QString failedTitle = QStringLiteral("Failed");

// The result as the boxes show it: upper-case hexadecimal, a negative one as its 32-bit pattern.
QString hex(int result)
{
    return QString::number(static_cast<quint32>(result), 16).toUpper();
}

// Removes the list file when the call ends, on every path: a list names the user's files and has
// no use after its call.
class ListFileGuard {
public:
    ~ListFileGuard()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
    QString path;
};

} // namespace

QString QuoteIfSpace(const QString& text)
{
    return text.contains(u' ') ? u'"' + text + u'"' : text;
}

QString compressFailureText(int result)
{
    if (result == 14)
        return QStringLiteral("Failed to compress file. Disk full.");
    return QStringLiteral("Failed to compress file. Error Code:0x") + hex(result);
}

QString extractFailureText(int result)
{
    return QStringLiteral("失敗しました。Error Code:0x") + hex(result);
}

ClsArchive::ClsArchive(platform::ArchiverLibraries& libraries, platform::Dialogs& dialogs, QString temporaryFolder)
    : m_libraries(libraries), m_dialogs(dialogs), m_temporaryFolder(std::move(temporaryFolder))
{
}

QString ClsArchive::AddBackslash(const QString& path)
{
    QString trimmed = path;
    while (trimmed.endsWith(u' '))
        trimmed.chop(1);
    return trimmed.endsWith(u'/') ? trimmed : trimmed + u'/';
}

QString ClsArchive::BuildCommandLine(const QString& options, const QString& archive, const QString& folder,
                                     const QString& items)
{
    return options + u' ' + QuoteIfSpace(archive) + u' ' + QuoteIfSpace(AddBackslash(folder)) + u' ' + items;
}

QString ClsArchive::TrimNull(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

QString ClsArchive::ExtractFileName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.mid(slash + 1);
}

QString ClsArchive::ExtractFolder(const QString& path)
{
    return path.left(std::max<qsizetype>(0, path.size() - ExtractFileName(path).size() - 1));
}

QString ClsArchive::RemoveExtension(const QString& path)
{
    // The extension is the last "." of the last part and what follows it; an extension holds no
    // blank, so a "." with a blank after it starts none.
    const qsizetype after = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u' '));
    const qsizetype dot = path.lastIndexOf(u'.');
    const QString removed = dot > after ? path.left(dot) : path;
    return TrimNull(removed);
}

QString ClsArchive::UnquotePath(const QString& path)
{
    if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"'))
        return TrimNull(path.mid(1, path.size() - 2));
    return path;
}

QString ClsArchive::MakeTempFileName() const
{
    // A fresh file of this user's alone, in the private temporary folder, named with the prefix "0".
    if (GetTempDir().isEmpty())
        throw std::runtime_error("Cannot make a list file: there is no private temporary folder");
    QByteArray name = QFile::encodeName(AddBackslash(GetTempDir()) + QStringLiteral("0XXXXXX"));
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw std::runtime_error("Cannot make a list file in " + GetTempDir().toStdString());
    ::close(fd);
    return QFile::decodeName(name);
}

QString ClsArchive::WriteListFile(const QString& text) const
{
    const QString path = MakeTempFileName();
    try {
        // The name is the private one that mkstemp made; the archiver reads the list as whole as it was written.
        platform::replaceFile(path, (text + crlf).toUtf8(), 0600);
    } catch (const platform::FileError& error) {
        QFile::remove(path);
        throw std::runtime_error("Cannot write the list file " + path.toStdString() + ": " + error.what());
    }
    return path;
}

QString ClsArchive::option(const char* key, const char* defaultValue) const
{
    if (m_INIFilePath.isEmpty())
        return {};
    // The value was read into 520 characters, so at most 519 of them are used.
    return TrimNull(platform::readIni(m_INIFilePath, QStringLiteral("Archive"), QLatin1String(key),
                                      QLatin1String(defaultValue)))
        .left(519);
}

int ClsArchive::call(const char* library, const QString& commandLine)
{
    return m_libraries.load(QLatin1String(library)).run(m_hWnd, commandLine);
}

int ClsArchive::CompArchiver(QString& BaseDir, const QString& FilesName, int Mode, const QString& ArcFileName)
{
    ListFileGuard listFile;
    QString items;
    QString name = ArcFileName;
    if (FilesName.contains(crlf)) {
        listFile.path = WriteListFile(FilesName);
        items = u'@' + QuoteIfSpace(listFile.path);
        if (name.isEmpty()) {
            const QString first = FilesName.left(FilesName.indexOf(crlf));
            name = AddBackslash(BaseDir) + RemoveExtension(UnquotePath(first));
            // A pattern names the folder that holds it: cut before the separator in front of "*".
            const qsizetype star = name.indexOf(u'*');
            if (star >= 0)
                name = name.left(std::max<qsizetype>(0, star - 1));
        }
    } else {
        items = QuoteIfSpace(AddBackslash(ExtractFileName(BaseDir)) + u'*');
        BaseDir = AddBackslash(ExtractFolder(BaseDir));
        if (name.isEmpty())
            name = FilesName;
    }

    const int result = compress(Mode, name, BaseDir, items);
    if (result != 0)
        m_dialogs.message(compressFailureText(result), platform::Icon::Critical, platform::Buttons::Ok, failedTitle);
    return result;
}

// The compression options of the options file for the kinds that take them.
QString ClsArchive::compressionOption(int Mode) const
{
    if (Mode == 0 || Mode == 9)
        return option("LZHComp", "-jm2");
    if (Mode == 1 || Mode == 10)
        return option("ZIPComp", "-6");
    if (Mode == 2 || Mode == 11)
        return option("CABComp", "-ml19");
    return {};
}

// The library calls that make the archive `name` of `items` in `base` of the kind `Mode` asks;
// the self-extracting kinds turn the archive into an executable by a second call.
int ClsArchive::compress(int Mode, const QString& name, const QString& base, const QString& items)
{
    const QString opt = compressionOption(Mode);
    const auto line = [&](const QString& options, const QString& archive, const QString& folder, const QString& what) {
        return BuildCommandLine(options, archive, folder, what);
    };
    int result = 0;
    QString intermediate; // deleted when the second call succeeded
    switch (Mode) {
    case 0:
    case 9:
        result = call("Unlha32", line("u -a1 -r2 -x1 -l1 -jp1 -o2 " + opt, name, base, items));
        if (Mode == 9 && result == 0) {
            result = call("Unlha32", line("s -gw3 ", name + ".lzh", base, {}));
            intermediate = name + ".lzh";
        }
        break;
    case 1:
    case 10:
        result = call("zip32j", line("-r " + opt, name, base, items));
        if (Mode == 10 && result == 0)
            result = call("zip32j", line("--sfx", name + ".zip", {}, {}));
        break;
    case 2:
    case 11:
        result = call("cab32", line("-a -r " + opt, name, base, items));
        if (Mode == 11 && result == 0) {
            result = call("cab32", line("-f", name + ".cab", base, {}));
            intermediate = name + ".cab";
        }
        break;
    case 3:
        result = call("tar32", line("-c ", name + ".tar", base, items));
        break;
    case 4:
        result = call("tar32", line("-c -z ", name + ".tar.gz", base, items));
        break;
    case 5:
        result = call("tar32", line("-c -B ", name + ".tar.bz2", base, items));
        break;
    case 6:
    case 7:
    case 12:
    case 13: {
        const QString archive = name + (Mode == 6 || Mode == 12 ? ".gza" : ".bza");
        result = call("Bga32", line("a -a -r ", archive, base, items));
        if (Mode >= 12 && result == 0) {
            result = call("Bga32", line("s", archive, base, {}));
            intermediate = archive;
        }
        break;
    }
    default: // Mode 8 and any Mode outside 0..13 make nothing
        break;
    }
    if (result == 0 && !intermediate.isEmpty())
        QFile::remove(intermediate);
    return result;
}

int ClsArchive::MeltArchiver(const QString& ArcFile, const QString& BaseDir, const QString& SelectFileName)
{
    const char* library = nullptr;
    QString options;
    switch (ArcCheck(ArcFile)) {
    case 1:
        library = "Unlha32";
        options = QStringLiteral("e -a1 -x1 -l1 -jp1 -m1 -c0");
        break;
    case 2:
        library = "Unzip32";
        options = QStringLiteral("-x -i ");
        break;
    case 3:
        library = "cab32";
        options = QStringLiteral("-x ");
        break;
    case 4:
        library = "UnGCA32";
        options = SelectFileName == u'*' ? QStringLiteral("e -yx1 -sx1 ") : QStringLiteral("ex -xx1 -yx1 -sx1 ");
        break;
    case 5:
        library = "unrar32";
        options = QStringLiteral("-x ");
        break;
    case 6:
        library = "tar32";
        options = QStringLiteral("-x ");
        break;
    case 7:
        library = "Bga32";
        options = QStringLiteral("x -a -r ");
        break;
    case 9:
        library = "Unarj32j";
        options = QStringLiteral("x -a+ -hp+ -!@");
        break;
    default:
        return 0;
    }
    // The selection goes to the library as it is: no shell ever reads it, and the libraries here
    // refuse entries that would land outside BaseDir.
    const int result = call(library, BuildCommandLine(options, ArcFile, AddBackslash(BaseDir), SelectFileName));
    if (result != 0)
        m_dialogs.message(extractFailureText(result), platform::Icon::Critical, platform::Buttons::Ok, failedTitle);
    return result;
}

bool ClsArchive::allFound(const QStringList& files) const
{
    for (const QString& file : files)
        if (!IsDllAvailable(file))
            return false;
    return true;
}

int ClsArchive::ArcCheck(const QString& FileName)
{
    struct Row {
        QStringList lastThree;
        const char* library;
        QStringList files;
        int mode;
        int code;
    };
    static const Row rows[] = {
        {{"LZH"}, "Unlha32", {"Unlha32.DLL"}, 1, 1},
        {{"ZIP"}, "Unzip32", {"Unzip32.DLL"}, 1, 2},
        {{"CAB"}, "cab32", {"Cab32.DLL"}, 1, 3},
        {{"GCA"}, "UnGCA32", {"UnGCA32.DLL"}, 16, 4},
        {{"RAR"}, "unrar32", {"unrar32.DLL", "Unrar.DLL"}, 1, 5},
        {{".GZ", "TAR", "BZ2"}, "tar32", {"tar32.DLL"}, 0, 6},
        {{"GZA", "BZA"}, "Bga32", {"Bga32.DLL"}, 1, 7},
        {{"ARJ"}, "Unarj32j", {"Unarj32j.DLL"}, 1, 9},
    };
    const QString last = FileName.right(3).toUpper();
    for (const Row& row : rows) {
        if (!row.lastThree.contains(last) || !allFound(row.files))
            continue;
        const int result = m_libraries.load(QLatin1String(row.library)).check(FileName, row.mode);
        if (row.code == 7) {
            if (result == 1 || result == 2)
                return 7;
            if (result != 0)
                return 0; // a result the BGA test does not define: no archive, and no probing
        } else if (result != 0) {
            return row.code;
        }
        break;
    }
    return ProbeArchiveType(FileName);
}

int ClsArchive::ProbeArchiveType(const QString& path)
{
    struct Probe {
        const char* library;
        QStringList files;
        int mode;
        int code;
    };
    static const Probe order[] = {
        {"Unlha32", {"Unlha32.DLL"}, 1, 1},
        {"Unzip32", {"Unzip32.DLL"}, 1, 2},
        {"cab32", {"Cab32.DLL"}, 1, 3},
        {"UnGCA32", {"UnGCA32.DLL"}, 24, 4},
        {"unrar32", {"unrar32.DLL", "unrar.DLL"}, 1, 5},
        {"tar32", {"tar32.DLL"}, 0, 6},
        {"Bga32", {"Bga32.DLL"}, 1, 7},
        {"Unarj32j", {"Unarj32j.DLL"}, 1, 9},
    };
    for (const Probe& probe : order)
        if (allFound(probe.files) && m_libraries.load(QLatin1String(probe.library)).check(path, probe.mode) != 0)
            return probe.code;
    return 0;
}

} // namespace reporter
