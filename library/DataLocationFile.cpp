#include "library/DataLocationFile.h"

#include "library/LibraryLayout.h"
#include "library/SequentialItems.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"
#include "platform/os/SystemPath.h"
#include "platform/os/TextBytes.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace library {

DataLocationFile::DataLocationFile(const QString& settingsFolder)
    : m_path(settingsFolder + QLatin1Char('/') + QLatin1String(layout::dataLocationFile))
{
}

bool DataLocationFile::exists() const
{
    return QFileInfo(m_path).isFile();
}

namespace {

// The file is read back as its first item, which ends at a comma or a line end and skips leading
// blanks; a location that would be cut there is written in double quotes, as the item reader takes
// them. Inside quotes a double quote would end the item, so such a location cannot be written.
std::optional<QString> storedForm(const QString& location)
{
    const bool cut = location.contains(u',') || location.contains(u'\r') || location.contains(u'\n') ||
                     location.startsWith(u' ') || location.startsWith(u'\t') || location.startsWith(u'"');
    if (!cut)
        return location;
    if (location.contains(u'"'))
        return std::nullopt;
    return u'"' + location + u'"';
}

} // namespace

QString DataLocationFile::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataLocationFileError("Cannot read the data location file " +
                                    platform::utf8(platform::shownPath(m_path)) + ": " +
                                    file.errorString().toStdString());
    // Kept as the user wrote it, only made absolute: a ".." stays, since the system takes it after
    // following the link before it, as every path into the library built from the location is taken.
    return platform::absolutePath(SequentialItems::fromBytes(file.readAll()).next());
}

void DataLocationFile::write(const QString& location) const
{
    const auto stored = storedForm(location);
    if (!stored)
        throw DataLocationFileError("The data location \"" + location.toStdString() +
                                    "\" cannot be stored: its path holds a double quote together with a comma, "
                                    "a line break or a leading blank. Please choose a folder without them.");
    try {
        platform::replaceFile(m_path, stored->toUtf8() + "\r\n");
    } catch (const platform::FileError& error) {
        throw DataLocationFileError("Cannot write the data location file " +
                                    platform::utf8(platform::shownPath(m_path)) + ": " + error.what());
    }
}

} // namespace library
