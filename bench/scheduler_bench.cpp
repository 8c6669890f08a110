// Benchmark of the scheduler's tick (reporter/automation/Scheduler) with the list full: 500
// monthly schedules at 500 different minutes, plus the compaction and the backup, none of whose days
// comes in the month measured, so every due minute tests its 502 jobs and runs none. Prints the mean
// time of the 30-second ticks of a month, of a tick that examines a day that a manual run held back,
// and of the ticks after the clock was set back a year.
//
//   scheduler_bench [ticks]     # default 86400: a month of 30-second ticks
#include "platform/os/Clock.h"
#include "reporter/automation/Scheduler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Elapsed = std::chrono::steady_clock::duration;

double microseconds(const Elapsed& elapsed, long count)
{
    return std::chrono::duration<double, std::micro>(elapsed).count() / static_cast<double>(count);
}

} // namespace

int main(int argc, char** argv)
{
    const long ticks = argc > 1 ? std::max(1L, std::atol(argv[1])) : 86400;
    reporter::Module1 module;
    module.strDataLocation = "/srv/Tabularix_Data";
    for (int k = 0; k < reporter::Schedules::maxSchedules; ++k) {
        reporter::ScheduleEntry entry;
        entry.strFileName = QStringLiteral("R%1.xlsx").arg(k);
        entry.strFreq = "Every month";
        entry.strDay = "31";
        entry.strTime = QTime(0, 0).addSecs(k * 120).toString("hh:mm");
        entry.intID = k + 1;
        module.schedules.entries.push_back(entry);
    }
    module.settings.strCpctFreq = module.settings.strBackupFreq = "Every month";
    module.settings.strCpctDate = module.settings.strBackupDate = "31";
    module.settings.strCpctTime = "03:01";
    module.settings.strBackupTime = "03:03";
    bool held = false;
    reporter::ScheduledJobs jobs;
    jobs.manualRunInProgress = [&held] { return held; };
    // From 1 April: the month's ticks never reach a 31st.
    platform::FixedClock clock(QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    reporter::Scheduler scheduler(module, clock, jobs, {});

    auto start = std::chrono::steady_clock::now();
    for (long tick = 0; tick < ticks; ++tick) {
        clock.advanceSeconds(30);
        scheduler.tick();
    }
    const double month = microseconds(std::chrono::steady_clock::now() - start, ticks);

    const long days = 20;
    Elapsed heldDays{};
    clock.set(QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    scheduler.reset();
    for (long day = 0; day < days; ++day) {
        held = true;
        scheduler.tick();
        clock.advanceSeconds(24 * 60 * 60);
        held = false;
        start = std::chrono::steady_clock::now();
        scheduler.tick();
        heldDays += std::chrono::steady_clock::now() - start;
    }

    clock.set(clock.now().addYears(-1));
    const long backTicks = std::min(ticks, 2880L);
    start = std::chrono::steady_clock::now();
    for (long tick = 0; tick < backTicks; ++tick) {
        clock.advanceSeconds(30);
        scheduler.tick();
    }
    const double back = microseconds(std::chrono::steady_clock::now() - start, backTicks);

    std::printf("scheduler tick, 500 schedules + compaction + backup:\n");
    std::printf("  30-second ticks (mean of %ld):          %9.2f us\n", ticks, month);
    std::printf("  a day held back, examined in one tick:  %9.2f us (mean of %ld)\n", microseconds(heldDays, days),
                days);
    std::printf("  ticks after the clock went back a year: %9.2f us (mean of %ld)\n", back, backTicks);
    return 0;
}
