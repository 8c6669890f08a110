// scripts/start, the run step of the README's quick start, as a new user meets it: a home, settings
// and runtime folder of their own, the script in a copy of the repository's layout, started from its
// top folder. In the build folder of that copy the two programs are their windows and start-ups
// with dialogs that this test answers as the user (answered_program.cpp); the query of the data
// location is the build's own.
#include "library/DataLocationFile.h"
#include "tests/support/FreshUser.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <signal.h>
#include <unistd.h>

namespace {

const QString encoder = QStringLiteral("Tabularix_Encoder");
const QString reporter = QStringLiteral("Tabularix_Reporter");

const QString encoderAsksForTheLocation = QStringLiteral(
    "message\nPlease specify Data library location. If your PC is connected to network, it is recommended to "
    "choose network drive to store data to make accessible from any PC on network.");
const QString reporterAsksForTheLocation =
    QStringLiteral("message\nPlease specify database location which is made by Tabularix_Encoder, should be folder "
                   "'Tabularix_Data'.");
const QString folderChooser = QStringLiteral("folder\nChoose folder");

const QString waitsForTheLibrary =
    QStringLiteral("Tabularix_Reporter starts once Tabularix_Encoder has made the data library (Tabularix_Data).\n");
const QString endedWithoutALibrary =
    QStringLiteral("Tabularix_Encoder ended before it made a data library: Tabularix_Reporter was not started.\n");

class StartScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        const QDir root(m_root.path());
        ASSERT_NO_FATAL_FAILURE(makeFreshUser(root));
        for (const char* folder : {"repo/scripts", "repo/build/bin", "data", "desk"})
            ASSERT_TRUE(root.mkpath(folder));
        ASSERT_TRUE(QFile::copy(TABULARIX_SOURCE_DIR "/scripts/start", path("repo/scripts/start")));
        for (const QString& program : {encoder, reporter})
            ASSERT_TRUE(QFile::link(ANSWERED_PROGRAM, path("repo/build/bin/" + program)));
        ASSERT_TRUE(QFile::link(DATA_LOCATION_QUERY, path("repo/build/bin/tabularix_data_location")));
    }

    void TearDown() override
    {
        if (m_group == 0)
            return;
        tellEveryoneToEnd();
        // The script and the programs it started share its process group; what has not ended by
        // itself by then is ended here.
        const bool ended = (m_script.state() == QProcess::NotRunning || m_script.waitForFinished(60'000)) &&
                           waitFor([&] { return !has(encoder, ".started") || has(encoder, ".ended"); }) &&
                           waitFor([&] { return !has(reporter, ".started") || has(reporter, ".ended"); });
        if (!ended) {
            ::kill(-m_group, SIGKILL);
            m_script.waitForFinished();
            ADD_FAILURE() << "The programs did not end when told: " << said().toStdString();
        }
    }

    QString path(const QString& relative) const { return QDir(m_root.path()).filePath(relative); }
    QString location() const { return path("data/Tabularix_Data"); }

    // The user runs the quick start's run step from the repository's top folder.
    void start()
    {
        QProcessEnvironment environment = freshUserEnvironment(QDir(m_root.path()));
        // The stand-ins do not lie beside the build's resources.
        environment.insert("TABULARIX_RESOURCES", TABULARIX_RESOURCE_DIR);
        environment.insert("ANSWERED_PROGRAM_DESK", path("desk"));
        m_script.setProcessEnvironment(environment);
        m_script.setWorkingDirectory(path("repo"));
        m_script.setProcessChannelMode(QProcess::MergedChannels);
        m_script.setStandardOutputFile(path("said"));
        m_script.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_script.start(path("repo/scripts/start"), {});
        ASSERT_TRUE(m_script.waitForStarted(30'000)) << m_script.errorString().toStdString();
        m_group = static_cast<pid_t>(m_script.processId());
    }

    // What the script and the programs wrote on their standard output and error.
    QString said() const
    {
        QFile file(path("said"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    bool has(const QString& program, const QString& suffix) const
    {
        return QFileInfo::exists(path("desk/" + program + suffix));
    }
    bool asks(const QString& program, int number) const { return has(program, ".asks." + QString::number(number)); }

    // The program's dialog `number` once it is shown.
    QString asked(const QString& program, int number) const
    {
        if (!waitFor([&] { return asks(program, number); })) {
            ADD_FAILURE() << program.toStdString() << " asked nothing more: " << said().toStdString();
            return {};
        }
        QFile file(path("desk/" + program + ".asks." + QString::number(number)));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    void answer(const QString& program, int number, const QString& text) const
    {
        QSaveFile file(path("desk/" + program + ".answer." + QString::number(number)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit());
    }

    bool reaches(const QString& program, const QString& suffix) const
    {
        const bool reached = waitFor([&] { return has(program, suffix) || has(program, ".ended"); });
        return reached && has(program, suffix);
    }

    void tellEveryoneToEnd() const
    {
        QFile end(path("desk/end"));
        ASSERT_TRUE(end.open(QIODevice::WriteOnly));
    }

    // Generous: each step takes well under a second, unless it waits for an answer no one gives.
    static bool waitFor(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(60'000);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    QTemporaryDir m_root;
    QProcess m_script;
    pid_t m_group = 0;
};

TEST_F(StartScript, OnFreshSettingsTheImportProgramMakesTheLibraryBeforeTheReportProgramAsksForIt)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Had both programs asked at once, the user would answer the report program first: its box is
    // on top. So its question must not come until the import program has made the library.
    ASSERT_TRUE(waitFor([&] { return asks(reporter, 1) || (asks(encoder, 1) && said().contains(waitsForTheLibrary)); }))
        << said().toStdString();
    ASSERT_FALSE(asks(reporter, 1)) << "The report program asked for the library before the import program made it";
    EXPECT_FALSE(has(reporter, ".started"));

    EXPECT_EQ(asked(encoder, 1), encoderAsksForTheLocation);
    answer(encoder, 1, "Ok");
    EXPECT_EQ(asked(encoder, 2), folderChooser);
    answer(encoder, 2, path("data"));
    ASSERT_TRUE(reaches(encoder, ".main")) << said().toStdString();
    EXPECT_TRUE(QFileInfo(location() + "/forms.mdb").isFile());

    EXPECT_EQ(asked(reporter, 1), reporterAsksForTheLocation);
    EXPECT_TRUE(
        said().contains("Starting Tabularix_Reporter: when it asks for the data library, choose " + location() + "\n"))
        << said().toStdString();
    answer(reporter, 1, "Ok");
    EXPECT_EQ(asked(reporter, 2), folderChooser);
    answer(reporter, 2, location());
    ASSERT_TRUE(reaches(reporter, ".main")) << said().toStdString();
    EXPECT_TRUE(QFileInfo(location() + "/report.mdb").isFile());
    EXPECT_TRUE(QFileInfo(location() + "/Reports").isDir());

    EXPECT_FALSE(asks(encoder, 3));
    EXPECT_FALSE(asks(reporter, 3));
}

TEST_F(StartScript, WhenTheReportProgramsSettingsNameALibraryBothProgramsStartAtOnce)
{
    ASSERT_TRUE(QDir().mkpath(location()));
    for (const char* catalogue : {"forms.mdb", "report.mdb"})
        ASSERT_TRUE(
            QFile::copy(TABULARIX_RESOURCE_DIR + QStringLiteral("/") + catalogue, location() + "/" + catalogue));
    ASSERT_TRUE(QDir().mkpath(path("config/Tabularix_Reporter")));
    library::DataLocationFile(path("config/Tabularix_Reporter")).write(location());

    ASSERT_NO_FATAL_FAILURE(start());
    // The import program's first start waits for an answer that does not come; the report program
    // does not wait for it.
    ASSERT_TRUE(reaches(reporter, ".main")) << said().toStdString();
    EXPECT_EQ(asked(encoder, 1), encoderAsksForTheLocation);
    EXPECT_FALSE(asks(reporter, 1));
    EXPECT_FALSE(said().contains(waitsForTheLibrary)) << said().toStdString();
}

TEST_F(StartScript, AnImportProgramThatEndsBeforeItMadeALibraryLeavesTheReportProgramUnstarted)
{
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(asked(encoder, 1), encoderAsksForTheLocation);
    tellEveryoneToEnd();

    ASSERT_TRUE(m_script.waitForFinished(60'000));
    EXPECT_EQ(m_script.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_script.exitCode(), 0); // the import program's
    EXPECT_TRUE(said().contains(endedWithoutALibrary)) << said().toStdString();
    EXPECT_FALSE(has(reporter, ".started"));
}

} // namespace
