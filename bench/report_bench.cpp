// Benchmarks of a report run, each whole process, side by side with its peer in the same run:
//
// - table: an axis table of 2,000 rows x 50 columns (100,000 crossing cells, each the SUM of 10
//   values) filled from a datafile of 1,000,000 values and saved, against a python3 script that reads
//   the same sums with one grouped sqlite3 query and writes them with openpyxl, and against the floor:
//   one scan of the rows by the sqlite3 shell (the value and both labels of each, summed and compared
//   into constant memory) plus writing the same cells as one stream of sheet XML and deflating it. Checks that both reports hold the same 100,000 values.
// - sum: a single cell that takes the SUM of 10,000,000 values (100 imports of 100,000), against the
//   sqlite3 shell's SUM of the same rows. Checks that both give the same total.
//
// Each prints the best of a few rounds, the query and workbook times apart, and peak resident memory.
//
//   report_bench [rounds] [table|sum]                  both cases when none is named
//   report_bench --make <folder>                       the table's library in <folder>, or
//   report_bench --make-sum <folder>                   the sum's, for profiling (prints ID and form):
//   report_bench --run <folder>/Tabularix_Data <ID> <form file name> <timings file>
//
// The python3 with openpyxl is the one found at configure time; TABULARIX_PYTHON overrides it; the
// sqlite3 shell is the one on the PATH at configure time (TABULARIX_BENCH_SQLITE3).
#include "bench/MeasuredProcess.h"
#include "library/LibraryPaths.h"
#include "library/ValueText.h"
#include "platform/db/Database.h"
#include "platform/os/Clock.h"
#include "platform/os/FileCopy.h"
#include "platform/workbook/CellReference.h"
#include "platform/workbook/Workbook.h"
#include "reporter/automation/UnattendedDialogs.h"
#include "reporter/core/ReportRun.h"

