// Benchmark of a large axis table: ROWS x COLUMNS crossing cells (1,000 x 1,000 by default), each the
// SUM of one stored value, filled from a datafile of as many values and saved, whole process, side by
// side with the openpyxl + sqlite3 script of report_bench and with a floor: one scan of the values
// into a table of sums plus a sheet written as a stream into a copy of the form (the least any
// program must do). Checks that the three outputs hold the same values and prints wall time, CPU
// time and peak memory of each.
//
//   table_bench [rows columns]          the table against the script and the floor
//   table_bench --scale                 ours alone at 250,000, 1,000,000 and 2,000,000 cells
//   table_bench --template [rows]       a form with a sheet of ROWS x 2 cells (1,000,000: some 160 MB
//                                       of XML): open, write a few cells, save
//
// The python3 with openpyxl is the one found at configure time; TABULARIX_PYTHON overrides it.
#include "bench/MeasuredProcess.h"
#include "library/LibraryPaths.h"
#include "library/ValueText.h"
#include "platform/db/Database.h"
#include "platform/os/Clock.h"
#include "platform/os/FileCopy.h"
#include "platform/workbook/CellReference.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/ZipPackage.h"
#include "reporter/automation/UnattendedDialogs.h"
#include "reporter/core/ReportRun.h"

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const QString formName = QStringLiteral("Table.xlsx");
const QString dataFormName = QStringLiteral("Meter.xlsx");

std::string python()
{
    const char* overridden = std::getenv("TABULARIX_PYTHON");
    return overridden && *overridden ? overridden : TABULARIX_BENCH_PYTHON;
}

void run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error(command + " failed");
}

// The value of the cell of X label x and Y label y: quarters, so that every sum is exact.
double storedValue(int x, int y)
{
    return ((x * 104729 + y * 31) % 4000) / 4.0;
}

struct Library {
    QString location;
    std::int64_t reportId = 0;
    QString form() const { return location + "/Report_Forms/" + formName; }
    QString datafile() const { return location + "/Database/" + dataFormName + ".mdb"; }
};

// A library in `folder`: the form (labels typed by openpyxl), one import of rows x columns values
// labelled by the parameters X1 (ItemN) and Y1 (DayN), and the report: a SUM table over them.
Library makeLibrary(const QString& folder, int rows, int columns)
{
    const QString resources = QStringLiteral(TABULARIX_RESOURCE_DIR);
    Library library{folder + "/Tabularix_Data"};
    for (const char* sub : {"/Database", "/Report_Forms", "/Reports"})
        QDir().mkpath(library.location + sub);
    run(python() + " " + TABULARIX_BENCH_DIR + "/report_bench_make.py '" + library.form().toStdString() + "' " +
        std::to_string(rows) + " " + std::to_string(columns));
    // report_bench_make.py types Day labels with four digits: the datafile follows it.
    platform::copyFile(library::toPath(resources + "/data.mdb"), library::toPath(library.datafile()));
    {
        platform::Database db(library::toPath(library.datafile()));
        platform::Transaction transaction(db);
        db.exec("INSERT INTO [ControlTable] ([Date/Time]) VALUES ('2024/01/10 08:00:00')");
        const std::int64_t regId = db.lastInsertId();
        platform::Statement data = db.prepare("INSERT INTO [Data] ([FormID], [RegID], [DataName], [DataNo], [Data], "
                                              "[Parameter_X1], [Parameter_Y1]) VALUES (1, ?, 'Value', 1, ?, ?, ?)");
        for (int y = 1; y <= rows; ++y) {
            char day[16];
            std::snprintf(day, sizeof day, "Day%04d", y);
            for (int x = 1; x <= columns; ++x) {
                data.bind(1, regId)
                    .bind(2, library::numberText(storedValue(x, y)).toStdString())
                    .bind(3, "Item" + std::to_string(x))
                    .bind(4, day);
                data.run();
                data.reset();
            }
        }
        transaction.commit();
    }
    platform::copyFile(library::toPath(resources + "/report.mdb"), library::toPath(library.location + "/report.mdb"));
    platform::Database db(library::toPath(library.location + "/report.mdb"));
    platform::Statement form =
        db.prepare("INSERT INTO [Form] ([FileName], [Date], [Time]) VALUES (?, '2024/01/20', '09:00:00')");
    form.bind(1, formName.toStdString());
    form.run();
    library.reportId = db.lastInsertId();
    const std::string lastColumn = platform::columnName(columns + 1);
    platform::Statement area = db.prepare(
        "INSERT INTO [DataArea] ([FormID], [DataNo], [SingleArea], [WorkSheet], [TargetArea_from], [TargetArea_to], "
        "[DataFrom], [DataName], [DataFunction], [FillDirection], [ParaX_ReadRefer], [ParaX_Sort], [ParaX_Name], "
        "[ParaX_from], [ParaX_to], [ParaY_ReadRefer], [ParaY_Sort], [ParaY_Name], [ParaY_from], [ParaY_to], "
        "[ParaX_Period], [ParaY_Period], [DateQuery_Period]) VALUES (?, 1, 'A', 'Report', 'B2', ?, ?, 'Value', "
        "'SUM', 'DR', 'Refer', 'None', '-Parameter_X1-Item', 'B1', ?, 'Refer', 'None', '-Parameter_Y1-Day', 'A2', ?, "
        "'NA', 'NA', 'NA')");
    area.bind(1, library.reportId)
        .bind(2, lastColumn + std::to_string(rows + 1))
        .bind(3, dataFormName.toStdString())
        .bind(4, lastColumn + "1")
        .bind(5, "A" + std::to_string(rows + 1));
    area.run();
    return library;
}

