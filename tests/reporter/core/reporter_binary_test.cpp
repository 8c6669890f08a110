// The real Tabularix_Reporter, started under the offscreen platform on a fresh settings folder that
// names a library: it writes its settings file, makes the library's report folders and keeps running.
#include "reporter_support.h"

#include "reporter/core/iniEdit.h"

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

} // namespace
} // namespace reporter
