#include "library/DataLocationFile.h"

#include "library/LibraryLayout.h"
#include "library/SequentialItems.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace library {

DataLocationFile::DataLocationFile(const QString& settingsFolder)
    : m_path(settingsFolder + QLatin1Char('/') + QLatin1String(layout::dataLocationFile))
{
}

bool DataLocationFile::exists() const
{
    return QFileInfo(m_path).isFile();
}

QString DataLocationFile::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataLocationFileError("Cannot read the data location file " + m_path.toStdString() + ": " +
                                    file.errorString().toStdString());
    return SequentialItems::fromBytes(file.readAll()).next();
}

void DataLocationFile::write(const QString& location) const
{
    QSaveFile file(m_path);
    const QByteArray line = location.toUtf8() + "\r\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(line) != line.size() || !file.commit())
        throw DataLocationFileError("Cannot write the data location file " + m_path.toStdString() + ": " +
                                    file.errorString().toStdString());
}

} // namespace library
