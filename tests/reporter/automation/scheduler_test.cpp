// The scheduler over a scripted clock: one table of clock scripts (the clock's readings, the jobs,
// the runs they give), then the jobs' own order, mail and failures, and the day and time rules.
#include "reporter/automation/Scheduler.h"

#include "reporter/automation/ScheduleList.h"
#include "reporter/core/ScheduleRules.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <stdexcept>

#include <sys/stat.h>

namespace reporter {
namespace {

// The scripts read the local clock of Europe/Berlin, whose daylight saving time some of them cross.
const bool berlin = [] {
    qputenv("TZ", "Europe/Berlin");
    tzset();
    return true;
}();

QDateTime reading(const char* text)
{
    const QDateTime at = QDateTime::fromString(QLatin1String(text), Qt::ISODate);
    EXPECT_TRUE(at.isValid()) << text;
    return at;
}

QString shown(const QDateTime& at)
{
    return at.toLocalTime().toString("yyyy-MM-dd hh:mm");
}

// ---- The clock scripts

struct Reading {
    const char* at;         // ISO 8601; without an offset, the local time of Europe/Berlin
    int passedSeconds = -1; // on the monotonic clock since the reading before; -1: as the clock moved
    bool held = false;      // a manual run holds scheduled runs back at this tick
    // Then suspended for this long (the monotonic clock stands still); -1: until the reading. The
    // clock is set to the reading after both.
    int suspendedSeconds = 0;
    bool restart = false; // the program ends and starts again at this reading, before its tick
    // The schedule list is changed before the tick (and the restart): "+Name hh:mm" adds a report due
    // every day at the top, "-Name" removes the report of that name.
    const char* edit = nullptr;
};

struct Job {
    const char* name; // "compaction", "backup", or a report
    const char* freq;
    const char* day;
    const char* time;
    int runsMinutes = 0;
    bool startsManualRun = false; // the user starts a manual run inside the job's waits
    // The program is ended while the job runs the first time, as at a shutdown: the job is not
    // made, and the next start (the next reading) finds the settings folder as it was then.
    bool endsProgram = false;
    // End is chosen while the job runs the first time: a compaction or backup is let finish, and the
    // next start finds the settings folder as it was when the program ended.
    bool endChosen = false;
    // The user changes the schedule list while the job runs the first time, as a reading's edit does.
    const char* edit = nullptr;
};

// Changes the schedule list as a reading's or a job's `edit` says.
void editList(Schedules& schedules, const char* edit, std::int64_t id)
{
    const QString change = QString::fromUtf8(edit);
    if (change.startsWith(u'-')) {
        const auto gone = std::find_if(schedules.entries.begin(), schedules.entries.end(),
                                       [&](const ScheduleEntry& entry) { return entry.strFileName == change.mid(1); });
        ASSERT_NE(gone, schedules.entries.end()) << edit;
        schedules.entries.erase(gone);
        return;
    }
    const QStringList added = change.mid(1).split(u' ');
    ASSERT_TRUE(change.startsWith(u'+') && added.size() == 2) << edit;
    ScheduleEntry entry;
    entry.strFileName = added[0];
    entry.strFreq = "Everyday";
    entry.strTime = added[1];
    entry.intID = id;
    schedules.entries.insert(schedules.entries.begin(), entry);
}

struct Script {
    const char* name;
    std::vector<Job> jobs;
    std::vector<Reading> readings; // the first is the program's start, and every one is a tick
    QStringList runs;              // each job as it ran: its name and the clock when it started
};

// 2024-03-04 is a Monday, 2024-03-09 a Saturday; daylight saving time ends on 2026-10-25 at 03:00
// (the clock goes back to 02:00) and begins on 2026-03-29 at 02:00 (the clock goes on to 03:00).
const Script scripts[] = {
    {"a job runs once, at the first tick of its minute",
     {{"A", "Everyday", "", "08:00"}},
     {{"2024-03-04T07:59:40"}, {"2024-03-04T08:00:10"}, {"2024-03-04T08:00:40"}, {"2024-03-04T08:01:10"}},
     {"A 2024-03-04 08:00"}},
    {"the start's own minute is examined, none before it",
     {{"Before", "Everyday", "", "07:00"}, {"Now", "Everyday", "", "08:00"}},
     {{"2024-03-04T08:00:50"}, {"2024-03-04T08:01:20"}},
     {"Now 2024-03-04 08:00"}},
    {"jobs of one minute: the reports in list order, then the compaction, then the backup",
     {{"backup", "Everyday", "", "08:00"},
      {"B", "Everyday", "", "08:00"},
      {"compaction", "Everyday", "", "08:00"},
      {"A", "Everyday", "", "08:00"}},
     {{"2024-03-04T07:59:50"}, {"2024-03-04T08:00:10"}},
     {"B 2024-03-04 08:00", "A 2024-03-04 08:00", "compaction 2024-03-04 08:00", "backup 2024-03-04 08:00"}},
    {"the minutes that pass while jobs run are examined after them, however deep",
     {{"A", "Everyday", "", "08:00", 4},
      {"B", "Everyday", "", "08:03", 7},
      {"C", "Everyday", "", "08:06"},
      {"D", "Everyday", "", "08:10"}},
     {{"2024-03-04T07:59:50"}, {"2024-03-04T08:00:20"}, {"2024-03-04T08:05:20"}, {"2024-03-04T08:13:20"}},
     {"A 2024-03-04 08:00", "B 2024-03-04 08:05", "C 2024-03-04 08:13", "D 2024-03-04 08:13"}},
    {"a busy window's thread runs the minutes it missed late, in time order",
     {{"A", "Everyday", "", "08:10"}, {"B", "Everyday", "", "08:00"}, {"compaction", "Everyday", "", "08:05"}},
     {{"2024-03-04T07:59:50"}, {"2024-03-04T08:20:10"}},
     {"B 2024-03-04 08:20", "compaction 2024-03-04 08:20", "A 2024-03-04 08:20"}},
    {"midnight: a job of 00:00 runs on the new date",
     {{"Monday", "Every week", "Mon", "00:00"}, {"Tuesday", "Every week", "Tue", "00:00"}},
     {{"2024-03-04T23:59:50"}, {"2024-03-05T00:00:10"}},
     {"Tuesday 2024-03-05 00:00"}},
    {"catching up after midnight tests each job against its own minute's date",
     {{"Long", "Every week", "Sat", "23:58", 5},
      {"Sat", "Every week", "Sat", "23:59"},
      {"Sun", "Every week", "Sun", "23:59"},
      {"Night", "Everyday", "", "00:02"}},
     {{"2024-03-09T23:57:50"}, {"2024-03-09T23:58:10"}, {"2024-03-10T00:04:10"}, {"2024-03-10T23:59:10"}},
     {"Long 2024-03-09 23:58", "Sat 2024-03-10 00:04", "Night 2024-03-10 00:04", "Sun 2024-03-10 23:59"}},
    {"day rules: a weekday by its name, case by case",
     {{"Mon", "Every week", "Mon", "09:00"},
      {"Tue", "Every week", "Tue", "09:00"},
      {"lower", "Every week", "mon", "09:00"},
      {"Fourth", "Every month", "4", "09:00"},
      {"Fifth", "Every month", "05", "09:00"}},
     {{"2024-03-04T08:59:50"}, {"2024-03-04T09:00:10"}, {"2024-03-05T09:00:10"}},
     {"Mon 2024-03-04 09:00", "Fourth 2024-03-04 09:00", "Tue 2024-03-05 09:00", "Fifth 2024-03-05 09:00"}},
    {"a leap year's 29 February runs day 29, no month day 31",
     {{"M29", "Every month", "29", "00:00"},
      {"M31", "Every month", "31", "00:00"},
      {"Thursday", "Every week", "Thu", "00:00"}},
     {{"2024-02-28T23:59:50"}, {"2024-02-29T00:00:10"}, {"2024-03-01T00:00:10"}},
     {"M29 2024-02-29 00:00", "Thursday 2024-02-29 00:00"}},
    {"a year without 29 February runs no day 29 in it",
     {{"M29", "Every month", "29", "00:00"}},
     {{"2023-02-28T23:59:50"}, {"2023-03-01T00:00:10"}},
     {}},
    {"a clock set back repeats no examined minute and examines those it had not",
     {{"A", "Everyday", "", "08:00"},
      {"B", "Everyday", "", "08:15"},
      {"C", "Everyday", "", "08:30"},
      {"D", "Everyday", "", "08:45"},
      {"E", "Everyday", "", "09:02"},
      {"F", "Everyday", "", "07:30"}},
     {{"2024-03-04T07:59:50"},
      {"2024-03-04T08:00:10"},
      {"2024-03-04T08:15:10"},
      {"2024-03-04T08:30:10"},
      {"2024-03-04T08:45:10"},
      {"2024-03-04T09:00:10"},
      {"2024-03-04T07:29:50", 30},
      {"2024-03-04T07:30:10"},
      {"2024-03-04T08:15:10"},
      {"2024-03-04T08:59:50"},
      {"2024-03-04T09:02:10"}},
     {"A 2024-03-04 08:00", "B 2024-03-04 08:15", "C 2024-03-04 08:30", "D 2024-03-04 08:45", "F 2024-03-04 07:30",
      "E 2024-03-04 09:02"}},
    {"a clock a year fast and then corrected runs the jobs of its new today and tomorrow",
     {{"A", "Everyday", "", "09:00"}},
     {{"2025-03-04T08:00:10"}, {"2024-03-04T08:00:40", 30}, {"2024-03-04T09:00:10"}, {"2024-03-05T09:00:10"}},
     {"A 2024-03-04 09:00", "A 2024-03-05 09:00"}},
    {"the end of daylight saving time runs the repeated hour's jobs once",
     {{"J", "Everyday", "", "02:30"}, {"K", "Everyday", "", "03:00"}, {"L", "Everyday", "", "02:10"}},
     {{"2026-10-25T02:09:50+02:00"},
      {"2026-10-25T02:10:10+02:00"},
      {"2026-10-25T02:30:10+02:00"},
      {"2026-10-25T02:59:50+02:00"},
      {"2026-10-25T02:00:20+01:00"},
      {"2026-10-25T02:10:10+01:00"},
      {"2026-10-25T02:30:10+01:00"},
      {"2026-10-25T03:00:10+01:00"}},
     {"L 2026-10-25 02:10", "J 2026-10-25 02:30", "K 2026-10-25 03:00"}},
    {"the start of daylight saving time runs the skipped hour's jobs at 03:00, once",
     {{"J", "Everyday", "", "02:30"}, {"K", "Everyday", "", "03:00"}},
     {{"2026-03-29T01:59:50+01:00"}, {"2026-03-29T03:00:10+02:00"}, {"2026-03-29T03:00:40+02:00"}},
     {"J 2026-03-29 03:00", "K 2026-03-29 03:00"}},
    {"a clock set three hours forward or more starts afresh at the new time",
     {{"A", "Everyday", "", "09:00"}, {"B", "Everyday", "", "12:00"}},
     {{"2024-03-04T08:59:30"}, {"2024-03-04T12:00:10", 20}},
     {"B 2024-03-04 12:00"}},
    {"a clock set exactly three hours forward starts afresh at the new time",
     {{"A", "Everyday", "", "10:00"}, {"B", "Everyday", "", "11:59"}},
     {{"2024-03-04T08:59:30"}, {"2024-03-04T11:59:50", 20}},
     {"B 2024-03-04 11:59"}},
    {"a clock set a second under three hours forward runs what it passed over, late",
     {{"A", "Everyday", "", "10:00"}, {"B", "Everyday", "", "11:59"}},
     {{"2024-03-04T08:59:30"}, {"2024-03-04T11:59:49", 20}},
     {"A 2024-03-04 11:59", "B 2024-03-04 11:59"}},
    {"a clock set exactly three hours back forgets the minutes it had examined",
     {{"A", "Everyday", "", "08:00"}},
     {{"2024-03-04T07:59:50"}, {"2024-03-04T08:00:10"}, {"2024-03-04T05:00:40", 30}, {"2024-03-04T08:00:10"}},
     {"A 2024-03-04 08:00", "A 2024-03-04 08:00"}},
    {"a clock set a second under three hours back repeats no examined minute",
     {{"A", "Everyday", "", "08:00"}},
     {{"2024-03-04T07:59:50"}, {"2024-03-04T08:00:10"}, {"2024-03-04T05:00:41", 30}, {"2024-03-04T08:00:10"}},
     {"A 2024-03-04 08:00"}},
    {"a machine suspended overnight does not catch up the night",
     {{"A", "Everyday", "", "23:00"}, {"B", "Everyday", "", "07:00"}},
     {{"2024-03-04T22:00:00"}, {.at = "2024-03-05T07:00:20", .passedSeconds = 30, .suspendedSeconds = -1}},
     {"B 2024-03-05 07:00"}},
    {"a wrong clock corrected after a busy spell still runs the minutes that passed before the step",
     {{"P", "Everyday", "", "08:05"}, {"Q", "Everyday", "", "09:00"}, {"R", "Everyday", "", "11:10"}},
     {{"2024-03-04T08:00:00"}, {"2024-03-04T11:10:10", 600}},
     {"P 2024-03-04 11:10", "R 2024-03-04 11:10"}},
    // The monotonic clock alone cannot tell a suspended machine from a clock set forward; the boot
    // clock, which runs on while the machine is suspended, can.
    {"a machine suspended for an hour does not catch up the hour",
     {{"A", "Everyday", "", "08:30"}, {"B", "Everyday", "", "09:00"}},
     {{"2024-03-04T08:00:00"}, {.at = "2024-03-04T09:00:20", .passedSeconds = 20, .suspendedSeconds = -1}},
     {"B 2024-03-04 09:00"}},
    {"a clock set an hour forward runs the hour's jobs once, late",
     {{"A", "Everyday", "", "08:30"}, {"B", "Everyday", "", "09:00"}},
     {{"2024-03-04T08:00:00"}, {"2024-03-04T09:00:20", 20}, {"2024-03-04T09:00:50"}},
     {"A 2024-03-04 09:00", "B 2024-03-04 09:00"}},
    {"a machine suspended for three days and then stepped 95 s by a time service catches up the step only",
     {{"N", "Everyday", "", "23:00"}, {"A", "Everyday", "", "07:59"}, {"B", "Everyday", "", "08:00"}},
     // Awake 20 s, suspended until 2024-03-07 07:58:35, then the clock is stepped to 08:00:10.
     {{"2024-03-04T09:00:00"}, {.at = "2024-03-07T08:00:10", .passedSeconds = 20, .suspendedSeconds = 255495}},
     {"A 2024-03-07 08:00", "B 2024-03-07 08:00"}},
    {"a clock set three days forward starts afresh at the new time",
     {{"N", "Everyday", "", "23:00"}, {"A", "Everyday", "", "07:59"}, {"B", "Everyday", "", "08:00"}},
     {{"2024-03-04T09:00:00"}, {"2024-03-07T08:00:10", 20}},
     {"B 2024-03-07 08:00"}},
    {"a clock stepped 95 s forward runs the minutes it passed over, once",
     {{"A", "Everyday", "", "08:00"}, {"B", "Everyday", "", "08:01"}},
     // The clock is stepped from 07:59:35 to 08:01:10 between the ticks of 07:59:20 and 07:59:50.
     {{"2024-03-04T07:59:20"}, {"2024-03-04T08:01:25", 30}, {"2024-03-04T08:01:55"}},
     {"A 2024-03-04 08:01", "B 2024-03-04 08:01"}},
    {"a clock set back by mistake and corrected five minutes later runs the minutes in between once",
     {{"A", "Everyday", "", "07:30"},
      {"B", "Everyday", "", "08:00"},
      {"C", "Everyday", "", "08:02"},
      {"D", "Everyday", "", "08:10"}},
     {{"2024-03-04T07:20:00"},
      {"2024-03-04T07:30:10"},
      {"2024-03-04T08:00:10"},
      {"2024-03-04T08:00:40"},
      {"2024-03-04T07:01:10", 30},
      {"2024-03-04T07:06:10"},
      {"2024-03-04T08:06:40", 30},
      {"2024-03-04T08:07:10"},
      {"2024-03-04T08:10:10"}},
     {"A 2024-03-04 07:30", "B 2024-03-04 08:00", "C 2024-03-04 08:06", "D 2024-03-04 08:10"}},
    {"a clock a day fast and then corrected runs the next real morning's job",
     {{"J", "Everyday", "", "07:15"}},
     {{"2024-03-03T07:00:00"},
      {"2024-03-03T07:15:10"},
      {"2024-03-03T08:15:10"},
      {"2024-03-02T08:15:40", 30},
      {"2024-03-03T07:14:50"},
      {"2024-03-03T07:15:10"}},
     {"J 2024-03-03 07:15", "J 2024-03-03 07:15"}},
    {"a clock a year fast and then corrected runs the real day a year later",
     {{"J", "Every month", "2", "07:15"}},
     {{"2027-03-02T07:00:00"},
      {"2027-03-02T07:15:10"},
      {"2027-03-02T08:15:10"},
      {"2026-03-02T08:15:40", 30},
      {"2026-04-02T07:15:10"},
      {"2026-05-02T07:15:10"},
      {"2026-06-02T07:15:10"},
      {"2026-07-02T07:15:10"},
      {"2026-08-02T07:15:10"},
      {"2026-09-02T07:15:10"},
      {"2026-10-02T07:15:10"},
      {"2026-11-02T07:15:10"},
      {"2026-12-02T07:15:10"},
      {"2027-01-02T07:15:10"},
      {"2027-02-02T07:15:10"},
      {"2027-03-02T07:15:10"}},
     {"J 2027-03-02 07:15", "J 2026-04-02 07:15", "J 2026-05-02 07:15", "J 2026-06-02 07:15", "J 2026-07-02 07:15",
      "J 2026-08-02 07:15", "J 2026-09-02 07:15", "J 2026-10-02 07:15", "J 2026-11-02 07:15", "J 2026-12-02 07:15",
      "J 2027-01-02 07:15", "J 2027-02-02 07:15", "J 2027-03-02 07:15"}},
    {"a restart 2 s after a run does not run it again",
     {{"A", "Everyday", "", "08:00"}},
     {{"2024-03-04T07:59:46"},
      {"2024-03-04T08:00:16"},
      {.at = "2024-03-04T08:00:18", .restart = true},
      {"2024-03-04T08:00:48"},
      {"2024-03-04T08:01:18"}},
     {"A 2024-03-04 08:00"}},
    {"a restart 30 s after a run does not run it again",
     {{"A", "Everyday", "", "08:00"}},
     {{"2024-03-04T07:59:46"}, {"2024-03-04T08:00:16"}, {.at = "2024-03-04T08:00:46", .restart = true}},
     {"A 2024-03-04 08:00"}},
    {"a restart 70 s after a run runs the new minute's jobs and not the run's",
     {{"A", "Everyday", "", "08:00"}, {"B", "Everyday", "", "08:01"}},
     {{"2024-03-04T07:59:46"},
      {"2024-03-04T08:00:16"},
      {.at = "2024-03-04T08:01:26", .restart = true},
      {"2024-03-04T08:01:56"}},
     {"A 2024-03-04 08:00", "B 2024-03-04 08:01"}},
    {"a start after a longer stop catches nothing up",
     {{"A", "Everyday", "", "08:00"}, {"B", "Everyday", "", "08:30"}, {"C", "Everyday", "", "09:00"}},
     {{"2024-03-04T07:59:50"}, {"2024-03-04T08:00:10"}, {.at = "2024-03-04T09:00:10", .restart = true}},
     {"A 2024-03-04 08:00", "C 2024-03-04 09:00"}},
    {"a start on a clock set back a little begins after the last run",
     {{"A", "Everyday", "", "08:00"}, {"B", "Everyday", "", "07:45"}, {"C", "Everyday", "", "08:01"}},
     {{"2024-03-04T07:59:50"},
      {"2024-03-04T08:00:10"},
      {.at = "2024-03-04T07:40:10", .passedSeconds = 30, .restart = true},
      {"2024-03-04T07:45:10"},
      {"2024-03-04T08:00:10"},
      {"2024-03-04T08:01:10"}},
     {"A 2024-03-04 08:00", "C 2024-03-04 08:01"}},
    {"a start after a wrong clock was corrected runs the real occurrences",
     {{"A", "Everyday", "", "08:00"}},
     {{"2025-03-04T07:59:50"}, {"2025-03-04T08:00:10"}, {.at = "2024-03-04T08:00:40", .restart = true}},
     {"A 2025-03-04 08:00", "A 2024-03-04 08:00"}},
    {"a clock 3 h 05 fast corrected while running, then a restart, runs the real morning's jobs",
     {{"A", "Everyday", "", "10:30"}, {"B", "Everyday", "", "07:36"}},
     {{"2024-03-04T10:29:50"},
      {"2024-03-04T10:30:10"},
      {"2024-03-04T07:25:40", 30},
      {.at = "2024-03-04T07:35:40", .restart = true},
      {"2024-03-04T07:36:10"},
      {"2024-03-04T10:30:10"}},
     {"A 2024-03-04 10:30", "B 2024-03-04 07:36", "A 2024-03-04 10:30"}},
    {"a clock a day fast corrected while running, then a restart the next real morning, runs its job",
     {{"J", "Everyday", "", "07:15"}},
     {{"2024-03-03T07:00:00"},
      {"2024-03-03T07:15:10"},
      {"2024-03-03T08:15:10"},
      {"2024-03-02T08:15:40", 30},
      {.at = "2024-03-03T07:14:50", .restart = true},
      {"2024-03-03T07:15:10"}},
     {"J 2024-03-03 07:15", "J 2024-03-03 07:15"}},
    {"a start over three hours behind its kept minute, then a restart within the minute, runs it once",
     {{"W", "Everyday", "", "11:05"}, {"A", "Everyday", "", "08:00"}},
     {{"2024-03-04T11:04:50"},
      {"2024-03-04T11:05:10"},
      {.at = "2024-03-04T08:00:10", .restart = true},
      {.at = "2024-03-04T08:00:40", .restart = true},
      {"2024-03-04T08:01:10"}},
     {"W 2024-03-04 11:05", "A 2024-03-04 08:00"}},
    {"a start exactly three hours behind its kept minute starts afresh",
     {{"W", "Everyday", "", "11:00"}, {"A", "Everyday", "", "08:00"}},
     {{"2024-03-04T10:59:50"}, {"2024-03-04T11:00:10"}, {.at = "2024-03-04T08:00:10", .restart = true}},
     {"W 2024-03-04 11:00", "A 2024-03-04 08:00"}},
    {"a start 2 h 59 behind its kept minute begins after it",
     {{"W", "Everyday", "", "10:59"}, {"A", "Everyday", "", "08:00"}, {"B", "Everyday", "", "11:00"}},
     {{"2024-03-04T10:58:50"},
      {"2024-03-04T10:59:10"},
      {.at = "2024-03-04T08:00:10", .restart = true},
      {"2024-03-04T11:00:10"}},
     {"W 2024-03-04 10:59", "B 2024-03-04 11:00"}},
    {"a restart after the first of three jobs makes the one cut short and the one after it",
     {{"A", "Everyday", "", "08:00"},
      {.name = "B", .freq = "Everyday", .day = "", .time = "08:00", .endsProgram = true},
      {"C", "Everyday", "", "08:00"}},
     {{"2024-03-04T07:59:50"},
      {"2024-03-04T08:00:10"},
      {.at = "2024-03-04T08:00:40", .restart = true},
      {"2024-03-04T08:01:10"}},
     {"A 2024-03-04 08:00", "B 2024-03-04 08:00", "C 2024-03-04 08:00"}},
    {"a restart after the reports makes the compaction cut short and the backup, not the reports",
     {{"backup", "Everyday", "", "08:00"},
      {"A", "Everyday", "", "08:00"},
      {.name = "compaction", .freq = "Everyday", .day = "", .time = "08:00", .endsProgram = true},
      {"B", "Everyday", "", "08:00"}},
     {{"2024-03-04T07:59:50"},
      {"2024-03-04T08:00:10"},
      {.at = "2024-03-04T08:00:40", .restart = true},
      {"2024-03-04T08:01:10"}},
     {"A 2024-03-04 08:00", "B 2024-03-04 08:00", "compaction 2024-03-04 08:00", "backup 2024-03-04 08:00"}},
    {"a restart later in the minute of a job cut short does not catch the minute up",
     {{"A", "Everyday", "", "08:00"},
      {.name = "B", .freq = "Everyday", .day = "", .time = "08:00", .endsProgram = true},
      {"C", "Everyday", "", "08:00"},
      {"D", "Everyday", "", "08:02"}},
     {{"2024-03-04T07:59:50"},
      {"2024-03-04T08:00:10"},
      {.at = "2024-03-04T08:01:40", .restart = true},
      {"2024-03-04T08:02:10"}},
     {"A 2024-03-04 08:00", "D 2024-03-04 08:02"}},
    {"a row removed above them while the minute's jobs run leaves the jobs after the running one to run",
     {{"Other", "Everyday", "", "17:00"},
      {.name = "A", .freq = "Everyday", .day = "", .time = "08:00", .edit = "-Other"},
      {"B", "Everyday", "", "08:00"},
      {"C", "Everyday", "", "08:00"}},
     {{"2024-03-04T07:59:50"}, {"2024-03-04T08:00:10"}, {"2024-03-04T08:00:40"}},
     {"A 2024-03-04 08:00", "B 2024-03-04 08:00", "C 2024-03-04 08:00"}},
    {"a row of the minute added at the top while its jobs run is made once, after the running one",
     {{.name = "A", .freq = "Everyday", .day = "", .time = "08:00", .edit = "+N 08:00"},
      {"B", "Everyday", "", "08:00"}},
     {{"2024-03-04T07:59:50"}, {"2024-03-04T08:00:10"}, {"2024-03-04T08:00:40"}},
     {"A 2024-03-04 08:00", "N 2024-03-04 08:00", "B 2024-03-04 08:00"}},
    {"a row of the minute added at the top between an end and a restart is made, and no job twice",
     {{"A", "Everyday", "", "08:00"},
      {.name = "B", .freq = "Everyday", .day = "", .time = "08:00", .endsProgram = true},
      {"C", "Everyday", "", "08:00"}},
     {{"2024-03-04T07:59:50"},
      {"2024-03-04T08:00:10"},
      {.at = "2024-03-04T08:00:40", .restart = true, .edit = "+N 08:00"},
      {"2024-03-04T08:01:10"}},
     {"A 2024-03-04 08:00", "N 2024-03-04 08:00", "B 2024-03-04 08:00", "C 2024-03-04 08:00"}},
    {"the first row removed between an end and a restart still makes the job cut short",
     {{"A", "Everyday", "", "08:00"},
      {.name = "B", .freq = "Everyday", .day = "", .time = "08:00", .endsProgram = true},
      {"C", "Everyday", "", "08:00"}},
     {{"2024-03-04T07:59:50"},
      {"2024-03-04T08:00:10"},
      {.at = "2024-03-04T08:00:40", .restart = true, .edit = "-A"},
      {"2024-03-04T08:01:10"}},
     {"A 2024-03-04 08:00", "B 2024-03-04 08:00", "C 2024-03-04 08:00"}},
    {"the row cut short removed between an end and a restart is not made, those after it are",
     {{"A", "Everyday", "", "08:00"},
      {.name = "B", .freq = "Everyday", .day = "", .time = "08:00", .endsProgram = true},
      {"C", "Everyday", "", "08:00"}},
     {{"2024-03-04T07:59:50"}, {"2024-03-04T08:00:10"}, {.at = "2024-03-04T08:00:40", .restart = true, .edit = "-B"}},
     {"A 2024-03-04 08:00", "C 2024-03-04 08:00"}},
    {"End during a scheduled compaction, then a restart within the minute, makes the backup only",
     {{"A", "Everyday", "", "08:00"},
      {.name = "compaction", .freq = "Everyday", .day = "", .time = "08:00", .endChosen = true},
      {"backup", "Everyday", "", "08:00"}},
     {{"2024-03-04T07:59:50"}, {"2024-03-04T08:00:10"}, {.at = "2024-03-04T08:00:40", .restart = true}},
     {"A 2024-03-04 08:00", "compaction 2024-03-04 08:00", "backup 2024-03-04 08:00"}},
    {"End during a scheduled backup, then a restart within the minute, makes nothing again",
     {{"A", "Everyday", "", "08:00"},
      {"compaction", "Everyday", "", "08:00"},
      {.name = "backup", .freq = "Everyday", .day = "", .time = "08:00", .endChosen = true}},
     {{"2024-03-04T07:59:50"},
      {"2024-03-04T08:00:10"},
      {.at = "2024-03-04T08:00:40", .restart = true},
      {"2024-03-04T08:01:10"}},
     {"A 2024-03-04 08:00", "compaction 2024-03-04 08:00", "backup 2024-03-04 08:00"}},
    {"End during a report ends at once: a restart within the minute makes it and the jobs after it",
     {{.name = "A", .freq = "Everyday", .day = "", .time = "08:00", .endChosen = true},
      {"compaction", "Everyday", "", "08:00"}},
     {{"2024-03-04T07:59:50"}, {"2024-03-04T08:00:10"}, {.at = "2024-03-04T08:00:40", .restart = true}},
     {"A 2024-03-04 08:00", "A 2024-03-04 08:00", "compaction 2024-03-04 08:00"}},
    {"a manual run holds scheduled runs back; they run in time order when it ends",
     {{"A", "Everyday", "", "08:00"}, {"B", "Everyday", "", "08:03"}, {"compaction", "Everyday", "", "08:02"}},
     {{"2024-03-04T07:59:50", -1, true},
      {"2024-03-04T08:00:10", -1, true},
      {"2024-03-04T08:05:10", -1, true},
      {"2024-03-04T08:06:10"}},
     {"A 2024-03-04 08:06", "compaction 2024-03-04 08:06", "B 2024-03-04 08:06"}},
    {"a manual run started inside a job holds the jobs after it, those of its own minute too",
     {{"A", "Everyday", "", "08:00", 1, true},
      {"B", "Everyday", "", "08:00"},
      {"compaction", "Everyday", "", "08:00"},
      {"C", "Everyday", "", "08:02"}},
     {{"2024-03-04T07:59:50"},
      {"2024-03-04T08:00:10"},
      {"2024-03-04T08:01:40", -1, true},
      {"2024-03-04T08:03:10"},
      {"2024-03-04T08:03:40"}},
     {"A 2024-03-04 08:00", "B 2024-03-04 08:03", "compaction 2024-03-04 08:03", "C 2024-03-04 08:03"}},
    {"the report chooser held open for a day gives each job once",
     {{"A", "Everyday", "", "09:00"}, {"B", "Everyday", "", "10:00"}},
     {{"2024-03-04T08:00:00"},
      {"2024-03-04T08:30:00", -1, true},
      {"2024-03-04T20:00:00", -1, true},
      {"2024-03-05T08:29:30", -1, true},
      {"2024-03-05T08:30:00"},
      {"2024-03-05T08:30:30"}},
     {"A 2024-03-05 08:30", "B 2024-03-05 08:30"}},
    {"a clock set forward while runs are held back still skips what it jumped over",
     {{"A", "Everyday", "", "08:01"}, {"B", "Everyday", "", "11:00"}, {"C", "Everyday", "", "12:00"}},
     {{"2024-03-04T08:00:00"}, {"2024-03-04T08:01:10", -1, true}, {"2024-03-04T12:00:10", 60}},
     {"A 2024-03-04 12:00", "C 2024-03-04 12:00"}},
    {"times, frequencies and days that can never be met never run",
     {{"short", "Everyday", "", "8:00"},
      {"sixty", "Everyday", "", "07:60"},
      {"Daily", "Daily", "", "08:00"},
      {"lower", "everyday", "", "08:00"},
      {"empty", "", "", "08:00"},
      {"weekday", "Every week", "15", "08:00"},
      {"month day", "Every month", "Mon", "08:00"}},
     {{"2024-03-04T07:59:50"}, {"2024-03-04T08:00:10"}, {"2024-03-04T09:00:10"}},
     {}},
};

TEST(SchedulerScripts, EveryOccurrenceRunsOnceInTimeOrder)
{
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        QTemporaryDir settings; // where each start finds what the one before it kept
        ASSERT_TRUE(settings.isValid());
        Module1 module;
        module.strDataLocation = "/srv/Tabularix_Data";
        platform::FixedClock clock(reading(script.readings.front().at));
        QStringList runs;
        QMap<QString, Job> jobOf;
        bool held = false;
        // What an ended program left in the settings folder, for the next start to find.
        const QString keptFile = settings.filePath("ExaminedMinute.txt");
        std::optional<std::optional<QByteArray>> leftKept;
        const auto end = [&] {
            QFile file(keptFile);
            leftKept = file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt;
        };
        bool endedOnce = false;
        bool editedOnce = false;
        std::int64_t lastId = 0;
        std::optional<Scheduler> scheduler;
        ScheduledJobs jobs;
        const auto run = [&](const QString& name) {
            if (leftKept)
                return; // the program has ended: what it still does counts for nothing
            const Job job = jobOf.value(name);
            if (job.endsProgram && !endedOnce) {
                endedOnce = true;
                end();
                return;
            }
            runs << name + u' ' + shown(clock.now());
            clock.advanceSeconds(60 * job.runsMinutes);
            held = held || job.startsManualRun;
            if (job.edit && !editedOnce) {
                editedOnce = true;
                editList(module.schedules, job.edit, ++lastId);
            }
            if (job.endChosen && !endedOnce) {
                endedOnce = true;
                scheduler->whenJobDone(end);
            }
        };
        jobs.manualRunInProgress = [&held] { return held; };
        jobs.registeredFileName = [&module](std::int64_t id) -> std::optional<QString> {
            for (const ScheduleEntry& entry : module.schedules.entries) {
                if (entry.intID == id)
                    return entry.strFileName;
            }
            return std::nullopt;
        };
        jobs.CreateScheduledReport = [&](const ReportRequest& request) -> std::optional<QString> {
            run(request.strReportFile);
            return std::nullopt;
        };
        jobs.MCompactNow_Click = [&] { run("compaction"); };
        jobs.RunScheduledBackup = [&] { run("backup"); };
        jobs.notify = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
        for (const Job& job : script.jobs) {
            const QString name = QLatin1String(job.name);
            jobOf[name] = job;
            if (name == u"compaction") {
                module.settings.strCpctFreq = job.freq;
                module.settings.strCpctTime = job.time;
                (module.settings.strCpctFreq == u"Every month" ? module.settings.strCpctDate
                                                               : module.settings.strCpctDay) = job.day;
            } else if (name == u"backup") {
                module.settings.strBackupFreq = job.freq;
                module.settings.strBackupTime = job.time;
                (module.settings.strBackupFreq == u"Every month" ? module.settings.strBackupDate
                                                                 : module.settings.strBackupDay) = job.day;
            } else {
                ScheduleEntry entry;
                entry.strFileName = name;
                entry.strFreq = job.freq;
                entry.strDay = job.day;
                entry.strTime = job.time;
                entry.intID = ++lastId;
                module.schedules.entries.push_back(entry);
            }
        }

        scheduler.emplace(module, clock, jobs, platform::fixedFolder(settings.path()));
        for (const Reading& next : script.readings) {
            const QDateTime at = reading(next.at);
            const qint64 passed = next.passedSeconds < 0
                                      ? std::max<qint64>(0, clock.now().secsTo(at) - std::max(0, next.suspendedSeconds))
                                      : next.passedSeconds;
            clock.advanceSeconds(passed);
            clock.suspendSeconds(next.suspendedSeconds < 0 ? std::max<qint64>(0, clock.now().secsTo(at))
                                                           : next.suspendedSeconds);
            clock.set(at);
            held = next.held;
            if (leftKept) {
                ASSERT_TRUE(next.restart) << "an ended program ticks at " << next.at;
                QFile::remove(keptFile);
                if (*leftKept)
                    writeFile(keptFile, **leftKept);
                leftKept.reset();
            }
            if (next.edit)
                editList(module.schedules, next.edit, ++lastId);
            if (next.restart)
                scheduler.emplace(module, clock, jobs, platform::fixedFolder(settings.path()));
            scheduler->tick();
        }
        EXPECT_EQ(runs, script.runs);
    }
}

// ---- The jobs of a tick

// The report catalogue of the tests: every schedule's ID registers its own file name.
QMap<std::int64_t, QString> catalogue;
std::int64_t nextId = 100;

ScheduleEntry schedule(QString file, QString freq, QString day, QString time, QString mail = {})
{
    ScheduleEntry entry;
    entry.intID = nextId++;
    catalogue[entry.intID] = file;
    entry.strFileName = std::move(file);
    entry.strFreq = std::move(freq);
    entry.strDay = std::move(day);
    entry.strTime = std::move(time);
    entry.strMailFile = std::move(mail);
    return entry;
}

QDateTime at(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second));
}

