#include "library/DataLocationFile.h"

#include "library/LibraryLayout.h"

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
    const QString text = QString::fromUtf8(file.readAll());

    qsizetype start = 0;
    while (start < text.size() && (text[start] == QLatin1Char(' ') || text[start] == QLatin1Char('\t')))
        ++start;
    qsizetype end = start;
    while (end < text.size() && text[end] != QLatin1Char(',') && text[end] != QLatin1Char('\r') &&
           text[end] != QLatin1Char('\n'))
        ++end;
    return text.mid(start, end - start);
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
