/*
 * Builds the paths of the library from its location and the fixed names of the layout. It works on
 * text alone and does not look at the disk, so a path returned here may lead to nothing. File
 * names from outside pass checkEntryName before they become part of a path.
 */
#include "library/LibraryPaths.h"

#include "library/LibraryLayout.h"
#include "library/ValueText.h"

#include <utility>

namespace library {

QString noDataLocationMessage()
{
    return QStringLiteral("No data library location is set. Please specify the data library location first.");
}

QString lookedInSentence(const QString& location)
{
    // Without a location there is no place to quote, so the sentence is empty.
    if (location.isEmpty())
        return {};
    return QStringLiteral("The program looked for it in \"%1\".").arg(location);
}

NoDataLocationError::NoDataLocationError() : std::runtime_error(noDataLocationMessage().toStdString()) {}

// A slash would lead into another folder, "." and ".." name folders themselves, and a null
// character would end the name early for the system. So "../forms.mdb" throws, while "Sales.xlsx"
// passes.
void checkEntryName(const QString& fileName)
{
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..") ||
        fileName.contains(QLatin1Char('/')) || fileName.contains(QChar(0)))
        throw EntryNameError("The file name \"" + fileName.toStdString() +
                             "\" cannot name a file in the data library: it must be a plain file name.");
}

// Refusing an empty location here keeps the other methods from building paths that start at the
// file system's root.
LibraryPaths::LibraryPaths(QString strDataLocation) : m_root(std::move(strDataLocation))
{
    if (m_root.isEmpty())
        throw NoDataLocationError();
}

QString LibraryPaths::entry(const char* name) const
{
    return m_root + QLatin1Char('/') + QLatin1String(name);
}

QString LibraryPaths::formsCatalogue() const
{
    return entry(layout::formsCatalogue);
}
QString LibraryPaths::excelData() const
{
    return entry(layout::excelData);
}
QString LibraryPaths::formsFolder() const
{
    return entry(layout::formsFolder);
}
QString LibraryPaths::databaseFolder() const
{
    return entry(layout::databaseFolder);
}
QString LibraryPaths::reportCatalogue() const
{
    return entry(layout::reportCatalogue);
}
QString LibraryPaths::reportFormsFolder() const
{
    return entry(layout::reportFormsFolder);
}
QString LibraryPaths::reportsFolder() const
{
    return entry(layout::reportsFolder);
}
QString LibraryPaths::compactionScratch() const
{
    return entry(layout::compactionScratch);
}

// With the extension kept, Sales.xls and Sales.xlsx have separate datafiles.
QString LibraryPaths::datafile(const QString& fileName) const
{
    checkEntryName(fileName);
    return databaseFolder() + QLatin1Char('/') + fileName + QLatin1String(layout::datafileSuffix);
}

QString LibraryPaths::formCopy(const QString& fileName) const
{
    checkEntryName(fileName);
    return formsFolder() + QLatin1Char('/') + fileName;
}

QString LibraryPaths::archiveFolder(const QString& fileName) const
{
    checkEntryName(fileName);
    return excelData() + QLatin1Char('/') + fileName;
}

// archiveFolder checks the name, which appears twice: as the folder and, behind the time stamp, as
// the file.
QString LibraryPaths::archiveCopy(const QString& fileName, const QDateTime& importTime) const
{
    return archiveFolder(fileName) + QLatin1Char('/') + stampPrefix(importTime) + fileName;
}

QString LibraryPaths::reportForm(const QString& fileName) const
{
    checkEntryName(fileName);
    return reportFormsFolder() + QLatin1Char('/') + fileName;
}

QString LibraryPaths::reportFolder(const QString& fileName) const
{
    checkEntryName(fileName);
    return reportsFolder() + QLatin1Char('/') + fileName;
}

// Removes one slash at most: "/data/" becomes "/data", and "/" becomes empty.
QString removeTrailingSeparator(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

// "/srv/" becomes "/srv/Tabularix_Data", and a path that already contains the name, in exactly
// this case, gains nothing. The root "/" also works, since its slash is removed and then added
// again.
QString adjustChosenPath(const QString& chosen)
{
    QString path = removeTrailingSeparator(chosen);
    if (!path.contains(QLatin1String(layout::libraryFolder), Qt::CaseSensitive))
        path += QLatin1Char('/') + QLatin1String(layout::libraryFolder);
    return path;
}

std::filesystem::path toPath(const QString& path)
{
    // toStdString gives UTF-8, which Linux takes as the bytes of the file name.
    return std::filesystem::path(path.toStdString());
}

} // namespace library
