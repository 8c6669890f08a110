#include "importer/core/HandOff.h"

#include "library/WorkbookFiles.h"
#include "platform/os/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace encoder {

HandOffFolder::HandOffFolder(QString folder) : m_folder(QDir::cleanPath(std::move(folder))) {}

bool HandOffFolder::exists() const
{
    return !m_folder.isEmpty() && QFileInfo(m_folder).isDir();
}

bool HandOffFolder::isSafe() const
{
    if (m_folder.isEmpty())
        return false;
    struct stat status {};
    if (::lstat(QFile::encodeName(m_folder).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           platform::isPrivateFolder(QFileInfo(m_folder).path());
}

QString HandOffFolder::firstWorkbook() const
{
    // The file system lists a folder in no useful order; by name, the choice does not depend on it.
    const QFileInfoList entries =
        QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (library::isWorkbookName(entry.fileName()))
            return entry.absoluteFilePath();
    }
    return {};
}

void HandOffFolder::writeReply(const QString& archivePath) const
{
    const QString reply = m_folder + u'/' + QLatin1String(replyName);
    QTemporaryFile part(m_folder + u'/' + QLatin1String(replyName) + QLatin1String(".XXXXXX"));
    const QByteArray line = archivePath.toUtf8() + "\r\n";
    if (!part.open() || part.write(line) != line.size() || !part.flush())
        throw std::runtime_error("Cannot write the reply file " + reply.toStdString() + ": " +
                                 part.errorString().toStdString());
    part.close();
    // rename() replaces whatever `done` is, a link included, without following it.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(reply).constData()) != 0)
        throw std::runtime_error("Cannot write the reply file " + reply.toStdString() + ": " + std::strerror(errno));
    part.setAutoRemove(false);
}

bool HandOffFolder::removeWorkbook(const QString& workbook)
{
    return std::remove(QFile::encodeName(workbook).constData()) == 0;
}

} // namespace encoder
