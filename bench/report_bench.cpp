// Benchmark of a report run: an axis table of 2,000 rows x 50 columns (100,000 crossing cells, each
// the SUM of 10 values) filled from a datafile of 1,000,000 values and saved, whole process, side by
// side with a python3 script that reads the same sums with one grouped sqlite3 query and writes them
// with openpyxl. Checks that both outputs hold the same 100,000 values, and prints the best of a few
// rounds of each, the query and workbook times apart, and each process's peak resident memory.
//
//   report_bench [rounds]
//   report_bench --make <folder>                       a library in <folder>, for profiling:
//   report_bench --run <folder>/Tabularix_Data <ID> <timings file>
//
// The python3 with openpyxl is the one found at configure time; TABULARIX_PYTHON overrides it.
#include "bench/MeasuredProcess.h"
#include "library/LibraryPaths.h"
#include "library/ValueText.h"
#include "platform/db/Database.h"
#include "platform/os/Clock.h"
#include "platform/os/FileCopy.h"
#include "platform/workbook/Workbook.h"
#include "reporter/core/ReportRun.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int rows = 2000;
constexpr int columns = 50;
constexpr int imports = 10;
const QString formName = QStringLiteral("Bench.xlsx");
const QString dataFormName = QStringLiteral("Shop.xlsx");

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The child process: the report run of the scheduled driver, phase by phase, its phase times
// written into `timings`: the query part (the fill: reading the values and writing the cells into
// the open workbook) and the workbook part (opening the form and saving it).
int runOnce(const QString& location, std::int64_t reportId, const std::string& timings)
{
    reporter::Module1 module;
    module.strDataLocation = location;
    module.strReportFile = formName;
    module.strReportFormPath = location + "/Report_Forms/" + formName;
    module.strReportFolder = location + "/Reports/" + formName;
    module.intReportID = reportId;
    const platform::SystemClock clock;
    reporter::UnattendedRunMessages messages;

    const auto start = Clock::now();
    reporter::ReportRun run(module, clock, messages);
    run.open();
    const double opened = since(start);
    const auto fillStart = Clock::now();
    run.fillEntries();
    const double filled = since(fillStart);
    const auto saveStart = Clock::now();
    run.save();
    const double saved = since(saveStart);
    std::ofstream(timings) << filled << ' ' << opened + saved << '\n';
    return 0;
}

struct Run {
    double seconds = 1e9;    // wall time
    double cpuSeconds = 1e9; // user and system time
    long peakKiB = 0;
    double querySeconds = 1e9;
    double workbookSeconds = 1e9;
};

// Runs a program to its end; its wall time, CPU time and peak resident memory.
Run measure(const std::vector<std::string>& arguments)
{
    const ProcessFigures figures = measureProcess(arguments);
    Run run;
    run.seconds = figures.seconds;
    run.cpuSeconds = figures.cpuSeconds;
    run.peakKiB = figures.peakKiB;
    return run;
}

void readTimings(const std::string& file, Run& run)
{
    std::ifstream in(file);
    if (!(in >> run.querySeconds >> run.workbookSeconds))
        throw std::runtime_error("no timings in " + file);
}

void keepBest(Run& best, const Run& run)
{
    best.seconds = std::min(best.seconds, run.seconds);
    best.cpuSeconds = std::min(best.cpuSeconds, run.cpuSeconds);
    best.peakKiB = std::max(best.peakKiB, run.peakKiB);
    best.querySeconds = std::min(best.querySeconds, run.querySeconds);
    best.workbookSeconds = std::min(best.workbookSeconds, run.workbookSeconds);
}

void runScript(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error(command + " failed");
}

// Value k of import i in the cell of X label x and Y label y: quarters, so that every sum is exact.
double storedValue(int i, int x, int y)
{
    return ((i * 7919 + x * 104729 + y * 31) % 4000) / 4.0;
}

