// A report save killed at random moments, as an office's shared folder sees it: no report under its
// final name that will not open, and nothing left in the folder once the next run has saved there.
#include "tests/reporter/core/ReportTestSupport.h"

#include <QElapsedTimer>

#include <algorithm>
#include <csignal>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

namespace reporter::test {
namespace {

// The hidden entries of `folder`: the temporaries of saves that have not been named.
QStringList temporaries(const QString& folder)
{
    return QDir(folder).entryList(QStringList{".*"}, QDir::Files | QDir::Hidden | QDir::System);
}

using ReportSaveKillTest = ReportLibrary;

TEST_F(ReportSaveKillTest, KillsDuringSavesLeaveOnlyWholeReportsAndTheNextRunClearsTheRest)
{
    const std::int64_t id = registerReport();
    addImport("Sales.xlsx", "2005/06/01 10:00:00", {cell("Qty", "5")});
    addEntry(id, plainEntry(1, "B2"));
    const QString folder = request.strReportFolder;
    ASSERT_TRUE(QDir().mkpath(folder));

    // The kills land from the start of a save to well past its end, however long a save takes on
    // this build (a sanitizer's build saves several times slower).
    QElapsedTimer saving;
    {
        ReportRequest probe = request;
        probe.strReportFolder = m_dir.path() + "/probe";
        ReportRun run(module, clock, messages);
        run.open(probe);
        run.fillEntries();
        saving.start();
        run.save();
    }
    const auto saveMicroseconds = static_cast<int>(saving.nsecsElapsed() / 1000);
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay(0, std::max(15'000, 3 * saveMicroseconds)); // microseconds
    constexpr int kills = 50;
    int killsInsideASave = 0;
    for (int k = 0; k < kills; ++k) {
        // Each child's stamps lie apart from the others'.
        clock.set(QDateTime(QDate(2005, 6, 15), QTime(0, 0)).addSecs(k * 10'000));
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            try {
                ReportRun run(module, clock, messages);
                run.open(request);
                run.fillEntries();
                const char go = 1;
                if (::write(ready[1], &go, 1) == 1) {
                    for (;;) {
                        run.save();
                        clock.advanceSeconds(1);
                    }
                }
            } catch (...) {
            }
            ::_exit(1);
        }
        ::close(ready[1]);
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1) << "the saving process did not start";
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended by itself, status " << status;
        if (!temporaries(folder).isEmpty())
            ++killsInsideASave;
    }
    EXPECT_GT(killsInsideASave, 0) << "no kill landed inside a save";

    const QStringList reports = QDir(folder).entryList(QDir::Files);
    EXPECT_GE(reports.size(), 1);
    for (const QString& name : reports) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<platform::Workbook> workbook;
        ASSERT_NO_THROW(workbook = platform::Workbook::open(library::toPath(folder + '/' + name)));
        EXPECT_EQ(value(*workbook, "Plain", "B2"), "5");
    }

    clock.set(QDateTime(QDate(2006, 1, 1), QTime(0, 0)));
    ASSERT_TRUE(runScheduled().saved);
    EXPECT_EQ(temporaries(folder), QStringList{});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), reports.size() + 1);
}

} // namespace
} // namespace reporter::test
