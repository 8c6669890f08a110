#pragma once
// A benchmark's child process run to its end, with what it cost: wall time, CPU time and peak memory.
// It is started through measure_child (TABULARIX_MEASURE_CHILD), so that its peak is its own and not
// the benchmark's.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

struct ProcessFigures {
    double seconds = 1e9;    // wall time
    double cpuSeconds = 1e9; // user and system time
    long peakKiB = 0;
};

// Runs `arguments` (the program first; "/proc/self/exe" is this benchmark) with its standard output
// discarded; throws when it cannot be started or does not end with status 0.
inline ProcessFigures measureProcess(std::vector<std::string> arguments)
{
    if (arguments.front() == "/proc/self/exe") {
        char self[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
        if (length <= 0 || length >= static_cast<ssize_t>(sizeof self))
            throw std::runtime_error("cannot find this benchmark's own program");
        arguments.front().assign(self, static_cast<std::size_t>(length));
    }
    std::vector<char*> argv{const_cast<char*>(TABULARIX_MEASURE_CHILD)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int figuresPipe[2];
    if (pipe2(figuresPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    const auto start = std::chrono::steady_clock::now();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, figuresPipe[1], 3);
    pid_t child = 0;
    const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(figuresPipe[1]);
    if (started != 0) {
        close(figuresPipe[0]);
        throw std::runtime_error("cannot start " + arguments.front());
    }
    int status = 0;
    const bool waited = waitpid(child, &status, 0) == child;
    const auto stop = std::chrono::steady_clock::now();
    char figures[64] = {};
    const ssize_t read = ::read(figuresPipe[0], figures, sizeof figures - 1);
    close(figuresPipe[0]);
    if (!waited)
        throw std::runtime_error("lost the child " + arguments.front());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments.front() + " " + arguments.at(1) + " failed");
    ProcessFigures result;
    result.seconds = std::chrono::duration<double>(stop - start).count();
    if (read <= 0 || std::sscanf(figures, "%lf %ld", &result.cpuSeconds, &result.peakKiB) != 2)
        throw std::runtime_error("no figures for " + arguments.front());
    return result;
}