// 10 imports of the 2,000 x 50 block: 1,000,000 [Data] rows of the data name Value.
void makeDatafile(const QString& resources, const QString& file)
{
    platform::copyFile(library::toPath(resources + "/data.mdb"), library::toPath(file));
    platform::Database db(library::toPath(file));
    platform::Transaction transaction(db);
    platform::Statement control = db.prepare("INSERT INTO [ControlTable] ([Date/Time]) VALUES (?)");
    platform::Statement data = db.prepare("INSERT INTO [Data] ([FormID], [RegID], [DataName], [DataNo], [Data], "
                                          "[Parameter_X1], [Parameter_Y1]) VALUES (1, ?, 'Value', 1, ?, ?, ?)");
    for (int i = 0; i < imports; ++i) {
        control.bind(1, "2024/01/" + std::to_string(10 + i) + " 08:00:00");
        control.run();
        control.reset();
        const std::int64_t regId = db.lastInsertId();
        for (int y = 1; y <= rows; ++y) {
            char day[16];
            std::snprintf(day, sizeof day, "Day%04d", y);
            for (int x = 1; x <= columns; ++x) {
                data.bind(1, regId)
                    .bind(2, library::numberText(storedValue(i, x, y)).toStdString())
                    .bind(3, "Item" + std::to_string(x))
                    .bind(4, day);
                data.run();
                data.reset();
            }
        }
    }
    transaction.commit();
}

std::int64_t registerReport(const QString& location)
{
    platform::Database db(library::toPath(location + "/report.mdb"));
    platform::Statement form =
        db.prepare("INSERT INTO [Form] ([FileName], [Date], [Time]) VALUES (?, '2024/01/20', '09:00:00')");
    form.bind(1, formName.toStdString());
    form.run();
    const std::int64_t id = db.lastInsertId();
    platform::Statement area = db.prepare(
        "INSERT INTO [DataArea] ([FormID], [DataNo], [SingleArea], [WorkSheet], [TargetArea_from], [TargetArea_to], "
        "[DataFrom], [DataName], [DataFunction], [FillDirection], [ParaX_ReadRefer], [ParaX_Sort], [ParaX_Name], "
        "[ParaX_from], [ParaX_to], [ParaY_ReadRefer], [ParaY_Sort], [ParaY_Name], [ParaY_from], [ParaY_to], "
        "[ParaX_Period], [ParaY_Period], [DateQuery_Period]) VALUES (?, 1, 'A', 'Report', 'B2', 'AY2001', ?, "
        "'Value', 'SUM', 'DR', 'Refer', 'None', '-Parameter_X1-Item', 'B1', 'AY1', 'Refer', 'None', "
        "'-Parameter_Y1-Day', 'A2', 'A2001', 'NA', 'NA', 'NA')");
    area.bind(1, id).bind(2, dataFormName.toStdString());
    area.run();
    return id;
}

// The table of a saved report, B2 to AY2001, row by row.
std::vector<double> tableOf(const std::filesystem::path& file)
{
    const auto workbook = platform::Workbook::open(file);
    const platform::Sheet& sheet = workbook->sheet("Report");
    std::vector<double> values;
    values.reserve(std::size_t{rows} * columns);
    for (int y = 2; y <= rows + 1; ++y) {
        for (int x = 2; x <= columns + 1; ++x) {
            const platform::Cell cell = sheet.cell(y, x);
            values.push_back(cell.kind == platform::CellKind::Number ? cell.number : std::nan(""));
        }
    }
    return values;
}

std::string pythonProgram()
{
    const char* overridden = std::getenv("TABULARIX_PYTHON");
    return overridden && *overridden ? overridden : TABULARIX_BENCH_PYTHON;
}

// The library of the benchmark in `folder`: the report form, the datafile and the report definition.
// Returns the report's ID.
std::int64_t makeLibrary(const QString& folder, double& madeSeconds)
{
    const std::string benchDir = TABULARIX_BENCH_DIR;
    const QString resources = QStringLiteral(TABULARIX_RESOURCE_DIR);
    const QString location = folder + "/Tabularix_Data";
    for (const char* folder : {"/Database", "/Report_Forms", "/Reports"})
        QDir().mkpath(location + folder);
    platform::copyFile(library::toPath(resources + "/report.mdb"), library::toPath(location + "/report.mdb"));
    const QString form = location + "/Report_Forms/" + formName;
    runScript(pythonProgram() + " " + benchDir + "/report_bench_make.py '" + form.toStdString() + "' " +
              std::to_string(rows) + " " + std::to_string(columns));
    const auto madeStart = Clock::now();
    makeDatafile(resources, location + "/Database/" + dataFormName + ".mdb");
    madeSeconds = since(madeStart);
    return registerReport(location);
}

