// One running copy per settings path: a second copy on the folder finds the first and reaches it,
// also when the folder was replaced while the first ran; copies on folders of their own never meet;
// the locks go with the copy that held them.
#include "platform/os/SingleInstance.h"

#include "platform/os/FileCopy.h"
#include "tests/support/FileContents.h"
#include "tests/support/QtApplicationForTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using platform::SingleInstance;

namespace {

const QString program = QStringLiteral("Tabularix_Reporter");

// A copy in a process of its own (single_instance_holder), on `settings` with `runtime`, in `mode`:
// "listen" answers later starts, "starting" holds the folder without listening yet.
class OtherProcessCopy {
public:
    OtherProcessCopy(const QString& settings, const QString& runtime, const QString& mode)
    {
        m_process.start(TABULARIX_SINGLE_INSTANCE_HOLDER, {settings, runtime, mode});
    }
    OtherProcessCopy(const OtherProcessCopy&) = delete;
    OtherProcessCopy& operator=(const OtherProcessCopy&) = delete;
    ~OtherProcessCopy() { kill(); }

    // Its first line, "first" or "not first"; empty when it said nothing.
    QByteArray firstLine()
    {
        waitUntil([this] { return !m_lines.isEmpty(); });
        return m_lines.value(0);
    }
    // Whether it has said `line`, waiting for it.
    bool said(const QByteArray& line)
    {
        return waitUntil([this, &line] { return m_lines.contains(line); });
    }
    // Ends it as a crash would: nothing of its own runs after.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    // Generous: it answers within milliseconds, unless it has ended.
    bool waitUntil(const std::function<bool()>& done)
    {
        return QTest::qWaitFor(
            [&] {
                m_process.waitForReadyRead(100);
                while (m_process.canReadLine())
                    m_lines.append(m_process.readLine().trimmed());
                return done() || m_process.state() == QProcess::NotRunning;
            },
            60'000) &&
               done();
    }
    QProcess m_process;
    QByteArrayList m_lines;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkpath("settings"));
        ASSERT_TRUE(QDir(m_root.path()).mkpath("other settings"));
        ASSERT_TRUE(QDir(m_root.path()).mkpath("runtime"));
        ASSERT_TRUE(QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QString settings() const { return m_root.filePath("settings"); }
    QString otherSettings() const { return m_root.filePath("other settings"); }
    QString runtime() const { return m_root.filePath("runtime"); }
    QString settingsAside() const { return m_root.filePath("settings aside"); }

    // The settings folder with a file in it, and an empty runtime folder, as for a first start.
    void freshFolders()
    {
        for (const QString& folder : {settings(), settingsAside(), runtime()})
            ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(runtime()));
        ASSERT_TRUE(QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        writeFile(settings() + "/TYRP.ini", "[Settings]\n");
    }
    // The settings folder moved aside and copied back, as a restore from a backup does.
    void replaceSettings()
    {
        ASSERT_TRUE(QDir().rename(settings(), settingsAside()));
        platform::copyFolder(settingsAside().toStdString(), settings().toStdString());
        ASSERT_EQ(fileBytes(settings() + "/TYRP.ini"), "[Settings]\n");
    }
    // The names in the runtime folder that end in `suffix`.
    QStringList inRuntime(const QString& suffix) const
    {
        return QDir(runtime()).entryList({"*" + suffix}, QDir::AllEntries | QDir::System | QDir::Hidden);
    }
    void removeFromRuntime(const QString& suffix)
    {
        for (const QString& name : inRuntime(suffix))
            ASSERT_TRUE(QFile::remove(QDir(runtime()).filePath(name)));
    }

private:
    QTemporaryDir m_root;
};

TEST_F(SingleInstanceTest, ASecondCopyOnOneSettingsFolderAsksTheFirstToComeForward)
{
    SingleInstance first(program, settings(), runtime());
    ASSERT_TRUE(first.isFirst());
    int calls = 0;
    ASSERT_TRUE(first.listen([&calls] { ++calls; }));

    // The folder spelt another way is the same folder.
    SingleInstance second(program, settings() + "/../settings/", runtime());
    EXPECT_FALSE(second.isFirst());
    EXPECT_FALSE(second.listen([] { ADD_FAILURE() << "a second copy listens"; }));
    EXPECT_TRUE(second.callFirst());
    EXPECT_TRUE(QTest::qWaitFor([&calls] { return calls == 1; }, 10'000));
    EXPECT_TRUE(first.isFirst());
}

TEST_F(SingleInstanceTest, CopiesWithSettingsFoldersOfTheirOwnNeverMeet)
{
    SingleInstance first(program, settings(), runtime());
    SingleInstance other(program, otherSettings(), runtime());
    EXPECT_TRUE(first.isFirst());
    EXPECT_TRUE(other.isFirst());
    EXPECT_TRUE(first.listen([] { ADD_FAILURE() << "called by a copy on other settings"; }));
    EXPECT_TRUE(other.listen([] { ADD_FAILURE() << "called by a copy on other settings"; }));
    QTest::qWait(100);
}

// The locks end with the copy that held them, however it ended. A killed copy leaves its lock file
// and its socket behind, with no one listening: neither stops a later start, which listens anew.
TEST_F(SingleInstanceTest, TheLockEndsWithTheCopyThatHeldIt)
{
    const auto killedCopy = [&](const QString& mode) {
        OtherProcessCopy killed(settings(), runtime(), mode);
        ASSERT_EQ(killed.firstLine(), "first");
        if (mode == "listen") {
            ASSERT_TRUE(killed.said("listening"));
        }
        killed.kill();
        EXPECT_EQ(inRuntime(".lock").size(), 1);
        EXPECT_EQ(inRuntime(".socket").size(), mode == "listen" ? 1 : 0);
    };
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"a copy in this process that ended",
         [&] {
             SingleInstance first(program, settings(), runtime());
             ASSERT_TRUE(first.isFirst());
             ASSERT_TRUE(first.listen([] {}));
         }},
        {"a copy killed while it listened", [&] { killedCopy("listen"); }},
        {"a copy killed while it started up", [&] { killedCopy("starting"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(freshFolders());
        ASSERT_NO_FATAL_FAILURE(c.run());
        SingleInstance next(program, settings(), runtime());
        EXPECT_TRUE(next.isFirst());
        int calls = 0;
        EXPECT_TRUE(next.listen([&calls] { ++calls; }));
        SingleInstance later(program, settings(), runtime());
        EXPECT_FALSE(later.isFirst());
        EXPECT_TRUE(later.callFirst());
        EXPECT_TRUE(QTest::qWaitFor([&calls] { return calls == 1; }, 10'000));
    }
}

TEST_F(SingleInstanceTest, AFirstCopyThatCannotBeReachedIsToldAsSuch)
{
    SingleInstance first(program, settings(), runtime());
    ASSERT_TRUE(first.isFirst()); // starting up: not listening yet
    SingleInstance second(program, settings(), runtime());
    EXPECT_FALSE(second.isFirst());
    EXPECT_FALSE(second.callFirst());
    // Without a runtime folder the lock still holds; there is only nowhere to call.
    SingleInstance third(program, settings(), QString());
    EXPECT_FALSE(third.isFirst());
    EXPECT_FALSE(third.callFirst());
}

// The lock is the folder's own: what a file of the lock's old name meets, or the folder's mode, is
// nothing to it.
TEST_F(SingleInstanceTest, ASecondCopyFindsTheFirstWhateverTheFolderHolds)
{
    const QString lockFile = settings() + "/" + program + ".lock";
    const struct {
        const char* name;
        std::function<void()> before; // before the first copy starts
        std::function<void()> after;  // while it runs
    } cases[] = {
        {"a folder named as the lock file", [&] { ASSERT_TRUE(QDir().mkdir(lockFile)); }, [] {}},
        {"a link to nowhere named as the lock file",
         [&] { ASSERT_TRUE(QFile::link(settings() + "/nowhere", lockFile)); }, [] {}},
        {"a lock file no one may read",
         [&] {
             writeFile(lockFile, "");
             ASSERT_TRUE(QFile::setPermissions(lockFile, {}));
         },
         [] {}},
        {"the lock file removed while the first copy runs", [&] { writeFile(lockFile, ""); },
         [&] { ASSERT_TRUE(QFile::remove(lockFile)); }},
        {"the lock file replaced while the first copy runs", [&] { writeFile(lockFile, ""); },
         [&] {
             ASSERT_TRUE(QFile::remove(lockFile));
             writeFile(lockFile, "");
         }},
        {"the settings folder made read-only while the first copy runs", [] {},
         [&] { ASSERT_TRUE(QFile::setPermissions(settings(), QFile::ReadOwner | QFile::ExeOwner)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(settings()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(settings()));
        ASSERT_NO_FATAL_FAILURE(c.before());
        SingleInstance first(program, settings(), runtime());
        EXPECT_TRUE(first.isFirst());
        ASSERT_NO_FATAL_FAILURE(c.after());
        SingleInstance second(program, settings(), runtime());
        EXPECT_FALSE(second.isFirst());
        ASSERT_TRUE(QFile::setPermissions(settings(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
}

// A folder put in the settings folder's place while the first copy runs is free to lock, but the
// path is the first copy's: a later start, in this process or in another, is not the first.
TEST_F(SingleInstanceTest, ACopyInAnotherProcessIsFoundEvenWhenItsSettingsFolderIsReplaced)
{
    const struct {
        const char* name;
        const char* mode; // the first copy's
        std::function<void()> whileItRuns;
        bool reached; // whether a later start can make it come forward
    } cases[] = {
        {"the folder left in place", "listen", [] {}, true},
        {"the folder moved aside and copied back", "listen", [&] { replaceSettings(); }, true},
        {"the folder replaced while the first copy starts up", "starting", [&] { replaceSettings(); }, false},
        {"the folder replaced and the path's lock file removed", "listen",
         [&] {
             replaceSettings();
             ASSERT_EQ(inRuntime(".lock").size(), 1);
             removeFromRuntime(".lock");
         },
         true},
        {"the folder replaced and the socket removed", "listen",
         [&] {
             replaceSettings();
             ASSERT_EQ(inRuntime(".socket").size(), 1);
             removeFromRuntime(".socket");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(freshFolders());
        OtherProcessCopy first(settings(), runtime(), c.mode);
        ASSERT_EQ(first.firstLine(), "first");
        if (QByteArray(c.mode) == "listen") {
            ASSERT_TRUE(first.said("listening"));
        }
        ASSERT_NO_FATAL_FAILURE(c.whileItRuns());

        SingleInstance second(program, settings(), runtime());
        EXPECT_FALSE(second.isFirst());
        EXPECT_FALSE(second.listen([] { ADD_FAILURE() << "a second copy listens"; }));
        EXPECT_EQ(second.callFirst(), c.reached);
        if (c.reached) {
            EXPECT_TRUE(first.said("called"));
        }
        OtherProcessCopy third(settings(), runtime(), "listen");
        EXPECT_EQ(third.firstLine(), "not first");
    }
}

TEST_F(SingleInstanceTest, ASettingsFolderThatCannotHoldTheLockIsNamed)
{
    const QString notAFolder = settings() + "/file";
    writeFile(notAFolder, "");
    for (const QString& folder : {settings() + "/missing", notAFolder}) {
        try {
            SingleInstance copy(program, folder, runtime());
            ADD_FAILURE() << "no error for " << folder.toStdString();
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(
                QString::fromLocal8Bit(error.what()).startsWith("Cannot lock the settings folder " + folder + ": "))
                << error.what();
        }
    }
}

} // namespace