// Our report run, as the scheduler makes it: open, fill, save.
int runReport(const QString& location, std::int64_t reportId)
{
    reporter::Module1 module;
    module.strDataLocation = location;
    const reporter::ReportRequest request{location + "/Report_Forms/" + formName, location + "/Reports/" + formName,
                                          formName, reportId};
    const platform::SystemClock clock;
    reporter::UnattendedDialogs messages; // standard error alone
    reporter::ReportRun report(module, clock, messages);
    report.open(request);
    report.fillEntries();
    report.save();
    return 0;
}

// The floor: the labels' places from the form, one scan of the values into a table of sums, and the
// sheet written row by row into a temporary file that the copy of the form takes as its sheet.
int runFloor(const QString& form, const QString& datafile, const std::string& output)
{
    std::unordered_map<std::string, int> columnOf, rowOf;
    int columns = 0, rows = 0;
    {
        const auto workbook = platform::Workbook::open(library::toPath(form));
        const platform::Sheet& sheet = workbook->sheet("Report");
        for (int c = 2; c <= sheet.lastColumn(); ++c)
            columnOf[sheet.cell(1, c).text] = columns = c;
        for (int r = 2; r <= sheet.lastRow(); ++r)
            rowOf[sheet.cell(r, 1).text] = rows = r;
    }
    std::vector<double> sums(static_cast<std::size_t>(rows + 1) * static_cast<std::size_t>(columns + 1), std::nan(""));
    platform::Database db(library::toPath(datafile), platform::Database::Mode::ReadOnly);
    platform::Statement values = db.prepare("SELECT [Parameter_X1], [Parameter_Y1], [Data] FROM [Data] WHERE "
                                            "[DataName]='Value'");
    while (values.step()) {
        const auto column = columnOf.find(values.text(0));
        const auto row = rowOf.find(values.text(1));
        if (column == columnOf.end() || row == rowOf.end())
            continue;
        double& sum = sums[static_cast<std::size_t>(row->second) * static_cast<std::size_t>(columns + 1) +
                           static_cast<std::size_t>(column->second)];
        sum = (std::isnan(sum) ? 0 : sum) + std::stod(values.text(2));
    }
    platform::PartFile sheet;
    std::string piece = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"http://"
                        "schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = 2; r <= rows; ++r) {
        piece += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 2; c <= columns; ++c) {
            const double sum =
                sums[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns + 1) + static_cast<std::size_t>(c)];
            if (!std::isnan(sum))
                piece += "<c r=\"" + platform::cellReference(r, c) + "\"><v>" + library::numberText(sum).toStdString() +
                         "</v></c>";
        }
        piece += "</row>";
        sheet.append(piece);
        piece.clear();
    }
    sheet.append("</sheetData></worksheet>");
    const platform::ZipPackage package(library::toPath(form));
    std::map<std::string, platform::PartFile> files;
    files.emplace(package.storedName("xl/worksheets/sheet1.xml"), std::move(sheet));
    const std::filesystem::path target(output);
    platform::StagedFile staged(target.parent_path(), target.filename().string());
    package.writeTo(staged.descriptor(), {}, {}, files);
    staged.replace(target);
    return 0;
}

// Ours: a form whose sheet Data holds `rows` x 2 cells: open it, write three cells of Report, save.
int runTemplate(const std::string& form, const std::string& output)
{
    const auto workbook = platform::Workbook::open(form);
    workbook->setValue("Report", 2, 2, platform::CellValue::ofNumber(42));
    workbook->setValue("Report", 3, 1, platform::CellValue::ofText("written"));
    workbook->setValue("Data", 1, 3, platform::CellValue::ofText("2024/05/01"));
    workbook->saveAs(output);
    return 0;
}

double valueOf(const platform::Sheet& sheet, int row, int column)
{
    const platform::Cell cell = sheet.cell(row, column);
    return cell.kind == platform::CellKind::Number ? cell.number : std::nan("");
}

// The number of the table's cells in which two saved workbooks differ.
std::size_t differences(const std::string& a, const std::string& b, int rows, int columns)
{
    const auto first = platform::Workbook::open(a);
    const auto second = platform::Workbook::open(b);
    const platform::Sheet& x = first->sheet("Report");
    const platform::Sheet& y = second->sheet("Report");
    std::size_t differing = 0;
    for (int r = 2; r <= rows + 1; ++r) {
        for (int c = 2; c <= columns + 1; ++c)
            differing +=
                valueOf(x, r, c) == valueOf(y, r, c) && valueOf(x, r, c) == storedValue(c - 1, r - 1) ? 0U : 1U;
    }
    return differing;
}

