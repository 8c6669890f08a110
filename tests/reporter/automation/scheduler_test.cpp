// The scheduler's rules over a fixed clock: which jobs a tick runs, in which order, the catch-up
// window after a pause, the day rules, failing jobs and a clock set back.
#include "reporter/automation/Scheduler.h"

#include "tests/support/QtPrinters.h"

#include <QMap>

#include <gtest/gtest.h>

#include <stdexcept>

namespace reporter {
namespace {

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

// 2024-03-04 is a Monday.
QDateTime at(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second));
}

class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest()
    {
        module.strDataLocation = "/srv/Tabularix_Data";
        jobs.CreateScheduledReport = [this]() -> std::optional<QString> {
            ran << "report " + module.strReportFile;
            if (failingReports.contains(module.strReportFile))
                throw std::runtime_error("the template is missing");
            if (unsavedReports.contains(module.strReportFile))
                return std::nullopt;
            clock.advanceSeconds(runSeconds);
            return "/saved/" + module.strReportFile;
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

    // A tick at `when`; what ran in it.
    QStringList tickAt(const QDateTime& when, bool* paused = nullptr)
    {
        clock.set(when);
        ran.clear();
        const bool met = scheduler.tick();
        if (paused != nullptr)
            *paused = met;
        return ran;
    }

    Module1 module;
    platform::FixedClock clock{at(4, 0, 0)};
    ScheduledJobs jobs;
    Scheduler scheduler{module, clock, jobs};
    QStringList ran;
    QStringList notified;
    QStringList failingReports;
    QStringList unsavedReports;
    int runSeconds = 5;
};

TEST_F(SchedulerTest, AScheduleRunsOnceAtTheFirstTickOfItsMinute)
{
    module.schedules = {schedule("A.xlsx", "Everyday", "", "08:00")};
    bool paused = false;
    EXPECT_EQ(tickAt(at(4, 7, 59, 40), &paused), QStringList{});
    EXPECT_FALSE(paused);
    EXPECT_EQ(tickAt(at(4, 8, 0, 10), &paused), QStringList{"report A.xlsx"});
    EXPECT_TRUE(paused);
    EXPECT_TRUE(scheduler.blnJobRan());
    EXPECT_EQ(scheduler.dtCatchUpFrom(), at(4, 8, 1));
    EXPECT_EQ(module.strReportFormPath, "/srv/Tabularix_Data/Report_Forms/A.xlsx");
    EXPECT_EQ(module.strReportFolder, "/srv/Tabularix_Data/Reports/A.xlsx");
    EXPECT_EQ(module.intReportID, module.schedules[0].intID);
    // The pause ends; the catch-up tick a minute later meets nothing and clears the flag.
    EXPECT_EQ(tickAt(at(4, 8, 1, 15), &paused), QStringList{});
    EXPECT_FALSE(paused);
    EXPECT_FALSE(scheduler.blnJobRan());
}

TEST_F(SchedulerTest, JobsOfOneMinuteRunInOrderEachReportFollowedByItsMail)
{
    module.schedules = {schedule("A.xlsx", "Everyday", "", "08:00", "M240101-080000"),
                        schedule("B.xlsx", "Everyday", "", "09:00"), schedule("C.xlsx", "Everyday", "", "08:00")};
    module.strCpctFreq = "Everyday";
    module.strCpctTime = "08:00";
    module.strBackupFreq = "Everyday";
    module.strBackupTime = "08:00";
    EXPECT_EQ(tickAt(at(4, 8, 0, 5)), (QStringList{"report A.xlsx", "mail M240101-080000 /saved/A.xlsx",
                                                   "report C.xlsx", "compaction", "backup"}));
}

TEST_F(SchedulerTest, TheCatchUpPassRunsWhatFellDueDuringALongRun)
{
    module.schedules = {schedule("A.xlsx", "Everyday", "", "08:00"), schedule("B.xlsx", "Everyday", "", "08:03"),
                        schedule("C.xlsx", "Everyday", "", "08:06")};
    runSeconds = 4 * 60;
    EXPECT_EQ(tickAt(at(4, 8, 0, 20)), QStringList{"report A.xlsx"});
    // Window 08:01 to 08:05: B. C's minute lies after it.
    runSeconds = 7 * 60;
    EXPECT_EQ(tickAt(at(4, 8, 5, 20)), QStringList{"report B.xlsx"});
    EXPECT_FALSE(scheduler.blnJobRan());
    // One level deep: the regular tick after the long catch-up job examines its own minute only.
    EXPECT_EQ(tickAt(at(4, 8, 13, 0)), QStringList{});
}

TEST_F(SchedulerTest, TheCatchUpWindowCrossesMidnight)
{
    const struct {
        const char* time;
        bool runs;
    } cases[] = {
        {"23:58", false}, {"23:59", true}, {"00:00", true}, {"00:04", true}, {"00:05", false}, {"12:00", false},
    };
    for (const auto& c : cases) {
        module.schedules = {schedule("Late.xlsx", "Everyday", "", "23:58"), schedule("X.xlsx", "Everyday", "", c.time)};
        Scheduler scheduler(module, clock, jobs);
        clock.set(at(4, 23, 58, 30));
        ran.clear();
        scheduler.tick();
        clock.set(at(5, 0, 4, 10));
        ran.clear();
        scheduler.tick();
        EXPECT_EQ(ran.contains("report X.xlsx"), c.runs) << c.time;
    }
}

TEST_F(SchedulerTest, DayRules)
{
    const QDate monday(2024, 3, 4);
    const QDate february29(2024, 2, 29);
    const struct {
        const char* freq;
        const char* day;
        QDate date;
        bool holds;
    } cases[] = {
        {"Everyday", "", monday, true},       {"Every week", "Mon", monday, true},
        {"Every week", "Tue", monday, false}, {"Every week", "mon", monday, false},
        {"Every month", "4", monday, true},   {"Every month", "04", monday, true},
        {"Every month", " 4", monday, true},  {"Every month", "31", february29, false},
        {"Every month", "", monday, false},   {"Every month", "x", monday, false},
        {"every week", "Mon", monday, false}, {"", "", monday, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scheduler::dayRuleHolds(c.freq, c.day, c.date), c.holds) << c.freq << " " << c.day;
}

TEST_F(SchedulerTest, AMetTimeWhoseDayRuleFailsStillPausesAndRunsNothing)
{
    module.schedules = {schedule("Weekly.xlsx", "Every week", "Tue", "09:00")};
    bool paused = false;
    EXPECT_EQ(tickAt(at(4, 9, 0, 5), &paused), QStringList{});
    EXPECT_TRUE(paused);
    EXPECT_EQ(tickAt(at(5, 9, 0, 5), &paused), QStringList{"report Weekly.xlsx"});
}

TEST_F(SchedulerTest, OnlyStrictTimesAreEverMet)
{
    const struct {
        const char* time;
        bool valid;
    } cases[] = {
        {"08:30", true},     {"00:00", true},  {"23:59", true},  {"8:30", false}, {"08:3", false},
        {"08:30:00", false}, {"24:00", false}, {"08:60", false}, {"", false},     {"ab:cd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scheduler::isTime(c.time), c.valid) << c.time;

    // "08:3" would lie inside the catch-up window 08:01 to 08:05 as a text.
    module.schedules = {schedule("A.xlsx", "Everyday", "", "08:00"), schedule("Bad.xlsx", "Everyday", "", "08:3")};
    tickAt(at(4, 8, 0, 5));
    EXPECT_EQ(tickAt(at(4, 8, 5, 0)), QStringList{});
}

TEST_F(SchedulerTest, EmptyOrUnsetMaintenanceNeverRuns)
{
    module.strCpctTime = "03:00"; // no frequency: the time pauses, nothing runs
    bool paused = false;
    EXPECT_EQ(tickAt(at(4, 3, 0, 1), &paused), QStringList{});
    EXPECT_TRUE(paused);
    EXPECT_EQ(tickAt(at(4, 5, 0, 1), &paused), QStringList{});
    EXPECT_FALSE(paused);
    module.strCpctTime.clear();
    EXPECT_EQ(tickAt(at(4, 3, 0, 1), &paused), QStringList{});
    EXPECT_FALSE(paused);
}

TEST_F(SchedulerTest, AFailingJobIsReportedAndTheTickGoesOn)
{
    module.schedules = {schedule("Broken.xlsx", "Everyday", "", "08:00", "M1"),
                        schedule("Unsaved.xlsx", "Everyday", "", "08:00", "M2"),
                        schedule("Good.xlsx", "Everyday", "", "08:00", "M3")};
    module.strCpctFreq = "Everyday";
    module.strCpctTime = "08:00";
    module.strBackupFreq = "Everyday";
    module.strBackupTime = "08:00";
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

TEST_F(SchedulerTest, AReportWhoseIdNoLongerNamesItsFileIsNotRun)
{
    module.schedules = {schedule("Gone.xlsx", "Everyday", "", "08:00", "M1"),
                        schedule("Renamed.xlsx", "Everyday", "", "08:00"),
                        schedule("Kept.xlsx", "Everyday", "", "08:00")};
    catalogue.remove(module.schedules[0].intID);
    catalogue[module.schedules[1].intID] = "Other.xlsx";
    EXPECT_EQ(tickAt(at(4, 8, 0, 5)), QStringList{"report Kept.xlsx"});
    EXPECT_EQ(notified, (QStringList{QStringLiteral("The scheduled report \"Gone.xlsx\" was not made: its report ID %1 "
                                                    "is not registered.")
                                         .arg(module.schedules[0].intID),
                                     QStringLiteral("The scheduled report \"Renamed.xlsx\" was not made: its report ID "
                                                    "%1 is registered for \"Other.xlsx\".")
                                         .arg(module.schedules[1].intID)}));
}

TEST_F(SchedulerTest, JobsNotProvidedYetAreReportedAsNotAvailable)
{
    module.schedules = {schedule("A.xlsx", "Everyday", "", "08:00", "M1")};
    module.strBackupFreq = "Everyday";
    module.strBackupTime = "08:00";
    jobs.MailReport = nullptr;
    jobs.RunScheduledBackup = nullptr;
    tickAt(at(4, 8, 0, 5));
    EXPECT_EQ(notified, (QStringList{"The scheduled report \"A.xlsx\" was not mailed: mail delivery is not available.",
                                     "The scheduled backup did not run: backup is not available."}));
}

TEST_F(SchedulerTest, AClockSetBackRunsOnlyTheCurrentMinute)
{
    module.schedules = {schedule("A.xlsx", "Everyday", "", "10:00"), schedule("B.xlsx", "Everyday", "", "07:00"),
                        schedule("C.xlsx", "Everyday", "", "12:00")};
    EXPECT_EQ(tickAt(at(4, 10, 0, 5)), QStringList{"report A.xlsx"});
    // The catch-up tick finds the clock three hours back: not a window across midnight.
    EXPECT_EQ(tickAt(at(4, 7, 0, 5)), QStringList{"report B.xlsx"});
}

TEST_F(SchedulerTest, AManualRunHoldsDueReportsBackUntilItEnds)
{
    bool manual = true;
    jobs.manualRunInProgress = [&manual] { return manual; };
    module.schedules = {schedule("A.xlsx", "Everyday", "", "08:00"), schedule("B.xlsx", "Everyday", "", "08:00")};
    module.strCpctFreq = "Everyday";
    module.strCpctTime = "08:00";
    EXPECT_EQ(tickAt(at(4, 8, 0, 5)), QStringList{"compaction"});
    EXPECT_EQ(scheduler.waitingReports(), 2u);
    EXPECT_EQ(tickAt(at(4, 8, 1, 5)), QStringList{});
    manual = false;
    EXPECT_EQ(tickAt(at(4, 8, 2, 5)), (QStringList{"report A.xlsx", "report B.xlsx"}));
    EXPECT_EQ(scheduler.waitingReports(), 0u);
}

TEST_F(SchedulerTest, InvalidRecordsNeverRun)
{
    ScheduleEntry broken = schedule("A.xlsx", "Everyday", "", "08:00");
    broken.blnValid = false;
    module.schedules = {broken};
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

} // namespace
} // namespace reporter
