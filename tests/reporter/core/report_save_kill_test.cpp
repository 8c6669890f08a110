// A report save killed at random moments and in the middle of its write, as an office's shared folder
// sees it: no report under its final name that will not open, and nothing left in the folder once the
// next run has saved there.
#include "tests/reporter/core/ReportTestSupport.h"

#include <QElapsedTimer>

#include <algorithm>
#include <csignal>
#include <random>

#include <sys/resource.h>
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

// Where a saving process is killed. Kills at random moments alone depend on the machine's speed: on a
// busy one no save may finish, or start writing, before its kill. So some kills are placed.
enum class KillPoint {
    InsideTheWrite, // the process kills itself when its first save has written a given number of bytes
    AfterASave,     // at a random moment after its first save has been named
    AnyMoment,      // at a random moment after it is ready to save
};

// Kills the calling process as it writes past the file size limit, in the middle of the write.
void killSelfOnWritePastTheLimit(int)
{
    ::kill(::getpid(), SIGKILL);
}

TEST_F(ReportSaveKillTest, KillsDuringSavesLeaveOnlyWholeReportsAndTheNextRunClearsTheRest)
{
    const std::int64_t id = registerReport();
    addImport("Sales.xlsx", "2005/06/01 10:00:00", {cell("Qty", "5")});
    addEntry(id, plainEntry(1, "B2"));
    const QString folder = request.strReportFolder;
    ASSERT_TRUE(QDir().mkpath(folder));

    // The random kills land from the start of a save to well past its end, however long a save
    // takes on this build (a sanitizer's build saves several times slower); the placed ones land
    // inside the write at bytes spread over a report's length.
    QElapsedTimer saving;
    qint64 reportBytes = 0;
    {
        ReportRequest probe = request;
        probe.strReportFolder = m_dir.path() + "/probe";
        ReportRun run(module, clock, messages);
        run.open(probe);
        run.fillEntries();
        saving.start();
        reportBytes = QFileInfo(run.save()).size();
    }
    ASSERT_GT(reportBytes, 0);
    const auto saveMicroseconds = static_cast<int>(saving.nsecsElapsed() / 1000);
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay(0, std::max(15'000, 3 * saveMicroseconds)); // microseconds
    constexpr KillPoint points[] = {KillPoint::InsideTheWrite, KillPoint::AfterASave, KillPoint::AnyMoment};
    constexpr int kills = 51;
    constexpr int placedInsideTheWrite = kills / 3;
    int killsInsideASave = 0;
    for (int k = 0; k < kills; ++k) {
        const KillPoint point = points[k % 3];
        SCOPED_TRACE(k);
        // Each child's stamps lie apart from the others'.
        clock.set(QDateTime(QDate(2005, 6, 15), QTime(0, 0)).addSecs(k * 10'000));
        const auto sizeLimit = static_cast<rlim_t>(reportBytes * (k / 3) / placedInsideTheWrite);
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
                if (point == KillPoint::InsideTheWrite) {
                    const rlimit limit{sizeLimit, sizeLimit};
                    if (::signal(SIGXFSZ, killSelfOnWritePastTheLimit) == SIG_ERR ||
                        ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                        ::_exit(2);
                }
                const char go = 1;
                if (::write(ready[1], &go, 1) == 1) {
                    for (bool first = true;; first = false) {
                        run.save();
                        if (point == KillPoint::InsideTheWrite)
                            ::_exit(3); // a whole save under the limit: the kill was not placed
                        if (first && ::write(ready[1], &go, 1) != 1)
                            break;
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
        if (point == KillPoint::AfterASave) {
            ASSERT_EQ(::read(ready[0], &go, 1), 1) << "the saving process did not finish its first save";
        }
        if (point != KillPoint::InsideTheWrite) {
            ::usleep(static_cast<useconds_t>(delay(random)));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(ready[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saving process ended by itself, status " << status;
        const bool leftATemporary = !temporaries(folder).isEmpty();
        if (point == KillPoint::InsideTheWrite) {
            EXPECT_TRUE(leftATemporary) << "killed after " << sizeLimit << " bytes of the write";
        }
        if (leftATemporary)
            ++killsInsideASave;
    }
    EXPECT_GE(killsInsideASave, placedInsideTheWrite);

    const QStringList reports = QDir(folder).entryList(QDir::Files);
    EXPECT_GE(reports.size(), kills / 3) << "each process killed after a save left its report";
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