std::string savedReport(const Library& library)
{
    const QString folder = library.location + "/Reports/" + formName;
    const QStringList saved = QDir(folder).entryList(QDir::Files);
    if (saved.size() != 1)
        throw std::runtime_error("the report run saved no single workbook");
    return (folder + "/" + saved[0]).toStdString();
}

void print(const char* name, const ProcessFigures& figures, double cells)
{
    std::printf("  %-34s %8.2f s %8.2f s  %7.1f MiB  %6.2f us a cell\n", name, figures.seconds, figures.cpuSeconds,
                figures.peakKiB / 1024.0, figures.seconds / cells * 1e6);
}

int table(int rows, int columns)
{
    QTemporaryDir dir;
    const Library library = makeLibrary(dir.path(), rows, columns);
    const std::string self = "/proc/self/exe";
    const ProcessFigures ours =
        measureProcess({self, "--run", library.location.toStdString(), std::to_string(library.reportId)});
    const std::string floorOutput = dir.filePath("floor.xlsx").toStdString();
    const ProcessFigures floor =
        measureProcess({self, "--floor", library.form().toStdString(), library.datafile().toStdString(), floorOutput});
    const std::string scriptOutput = dir.filePath("script.xlsx").toStdString();
    const ProcessFigures script = measureProcess(
        {python(), std::string(TABULARIX_BENCH_DIR) + "/report_bench_openpyxl.py", library.form().toStdString(),
         library.datafile().toStdString(), scriptOutput, dir.filePath("timings.txt").toStdString()});
    const std::string oursOutput = savedReport(library);
    const std::size_t differing =
        differences(oursOutput, floorOutput, rows, columns) + differences(oursOutput, scriptOutput, rows, columns);
    if (differing != 0) {
        std::cerr << differing << " cells differ between the outputs\n";
        return 1;
    }
    const double cells = double(rows) * columns;
    std::printf("table of %d x %d crossing cells, each the SUM of one of %.0f stored values; the three outputs agree\n",
                rows, columns, cells);
    std::printf("                                      wall time   cpu time   peak memory\n");
    print("ours (report run, whole process)", ours, cells);
    print("floor (one scan, streamed sheet)", floor, cells);
    print("openpyxl + sqlite3 (python3)", script, cells);
    std::printf("ours against the script %.1fx, against the floor %.2fx (wall)\n", script.seconds / ours.seconds,
                ours.seconds / floor.seconds);
    return 0;
}

int scale()
{
    std::printf("ours alone, by table size          wall time   cpu time   peak memory\n");
    for (const auto& [rows, columns] : {std::pair{500, 500}, {1000, 1000}, {2000, 1000}}) {
        QTemporaryDir dir;
        const Library library = makeLibrary(dir.path(), rows, columns);
        const ProcessFigures ours = measureProcess(
            {"/proc/self/exe", "--run", library.location.toStdString(), std::to_string(library.reportId)});
        char name[64];
        std::snprintf(name, sizeof name, "%d x %d", rows, columns);
        print(name, ours, double(rows) * columns);
    }
    return 0;
}

int largeTemplate(int rows)
{
    QTemporaryDir dir;
    const std::string form = dir.filePath("Large.xlsx").toStdString();
    run(python() + " " + TABULARIX_BENCH_DIR + "/table_bench_template.py '" + form + "' " + std::to_string(rows));
    const platform::ZipPackage package(form);
    const double xml = double(package.claimedSize("xl/worksheets/sheet2.xml"));
    const std::string output = dir.filePath("saved.xlsx").toStdString();
    const ProcessFigures ours = measureProcess({"/proc/self/exe", "--write-template", form, output});
    const auto saved = platform::Workbook::open(output);
    if (saved->sheet("Data").cell(1, 3).number != 45413 || saved->sheet("Data").lastRow() != rows ||
        saved->sheet("Report").cell(2, 2).number != 42)
        throw std::runtime_error("the saved workbook does not hold what was written");
    std::printf("a form with a sheet of %d x 2 cells (%.0f MB of XML, %.1f MB on disk): open, write, save\n", rows,
                xml / 1e6, double(std::filesystem::file_size(form)) / 1e6);
    std::printf("  wall %.2f s, cpu %.2f s, peak memory %.1f MiB\n", ours.seconds, ours.cpuSeconds,
                ours.peakKiB / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "--run" && argc == 4)
            return runReport(QString::fromLocal8Bit(argv[2]), std::atoll(argv[3]));
        if (mode == "--floor" && argc == 5)
            return runFloor(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argv[4]);
        if (mode == "--write-template" && argc == 4)
            return runTemplate(argv[2], argv[3]);
        if (mode == "--scale")
            return scale();
        if (mode == "--template")
            return largeTemplate(argc > 2 ? std::atoi(argv[2]) : 1000000);
        return table(argc > 2 ? std::atoi(argv[1]) : 1000, argc > 2 ? std::atoi(argv[2]) : 1000);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
