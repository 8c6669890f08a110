// The real Tabularix_Reporter, started under the offscreen platform on a fresh settings folder that
// names a library: it writes its settings file, makes the library's report folders and keeps running.
#include "reporter_support.h"
#include "tests/reporter/core/ReportTestSupport.h"

#include "platform/os/FileCopy.h"
#include "reporter/core/iniEdit.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <functional>

#include <sys/stat.h>

namespace reporter {
namespace {

// The environment of a start of the built program: the offscreen platform, the build's resources
// and the settings folder `settings`.
QProcessEnvironment reporterEnvironment(const QString& settings)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TABULARIX_SETTINGS", settings);
    environment.insert("TABULARIX_RESOURCES", TABULARIX_RESOURCE_DIR);
    return environment;
}

// Ends a start that is still running, as the session's end would.
void stop(QProcess& reporter)
{
    reporter.terminate();
    if (!reporter.waitForFinished(30'000))
        reporter.kill();
    reporter.waitForFinished();
}

TEST(ReporterBinary, StartsOnALibraryAndKeepsRunning)
{
    testing::ReporterWorld world;
    world.makeLibrary(world.library());
    world.registerReport(world.library(), "Sales.xlsx");
    world.writeDataLocation(world.library());

    QProcessEnvironment environment = reporterEnvironment(world.settings());
    QProcess reporter;
    reporter.setProcessEnvironment(environment);
    reporter.start(TABULARIX_REPORTER_BINARY, QStringList{});
    ASSERT_TRUE(reporter.waitForStarted(30'000));

    const QString settingsFile = world.settingsFile("TYRP.ini");
    // Generous: start-up takes well under a second.
    const bool set = QTest::qWaitFor(
        [&] {
            return QFileInfo(settingsFile).size() == iniEdit::blankTemplate().size() &&
                   QFileInfo(world.library() + "/Reports").isDir() &&
                   QFileInfo(world.library() + "/Report_Forms").isDir();
        },
        60'000);
    EXPECT_TRUE(set) << reporter.readAllStandardError().toStdString();
    EXPECT_EQ(fileBytes(settingsFile), iniEdit::blankTemplate());
    EXPECT_EQ(fileMode(settingsFile), 0600);
    // Still there after its start-up: nothing ended it.
    EXPECT_FALSE(reporter.waitForFinished(1000)) << reporter.readAllStandardError().toStdString();
    EXPECT_EQ(reporter.state(), QProcess::Running);

    stop(reporter);
}

// The lock is the settings folder's own: a file of the lock's old name, whatever it is or becomes,
// never lets a second copy run beside the first; nor does a folder put in the settings folder's place,
// a link given as the settings path pointed at a restored copy, or a second start from an environment
// without a runtime folder (a shell over ssh, cron).
TEST(ReporterBinary, ASecondStartOnOneSettingsFolderEndsWithItsMessageWhileTheFirstRuns)
{
    // Paths below the world's root.
    const QString settings = "settings";
    const QString link = "link"; // a link to the settings folder
    const auto restoreCopy = [](const QDir& root) {
        platform::copyFolder(root.filePath("settings").toStdString(), root.filePath("restored").toStdString());
    };
    // Moved aside and copied back, as a restore from a backup does.
    const auto replaceByCopy = [](const QDir& root, const QString&) {
        ASSERT_TRUE(QDir(root).rename("settings", "settings aside"));
        platform::copyFolder(root.filePath("settings aside").toStdString(), root.filePath("settings").toStdString());
    };
    const auto pointAt = [](const QString& path, const QString& target) {
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(target, path));
    };
    const struct {
        const char* name;
        QString given;                                                        // the settings path both starts are given
        std::function<void(const QString& lockFile)> before;                  // before the first start
        std::function<void(const QDir& root, const QString& lockFile)> after; // while the first runs
        bool secondHasRuntime = true; // whether the second start has XDG_RUNTIME_DIR
    } cases[] = {
        {"a settings folder as the program leaves it", settings, [](const QString&) {},
         [](const QDir&, const QString&) {}},
        {"a folder named as the lock file", settings,
         [](const QString& lockFile) { ASSERT_TRUE(QDir().mkpath(lockFile)); }, [](const QDir&, const QString&) {}},
        {"a lock file removed while the first runs", settings, [](const QString& lockFile) { writeFile(lockFile, ""); },
         [](const QDir&, const QString& lockFile) { ASSERT_TRUE(QFile::remove(lockFile)); }},
        {"the settings folder moved aside and copied back while the first runs", settings, [](const QString&) {},
         replaceByCopy},
        {"the settings folder moved aside and copied back, the second start without a runtime folder", settings,
         [](const QString&) {}, replaceByCopy, false},
        {"the link given pointed at a restored copy while the first runs", link, [](const QString&) {},
         [&](const QDir& root, const QString&) {
             restoreCopy(root);
             pointAt(root.filePath("link"), root.filePath("restored"));
         }},
        {"the folder behind the link given replaced by a link to a restored copy", link, [](const QString&) {},
         [&](const QDir& root, const QString&) {
             restoreCopy(root);
             ASSERT_TRUE(QDir(root).rename("settings", "settings aside"));
             pointAt(root.filePath("settings"), root.filePath("restored"));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ReporterWorld world;
        world.makeLibrary(world.library());
        world.writeDataLocation(world.library());
        const QDir root(world.root());
        ASSERT_TRUE(QFile::link(world.settings(), root.filePath(link)));
        const QString runtime = world.root() + "/runtime";
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString lockFile = world.settingsFile("Tabularix_Reporter.lock");
        ASSERT_NO_FATAL_FAILURE(c.before(lockFile));

        QProcessEnvironment environment = reporterEnvironment(root.filePath(c.given));
        environment.insert("XDG_RUNTIME_DIR", runtime);
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(TABULARIX_REPORTER_BINARY, QStringList{});
        ASSERT_TRUE(first.waitForStarted(30'000));
        // Its start-up has written the settings file: it holds the settings folder by then.
        const bool started =
            QTest::qWaitFor([&] { return QFileInfo(world.settingsFile("TYRP.ini")).size() > 0; }, 60'000);
        ASSERT_TRUE(started) << first.readAllStandardError().toStdString();
        ASSERT_NO_FATAL_FAILURE(c.after(root, lockFile));

        QProcess second;
        if (!c.secondHasRuntime)
            environment.remove("XDG_RUNTIME_DIR");
        second.setProcessEnvironment(environment);
        second.start(TABULARIX_REPORTER_BINARY, QStringList{});
        ASSERT_TRUE(second.waitForStarted(30'000));
        // It ends by itself: the first copy's window comes forward in place of a box that waits.
        const bool ended = second.waitForFinished(60'000);
        if (!ended)
            stop(second);
        EXPECT_TRUE(ended);
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        const QString said = QString::fromLocal8Bit(second.readAllStandardError());
        EXPECT_TRUE(said.contains("Tabularix_Reporter: Tabularix_Reporter is already running.\n"))
            << said.toStdString();

        EXPECT_FALSE(first.waitForFinished(1000)) << first.readAllStandardError().toStdString();
        EXPECT_EQ(first.state(), QProcess::Running);
        // Nothing of its own to say: it holds the lock.
        const QString firstSaid = QString::fromLocal8Bit(first.readAllStandardError());
        EXPECT_FALSE(firstSaid.contains("Tabularix_Reporter:")) << firstSaid.toStdString();
        stop(first);
    }
}

TEST(ReporterBinary, ASettingsFolderThatCannotBeMadeIsReportedWithoutACrash)
{
    testing::ReporterWorld world;
    writeFile(world.root() + "/file", "a file where the settings folder's parent should be");
    QProcessEnvironment environment = reporterEnvironment(world.root() + "/file/settings");
    QProcess reporter;
    reporter.setProcessEnvironment(environment);
    reporter.start(TABULARIX_REPORTER_BINARY, QStringList{});
    ASSERT_TRUE(reporter.waitForStarted(30'000));

    QByteArray errors;
    const bool said = QTest::qWaitFor(
        [&] {
            reporter.waitForReadyRead(100);
            errors += reporter.readAllStandardError();
            return errors.contains("Cannot make the settings folder");
        },
        60'000);
    EXPECT_TRUE(said) << errors.toStdString();
    // The message waits for the user; the program has not crashed.
    EXPECT_FALSE(reporter.waitForFinished(1000)) << errors.toStdString();
    EXPECT_EQ(reporter.state(), QProcess::Running);

    stop(reporter);
}

// A library with one import and a report whose one entry takes its value, scheduled in a settings
// folder of its own.
class ReporterBinaryRun : public test::ReportLibrary {
protected:
    QString settings() const { return m_dir.path() + "/settings"; }

    // The report, scheduled this minute and the next, so that a start on a minute's edge still meets
    // one of them.
    void scheduleReport()
    {
        const std::int64_t id = registerReport("Report.xlsx");
        addImport("Sales.xlsx", "2005/06/01 10:00:00", {test::cell("Qty", "5")});
        DataEntry entry;
        entry.intDataNo = 1;
        entry.strSingleArea = "S";
        entry.strWorkSheet = "Plain";
        entry.strTargetArea_from = "B2";
        entry.strTargetArea_to = "-";
        entry.strDataFrom = "Sales.xlsx";
        entry.strDataName = "Qty";
        entry.strParaX_ReadRefer = "None";
        entry.strParaY_ReadRefer = "None";
        addEntry(id, entry);

        ASSERT_TRUE(QDir().mkpath(settings()));
        library::DataLocationFile(settings()).write(location);
        const QDateTime now = QDateTime::currentDateTime();
        QByteArray schedules;
        for (const QDateTime& at : {now, now.addSecs(60)})
            schedules +=
                "Report.xlsx,Everyday,," + at.toString("HH:mm").toUtf8() + "," + QByteArray::number(id) + ",\r\n";
        writeFile(settings() + "/ScheduledReports.txt", schedules);
    }

    // Starts the built program on the settings, with a short scheduler interval, and ends it once the
    // report is saved; what it said on standard error.
    QString runUntilTheReportIsSaved()
    {
        QProcessEnvironment environment = reporterEnvironment(settings());
        environment.insert("TABULARIX_TIMER_INTERVAL", "100");
        QProcess reporter;
        reporter.setProcessEnvironment(environment);
        reporter.start(TABULARIX_REPORTER_BINARY, QStringList{});
        EXPECT_TRUE(reporter.waitForStarted(30'000));

        const QDir output(location + "/Reports/Report.xlsx");
        const QDeadlineTimer deadline(120'000); // generous: normally within the first tick
        while (m_saved.isEmpty() && !deadline.hasExpired() && reporter.state() == QProcess::Running) {
            reporter.waitForFinished(200);
            // A run claims its name with an empty file first; the workbook then replaces it whole.
            m_saved.clear();
            for (const QFileInfo& file : output.entryInfoList({"*Report.xlsx"}, QDir::Files)) {
                if (file.size() > 0)
                    m_saved << output.filePath(file.fileName());
            }
        }
        const QString standardError = QString::fromLocal8Bit(reporter.readAllStandardError());
        EXPECT_EQ(reporter.state(), QProcess::Running) << standardError.toStdString();
        stop(reporter);
        return standardError;
    }

    QStringList m_saved; // the reports the run saved
};

TEST_F(ReporterBinaryRun, RunsAScheduleDueInTheCurrentMinuteAndSavesTheFilledReport)
{
    ASSERT_NO_FATAL_FAILURE(scheduleReport());
    const QString standardError = runUntilTheReportIsSaved();
    ASSERT_FALSE(m_saved.isEmpty()) << standardError.toStdString();
    const auto workbook = platform::Workbook::open(library::toPath(m_saved.first()));
    EXPECT_EQ(value(*workbook, "Plain", "B2"), "5");
}

// A named pipe where the scheduler keeps its last run would hold the start in open(): it is named,
// set aside, and the schedule is made.
TEST_F(ReporterBinaryRun, ANamedPipeAsTheKeptMinuteIsNamedAndTheComingJobIsMade)
{
    ASSERT_NO_FATAL_FAILURE(scheduleReport());
    const QString kept = settings() + "/ExaminedMinute.txt";
    ASSERT_EQ(::mkfifo(QFile::encodeName(kept).constData(), 0600), 0);
    const QString standardError = runUntilTheReportIsSaved();
    EXPECT_FALSE(m_saved.isEmpty()) << standardError.toStdString();
    EXPECT_TRUE(standardError.contains("Tabularix_Reporter: " + kept + " is not a file: the scheduler renamed it " +
                                       kept + ".not-a-file and begins at the present minute.\n"))
        << standardError.toStdString();
}

} // namespace
} // namespace reporter
