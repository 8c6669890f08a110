#pragma once
// Paths into the data library, built from `strDataLocation` (the library folder's full path without
// a trailing separator) and the entry names of LibraryLayout.h, joined with "/".
#include <QDateTime>
#include <QString>

#include <filesystem>
#include <stdexcept>

namespace library {

// An operation on the library while no library is known (an empty `strDataLocation`). Without this
// every path would start at the file-system root.
class NoDataLocationError : public std::runtime_error {
public:
    NoDataLocationError();
};

// The message of NoDataLocationError, for a caller that tests the location before it starts.
QString noDataLocationMessage();

// The sentence that ends a message about a data location with the folder that was looked in, in
// double quotes so that a blank at its end shows: "The program looked for it in "...".". The location
// is named as the program holds it, a relative one already taken from the current folder. Empty
// for an empty location: no folder was looked in.
QString lookedInSentence(const QString& location);

// A workbook file name that cannot name an entry of the library (empty, ".", "..", or holding a
// "/"), so that no stored or dropped name can lead a path out of its folder.
class EntryNameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LibraryPaths {
public:
    // Throws NoDataLocationError when `strDataLocation` is empty.
    explicit LibraryPaths(QString strDataLocation);

    const QString& root() const { return m_root; }
    QString formsCatalogue() const;
    QString excelData() const;
    QString formsFolder() const;
    QString databaseFolder() const;
    QString reportCatalogue() const;
    QString reportFormsFolder() const;
    QString reportsFolder() const;
    QString compactionScratch() const;

    // Entries of one data form, named by the catalogue's `FileName` (extension kept). Each throws
    // EntryNameError for a name that would leave its folder.
    QString datafile(const QString& fileName) const;      // Database/<file name>.mdb
    QString formCopy(const QString& fileName) const;      // Forms/<file name>
    QString archiveFolder(const QString& fileName) const; // ExcelData/<file name>
    // ExcelData/<file name>/(yyyy-mm-dd_hh-mm-ss)<file name>, stamped with the import's instant.
    QString archiveCopy(const QString& fileName, const QDateTime& importTime) const;
    // Of one report form: Report_Forms/<file name> and Reports/<file name>.
    QString reportForm(const QString& fileName) const;
    QString reportFolder(const QString& fileName) const;

private:
    QString entry(const char* name) const;
    QString m_root;
};

// The adjustment of a chosen folder: one trailing separator is removed, then "/Tabularix_Data" is
// appended unless that exact text (case-sensitive) occurs anywhere in the path. "/" gives
// "/Tabularix_Data"; "/srv/Tabularix_Data_old" stays as it is.
QString adjustChosenPath(const QString& chosen);

// Removes one trailing "/" (a stored location edited by hand may end with one).
QString removeTrailingSeparator(const QString& path);

// A QString path as a filesystem path (UTF-8 bytes, as the file system stores them).
std::filesystem::path toPath(const QString& path);

// Throws EntryNameError unless `fileName` is a plain file name that stays inside its folder.
void checkEntryName(const QString& fileName);

} // namespace library
