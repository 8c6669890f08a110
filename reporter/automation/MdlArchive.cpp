#include "reporter/automation/MdlArchive.h"

#include "platform/os/FileCopy.h"
#include "platform/os/SystemPath.h"
#include "platform/os/TextBytes.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace reporter {

namespace {

// Two spellings of one folder: Linux names are case-sensitive, so only the same folder reached by
// another path (a trailing separator, a link) counts as the same.
bool sameFolder(const QString& one, const QString& other)
{
    return platform::systemPath(one) == platform::systemPath(other);
}

// Moves `source` onto `target`: a rename on one file system; otherwise a whole copy under a
// temporary name renamed onto the target, and only then is the source removed.
void moveFile(const QString& source, const QString& target)
{
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return;
    if (errno != EXDEV)
        throw ZipError("The zip " + platform::utf8(source) + " could not be moved to " + platform::utf8(target) + ": " +
                       std::strerror(errno));
    try {
        platform::copyFile(platform::nativePath(source), platform::nativePath(target));
    } catch (const platform::CopyError& error) {
        throw ZipError("The zip " + platform::utf8(source) + " could not be moved to " + platform::utf8(target) + ": " +
                       error.what());
    }
    QFile::remove(source);
}

} // namespace

QString ZipAndMove(const QString& itemName, const QString& sourceFolder, const QString& destinationFolder,
                   const ArchiveTools& tools)
{
    platform::StandardArchiverLibraries standard;
    platform::ArchiverLibraries& libraries = tools.libraries ? *tools.libraries : standard;
    ClsArchive archive(libraries, tools.dialogs, tools.temporaryFolder);

    QString base = sourceFolder; // the list form leaves it unchanged
    const QString zipName = ClsArchive::RemoveExtension(itemName) + QStringLiteral(".zip");
    const QString made = ClsArchive::AddBackslash(sourceFolder) + zipName;
    // The zip is named outright: a name derived from "Sales.2024.xlsx" would be "Sales.2024", which
    // already has an extension, so the ZIP library would add no ".zip" and the zip would be missed.
    const int result = archive.CompArchiver(base, QuoteIfSpace(itemName) + QStringLiteral("\r\n"), lngArcType, made);
    if (result != 0)
        throw ZipError("The archiver could not zip " + platform::utf8(itemName) + " (" +
                       platform::utf8(compressFailureText(result)) + ")");
    if (!QFileInfo(made).isFile())
        throw ZipError("The archiver made no zip " + platform::utf8(made));

    if (sameFolder(sourceFolder, destinationFolder))
        return made;
    const QString target = ClsArchive::AddBackslash(destinationFolder) + zipName;
    moveFile(made, target);
    return target;
}

ArcBusyGuard::ArcBusyGuard(bool& blnArcBusy) : m_busy(blnArcBusy)
{
    while (m_busy) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    m_busy = true;
}

ArcBusyGuard::~ArcBusyGuard()
{
    m_busy = false;
}

} // namespace reporter
