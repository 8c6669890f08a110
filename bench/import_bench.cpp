// Benchmark of the workbook import: a workbook of 2,000 rows x 50 numbers with one label row and one
// label column (100,000 data cells) imported into a fresh datafile, whole process, side by side with
// a python3 script that reads the same block with openpyxl and inserts the same rows with sqlite3 in
// one transaction. The import runs twice: as a process of its own that calls the import alone, and
// as the built Tabularix_Encoder with the workbook on its command line (start-up, archive copy and
// all). Prints the best of a few rounds of each, their ratio, and each process's peak
// resident memory beside the size of the unpacked sheet.
//
//   import_bench [rounds]
//
// The python3 with openpyxl is the one found at configure time; TABULARIX_PYTHON overrides it.
#include "bench/MeasuredProcess.h"
#include "importer/core/WorkbookImport.h"
#include "library/Datafile.h"
#include "library/FormsCatalogue.h"
#include "library/LibraryPaths.h"
#include "platform/db/Database.h"
#include "platform/os/FileCopy.h"
#include "platform/os/FreedMemory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int rows = 2000;
constexpr int columns = 50;
const QString formName = QStringLiteral("Bench.xlsx");

// The child's dialogs: a failure message goes to standard error and is answered with OK.
class PrintingDialogs : public platform::Dialogs {
public:
    platform::Answer message(const QString& text, platform::Icon, platform::Buttons, const QString&) override
    {
        std::cerr << text.toStdString() << '\n';
        return platform::Answer::Ok;
    }
    QString chooseFolder(const QString&) override { return {}; }
    QString chooseFile(const QString&, const QString&) override { return {}; }
    QString prompt(const QString&, const QString&, const QString&, bool* ok) override
    {
        *ok = false;
        return {};
    }
};

// The child process: one import, exit status 0 when it landed.
int importOnce(const QString& location, const QString& workbook)
{
    platform::keepFreedMemory(); // as the program does

    PrintingDialogs dialogs;
    encoder::WorkbookImport importer(location, dialogs);
    const QDateTime at(QDate(2024, 1, 2), QTime(3, 4, 5));
    return importer.RWData(workbook, formName, at) ? 0 : 1;
}

using Run = ProcessFigures;

void writeText(const QString& file, const QString& text)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) != text.toUtf8().size())
        throw std::runtime_error("cannot write " + file.toStdString());
}

std::string capture(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    if (pclose(pipe) != 0)
        throw std::runtime_error(command + " failed");
    return output;
}

std::int64_t countRows(const std::filesystem::path& datafile, const char* condition)
{
    platform::Database db(datafile, platform::Database::Mode::ReadOnly);
    auto query = db.prepare(std::string("SELECT COUNT(*) FROM [Data] WHERE ") + condition);
    query.step();
    return query.integer(0);
}