class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest()
    {
        module.strDataLocation = "/srv/Tabularix_Data";
        jobs.CreateScheduledReport = [this](const ReportRequest& request) -> std::optional<QString> {
            ran << "report " + request.strReportFile;
            requests.push_back(request);
            if (failingReports.contains(request.strReportFile))
                throw std::runtime_error("the template is missing");
            if (unsavedReports.contains(request.strReportFile))
                return std::nullopt;
            return "/saved/" + request.strReportFile;
        };
        jobs.MailReport = [this](const QString& mailFile, const QString& saved) {
            ran << "mail " + mailFile + " " + saved;
        };
        jobs.MCompactNow_Click = [this] { ran << "compaction"; };
        jobs.RunScheduledBackup = [this] { ran << "backup"; };
        jobs.notify = [this](const QString& message) { notified << message; };
        jobs.registeredFileName = [](std::int64_t id) -> std::optional<QString> {
            if (!catalogue.contains(id))
                return std::nullopt;
            return catalogue.value(id);
        };
    }

    // A tick at `when`, time having passed until then; what ran in it.
    QStringList tickAt(const QDateTime& when, bool* paused = nullptr)
    {
        clock.advanceSeconds(clock.now().secsTo(when));
        ran.clear();
        const bool met = scheduler.tick();
        if (paused != nullptr)
            *paused = met;
        return ran;
    }

    Module1 module;
    platform::FixedClock clock{at(4, 7, 59, 50)};
    ScheduledJobs jobs;
    Scheduler scheduler{module, clock, jobs, {}};
    QStringList ran;
    std::vector<ReportRequest> requests;
    QStringList notified;
    QStringList failingReports;
    QStringList unsavedReports;
};

