#pragma once
// The archiver wrapper: makes, tells the kind of, and extracts archives through the family of
// archiver libraries (platform/archive), by the command lines, list files and test modes that the
// family expects. A failure that a library returns is shown in a "Failed" box of the wrapper's own;
// a library that cannot be loaded ends the call with ArchiverUnavailable, shown by no one here.
//
// Paths use "/" where the libraries' command lines once used "\": AddBackslash adds a "/".
#include "platform/archive/ArchiverLibraries.h"
#include "platform/ui/Dialogs.h"

#include <QString>

#include <cstdint>

namespace reporter {

// A text that holds a blank, enclosed in double quotes; any other text unchanged. Quotes already
// inside are not treated specially.
QString QuoteIfSpace(const QString& text);

// The "Failed" box texts for a library's result.
QString compressFailureText(int result);
QString extractFailureText(int result);

class ClsArchive {
public:
    // `temporaryFolder` receives the list files: the program's private temporary folder.
    ClsArchive(platform::ArchiverLibraries& libraries, platform::Dialogs& dialogs, QString temporaryFolder);

    // The archiver options file (section "Archive"); empty: no options file.
    const QString& INIFilePath() const { return m_INIFilePath; }
    void setINIFilePath(const QString& tINIFilePath) { m_INIFilePath = tINIFilePath; }
    // Passed to every archiving or extracting call; no library here shows a window.
    std::int32_t hWnd() const { return m_hWnd; }
    void sethWnd(std::int32_t thWnd) { m_hWnd = thWnd; }

    // Makes an archive of the items of `FilesName` (each followed by CR LF) taken from `BaseDir`, or,
    // for a text without CR LF, of the folder `BaseDir` itself, which then becomes its parent folder.
    // Mode 0..13 chooses the kind; any other Mode makes nothing. Returns the last library result.
    int CompArchiver(QString& BaseDir, const QString& FilesName, int Mode, const QString& ArcFileName);
    // Extracts the entries `SelectFileName` names ("*" for all) of `ArcFile` into `BaseDir`.
    int MeltArchiver(const QString& ArcFile, const QString& BaseDir, const QString& SelectFileName);
    // The archive type code of `FileName`: 0 none, 1 LZH, 2 ZIP, 3 CAB, 4 GCA, 5 RAR, 6 TAR, 7 BGA, 9 ARJ.
    int ArcCheck(const QString& FileName);

    // The text rules of the command lines.
    static QString AddBackslash(const QString& path);
    static QString BuildCommandLine(const QString& options, const QString& archive, const QString& folder,
                                    const QString& items);
    static QString TrimNull(const QString& text);
    static QString ExtractFileName(const QString& path);
    static QString ExtractFolder(const QString& path);
    static QString RemoveExtension(const QString& path);
    static QString UnquotePath(const QString& path);

private:
    QString WriteListFile(const QString& text) const;
    QString MakeTempFileName() const;
    QString GetTempDir() const { return m_temporaryFolder; }
    bool IsDllAvailable(const QString& name) const { return m_libraries.isAvailable(name); }
    int ProbeArchiveType(const QString& path);
    bool allFound(const QStringList& files) const;
    QString option(const char* key, const char* defaultValue) const;
    QString compressionOption(int Mode) const;
    int compress(int Mode, const QString& name, const QString& base, const QString& items);
    int call(const char* library, const QString& commandLine);

    platform::ArchiverLibraries& m_libraries;
    platform::Dialogs& m_dialogs;
    QString m_temporaryFolder;
    QString m_INIFilePath;
    std::int32_t m_hWnd = 0;
};

} // namespace reporter
