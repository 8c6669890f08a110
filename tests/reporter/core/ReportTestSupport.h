#pragma once
// A data library in a temporary folder for the report engine's tests: report.mdb and datafiles
// copied from the blank templates, the report form of fixtures/make_fixtures.py, rows written with
// plain SQL, and a scheduled run under a fixed clock whose messages are recorded.
#include "library/LibraryPaths.h"
#include "library/ValueText.h"
#include "platform/db/Database.h"
#include "platform/os/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/workbook/CellReference.h"
#include "platform/workbook/Workbook.h"
#include "reporter/core/DataEntry.h"
#include "reporter/core/Module1.h"
#include "reporter/core/ReportRun.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace reporter::test {

inline QString blankTemplate(const char* name)
{
    return QStringLiteral(TABULARIX_RESOURCE_DIR) + '/' + QLatin1String(name);
}

// A report form of fixtures/make_fixtures.py.
inline QString reportFormFixture(const char* name = "ReportForm.xlsx")
{
    return QStringLiteral(TABULARIX_SOURCE_DIR) + "/tests/reporter/core/fixtures/" + QLatin1String(name);
}

// Keeps every message of a run, in order.
class RecordingMessages : public platform::RecordingDialogs {
public:
    QStringList shown;

protected:
    void record(const QString& text, platform::Icon, const QString&) override { shown.push_back(text); }
};

// One stored cell of an import: data name, value and parameters X1, X2, X3, Y1, Y2, Y3 (empty: Null).
struct StoredCell {
    std::string dataName;
    std::string data;
    std::array<std::string, 6> parameters{};
};

inline StoredCell cell(std::string dataName, std::string data, std::string x1 = {}, std::string y1 = {})
{
    return StoredCell{std::move(dataName), std::move(data), {std::move(x1), {}, {}, std::move(y1), {}, {}}};
}

// A data entry that fills the single cell `target` of the sheet Plain with `dataName` of Sales.xlsx.
inline DataEntry plainEntry(std::int64_t dataNo, const QString& target, const char* dataName = "Qty")
{
    DataEntry e;
    e.intDataNo = dataNo;
    e.strSingleArea = "S";
    e.strWorkSheet = "Plain";
    e.strTargetArea_from = target;
    e.strTargetArea_to = "-";
    e.strDataFrom = "Sales.xlsx";
    e.strDataName = dataName;
    e.strParaX_ReadRefer = "None";
    e.strParaY_ReadRefer = "None";
    return e;
}

// An entry of AxisForm.xlsx's Axes sheet: an axis in "Read" mode over `from` to `to` on the
// parameter X1 (`x`) or Y1 of `dataName`'s rows in Axes.xlsx, sorted by `sort`, and the SUM under
// each label in the row (X) or column (Y) of `target`.
inline DataEntry readAxisEntry(std::int64_t dataNo, const char* dataName, bool x, const char* from, const char* to,
                               const char* sort, const char* target)
{
    DataEntry e = plainEntry(dataNo, target, dataName);
    e.strSingleArea = "A";
    e.strWorkSheet = "Axes";
    e.strDataFrom = "Axes.xlsx";
    e.strDataFunction = "SUM";
    e.strParaX_ReadRefer = x ? "Read" : "None";
    e.strParaY_ReadRefer = x ? "None" : "Read";
    (x ? e.strParaX_Name : e.strParaY_Name) = x ? "-Parameter_X1-Month" : "-Parameter_Y1-When";
    (x ? e.strParaX_from : e.strParaY_from) = from;
    (x ? e.strParaX_to : e.strParaY_to) = to;
    (x ? e.strParaX_Sort : e.strParaY_Sort) = sort;
    (x ? e.strParaX_Period : e.strParaY_Period) = "NA";
    return e;
}