TEST_F(SchedulerTest, EachReportIsFollowedByItsMailAndNamesItsOwnReport)
{
    module.schedules.entries = {schedule("A.xlsx", "Everyday", "", "08:00", "M240101-080000"),
                                schedule("B.xlsx", "Everyday", "", "09:00"),
                                schedule("C.xlsx", "Everyday", "", "08:00")};
    bool paused = false;
    EXPECT_EQ(tickAt(at(4, 8, 0, 5), &paused),
              (QStringList{"report A.xlsx", "mail M240101-080000 /saved/A.xlsx", "report C.xlsx"}));
    EXPECT_TRUE(paused);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].strReportFile, "A.xlsx");
    EXPECT_EQ(requests[0].intReportID, module.schedules.entries[0].intID);
    EXPECT_EQ(requests[1].strReportFormPath, "/srv/Tabularix_Data/Report_Forms/C.xlsx");
    EXPECT_EQ(requests[1].strReportFolder, "/srv/Tabularix_Data/Reports/C.xlsx");
    EXPECT_EQ(requests[1].strReportFile, "C.xlsx");
    EXPECT_EQ(requests[1].intReportID, module.schedules.entries[2].intID);
}

TEST_F(SchedulerTest, FiveHundredJobsOfOneMinuteRunInListOrder)
{
    QStringList expected;
    for (int k = 0; k < Schedules::maxSchedules; ++k) {
        const QString file = QStringLiteral("R%1.xlsx").arg(k);
        module.schedules.entries.push_back(schedule(file, "Everyday", "", "08:00"));
        expected << "report " + file;
    }
    EXPECT_EQ(tickAt(at(4, 8, 0, 5)), expected);
    EXPECT_EQ(tickAt(at(4, 8, 0, 35)), QStringList{});
}

