// The real Tabularix_Reporter, started under the offscreen platform on a fresh settings folder that
// names a library: it writes its settings file, makes the library's report folders and keeps running.
#include "reporter_support.h"

#include "reporter/core/iniEdit.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace reporter {
namespace {

TEST(ReporterBinary, StartsOnALibraryAndKeepsRunning)
{
    testing::ReporterWorld world;
    world.makeLibrary(world.library());
    world.registerReport(world.library(), "Sales.xlsx");
    world.writeDataLocation(world.library());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TABULARIX_SETTINGS", world.settings());
    environment.insert("TABULARIX_RESOURCES", TABULARIX_RESOURCE_DIR);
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

    reporter.terminate();
    if (!reporter.waitForFinished(30'000))
        reporter.kill();
    reporter.waitForFinished();
}

TEST(ReporterBinary, RunsAScheduleDueInTheCurrentMinute)
{
    testing::ReporterWorld world;
    world.makeLibrary(world.library());
    const auto id = world.registerReport(world.library(), "Sales.xlsx");
    world.writeDataLocation(world.library());
    // This minute and the next, so that a start on a minute's edge still meets one of them.
    const QDateTime now = QDateTime::currentDateTime();
    QByteArray schedules;
    for (const QDateTime& at : {now, now.addSecs(60)})
        schedules += "Sales.xlsx,Everyday,," + at.toString("HH:mm").toUtf8() + "," + QByteArray::number(id) + ",\r\n";
    world.writeSettingsFile("ScheduledReports.txt", schedules);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TABULARIX_SETTINGS", world.settings());
    environment.insert("TABULARIX_RESOURCES", TABULARIX_RESOURCE_DIR);
    environment.insert("TABULARIX_TIMER_INTERVAL", "100");
    QProcess reporter;
    reporter.setProcessEnvironment(environment);
    reporter.start(TABULARIX_REPORTER_BINARY, QStringList{});
    ASSERT_TRUE(reporter.waitForStarted(30'000));

    // The report run itself joins the program with the report engine; until then the scheduled run
    // is reported, on standard error, as not available.
    QString standardError;
    const QString expected = "The scheduled report \"Sales.xlsx\" was not made: report runs are not available";
    reporter.setReadChannel(QProcess::StandardError);
    const QDeadlineTimer deadline(120'000); // generous: normally within the first tick
    bool reported = false;
    while (!reported && !deadline.hasExpired() && reporter.state() == QProcess::Running) {
        reporter.waitForReadyRead(1000);
        standardError += QString::fromLocal8Bit(reporter.readAllStandardError());
        reported = standardError.contains(expected);
    }
    EXPECT_TRUE(reported) << standardError.toStdString();
    EXPECT_EQ(reporter.state(), QProcess::Running);

    reporter.terminate();
    if (!reporter.waitForFinished(30'000))
        reporter.kill();
    reporter.waitForFinished();
}

} // namespace
} // namespace reporter