#include <QDir>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int rows = 2000;
constexpr int columns = 50;
constexpr int imports = 10;
const QString formName = QStringLiteral("Bench.xlsx");
const QString dataFormName = QStringLiteral("Shop.xlsx");
// The single-cell sum: 100 imports of 100,000 values.
constexpr int sumImports = 100;
constexpr int sumValuesPerImport = 100'000;
const QString sumFormName = QStringLiteral("Sum.xlsx");
const QString sumDataFormName = QStringLiteral("Meter.xlsx");

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The child process: the report run of the scheduled driver, phase by phase, its phase times
// written into `timings`: the query part (the fill: reading the values and writing the cells into
// the open workbook) and the workbook part (opening the form and saving it).
int runOnce(const QString& location, std::int64_t reportId, const QString& form, const std::string& timings)
{
    reporter::Module1 module;
    module.strDataLocation = location;
    const reporter::ReportRequest request{location + "/Report_Forms/" + form, location + "/Reports/" + form, form,
                                          reportId};
    const platform::SystemClock clock;
    reporter::UnattendedDialogs messages; // standard error alone

    const auto start = Clock::now();
    reporter::ReportRun run(module, clock, messages);
    run.open(request);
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

// Registers `form` with one data entry, the given [DataArea] fields after its FormID and DataNo 1.
std::int64_t registerReport(const QString& location, const QString& form, const std::string& entryFields,
                            const std::string& entryValues)
{
    platform::Database db(library::toPath(location + "/report.mdb"));
    platform::Statement formRow =
        db.prepare("INSERT INTO [Form] ([FileName], [Date], [Time]) VALUES (?, '2024/01/20', '09:00:00')");
    formRow.bind(1, form.toStdString());
    formRow.run();
    const std::int64_t id = db.lastInsertId();
    platform::Statement area = db.prepare("INSERT INTO [DataArea] ([FormID], [DataNo], " + entryFields +
                                          ") VALUES (?, 1, " + entryValues + ")");
    area.bind(1, id);
    area.run();
    return id;
}

std::int64_t registerTableReport(const QString& location)
{
    return registerReport(location, formName,
                          "[SingleArea], [WorkSheet], [TargetArea_from], [TargetArea_to], [DataFrom], [DataName], "
                          "[DataFunction], [FillDirection], [ParaX_ReadRefer], [ParaX_Sort], [ParaX_Name], "
                          "[ParaX_from], [ParaX_to], [ParaY_ReadRefer], [ParaY_Sort], [ParaY_Name], [ParaY_from], "
                          "[ParaY_to], [ParaX_Period], [ParaY_Period], [DateQuery_Period]",
                          "'A', 'Report', 'B2', 'AY2001', '" + dataFormName.toStdString() +
                              "', 'Value', 'SUM', 'DR', 'Refer', 'None', '-Parameter_X1-Item', 'B1', 'AY1', "
                              "'Refer', 'None', '-Parameter_Y1-Day', 'A2', 'A2001', 'NA', 'NA', 'NA'");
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

// The folders and report.mdb of a data library in `folder`; returns its location.
QString makeLibraryFolders(const QString& folder)
{
    const QString location = folder + "/Tabularix_Data";
    for (const char* sub : {"/Database", "/Report_Forms", "/Reports"})
        QDir().mkpath(location + sub);
    platform::copyFile(library::toPath(QStringLiteral(TABULARIX_RESOURCE_DIR) + "/report.mdb"),
                       library::toPath(location + "/report.mdb"));
    return location;
}

void makeForm(const QString& location, const QString& form, int formRows, int formColumns)
{
    runScript(pythonProgram() + " " + TABULARIX_BENCH_DIR + "/report_bench_make.py '" +
              (location + "/Report_Forms/" + form).toStdString() + "' " + std::to_string(formRows) + " " +
              std::to_string(formColumns));
}

// The library of the table benchmark in `folder`: the report form, the datafile and the report
// definition. Returns the report's ID.
std::int64_t makeLibrary(const QString& folder, double& madeSeconds)
{
    const QString location = makeLibraryFolders(folder);
    makeForm(location, formName, rows, columns);
    const auto madeStart = Clock::now();
    makeDatafile(QStringLiteral(TABULARIX_RESOURCE_DIR), location + "/Database/" + dataFormName + ".mdb");
    madeSeconds = since(madeStart);
    return registerTableReport(location);
}

std::string sqliteShell()
{
    return TABULARIX_BENCH_SQLITE3;
}

std::string readFile(const std::string& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The floor's second half: the table's cells written as one stream of sheet XML (numbers in their
// shortest form) and deflated at the workbook layer's level, in this process; best of `rounds`.
double sheetWriteFloor(const std::vector<double>& table, int rounds)
{
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        std::string xml = "<worksheet><sheetData>";
        char number[32];
        for (int y = 0; y < rows; ++y) {
            xml += "<row r=\"" + std::to_string(y + 2) + "\">";
            for (int x = 0; x < columns; ++x) {
                xml += "<c r=\"" + platform::cellReference(y + 2, x + 2) + "\"><v>";
                const auto end =
                    std::to_chars(number, number + sizeof number, table[static_cast<std::size_t>(y * columns + x)]).ptr;
                xml.append(number, end);
                xml += "</v></c>";
            }
            xml += "</row>";
        }
        xml += "</sheetData></worksheet>";
        std::vector<unsigned char> deflated(compressBound(static_cast<uLong>(xml.size())));
        uLongf size = static_cast<uLongf>(deflated.size());
        if (compress2(deflated.data(), &size, reinterpret_cast<const Bytef*>(xml.data()),
                      static_cast<uLong>(xml.size()), 1) != Z_OK)
            throw std::runtime_error("deflate failed");
        best = std::min(best, since(start));
    }
    return best;
}

int tableBenchmark(int rounds)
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
    Run ours, theirs, shell;
    for (int round = 0; round < rounds; ++round) {
        QDir(location + "/Reports/" + formName).removeRecursively();
        Run own = measure({"/proc/self/exe", "--run", location.toStdString(), std::to_string(reportId),
                           formName.toStdString(), ourTimings});
        readTimings(ourTimings, own);
        Run script = measure({python, benchDir + "/report_bench_openpyxl.py", form.toStdString(),
                              datafile.toStdString(), theirOutput, theirTimings});
        readTimings(theirTimings, script);
        keepBest(ours, own);
        keepBest(theirs, script);
        // One scan that reads the value and both labels of every row, into constant memory.
        keepBest(shell, measure({sqliteShell(), "-readonly", datafile.toStdString(),
                                 "SELECT SUM([Data]), MAX([Parameter_X1]), MAX([Parameter_Y1]) FROM [Data] "
                                 "WHERE [DataName]='Value'"}));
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
    const double writeFloor = sheetWriteFloor(ourTable, std::max(rounds, 3));
    const double floor = shell.seconds + writeFloor;

    std::printf("report of %d x %d crossing cells, each the SUM of %d values (%d [Data] rows), best of %d rounds\n",
                rows, columns, imports, rows * columns * imports, rounds);
    std::printf("(the datafile was made in %.2f s; both outputs hold the same %d values)\n", madeSeconds,
                rows * columns);
    std::printf("                                  wall time   cpu time   peak memory    query   workbook\n");
    std::printf("  ours (whole process)           %8.3f s %8.3f s  %7.1f MiB  %6.3f s  %6.3f s\n", ours.seconds,
                ours.cpuSeconds, ours.peakKiB / 1024.0, ours.querySeconds, ours.workbookSeconds);
    std::printf("  openpyxl + sqlite3 (python3)   %8.3f s %8.3f s  %7.1f MiB  %6.3f s  %6.3f s\n", theirs.seconds,
                theirs.cpuSeconds, theirs.peakKiB / 1024.0, theirs.querySeconds, theirs.workbookSeconds);
    std::printf("  floor: the sqlite3 shell's scan %.3f s + sheet XML and deflate %.3f s = %.3f s\n",
                shell.seconds, writeFloor, floor);
    std::printf("speed-up                         %8.1f x %8.1f x\n", theirs.seconds / ours.seconds,
                theirs.cpuSeconds / ours.cpuSeconds);
    std::printf("ours / floor                     %8.2f x\n", ours.seconds / floor);
    std::printf("  (an idle process of ours: %.1f MiB)\n", idle.peakKiB / 1024.0);
    return 0;
}

// 100 imports of the same 100,000 values of the data name Value, quarters so that every total is
// exact: the first import's rows are made, the others copied from them.
void makeSumDatafile(const QString& file)
{
    platform::copyFile(library::toPath(QStringLiteral(TABULARIX_RESOURCE_DIR) + "/data.mdb"), library::toPath(file));
    platform::Database db(library::toPath(file));
    platform::Transaction transaction(db);
    platform::Statement control = db.prepare("INSERT INTO [ControlTable] ([Date/Time]) VALUES (?)");
    platform::Statement first = db.prepare(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
        "INSERT INTO [Data] ([FormID], [RegID], [DataName], [DataNo], [Data]) "
        "SELECT 1, ?, 'Value', 1, printf('%g', (i * 104729 % 40000) / 4.0) FROM n");
    platform::Statement copy = db.prepare("INSERT INTO [Data] ([FormID], [RegID], [DataName], [DataNo], [Data]) "
                                          "SELECT [FormID], ?, [DataName], [DataNo], [Data] FROM [Data] WHERE [RegID]=?");
    std::int64_t firstImport = 0;
    for (int i = 0; i < sumImports; ++i) {
        char date[32];
        std::snprintf(date, sizeof date, "2024/%02d/%02d 08:00:00", 1 + i / 28, 1 + i % 28);
        control.bind(1, date);
        control.run();
        control.reset();
        const std::int64_t regId = db.lastInsertId();
        if (i == 0) {
            firstImport = regId;
            first.bind(1, sumValuesPerImport).bind(2, regId);
            first.run();
        } else {
            copy.bind(1, regId).bind(2, firstImport);
            copy.run();
            copy.reset();
        }
    }
    transaction.commit();
}

// The library of the single-cell sum in `folder`; returns the report's ID.
std::int64_t makeSumLibrary(const QString& folder, double& madeSeconds)
{
    const QString location = makeLibraryFolders(folder);
    makeForm(location, sumFormName, 1, 1);
    const auto madeStart = Clock::now();
    makeSumDatafile(location + "/Database/" + sumDataFormName + ".mdb");
    madeSeconds = since(madeStart);
    return registerReport(
        location, sumFormName,
        "[SingleArea], [WorkSheet], [TargetArea_from], [TargetArea_to], [DataFrom], [DataName], [DataFunction], "
        "[ParaX_ReadRefer], [ParaY_ReadRefer], [DateQuery_Period]",
        "'S', 'Report', 'B2', '-', '" + sumDataFormName.toStdString() + "', 'Value', 'SUM', 'None', 'None', 'NA'");
}

int sumBenchmark(int rounds)
{
    QTemporaryDir dir;
    double madeSeconds = 0;
    const std::int64_t reportId = makeSumLibrary(dir.path(), madeSeconds);
    const QString location = dir.path() + "/Tabularix_Data";
    const QString datafile = location + "/Database/" + sumDataFormName + ".mdb";

    const std::string ourTimings = dir.filePath("ours.txt").toStdString();
    const std::string shellOutput = dir.filePath("shell.txt").toStdString();
    Run ours, shell;
    for (int round = 0; round < rounds; ++round) {
        QDir(location + "/Reports/" + sumFormName).removeRecursively();
        Run own = measure({"/proc/self/exe", "--run", location.toStdString(), std::to_string(reportId),
                           sumFormName.toStdString(), ourTimings});
        readTimings(ourTimings, own);
        keepBest(ours, own);
        keepBest(shell, measure({sqliteShell(), "-readonly", "-cmd", ".output " + shellOutput, datafile.toStdString(),
                                 "SELECT SUM([Data]) FROM [Data] WHERE [DataName]='Value'"}));
    }
    const Run idle = measure({"/proc/self/exe", "--idle"});

    const QStringList saved = QDir(location + "/Reports/" + sumFormName).entryList(QDir::Files);
    if (saved.size() != 1)
        throw std::runtime_error("the report run saved no single workbook");
    const auto workbook =
        platform::Workbook::open(library::toPath(location + "/Reports/" + sumFormName + "/" + saved[0]));
    const platform::Cell cell = workbook->sheet("Report").cell(2, 2);
    const std::string shellText = readFile(shellOutput);
    const auto shellTotal = library::parseNumber(std::string_view(shellText).substr(0, shellText.find('\n')));
    if (cell.kind != platform::CellKind::Number || !shellTotal || cell.number != *shellTotal) {
        std::cerr << "the totals differ: ours " << cell.number << ", the shell's " << shellText << '\n';
        return 1;
    }

    std::printf("\nreport of one cell, the SUM of %d values (%d imports), best of %d rounds\n",
                sumImports * sumValuesPerImport, sumImports, rounds);
    std::printf("(the datafile was made in %.2f s; both give the total %.17g)\n", madeSeconds, cell.number);
    std::printf("                                  wall time   cpu time   peak memory    query   workbook\n");
    std::printf("  ours (whole process)           %8.3f s %8.3f s  %7.1f MiB  %6.3f s  %6.3f s\n", ours.seconds,
                ours.cpuSeconds, ours.peakKiB / 1024.0, ours.querySeconds, ours.workbookSeconds);
    std::printf("  sqlite3 shell's SUM            %8.3f s %8.3f s  %7.1f MiB\n", shell.seconds, shell.cpuSeconds,
                shell.peakKiB / 1024.0);
    std::printf("ours / shell                     %8.2f x %8.2f x\n", ours.seconds / shell.seconds,
                ours.cpuSeconds / shell.cpuSeconds);
    std::printf("  (an idle process of ours: %.1f MiB)\n", idle.peakKiB / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "--run" && argc == 6)
            return runOnce(QString::fromLocal8Bit(argv[2]), std::atoll(argv[3]), QString::fromLocal8Bit(argv[4]),
                           argv[5]);
        if (mode == "--idle")
            return 0;
        if ((mode == "--make" || mode == "--make-sum") && argc == 3) { // a library to profile "--run" on
            double madeSeconds = 0;
            const QString folder = QString::fromLocal8Bit(argv[2]);
            const std::int64_t id = mode == "--make" ? makeLibrary(folder, madeSeconds) : makeSumLibrary(folder, madeSeconds);
            std::printf("report ID %lld, form %s\n", static_cast<long long>(id),
                        (mode == "--make" ? formName : sumFormName).toStdString().c_str());
            return 0;
        }
        const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
        const std::string which = argc > 2 ? argv[2] : "";
        int status = 0;
        if (which.empty() || which == "table")
            status = tableBenchmark(rounds);
        if (status == 0 && (which.empty() || which == "sum"))
            status = sumBenchmark(rounds);
        return status;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