TEST_F(SchedulerTest, AMetTimeWhoseDayRuleFailsStillPausesAndRunsNothing)
{
    module.schedules.entries = {schedule("Weekly.xlsx", "Every week", "Tue", "09:00")};
    bool paused = false;
    EXPECT_EQ(tickAt(at(4, 9, 0, 5), &paused), QStringList{});
    EXPECT_TRUE(paused);
    EXPECT_EQ(tickAt(at(4, 9, 1, 5), &paused), QStringList{});
    EXPECT_FALSE(paused);
}

TEST_F(SchedulerTest, EmptyOrUnsetMaintenanceNeverRuns)
{
    module.settings.strCpctTime = "08:00"; // no frequency: the time pauses, nothing runs
    bool paused = false;
    EXPECT_EQ(tickAt(at(4, 8, 0, 1), &paused), QStringList{});
    EXPECT_TRUE(paused);
    module.settings.strCpctTime.clear();
    EXPECT_EQ(tickAt(at(5, 8, 0, 1), &paused), QStringList{});
    EXPECT_FALSE(paused);
}

TEST_F(SchedulerTest, AFailingJobIsReportedAndTheTickGoesOn)
{
    module.schedules.entries = {schedule("Broken.xlsx", "Everyday", "", "08:00", "M1"),
                                schedule("Unsaved.xlsx", "Everyday", "", "08:00", "M2"),
                                schedule("Good.xlsx", "Everyday", "", "08:00", "M3")};
    module.settings.strCpctFreq = "Everyday";
    module.settings.strCpctTime = "08:00";
    module.settings.strBackupFreq = "Everyday";
    module.settings.strBackupTime = "08:00";
    failingReports = {"Broken.xlsx"};
    unsavedReports = {"Unsaved.xlsx"};
    jobs.MCompactNow_Click = [] { throw std::runtime_error("the database is locked"); };
    bool paused = false;

    EXPECT_EQ(tickAt(at(4, 8, 0, 5), &paused), (QStringList{"report Broken.xlsx", "report Unsaved.xlsx",
                                                            "report Good.xlsx", "mail M3 /saved/Good.xlsx", "backup"}));
    EXPECT_TRUE(paused);
    EXPECT_EQ(notified, (QStringList{"The scheduled report \"Broken.xlsx\" was not made: the template is missing.",
                                     "The scheduled report \"Unsaved.xlsx\" saved no workbook, so nothing was mailed.",
                                     "The scheduled compaction did not run: the database is locked."}));
}

