#pragma once
// What the registration and wizard tests share: a data library of their own in a temporary folder
// (a blank catalogue, ExcelData, Forms and Database), the services with scripted dialogs and a fixed
// clock, and the workbooks of fixtures/registration.
#include "importer/Services.h"
#include "library/FormsCatalogue.h"
#include "library/LibraryPaths.h"
#include "platform/os/Clock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogsForTest.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace encoder::testing {

inline QString fixture(const QString& name)
{
    return QStringLiteral(TABULARIX_SOURCE_DIR "/tests/importer/fixtures/registration/") + name;
}

inline QByteArray fileBytes(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The services the windows and the logic are handed, with a fixed clock and scripted dialogs. The
// resources folder is the build's, where the blank databases are made; settings go to a folder of
// the test's own.
class TestServices {
public:
    TestServices(const QString& settingsFolder)
    {
        qputenv("TABULARIX_RESOURCES", QFile::encodeName(QStringLiteral(TABULARIX_RESOURCE_DIR)));
        qputenv("TABULARIX_SETTINGS", QFile::encodeName(settingsFolder));
    }

    ScriptedDialogsForTest dialogs;
    platform::FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 3, 27))};
    Services services{dialogs, clock};
};

// A data library in a temporary folder, set up as the import program leaves it: the blank
// catalogue, ExcelData, Forms and Database.
class TestLibrary {
public:
    TestLibrary()
    {
        location = m_dir.path() + "/Tabularix_Data";
        const library::LibraryPaths paths(location);
        QDir().mkpath(paths.excelData());
        QDir().mkpath(paths.formsFolder());
        QDir().mkpath(paths.databaseFolder());
        QFile::copy(QStringLiteral(TABULARIX_RESOURCE_DIR "/forms.mdb"), paths.formsCatalogue());
        QDir().mkpath(settings());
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
