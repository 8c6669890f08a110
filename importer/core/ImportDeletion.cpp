#include "importer/core/ImportDeletion.h"

#include "library/FormsCatalogue.h"
#include "library/LibraryPaths.h"
#include "library/ValueText.h"

#include <QFile>

#include <utility>

namespace encoder {

ImportDeletion::ImportDeletion(QString strDataLocation) : m_strDataLocation(std::move(strDataLocation))
{
    if (m_strDataLocation.isEmpty())
        throw library::NoDataLocationError();
}

QStringList ImportDeletion::dataForms() const
{
    QStringList names;
    for (const library::FormRegistration& form : library::FormsCatalogue(m_strDataLocation).forms()) {
        if (form.fileName)
            names << *form.fileName;
    }
    return names;
}

std::vector<library::ImportRecord> ImportDeletion::imports(const QString& fileName) const
{
    return library::Datafile(m_strDataLocation, fileName).imports();
}

void ImportDeletion::deleteImport(const QString& fileName, const library::ImportRecord& record) const
{
    library::Datafile(m_strDataLocation, fileName).deleteImport(record.regId);
    if (const QString copy = archiveCopy(fileName, record.dateTime); !copy.isEmpty())
        QFile::remove(copy);
}

QString ImportDeletion::archiveCopy(const QString& fileName, const QString& dateTime) const
{
    const auto at = library::parseDateTime(dateTime);
    if (!at)
        return {};
    const QDateTime instant = at->toQDateTime();
    if (!instant.isValid())
        return {};
    return library::LibraryPaths(m_strDataLocation).archiveCopy(fileName, instant);
}

} // namespace encoder