int benchmark(int rounds)
{
    const char* overridden = std::getenv("TABULARIX_PYTHON");
    const std::string python = overridden && *overridden ? overridden : TABULARIX_BENCH_PYTHON;
    const std::string benchDir = TABULARIX_BENCH_DIR;
    const QString resources = QStringLiteral(TABULARIX_RESOURCE_DIR);

    QTemporaryDir dir;
    const QString workbook = dir.path() + "/" + formName;
    const long sheetBytes =
        std::stol(capture(python + " " + benchDir + "/workbook_bench_make.py '" + workbook.toStdString() + "' " +
                          std::to_string(rows) + " " + std::to_string(columns)));

    // A library with the form registered: the block B2:AY2001, labels on row 1 and in column A.
    const QString location = dir.path() + "/Tabularix_Data";
    QDir().mkpath(location + "/Database");
    QDir().mkpath(location + "/ExcelData");
    platform::copyFile(library::toPath(resources + "/forms.mdb"), library::toPath(location + "/forms.mdb"));
    const library::FormsCatalogue catalogue(location);
    library::DataArea area;
    area.formId = catalogue.addRegistration(formName, QDateTime::currentDateTime());
    area.dataNo = 1;
    area.dataName = QStringLiteral("Value");
    area.dataAreaWs = QStringLiteral("Data");
    area.dataAreaFrom = QStringLiteral("B2");
    area.dataAreaTo = QStringLiteral("AY2001");
    area.parameter(library::Parameter::X1).from = QStringLiteral("B1");
    area.parameter(library::Parameter::X1).to = QStringLiteral("AY1");
    area.parameter(library::Parameter::Y1).from = QStringLiteral("A2");
    area.parameter(library::Parameter::Y1).to = QStringLiteral("A2001");
    catalogue.addDataAreas({area});
    const library::Datafile datafile(location, formName);
    const std::filesystem::path pythonDatafile = library::toPath(dir.path() + "/python.mdb");

    // The program's own folders, as an earlier start left them: the library known, the first-run
    // set-up done. Every child inherits them; only the program reads them.
    const QString settings = dir.path() + "/settings";
    const QString runtime = dir.path() + "/runtime";
    QDir().mkpath(settings);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeText(settings + "/DataLocation.txt", location + "\r\n");
    writeText(settings + "/AddIn", {});
    qputenv("TABULARIX_SETTINGS", QFile::encodeName(settings));
    qputenv("TABULARIX_RESOURCES", QFile::encodeName(resources));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("QT_QPA_PLATFORM", "offscreen");

    Run ours{1e9, 1e9, 0};
    Run program{1e9, 1e9, 0};
    Run theirs{1e9, 1e9, 0};
    for (int round = 0; round < rounds; ++round) {
        datafile.createFromTemplate(resources);
        const Run started = measureProcess({TABULARIX_ENCODER_BINARY, workbook.toStdString()});
        program = {std::min(program.seconds, started.seconds), std::min(program.cpuSeconds, started.cpuSeconds),
                   std::max(program.peakKiB, started.peakKiB)};
        const std::int64_t landed = countRows(datafile.file(), "1");
        if (landed != std::int64_t{rows} * columns) {
            std::cerr << "wrong row count of the program: " << landed << '\n';
            return 1;
        }
        datafile.createFromTemplate(resources);
        platform::copyFile(library::toPath(resources + "/data.mdb"), pythonDatafile);
        const Run own = measureProcess({"/proc/self/exe", "--import", location.toStdString(), workbook.toStdString()});
        const Run script = measureProcess(
            {python, benchDir + "/import_bench_openpyxl.py", workbook.toStdString(), pythonDatafile.string()});
        ours = {std::min(ours.seconds, own.seconds), std::min(ours.cpuSeconds, own.cpuSeconds),
                std::max(ours.peakKiB, own.peakKiB)};
        theirs = {std::min(theirs.seconds, script.seconds), std::min(theirs.cpuSeconds, script.cpuSeconds),
                  std::max(theirs.peakKiB, script.peakKiB)};
    }
    const Run idle = measureProcess({"/proc/self/exe", "--idle"});

    const std::int64_t cells = std::int64_t{rows} * columns;
    const std::int64_t labelled =
        countRows(datafile.file(), "[Parameter_X1] IS NOT NULL AND [Parameter_Y1] IS NOT NULL");
    const std::int64_t scripted =
        countRows(pythonDatafile, "[Parameter_X1] IS NOT NULL AND [Parameter_Y1] IS NOT NULL");
    if (labelled != cells || scripted != cells) {
        std::cerr << "wrong row counts: ours " << labelled << ", script " << scripted << ", expected " << cells << '\n';
        return 1;
    }

    const double sheetMiB = sheetBytes / 1048576.0;
    std::printf("import of %d x %d cells with one X and one Y label block, best of %d rounds\n", rows, columns, rounds);
    std::printf("                                  wall time   cpu time   peak memory\n");
    std::printf("  ours (whole process)           %8.3f s %8.3f s  %7.1f MiB\n", ours.seconds, ours.cpuSeconds,
                ours.peakKiB / 1024.0);
    std::printf("  Tabularix_Encoder command line %8.3f s %8.3f s  %7.1f MiB\n", program.seconds, program.cpuSeconds,
                program.peakKiB / 1024.0);
    std::printf("  openpyxl + sqlite3 (python3)   %8.3f s %8.3f s  %7.1f MiB\n", theirs.seconds, theirs.cpuSeconds,
                theirs.peakKiB / 1024.0);
    std::printf("  speed-up                       %8.1f x %8.1f x\n", theirs.seconds / ours.seconds,
                theirs.cpuSeconds / ours.cpuSeconds);
    std::printf("  speed-up of the command line   %8.1f x %8.1f x\n", theirs.seconds / program.seconds,
                theirs.cpuSeconds / program.cpuSeconds);
    std::printf("  unpacked sheet XML              %8.1f MiB\n", sheetMiB);
    std::printf("  our peak / unpacked sheet       %8.1f   (%.1f without the %.1f MiB of an idle process)\n",
                ours.peakKiB / 1024.0 / sheetMiB, (ours.peakKiB - idle.peakKiB) / 1024.0 / sheetMiB,
                idle.peakKiB / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "--import" && argc == 4)
            return importOnce(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        if (mode == "--idle")
            return 0;
        return benchmark(argc > 1 ? std::max(1, std::atoi(argv[1])) : 3);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
