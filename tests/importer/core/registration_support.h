#pragma once
// What the registration and wizard tests share: a data library of their own in a temporary folder
// (a blank catalogue, ExcelData, Forms and Database) and the workbooks of fixtures/registration;
// the services and the rest come from importer_support.h.
#include "library/FormsCatalogue.h"
#include "library/LibraryPaths.h"
#include "tests/importer/core/importer_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace encoder::testing {

inline QString fixture(const QString& name)
{
    return fixturePath("registration/" + name);
}

// A data library in a temporary folder, set up as the import program leaves it: the blank
// catalogue, ExcelData, Forms and Database. The program's settings go to a folder beside it.
class TestLibrary {
public:
    TestLibrary()
    {
        location = m_dir.path() + "/Tabularix_Data";
        makeBlankLibrary(location);
        QDir().mkpath(settings());
        useTestFolders(settings());
    }

    QString settings() const { return m_dir.path() + "/settings"; }
    // A folder of the test's own outside the library, for workbooks a user picks.
    QString userFolder(const QString& name) const
    {
        const QString folder = m_dir.path() + "/" + name;
        QDir().mkpath(folder);
        return folder;
    }
    // Copies a fixture workbook into a user's folder, under another name when given.
    QString userWorkbook(const QString& fixtureName, const QString& folder = "user", QString name = {}) const
    {
        if (name.isEmpty())
            name = QFileInfo(fixtureName).fileName();
        const QString target = userFolder(folder) + "/" + name;
        QFile::remove(target);
        QFile::copy(fixture(fixtureName), target);
        return target;
    }

    library::LibraryPaths paths() const { return library::LibraryPaths(location); }
    library::FormsCatalogue catalogue() const { return library::FormsCatalogue(location); }

    QString location;

private:
    QTemporaryDir m_dir;
};

} // namespace encoder::testing