int benchmark(int rounds)
{
    const std::string python = pythonProgram();
    const std::string benchDir = TABULARIX_BENCH_DIR;
    QTemporaryDir dir;
    double madeSeconds = 0;
    const std::int64_t reportId = makeLibrary(dir.path(), madeSeconds);
    const QString location = dir.path() + "/Tabularix_Data";
    const QString form = location + "/Report_Forms/" + formName;
    const QString datafile = location + "/Database/" + dataFormName + ".mdb";

    const std::string ourTimings = dir.filePath("ours.txt").toStdString();
    const std::string theirTimings = dir.filePath("theirs.txt").toStdString();
    const std::string theirOutput = dir.filePath("script.xlsx").toStdString();
    Run ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        QDir(location + "/Reports/" + formName).removeRecursively();
        Run own = measure({"/proc/self/exe", "--run", location.toStdString(), std::to_string(reportId), ourTimings});
        readTimings(ourTimings, own);
        Run script = measure({python, benchDir + "/report_bench_openpyxl.py", form.toStdString(),
                              datafile.toStdString(), theirOutput, theirTimings});
        readTimings(theirTimings, script);
        keepBest(ours, own);
        keepBest(theirs, script);
    }
    const Run idle = measure({"/proc/self/exe", "--idle"});

    const QStringList saved = QDir(location + "/Reports/" + formName).entryList(QDir::Files);
    if (saved.size() != 1)
        throw std::runtime_error("the report run saved no single workbook");
    const std::vector<double> ourTable = tableOf(library::toPath(location + "/Reports/" + formName + "/" + saved[0]));
    const std::vector<double> theirTable = tableOf(theirOutput);
    std::size_t same = 0;
    for (std::size_t i = 0; i < ourTable.size(); ++i)
        same += ourTable[i] == theirTable[i] ? 1U : 0U;
    if (same != static_cast<std::size_t>(rows * columns)) {
        std::cerr << "the outputs differ: " << same << " of " << ourTable.size() << " cells are the same\n";
        return 1;
    }

    std::printf("report of %d x %d crossing cells, each the SUM of %d values (%d [Data] rows), best of %d rounds\n",
                rows, columns, imports, rows * columns * imports, rounds);
    std::printf("(the datafile was made in %.2f s; both outputs hold the same %d values)\n", madeSeconds,
                rows * columns);
    std::printf("                                  wall time   cpu time   peak memory    query   workbook\n");
    std::printf("  ours (whole process)           %8.3f s %8.3f s  %7.1f MiB  %6.3f s  %6.3f s\n", ours.seconds,
                ours.cpuSeconds, ours.peakKiB / 1024.0, ours.querySeconds, ours.workbookSeconds);
    std::printf("  openpyxl + sqlite3 (python3)   %8.3f s %8.3f s  %7.1f MiB  %6.3f s  %6.3f s\n", theirs.seconds,
                theirs.cpuSeconds, theirs.peakKiB / 1024.0, theirs.querySeconds, theirs.workbookSeconds);
    std::printf("speed-up                         %8.1f x %8.1f x\n", theirs.seconds / ours.seconds,
                theirs.cpuSeconds / ours.cpuSeconds);
    std::printf("  (an idle process of ours: %.1f MiB)\n", idle.peakKiB / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "--run" && argc == 5)
            return runOnce(QString::fromLocal8Bit(argv[2]), std::atoll(argv[3]), argv[4]);
        if (mode == "--idle")
            return 0;
        if (mode == "--make" && argc == 3) { // a library to profile "--run" on; prints the report's ID
            double madeSeconds = 0;
            std::printf("%lld\n", static_cast<long long>(makeLibrary(QString::fromLocal8Bit(argv[2]), madeSeconds)));
            return 0;
        }
        return benchmark(argc > 1 ? std::max(1, std::atoi(argv[1])) : 3);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