class ReportLibrary : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        location = m_dir.path() + "/Tabularix_Data";
        for (const char* folder : {"/Database", "/Report_Forms", "/Reports"})
            ASSERT_TRUE(QDir().mkpath(location + folder));
        copyWritable(blankTemplate("report.mdb"), location + "/report.mdb");
        module.strDataLocation = location;
    }

    static void copyWritable(const QString& from, const QString& to)
    {
        ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString() << " -> " << to.toStdString();
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    platform::Database reportDb() { return platform::Database(library::toPath(location + "/report.mdb")); }

    platform::Database datafile(const QString& form)
    {
        const QString path = location + "/Database/" + form + ".mdb";
        if (!QFile::exists(path))
            copyWritable(blankTemplate("data.mdb"), path);
        return platform::Database(library::toPath(path));
    }

    // One import of `form` at `dateTime` ("yyyy/mm/dd HH:mm:ss"); returns its RegID.
    std::int64_t addImport(const QString& form, const std::string& dateTime, const std::vector<StoredCell>& cells)
    {
        platform::Database db = datafile(form);
        platform::Statement control = db.prepare("INSERT INTO [ControlTable] ([Date/Time]) VALUES (?)");
        control.bind(1, dateTime);
        control.run();
        const std::int64_t regId = db.lastInsertId();
        platform::Statement data = db.prepare(
            "INSERT INTO [Data] ([FormID], [RegID], [DataName], [DataNo], [Data], [Parameter_X1], [Parameter_X2], "
            "[Parameter_X3], [Parameter_Y1], [Parameter_Y2], [Parameter_Y3]) VALUES (1, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?)");
        for (const StoredCell& c : cells) {
            data.bind(1, regId).bind(2, c.dataName).bind(3, c.data);
            for (int i = 0; i < 6; ++i) {
                if (c.parameters[static_cast<std::size_t>(i)].empty())
                    data.bindNull(4 + i);
                else
                    data.bind(4 + i, c.parameters[static_cast<std::size_t>(i)]);
            }
            data.run();
            data.reset();
        }
        return regId;
    }

    // Registers the report form `reportForm` under `file` and makes it the current report.
    std::int64_t registerReport(const QString& file = "Report.xlsx", const QString& reportForm = reportFormFixture())
    {
        QFile::remove(location + "/Report_Forms/" + file);
        copyWritable(reportForm, location + "/Report_Forms/" + file);
        platform::Database db = reportDb();
        platform::Statement form =
            db.prepare("INSERT INTO [Form] ([FileName], [Date], [Time]) VALUES (?, '2005/06/01', '10:00:00')");
        form.bind(1, file.toStdString());
        form.run();
        const std::int64_t id = db.lastInsertId();
        request = {location + "/Report_Forms/" + file, location + "/Reports/" + file, file, id};
        return id;
    }

    // A [DataArea] row; fields left empty are stored as Null.
    void addEntry(std::int64_t reportId, const DataEntry& e)
    {
        const std::map<std::string, QString> fields = {
            {"SingleArea", e.strSingleArea},
            {"WorkSheet", e.strWorkSheet},
            {"TargetArea_from", e.strTargetArea_from},
            {"TargetArea_to", e.strTargetArea_to},
            {"DataFrom", e.strDataFrom},
            {"DataName", e.strDataName},
            {"DataFunction", e.strDataFunction},
            {"FillDirection", e.strFillDirection},
            {"ParaX_Name", e.strParaX_Name},
            {"ParaX_ReadRefer", e.strParaX_ReadRefer},
            {"ParaX_Sort", e.strParaX_Sort},
            {"ParaX_from", e.strParaX_from},
            {"ParaX_to", e.strParaX_to},
            {"ParaX_Period", e.strParaX_Period},
            {"ParaY_Name", e.strParaY_Name},
            {"ParaY_ReadRefer", e.strParaY_ReadRefer},
            {"ParaY_Sort", e.strParaY_Sort},
            {"ParaY_from", e.strParaY_from},
            {"ParaY_to", e.strParaY_to},
            {"ParaY_Period", e.strParaY_Period},
            {"Query", e.strQuery},
            {"ParameterQuery", e.strParameterQuery},
            {"DateQuery_Data", e.strDateQuery_Data},
            {"DateQuery_Period", e.strDateQuery_Period},
        };
        std::string names = "[FormID], [DataNo]", marks = "?, ?";
        for (const auto& [name, value] : fields) {
            names += ", [" + name + "]";
            marks += ", ?";
        }
        platform::Database db = reportDb();
        platform::Statement insert = db.prepare("INSERT INTO [DataArea] (" + names + ") VALUES (" + marks + ")");
        insert.bind(1, reportId).bind(2, e.intDataNo);
        int index = 3;
        for (const auto& [name, value] : fields) {
            if (value.isEmpty())
                insert.bindNull(index++);
            else
                insert.bind(index++, value.toStdString());
        }
        insert.run();
    }

    // Runs a new report of the fixture's form `reportForm` with `entries` alone and opens what it saved.
    std::unique_ptr<platform::Workbook> runEntries(const std::vector<DataEntry>& entries,
                                                   const QString& reportForm = reportFormFixture())
    {
        const std::int64_t id = registerReport(QStringLiteral("Report%1.xlsx").arg(++m_reports), reportForm);
        for (const DataEntry& e : entries)
            addEntry(id, e);
        messages.shown.clear();
        const RunResult result = runScheduled();
        EXPECT_TRUE(result.saved) << result.failure.toStdString();
        return result.saved ? saved() : nullptr;
    }

    RunResult runScheduled() { return CreateScheduledReport(module, request, clock, messages); }

    // The report of `request` saved last: in its folder, the name with the latest stamp ("" when none).
    virtual QString lastSaved() const
    {
        const QStringList names = QDir(request.strReportFolder).entryList(QDir::Files, QDir::Name);
        return names.isEmpty() ? QString() : request.strReportFolder + '/' + names.last();
    }

    // The saved report of the last run, opened again from its file.
    std::unique_ptr<platform::Workbook> saved() { return platform::Workbook::open(library::toPath(lastSaved())); }

    // The cell's value as text ("" for an empty cell, numbers in their shortest form).
    static std::string value(platform::Workbook& workbook, const char* sheet, const char* reference)
    {
        const auto at = platform::parseCellReference(reference);
        // As automation hands the value over: a number in a date format as its date.
        return library::cellValueText(workbook.sheet(sheet).cell(at->row, at->column), workbook.date1904())
            .toStdString();
    }

    // The rows under the labels of the Axes sheet (fixtures/make_fixtures.py, AxisForm.xlsx), in the
    // datafile of Axes.xlsx: Stamped values under dates with and without a time of day, Mixed values
    // under a logical, a number and a text, Sold values under month names (parameter Y1, Y1, X1).
    void addAxisImports()
    {
        addImport("Axes.xlsx", "2005/06/10 10:00:00",
                  {cell("Stamped", "5", "", "2005/06/01 10:30:00"), cell("Stamped", "7", "", "2005/06/02"),
                   cell("Stamped", "9", "", "2005/06/03"), cell("Mixed", "13", "", "True"),
                   cell("Mixed", "11", "", "12"), cell("Mixed", "17", "", "abc"), cell("Sold", "5", "Mar"),
                   cell("Sold", "2", "Feb"), cell("Sold", "3", "Apr")});
    }

    int m_reports = 0;
    QTemporaryDir m_dir;
    QString location;
    Module1 module;
    ReportRequest request; // the report that registerReport registered last
    platform::FixedClock clock{QDateTime(QDate(2005, 6, 15), QTime(14, 3, 7))};
    RecordingMessages messages;
};

} // namespace reporter::test