TEST_F(SchedulerTest, EndAfterAScheduledCompactionOrBackupHasEndedEndsAtOnce)
{
    const struct {
        const char* name;
        bool backup;
        bool fails;
    } cases[] = {
        {"a compaction", false, false},
        {"a compaction that failed", false, true},
        {"a backup", true, false},
        {"a backup that failed", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Module1 module;
        module.strDataLocation = "/srv/Tabularix_Data";
        (c.backup ? module.settings.strBackupFreq : module.settings.strCpctFreq) = "Everyday";
        (c.backup ? module.settings.strBackupTime : module.settings.strCpctTime) = "08:00";
        platform::FixedClock clock(at(4, 7, 59, 50));
        ScheduledJobs jobs;
        int runs = 0;
        const std::function<void()> job = [&] {
            ++runs;
            if (c.fails)
                throw std::runtime_error("the data library cannot be found");
        };
        (c.backup ? jobs.RunScheduledBackup : jobs.MCompactNow_Click) = job;
        QStringList notified;
        jobs.notify = [&](const QString& message) { notified << message; };
        Scheduler scheduler(module, clock, jobs, {});
        scheduler.tick();
        clock.advanceSeconds(15);
        EXPECT_TRUE(scheduler.tick());
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(notified.size(), c.fails ? 1 : 0);

        int ends = 0;
        scheduler.whenJobDone([&] { ++ends; });
        EXPECT_EQ(ends, 1) << "the program did not end after the job";
    }
}

TEST_F(SchedulerTest, AReportWhoseIdNoLongerNamesItsFileIsNotRun)
{
    module.schedules.entries = {schedule("Gone.xlsx", "Everyday", "", "08:00", "M1"),
                                schedule("Renamed.xlsx", "Everyday", "", "08:00"),
                                schedule("Kept.xlsx", "Everyday", "", "08:00")};
    catalogue.remove(module.schedules.entries[0].intID);
    catalogue[module.schedules.entries[1].intID] = "Other.xlsx";
    EXPECT_EQ(tickAt(at(4, 8, 0, 5)), QStringList{"report Kept.xlsx"});
    EXPECT_EQ(notified, (QStringList{QStringLiteral("The scheduled report \"Gone.xlsx\" was not made: its report ID %1 "
                                                    "is not registered.")
                                         .arg(module.schedules.entries[0].intID),
                                     QStringLiteral("The scheduled report \"Renamed.xlsx\" was not made: its report ID "
                                                    "%1 is registered for \"Other.xlsx\".")
                                         .arg(module.schedules.entries[1].intID)}));
}

TEST_F(SchedulerTest, JobsNotProvidedYetAreReportedAsNotAvailable)
{
    module.schedules.entries = {schedule("A.xlsx", "Everyday", "", "08:00", "M1")};
    module.settings.strBackupFreq = "Everyday";
    module.settings.strBackupTime = "08:00";
    jobs.MailReport = nullptr;
    jobs.RunScheduledBackup = nullptr;
    tickAt(at(4, 8, 0, 5));
    EXPECT_EQ(notified, (QStringList{"The scheduled report \"A.xlsx\" was not mailed: mail delivery is not available.",
                                     "The scheduled backup did not run: backup is not available."}));
}

TEST_F(SchedulerTest, RecordsThatAreNoScheduleNeverRun)
{
    ScheduleEntry broken = schedule("A.xlsx", "Everyday", "", "08:00");
    broken.blnValid = false;
    module.schedules.entries = {broken};
    bool paused = true;
    EXPECT_EQ(tickAt(at(4, 8, 0, 5), &paused), QStringList{});
    EXPECT_FALSE(paused);
}

TEST_F(SchedulerTest, NoJobsAtAllNeverPause)
{
    bool paused = true;
    for (int minute = 0; minute < 3; ++minute)
        EXPECT_EQ(tickAt(at(4, 8, minute, 5), &paused), QStringList{});
    EXPECT_FALSE(paused);
}

// ---- What the settings folder keeps

// A kept file that is not a file would hold the start in open() (a named pipe) or could never be
// written (a folder): it is named and set aside, and the coming minute's job is made.
TEST_F(SchedulerTest, AKeptFileThatIsNotAFileIsSetAsideAndTheComingMinutesJobIsMade)
{
    enum class Kind { Pipe, Folder };
    const struct {
        const char* name;
        Kind kind;
        bool asideTaken; // something already has the name it would be set aside under
    } cases[] = {
        {"a named pipe", Kind::Pipe, false},
        {"a folder", Kind::Folder, false},
        {"a named pipe whose name aside is taken", Kind::Pipe, true},
    };
    module.schedules.entries = {schedule("A.xlsx", "Everyday", "", "08:00")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir settings;
        ASSERT_TRUE(settings.isValid());
        const QString kept = settings.filePath("ExaminedMinute.txt");
        const QString aside = kept + ".not-a-file";
        if (c.kind == Kind::Pipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(kept).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkdir(kept));
        if (c.asideTaken)
            writeFile(aside, "someone's\n");
        clock.set(at(4, 7, 59, 50));
        notified.clear();

        Scheduler started(module, clock, jobs, platform::fixedFolder(settings.path()));
        clock.advanceSeconds(20);
        ran.clear();
        started.tick();
        EXPECT_EQ(ran, QStringList{"report A.xlsx"});
        if (!c.asideTaken) {
            EXPECT_EQ(notified, QStringList{kept + " is not a file: the scheduler renamed it " + aside +
                                            " and begins at the present minute."});
            EXPECT_EQ(QFileInfo(aside).isDir(), c.kind == Kind::Folder);
            EXPECT_EQ(fileBytes(kept), "2024/03/04 08:00\n");
        } else {
            EXPECT_EQ(notified, QStringList{kept + " is not a file, and the scheduler cannot set it aside: " + aside +
                                            " is there already. It keeps nothing while this program runs, so a "
                                            "start within a minute whose jobs ran would run them again."});
            // Neither is written over.
            EXPECT_EQ(fileBytes(aside), "someone's\n");
            EXPECT_FALSE(QFileInfo(kept).isFile());
        }
        if (c.kind == Kind::Pipe) {
            struct stat status {};
            ASSERT_EQ(::lstat(QFile::encodeName(c.asideTaken ? kept : aside).constData(), &status), 0);
            EXPECT_TRUE(S_ISFIFO(status.st_mode));
        }
    }
}

// A kept file that is a link to a file not made yet is what a first start finds: nothing kept and
// nothing to tell. The minute goes to the file the link leads to, and the link stays.
TEST_F(SchedulerTest, AKeptFileThatIsALinkToNoFileYetIsAFirstStartAndTheLinkStays)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    const QString kept = settings.filePath("ExaminedMinute.txt");
    ASSERT_TRUE(QDir(settings.path()).mkdir("elsewhere"));
    ASSERT_TRUE(QFile::link("elsewhere/kept.txt", kept));
    module.schedules.entries = {schedule("A.xlsx", "Everyday", "", "08:00")};
    clock.set(at(4, 7, 59, 50));

    Scheduler started(module, clock, jobs, platform::fixedFolder(settings.path()));
    clock.advanceSeconds(20);
    started.tick();
    EXPECT_EQ(ran, QStringList{"report A.xlsx"});
    EXPECT_TRUE(notified.isEmpty()) << notified.join('\n').toStdString();
    EXPECT_EQ(QFileInfo(kept).symLinkTarget(), settings.filePath("elsewhere/kept.txt"));
    EXPECT_EQ(fileBytes(settings.filePath("elsewhere/kept.txt")), "2024/03/04 08:00\n");
}

