#pragma once
// What the tests of the main window, the ways in, the hand-off and the deletion share: a user's
// folders (settings, runtime folder with the hand-off folder, a folder of workbooks) and a data
// library with the data forms Sales.xlsx and Costs.xlsm registered, all in a temporary folder of the
// test's own, and the workbooks of fixtures/ways_in; the services and the rest come from
// importer_support.h.
#include "library/Datafile.h"
#include "library/FormsCatalogue.h"
#include "library/LibraryPaths.h"
#include "platform/db/Database.h"
#include "tests/importer/core/importer_support.h"
#include "tests/support/QtApplicationForTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace encoder::testing {

inline QString fixture(const QString& name)
{
    return fixturePath("ways_in/" + name);
}

// The files of one folder, sorted by name.
inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// One data row of a datafile as the tests compare it.
struct StoredCell {
    std::int64_t regId;
    QString data, x1, y1;
    friend bool operator==(const StoredCell&, const StoredCell&) = default;
};

inline void PrintTo(const StoredCell& cell, std::ostream* out)
{
    *out << "{" << cell.regId << ", " << cell.data.toStdString() << ", " << cell.x1.toStdString() << ", "
         << cell.y1.toStdString() << "}";
}

// A user with a data library: the folders live in one temporary folder and the environment points
// the program's folders at them (settings, resources = the build's, runtime folder).
class EncoderWorld {
public:
    static constexpr const char* sales = "Sales.xlsx";
    static constexpr const char* costs = "Costs.xlsm";

    EncoderWorld()
    {
        location = m_dir.path() + "/Tabularix_Data";
        makeBlankLibrary(location);
        QDir().mkpath(settings());
        makePrivateFolder(runtime());
        useTestFolders(settings());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime()));
        // An earlier start did the first-run set-up.
        writeFile(settings() + "/AddIn", {});
    }

    QString root() const { return m_dir.path(); }
    QString settings() const { return m_dir.path() + "/settings"; }
    QString runtime() const { return m_dir.path() + "/runtime"; }
    QString handOff() const { return runtime() + "/TabularixFiles"; }
    library::LibraryPaths paths() const { return library::LibraryPaths(location); }

    // Makes the hand-off folder as the sender would: the user's own, mode 0700.
    QString makeHandOff() const { return makePrivateFolder(handOff()); }

    // DataLocation.txt naming the library, as an earlier start left it.
    void writeDataLocation() const { writeFile(settings() + "/DataLocation.txt", location.toUtf8() + "\r\n"); }

    // Registers a data form as the registration windows leave it: a [Form] row, one data area
    // "Amount" on Sheet1 B2:C3 labelled by Month (B1:C1) and Region (A2:A3), and its datafile.
    std::int64_t registerForm(const QString& fileName) const
    {
        const library::FormsCatalogue catalogue(location);
        const std::int64_t id = catalogue.addRegistration(fileName, QDateTime(QDate(2024, 1, 2), QTime(9, 0)));
        library::DataArea area;
        area.formId = id;
        area.dataNo = 1;
        area.dataName = "Amount";
        area.dataAreaWs = "Sheet1";
        area.dataAreaFrom = "B2";
        area.dataAreaTo = "C3";
        area.parameter(library::Parameter::X1) = {QString("Month"), QString("B1"), QString("C1")};
        area.parameter(library::Parameter::Y1) = {QString("Region"), QString("A2"), QString("A3")};
        catalogue.addDataAreas({area});
        library::Datafile(location, fileName).createFromTemplate(QStringLiteral(TABULARIX_RESOURCE_DIR));
        return id;
    }

    // Copies a fixture workbook into a user's folder, under another name when given.
    QString userWorkbook(const QString& fixtureName, QString name = {}, const QString& folder = "user") const
    {
        if (name.isEmpty())
            name = fixtureName;
        const QString target = m_dir.path() + "/" + folder + "/" + name;
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        QFile::copy(fixture(fixtureName), target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

    std::vector<library::ImportRecord> imports(const QString& fileName) const
    {
        return library::Datafile(location, fileName).imports();
    }

    std::vector<StoredCell> cells(const QString& fileName) const
    {
        platform::Database db(library::toPath(paths().datafile(fileName)), platform::Database::Mode::ReadOnly);
        auto rows = db.prepare("SELECT [RegID], [Data], [Parameter_X1], [Parameter_Y1] FROM [Data] "
                               "ORDER BY [RegID], [Parameter_Y1], [Parameter_X1]");
        std::vector<StoredCell> cells;
        while (rows.step())
            cells.push_back({rows.integer("RegID"), QString::fromStdString(rows.text("Data")),
                             QString::fromStdString(rows.text("Parameter_X1")),
                             QString::fromStdString(rows.text("Parameter_Y1"))});
        return cells;
    }

    QStringList archiveCopies(const QString& fileName) const { return filesIn(paths().archiveFolder(fileName)); }

    // Leaves in the archive folder of Sales.xlsx (registered already) what two killed imports left
    // under their hidden names: one of 2002/09/05 14:03:27 whose record was committed, holding
    // "committed", and one of 14:03:28 without a record. Returns the folder.
    QString leaveUnfinishedImports() const
    {
        const QString folder = paths().archiveFolder(sales);
        QDir().mkpath(folder);
        library::Datafile(location, sales).beginImport(QDateTime(QDate(2002, 9, 5), QTime(14, 3, 27))).commit();
        writeFile(folder + "/.(2002-09-05_14-03-27)Sales.xlsx.importing", "committed");
        writeFile(folder + "/.(2002-09-05_14-03-28)Sales.xlsx.importing", "rolled back");
        return folder;
    }

    QString location;

private:
    QTemporaryDir m_dir;
};

// The four cells of Sales.xlsx for one import.
inline std::vector<StoredCell> salesCells(std::int64_t regId)
{
    return {{regId, "2", "Feb", "North"},
            {regId, "1", "Jan", "North"},
            {regId, "4", "Feb", "South"},
            {regId, "3", "Jan", "South"}};
}

} // namespace encoder::testing
