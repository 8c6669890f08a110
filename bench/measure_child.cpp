// Runs a program as its own child and reports what that child alone cost: its CPU time and its peak
// resident memory. On Linux a process started straight from a benchmark carries the benchmark's
// own peak into its figures (exec records the high-water mark of the address space it leaves), so
// the benchmarks start this small program, which forks and execs the measured one from the few
// megabytes of its own.
//
//   measure_child <program> [arguments...]
//
// Writes "<cpu seconds> <peak KiB>" to descriptor 3, which the measured program does not inherit,
// and ends with the program's exit status (127 when it cannot be started).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2 || fcntl(3, F_SETFD, FD_CLOEXEC) != 0)
        return 127;
    const pid_t child = fork();
    if (child < 0)
        return 127;
    if (child == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return 127;
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    dprintf(3, "%.6f %ld\n", cpu, usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