// A restart reads what the jobs of a minute wrote: the minute once all were made, the place of the
// first not made until then, and nothing written by a tick with no job due.
TEST_F(SchedulerTest, TheKeptFileSaysHowFarTheMinutesJobsGot)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    const QString kept = settings.filePath("ExaminedMinute.txt");
    module.schedules.entries = {schedule("A.xlsx", "Everyday", "", "08:00"),
                                schedule("B.xlsx", "Everyday", "", "09:00"),
                                schedule("C.xlsx", "Everyday", "", "08:00")};
    module.settings.strBackupFreq = "Everyday";
    module.settings.strBackupTime = "08:00";
    QStringList seen; // the file as each job found it
    jobs.CreateScheduledReport = [&](const ReportRequest& request) -> std::optional<QString> {
        seen << request.strReportFile + ": " + QString::fromUtf8(fileBytes(kept)).trimmed();
        return std::nullopt;
    };
    jobs.RunScheduledBackup = [&] { seen << "backup: " + QString::fromUtf8(fileBytes(kept)).trimmed(); };
    writeFile(kept, "2024/03/03 09:00\n");
    const auto inode = [&kept] {
        struct stat status {};
        return ::stat(QFile::encodeName(kept).constData(), &status) == 0 ? status.st_ino : 0;
    };
    const ino_t before = inode();
    clock.set(at(4, 7, 58, 50));
    Scheduler started(module, clock, jobs, platform::fixedFolder(settings.path()));
    clock.advanceSeconds(60);
    started.tick(); // nothing due: the file is neither read again nor written
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(fileBytes(kept), "2024/03/03 09:00\n");
    clock.advanceSeconds(30);
    started.tick();
    const QString a = QStringLiteral("report %1,A.xlsx,").arg(module.schedules.entries[0].intID);
    const QString c = QStringLiteral("report %1,C.xlsx,").arg(module.schedules.entries[2].intID);
    EXPECT_EQ(seen, (QStringList{"A.xlsx: 2024/03/03 09:00", "C.xlsx: 2024/03/04 08:00\n" + a,
                                 "backup: 2024/03/04 08:00\n" + a + "\n" + c}));
    EXPECT_EQ(fileBytes(kept), "2024/03/04 08:00\n");
    EXPECT_TRUE(notified.isEmpty()) << notified.join('\n').toStdString();
}

// A disk that takes no more bytes fails every write of the kept file: the user is told once, not
// after each job, until a write succeeds; a later failure is told again.
TEST_F(SchedulerTest, AKeptFileThatCannotBeWrittenIsToldOnceUntilAWriteSucceeds)
{
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    const QString kept = settings.filePath("ExaminedMinute.txt");
    module.schedules.entries = {
        schedule("A.xlsx", "Everyday", "", "08:00"), schedule("B.xlsx", "Everyday", "", "08:00"),
        schedule("C.xlsx", "Everyday", "", "08:01"), schedule("D.xlsx", "Everyday", "", "08:02"),
        schedule("E.xlsx", "Everyday", "", "08:02"),
    };
    Scheduler started(module, clock, jobs, platform::fixedFolder(settings.path()));
    const QString told = "The scheduler cannot keep what a restart needs in " + kept +
                         ": File too large. A start within a minute whose jobs ran would run them again.";
    std::optional<FileSizeLimit> full;
    const auto tick = [&](int minute, bool diskFull) {
        if (diskFull)
            full.emplace(0);
        clock.advanceSeconds(clock.now().secsTo(at(4, 8, minute, 5)));
        ran.clear();
        started.tick();
        full.reset();
        return ran;
    };

    EXPECT_EQ(tick(0, true), (QStringList{"report A.xlsx", "report B.xlsx"}));
    EXPECT_EQ(notified, QStringList{told});
    EXPECT_EQ(tick(1, false), QStringList{"report C.xlsx"});
    EXPECT_EQ(notified, QStringList{told});
    EXPECT_EQ(fileBytes(kept), "2024/03/04 08:01\n");
    EXPECT_EQ(tick(2, true), (QStringList{"report D.xlsx", "report E.xlsx"}));
    EXPECT_EQ(notified, (QStringList{told, told}));
    EXPECT_EQ(fileBytes(kept), "2024/03/04 08:01\n");
}

