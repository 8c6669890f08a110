#pragma once
// What the report definition tests share: a data library in a temporary folder with the blank
// forms.mdb and report.mdb, its folders, data forms with their data areas and datafiles made in the
// test, and the workbooks of fixtures/.
#include "library/Datafile.h"
#include "library/FormsCatalogue.h"
#include "library/LibraryPaths.h"
#include "platform/db/Database.h"
#include "reporter/core/Module1.h"
#include "reporter/core/ReportCatalogue.h"
#include "tests/support/QtPrinters.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace reporter::testing {

inline QString blankTemplate(const char* name)
{
    return QStringLiteral(TABULARIX_RESOURCE_DIR) + '/' + QLatin1String(name);
}

inline QString fixture(const QString& name)
{
    return QStringLiteral(TABULARIX_SOURCE_DIR) + "/tests/reporter/definition/fixtures/" + name;
}

inline QDateTime at(const char* text)
{
    return QDateTime::fromString(QLatin1String(text), "yyyy-MM-dd HH:mm:ss");
}

// One data area of a data form: its data name and the display names of its parameters in the order
// X1, Y1, X2, Y2, X3, Y3 ("" for none).
struct AreaSpec {
    QString dataName;
    std::array<QString, 6> parameters{};
};

// One [Data] row of a datafile: data name, value (nullopt for Null) and the parameters X1, Y1, X2,
// Y2, X3, Y3 (nullopt for Null).
struct DataSpec {
    QString dataName;
    std::optional<QString> data;
    std::array<std::optional<QString>, 6> parameters{};
};

// A data library as the report program finds it after start-up: forms.mdb, report.mdb, Database,
// Report_Forms and Reports.
class TestLibrary {
public:
    TestLibrary()
    {
        EXPECT_TRUE(m_dir.isValid());
        location = m_dir.path() + "/Tabularix_Data";
        for (const char* folder : {"Database", "Report_Forms", "Reports", "Forms", "ExcelData"})
            QDir().mkpath(location + '/' + folder);
        for (const char* file : {"forms.mdb", "report.mdb"}) {
            EXPECT_TRUE(QFile::copy(blankTemplate(file), location + '/' + file)) << file;
            QFile(location + '/' + file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        module.strDataLocation = location;
    }

    library::LibraryPaths paths() const { return library::LibraryPaths(location); }
    ReportCatalogue catalogue() const { return ReportCatalogue(location); }

    // A folder of the test's own outside the library, for files that a user picks.
    QString userFile(const QString& fixtureName, const QString& name = {}) const
    {
        const QString folder = m_dir.path() + "/user";
        QDir().mkpath(folder);
        const QString target = folder + '/' + (name.isEmpty() ? fixtureName : name);
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(fixture(fixtureName), target)) << fixtureName.toStdString();
        return target;
    }

    // Registers a data form with its data areas in forms.mdb; returns its ID.
    std::int64_t addDataForm(const QString& fileName, const std::vector<AreaSpec>& areas) const
    {
        const library::FormsCatalogue forms(location);
        const std::int64_t id = forms.addRegistration(fileName, at("2026-01-05 09:00:00"));
        std::vector<library::DataArea> rows;
        for (std::size_t n = 0; n < areas.size(); ++n) {
            library::DataArea area;
            area.formId = id;
            area.dataNo = static_cast<std::int64_t>(n + 1);
            area.dataName = areas[n].dataName;
            for (std::size_t i = 0; i < 6; ++i)
                if (!areas[n].parameters[i].isEmpty())
                    area.parameters[i].name = areas[n].parameters[i];
            rows.push_back(area);
        }
        forms.addDataAreas(rows);
        return id;
    }

    // Makes the datafile of a data form from the blank data.mdb and adds [Data] rows of one import.
    void addDatafile(const QString& fileName, const std::vector<DataSpec>& rows) const
    {
        const library::Datafile datafile(location, fileName);
        QFile::copy(blankTemplate("data.mdb"), QString::fromStdString(datafile.file().string()));
        QFile(QString::fromStdString(datafile.file().string())).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        platform::Database db(datafile.file());
        auto insert = db.prepare("INSERT INTO [Data] ([RegID], [DataName], [Data], [Parameter_X1], [Parameter_Y1], "
                                 "[Parameter_X2], [Parameter_Y2], [Parameter_X3], [Parameter_Y3]) "
                                 "VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        for (const DataSpec& row : rows) {
            insert.reset();
            insert.bind(1, row.dataName.toStdString());
            bindOptional(insert, 2, row.data);
            for (int i = 0; i < 6; ++i)
                bindOptional(insert, 3 + i, row.parameters[static_cast<std::size_t>(i)]);
            insert.run();
        }
    }

    // The number of rows of a report.mdb table whose key column holds `id`.
    int countRows(const char* table, const char* key, std::int64_t id) const
    {
        platform::Database db(library::toPath(paths().reportCatalogue()));
        auto query = db.prepare(std::string("SELECT COUNT(*) FROM [") + table + "] WHERE [" + key + "] = ?1");
        query.bind(1, id);
        query.step();
        return static_cast<int>(query.integer(0));
    }

    QString location;
    Module1 module;

private:
    static void bindOptional(platform::Statement& statement, int index, const std::optional<QString>& text)
    {
        if (text)
            statement.bind(index, text->toStdString());
        else
            statement.bindNull(index);
    }

    QTemporaryDir m_dir;
};

} // namespace reporter::testing
