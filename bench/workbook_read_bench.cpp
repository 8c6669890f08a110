// Reads every cell of a 2,000 x 50 workbook (plus a label row and column) with our reader and
// with openpyxl in the same run, and prints cells per second and the ratio.
//
// The workbook is made at run time by workbook_bench_make.py (python3-openpyxl). The python3 with
// openpyxl is the one found at configure time; TABULARIX_PYTHON overrides it.
#include "platform/workbook/Workbook.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. run() passes it to posix_spawnp, so the python
// child sees the same environment variables as the benchmark.
extern char** environ;

namespace {

const std::filesystem::path benchDir = TABULARIX_BENCH_DIR;

std::string python()
{
    // A variable that is set but empty counts as unset, so an empty TABULARIX_PYTHON still gives
    // the python found at configure time.
    const char* overridden = std::getenv("TABULARIX_PYTHON");
    return overridden && *overridden ? overridden : TABULARIX_BENCH_PYTHON;
}

// Runs a program with an argument list (no shell) and gives its standard output.
std::string run(const std::vector<std::string>& arguments, const std::filesystem::path& outputFile)
{
    // The pointers borrow the strings in `arguments`, which outlive the spawn. posix_spawnp wants
    // non-const pointers and finds the end of the list by the closing nullptr.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sending the output to a file rather than a pipe lets the parent simply wait: no pipe can
    // fill up and block the child. Standard error is not redirected, so a python traceback still
    // reaches the terminal.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number directly, and `child` holds a process to wait for only
    // when that is 0.
    if (spawned != 0)
        throw std::runtime_error("cannot start " + arguments.front());
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status, so WIFEXITED is tested before WEXITSTATUS.
    // The message uses the second argument, so callers pass at least a program and a script.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments.front() + " " + arguments.at(1) + " failed");
    std::ifstream stream(outputFile);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

struct ReadResult {
    double seconds;
    long cells;
    double checksum;
};

// The clock covers opening the workbook as well as the cell loop, but not freeing it, since the
// elapsed time is taken before `workbook` goes out of scope. The checksum adds numbers and text
// lengths: a cell of 2.5 and a cell of "abc" give 5.5.
ReadResult readEveryCell(const std::filesystem::path& file)
{
    const auto start = std::chrono::steady_clock::now();
    const auto workbook = platform::Workbook::open(file);
    const platform::Sheet& sheet = workbook->sheet("Data");
    long cells = 0;
    double checksum = 0;
    // Rows and columns count from 1, and empty cells inside the used range are counted too. The
    // default workbook with its labels gives 2,001 x 51 = 102,051 cells.
    for (std::int32_t row = 1; row <= sheet.lastRow(); ++row) {
        for (std::int32_t column = 1; column <= sheet.lastColumn(); ++column) {
            const platform::Cell cell = sheet.cell(row, column);
            ++cells;
            if (cell.kind == platform::CellKind::Number)
                checksum += cell.number;
            else
                checksum += static_cast<double>(cell.text.size());
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return {elapsed.count(), cells, checksum};
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int columns = argc > 2 ? std::atoi(argv[2]) : 50;
    // mkdtemp writes the folder's final name over the X's, so this has to be a writable array and
    // not a pointer to a literal.
    char folderTemplate[] = "/tmp/tabularix-workbook-bench-XXXXXX";
    if (!mkdtemp(folderTemplate)) {
        std::cerr << "cannot make a temporary folder\n";
        return 1;
    }
    const std::filesystem::path folder = folderTemplate;
    const auto workbook = folder / "bench.xlsx";
    try {
        // The maker script prints the size of the sheet XML in bytes, which std::stol reads below:
        // 2097152 is shown as 2048 KiB. Output that is not a number throws and ends in the catch
        // block.
        const std::string sheetBytes = run({python(), (benchDir / "workbook_bench_make.py").string(), workbook.string(),
                                            std::to_string(rows), std::to_string(columns)},
                                           folder / "make.out");
        std::cout << "workbook: " << rows << " rows x " << columns << " numbers, a label row and column; sheet XML "
                  << std::stol(sheetBytes) / 1024 << " KiB, file " << std::filesystem::file_size(workbook) / 1024
                  << " KiB\n";

        // The start value of 1e9 seconds is there to be beaten by the first run. The fastest of
        // the seven is kept because other work on the machine can only slow a run down.
        ReadResult best{1e9, 0, 0};
        for (int i = 0; i < 7; ++i) {
            const ReadResult result = readEveryCell(workbook);
            if (result.seconds < best.seconds)
                best = result;
        }
        std::cout << "ours:               " << best.cells << " cells in " << best.seconds * 1000 << " ms, "
                  << static_cast<long>(best.cells / best.seconds) << " cells/s (best of 7)\n";

        // The script answers with groups of mode, seconds and cells, and reading stops at the
        // first group that does not parse. A group of 2 seconds and 100000 cells is shown as 2000
        // ms and 50000 cells/s.
        std::istringstream openpyxl(
            run({python(), (benchDir / "workbook_bench_openpyxl.py").string(), workbook.string(), "3"},
                folder / "openpyxl.out"));
        double fastest = 1e9;
        std::string mode;
        double seconds = 0;
        long cells = 0;
        while (openpyxl >> mode >> seconds >> cells) {
            // Pads the mode to ten characters so that the figures line up: a mode of 6 gets 4
            // spaces. The min keeps the unsigned subtraction from wrapping round for a longer
            // mode.
            std::cout << "openpyxl " << mode << ":" << std::string(10 - std::min<std::size_t>(10, mode.size()), ' ')
                      << cells << " cells in " << seconds * 1000 << " ms, " << static_cast<long>(cells / seconds)
                      << " cells/s (best of 3)\n";
            fastest = std::min(fastest, seconds);
        }
        // With 4 s for the faster openpyxl mode and 0.25 s for ours, the ratio shown is 16.
        std::cout << "ratio: ours is " << fastest / best.seconds << "x the faster openpyxl mode (target: 10x)\n";
    } catch (const std::exception& error) {
        std::cerr << "benchmark failed: " << error.what() << "\n";
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::filesystem::remove_all(folder);
    return 0;
}