// A start within the kept minute makes the jobs that the file does not name as made, in the layout
// of this version or the earlier one, however an editor saved it; a job line names a report whatever
// its mail, as a line of the version that kept the mail as part of the job does too. A file it
// cannot read, or a line that is not as the scheduler writes it, is named, and the minute's jobs are
// made; the notice quotes the line whole, a NUL in it too.
TEST_F(SchedulerTest, AStartWithinTheKeptMinuteMakesWhatTheFileDoesNotNameAndNamesAFileItCannotRead)
{
    module.schedules.entries = {schedule("A.xlsx", "Everyday", "", "08:00"),
                                schedule("B.xlsx", "Everyday", "", "08:00")};
    const QByteArray a = QStringLiteral("report %1,A.xlsx,").arg(module.schedules.entries[0].intID).toUtf8();
    const QByteArray aWithoutMail = a.chopped(1);
    const QByteArray nul(1, '\0');
    const auto notAJob = [](const QByteArray& line) {
        return "its line \"" + QString::fromUtf8(line) + "\" is not a job made";
    };
    const QString cannot = "The scheduler cannot read %1: %2. It begins at the present minute and makes the jobs due "
                           "in it, even those that a run before this start made.";
    const struct {
        const char* name;
        QByteArray kept;
        QStringList runs;
        QString why; // what the notice says of the file; empty: no notice
    } cases[] = {
        {"all made", "2024/03/04 08:00\n", {}, {}},
        {"the first made", "2024/03/04 08:00\n" + a + "\n", {"report B.xlsx"}, {}},
        {"the first made, saved with CR LF", "2024/03/04 08:00\r\n" + a + "\r\n", {"report B.xlsx"}, {}},
        {"the earlier layout: the first made", "2024/03/04 08:00 1\r\n", {"report B.xlsx"}, {}},
        {"the earlier layout: a place past the list", "2024/03/04 08:00 99\n", {}, {}},
        {"a count below zero",
         "2024/03/04 08:00 -1\n",
         {"report A.xlsx", "report B.xlsx"},
         "\"-1\" after the minute is not a number of jobs made"},
        {"a count that is a word",
         "2024/03/04 08:00 x\n",
         {"report A.xlsx", "report B.xlsx"},
         "\"x\" after the minute is not a number of jobs made"},
        {"a count of 2^64",
         "2024/03/04 08:00 18446744073709551616\n",
         {"report A.xlsx", "report B.xlsx"},
         "\"18446744073709551616\" after the minute is not a number of jobs made"},
        {"a count with a sign",
         "2024/03/04 08:00 +1\n",
         {"report A.xlsx", "report B.xlsx"},
         "\"+1\" after the minute is not a number of jobs made"},
        {"two counts",
         "2024/03/04 08:00 1 2\n",
         {"report A.xlsx", "report B.xlsx"},
         "its first line \"2024/03/04 08:00 1 2\" is not a minute"},
        {"a tab before the count",
         "2024/03/04 08:00\t1\n",
         {"report A.xlsx", "report B.xlsx"},
         "its first line \"2024/03/04 08:00\t1\" is not a minute"},
        {"a count and jobs made",
         "2024/03/04 08:00 1\n" + a + "\n",
         {"report A.xlsx", "report B.xlsx"},
         "\"1\" after the minute is not a number of jobs made"},
        {"empty", "", {"report A.xlsx", "report B.xlsx"}, "it is empty"},
        {"a line end alone", "\r\n", {"report A.xlsx", "report B.xlsx"}, "it is empty"},
        {"the first made, with a mail it has no longer",
         "2024/03/04 08:00\n" + aWithoutMail + ",MA\n",
         {"report B.xlsx"},
         {}},
        {"a job line without its mail field",
         "2024/03/04 08:00\n" + aWithoutMail + "\n",
         {"report A.xlsx", "report B.xlsx"},
         notAJob(aWithoutMail)},
        {"a job line with a trailing blank",
         "2024/03/04 08:00\n" + a + " \n",
         {"report A.xlsx", "report B.xlsx"},
         notAJob(a + " ")},
        {"a job line with a trailing blank after its mail",
         "2024/03/04 08:00\n" + a + "MA \n",
         {"report A.xlsx", "report B.xlsx"},
         notAJob(a + "MA ")},
        {"a line that is no job",
         "2024/03/04 08:00\n" + a + "\nnonsense\n",
         {"report A.xlsx", "report B.xlsx"},
         notAJob("nonsense")},
        {"a blank before a job", "2024/03/04 08:00\n backup\n", {"report A.xlsx", "report B.xlsx"}, notAJob(" backup")},
        {"a report ID that is a word",
         "2024/03/04 08:00\nreport x,A.xlsx,\n",
         {"report A.xlsx", "report B.xlsx"},
         notAJob("report x,A.xlsx,")},
        {"a fourth field",
         "2024/03/04 08:00\n" + a + "MA,x\n",
         {"report A.xlsx", "report B.xlsx"},
         notAJob(a + "MA,x")},
        {"a NUL in a job line",
         "2024/03/04 08:00\n" + a + "M" + nul + "A\n",
         {"report A.xlsx", "report B.xlsx"},
         notAJob(a + "M" + nul + "A")},
        {"a NUL in the minute",
         "2024/03/04 08:00" + nul + " 1\n",
         {"report A.xlsx", "report B.xlsx"},
         "its first line \"2024/03/04 08:00" + QString(QChar(0)) + " 1\" is not a minute"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir settings;
        ASSERT_TRUE(settings.isValid());
        const QString kept = settings.filePath("ExaminedMinute.txt");
        writeFile(kept, c.kept);
        clock.set(at(4, 8, 0, 20));
        notified.clear();
        Scheduler started(module, clock, jobs, platform::fixedFolder(settings.path()));
        clock.advanceSeconds(10);
        ran.clear();
        started.tick();
        EXPECT_EQ(ran, c.runs);
        EXPECT_EQ(notified, c.why.isEmpty() ? QStringList() : QStringList{cannot.arg(kept, c.why)});
        // Whatever it held, the file now says the minute's jobs were all made.
        if (!c.runs.isEmpty()) {
            EXPECT_EQ(fileBytes(kept), "2024/03/04 08:00\n");
        }
    }
}

// ---- A report's mail

struct Row {
    const char* file;
    const char* mail = "";
    const char* time = "08:00";
};

// Schedules due every day; rows of one report share its ID, kept in `ids` from one list to the next.
std::vector<ScheduleEntry> rowsOf(const std::vector<Row>& rows, QMap<QString, std::int64_t>& ids)
{
    std::vector<ScheduleEntry> entries;
    for (const Row& row : rows) {
        ScheduleEntry entry = schedule(row.file, "Everyday", "", row.time, row.mail);
        if (ids.contains(entry.strFileName))
            entry.intID = ids.value(entry.strFileName);
        ids.insert(entry.strFileName, entry.intID);
        entries.push_back(entry);
    }
    return entries;
}

// A report's mail is how it goes out, not which job it is: a report made in its minute whose mail
// box is ticked or unticked while the minute's other jobs run is made once, and goes out as changed
// from its next occurrence. Rows of one report at one time each run, also when they differ only in
// their mail.
TEST_F(SchedulerTest, AReportMadeInItsMinuteIsMadeOnceWhenItsMailBoxChangesWhileTheMinutesJobsRun)
{
    const struct {
        const char* name;
        std::vector<Row> rows;
        const char* maintenance; // "compaction" or "backup" at 08:00; none
        const char* during;      // the job in which the user changes the mail box; none
        int row;                 // of this row, to this mail file ("": unticked)
        const char* mail;
        QStringList minute; // what the minute makes
        QStringList next;   // and the next day's tick
    } cases[] = {
        {"unticked during a later report's mail",
         {{"Other.xlsx", "", "17:00"}, {"A.xlsx", "MA"}, {"B.xlsx", "MB"}, {"C.xlsx"}},
         nullptr,
         "mail MB /saved/B.xlsx",
         1,
         "",
         {"report A.xlsx", "mail MA /saved/A.xlsx", "report B.xlsx", "mail MB /saved/B.xlsx", "report C.xlsx"},
         {"report Other.xlsx", "report A.xlsx", "report B.xlsx", "mail MB /saved/B.xlsx", "report C.xlsx"}},
        {"ticked during a later report's mail",
         {{"Other.xlsx", "", "17:00"}, {"A.xlsx"}, {"B.xlsx", "MB"}, {"C.xlsx"}},
         nullptr,
         "mail MB /saved/B.xlsx",
         1,
         "M240304-080020",
         {"report A.xlsx", "report B.xlsx", "mail MB /saved/B.xlsx", "report C.xlsx"},
         {"report Other.xlsx", "report A.xlsx", "mail M240304-080020 /saved/A.xlsx", "report B.xlsx",
          "mail MB /saved/B.xlsx", "report C.xlsx"}},
        {"unticked during the minute's compaction",
         {{"A.xlsx", "MA"}, {"B.xlsx"}},
         "compaction",
         "compaction",
         0,
         "",
         {"report A.xlsx", "mail MA /saved/A.xlsx", "report B.xlsx", "compaction"},
         {"report A.xlsx", "report B.xlsx", "compaction"}},
        {"ticked during the minute's backup",
         {{"A.xlsx"}},
         "backup",
         "backup",
         0,
         "M240304-080010",
         {"report A.xlsx", "backup"},
         {"report A.xlsx", "mail M240304-080010 /saved/A.xlsx", "backup"}},
        {"two rows of one report that differ only in their mail",
         {{"A.xlsx", "M1"}, {"A.xlsx", "M2"}, {"C.xlsx"}},
         nullptr,
         nullptr,
         0,
         "",
         {"report A.xlsx", "mail M1 /saved/A.xlsx", "report A.xlsx", "mail M2 /saved/A.xlsx", "report C.xlsx"},
         {"report A.xlsx", "mail M1 /saved/A.xlsx", "report A.xlsx", "mail M2 /saved/A.xlsx", "report C.xlsx"}},
        {"the first of two rows of one report unticked during the second's mail",
         {{"A.xlsx", "M1"}, {"A.xlsx", "M2"}, {"C.xlsx"}},
         nullptr,
         "mail M2 /saved/A.xlsx",
         0,
         "",
         {"report A.xlsx", "mail M1 /saved/A.xlsx", "report A.xlsx", "mail M2 /saved/A.xlsx", "report C.xlsx"},
         {"report A.xlsx", "report A.xlsx", "mail M2 /saved/A.xlsx", "report C.xlsx"}},
    };
    const ScheduledJobs recording = jobs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, std::int64_t> ids;
        module.schedules.entries = rowsOf(c.rows, ids);
        module.settings = {};
        if (c.maintenance) {
            const bool backup = QLatin1String(c.maintenance) == u"backup";
            (backup ? module.settings.strBackupFreq : module.settings.strCpctFreq) = "Everyday";
            (backup ? module.settings.strBackupTime : module.settings.strCpctTime) = "08:00";
        }
        bool changed = false;
        const auto changeIfDue = [&] {
            if (!changed && c.during && ran.last() == QLatin1String(c.during)) {
                changed = true;
                module.schedules.entries[static_cast<std::size_t>(c.row)].strMailFile = c.mail;
            }
        };
        jobs.MailReport = [&](const QString& mailFile, const QString& saved) {
            recording.MailReport(mailFile, saved);
            changeIfDue();
        };
        jobs.MCompactNow_Click = [&] {
            recording.MCompactNow_Click();
            changeIfDue();
        };
        jobs.RunScheduledBackup = [&] {
            recording.RunScheduledBackup();
            changeIfDue();
        };
        clock.set(at(4, 7, 59, 50));
        notified.clear();
        Scheduler started(module, clock, jobs, {});
        const auto tick = [&](const QDateTime& when) {
            clock.advanceSeconds(clock.now().secsTo(when));
            ran.clear();
            started.tick();
            return ran;
        };
        EXPECT_EQ(tick(at(4, 8, 0, 5)), c.minute);
        EXPECT_EQ(changed, c.during != nullptr);
        EXPECT_EQ(tick(at(4, 8, 0, 35)), QStringList{});
        EXPECT_EQ(tick(at(5, 8, 0, 5)), c.next);
        EXPECT_TRUE(notified.isEmpty()) << notified.join('\n').toStdString();
    }
}

// The same across a kill and a restart within the minute, the list file's mail field of a report
// made changed in between. Rows of one report that differ only in their mail are told apart by it
// while it stays.
TEST_F(SchedulerTest, AReportMadeInItsMinuteIsNotMadeAgainByARestartAfterItsMailFieldChanged)
{
    const struct {
        const char* name;
        std::vector<Row> rows;
        std::vector<Row> restarted; // the list file at the restart
        QStringList runs;           // what the restart makes
    } cases[] = {
        {"a report's mail emptied",
         {{"A.xlsx", "MA"}, {"B.xlsx", "MB"}, {"C.xlsx"}},
         {{"A.xlsx"}, {"B.xlsx", "MB"}, {"C.xlsx"}},
         {"report B.xlsx", "mail MB /saved/B.xlsx", "report C.xlsx"}},
        {"a report's mail given",
         {{"A.xlsx"}, {"B.xlsx"}, {"C.xlsx"}},
         {{"A.xlsx", "M240304-080030"}, {"B.xlsx"}, {"C.xlsx"}},
         {"report B.xlsx", "report C.xlsx"}},
        {"the first of two rows of one report, its mail emptied",
         {{"A.xlsx", "M1"}, {"A.xlsx", "M2"}, {"C.xlsx"}},
         {{"A.xlsx"}, {"A.xlsx", "M2"}, {"C.xlsx"}},
         {"report A.xlsx", "mail M2 /saved/A.xlsx", "report C.xlsx"}},
        {"two rows of one report that differ only in their mail, swapped",
         {{"A.xlsx", "M1"}, {"A.xlsx", "M2"}, {"C.xlsx"}},
         {{"A.xlsx", "M2"}, {"A.xlsx", "M1"}, {"C.xlsx"}},
         {"report A.xlsx", "mail M2 /saved/A.xlsx", "report C.xlsx"}},
        {"a mail file whose name ends in a blank",
         {{"A.xlsx", "MA "}, {"B.xlsx"}, {"C.xlsx"}},
         {{"A.xlsx", "MA "}, {"B.xlsx"}, {"C.xlsx"}},
         {"report B.xlsx", "report C.xlsx"}},
    };
    const ScheduledJobs recording = jobs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir settings;
        ASSERT_TRUE(settings.isValid());
        const QString kept = settings.filePath("ExaminedMinute.txt");
        const ScheduleList list(settings.path());
        QMap<QString, std::int64_t> ids;
        list.write(rowsOf(c.rows, ids));
        module.schedules.entries = list.read();
        // Killed as the second report of the minute begins: the next start finds the settings
        // folder as it was then.
        int reports = 0;
        std::optional<QByteArray> leftKept;
        jobs.CreateScheduledReport = [&](const ReportRequest& request) -> std::optional<QString> {
            if (!leftKept && ++reports == 2)
                leftKept = fileBytes(kept);
            if (leftKept)
                return std::nullopt; // what the killed program still does counts for nothing
            return recording.CreateScheduledReport(request);
        };
        clock.set(at(4, 7, 59, 50));
        {
            Scheduler killed(module, clock, jobs, platform::fixedFolder(settings.path()));
            clock.advanceSeconds(20);
            killed.tick();
        }
        ASSERT_TRUE(leftKept);
        writeFile(kept, *leftKept);
        jobs.CreateScheduledReport = recording.CreateScheduledReport;
        list.write(rowsOf(c.restarted, ids));
        module.schedules.entries = list.read();

        clock.set(at(4, 8, 0, 40));
        notified.clear();
        Scheduler restarted(module, clock, jobs, platform::fixedFolder(settings.path()));
        ran.clear();
        restarted.tick();
        EXPECT_EQ(ran, c.runs);
        EXPECT_TRUE(notified.isEmpty()) << notified.join('\n').toStdString();
        EXPECT_EQ(fileBytes(kept), "2024/03/04 08:00\n");
    }
}

// ---- The rules

TEST(ScheduleRules, DayRules)
{
    const QDate monday(2024, 3, 4);
    const QDate sunday(2024, 3, 10);
    const QDate february29(2024, 2, 29);
    const struct {
        const char* freq;
        const char* day;
        QDate date;
        bool holds;
    } cases[] = {
        {"Everyday", "", monday, true},
        {"Every week", "Mon", monday, true},
        {"Every week", "Sun", sunday, true},
        {"Every week", "Tue", monday, false},
        {"Every week", "mon", monday, false},
        {"Every month", "4", monday, true},
        {"Every month", "04", monday, true},
        {"Every month", "29", february29, true},
        {"Every month", "31", february29, false},
        {"Every month", "", monday, false},
        {"Every month", "x", monday, false},
        {"every week", "Mon", monday, false},
        {"", "", monday, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dayRuleHolds(c.freq, c.day, c.date), c.holds) << c.freq << " " << c.day;
}

TEST(ScheduleRules, OnlyStrictTimesAreEverMet)
{
    const struct {
        const char* time;
        bool valid;
    } cases[] = {
        {"08:30", true},     {"00:00", true},  {"23:59", true},  {"8:30", false}, {"08:3", false},
        {"08:30:00", false}, {"24:00", false}, {"08:60", false}, {"", false},     {"ab:cd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isTime(c.time), c.valid) << c.time;
}

} // namespace
} // namespace reporter
