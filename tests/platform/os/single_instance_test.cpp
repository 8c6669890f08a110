// One running copy per settings path: a second copy on the folder finds the first and reaches it,
// also when the folder was replaced or the link given as the path pointed elsewhere while the first
// ran, or when it came between the first's lock and its names; copies on folders of their own never
// meet; another user's process at a name is no copy of ours; the locks go with the copy that held them.
#include "platform/os/SingleInstance.h"

#include "platform/os/FileCopy.h"
#include "platform/os/FolderLock.h"
#include "tests/support/FileContents.h"
#include "tests/support/QtApplicationForTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

using platform::SingleInstance;

namespace {

const QString program = QStringLiteral("Tabularix_Reporter");

// Peers as the test tells them: the connections a copy asks about take the users of the list in
// turn, and the system's answer once the list has run out. So a test meets another user's process
// without being able to become another user. `asking` hears of each question, with its number from 1,
// before it is answered.
class ToldPeers : public platform::PeerCredentials {
public:
    explicit ToldPeers(std::vector<uid_t> users, std::function<void(std::size_t)> asking = {})
        : m_users(std::move(users)), m_asking(std::move(asking))
    {
    }
    std::optional<uid_t> userOf(int socket) const override
    {
        ++m_asked;
        if (m_asking)
            m_asking(m_asked);
        if (m_asked <= m_users.size())
            return m_users[m_asked - 1];
        return PeerCredentials::system().userOf(socket);
    }

private:
    std::vector<uid_t> m_users;
    std::function<void(std::size_t)> m_asking;
    mutable std::size_t m_asked = 0;
};

const uid_t anotherUser = ::geteuid() + 1;

// A copy in a process of its own (single_instance_holder), on `settings`, in `mode`: "listen"
// answers later starts, "starting" holds the folder and the path without answering yet.
class OtherProcessCopy {
public:
    OtherProcessCopy(const QString& settings, const QString& mode)
    {
        m_process.start(TABULARIX_SINGLE_INSTANCE_HOLDER, {settings, mode});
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
    }
    QString settings() const { return m_root.filePath("settings"); }
    QString otherSettings() const { return m_root.filePath("other settings"); }
    QString settingsAside() const { return m_root.filePath("settings aside"); }
    QString restored() const { return m_root.filePath("restored"); }
    QString link() const { return m_root.filePath("link"); } // a link to the settings folder

    // The settings folder with a file in it, and the link to it, as for a first start.
    void freshFolders()
    {
        for (const QString& path : {settings(), settingsAside(), restored(), link()}) {
            if (QFileInfo(path).isSymLink())
                ASSERT_TRUE(QFile::remove(path));
            else
                ASSERT_TRUE(QDir(path).removeRecursively());
        }
        writeFile(settings() + "/TYRP.ini", "[Settings]\n");
        ASSERT_TRUE(QFile::link(settings(), link()));
    }
    // The settings folder moved aside and copied back, as a restore from a backup does.
    void replaceSettings()
    {
        ASSERT_TRUE(QDir().rename(settings(), settingsAside()));
        platform::copyFolder(settingsAside().toStdString(), settings().toStdString());
        ASSERT_EQ(fileBytes(settings() + "/TYRP.ini"), "[Settings]\n");
    }
    // A copy of the settings folder restored beside it.
    void restoreCopy() { platform::copyFolder(settings().toStdString(), restored().toStdString()); }
    // Puts a link to `target` at `path`, in place of what is there.
    static void pointAt(const QString& path, const QString& target)
    {
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(target, path));
    }

private:
    QTemporaryDir m_root;
};

TEST_F(SingleInstanceTest, ASecondCopyOnOneSettingsFolderAsksTheFirstToComeForward)
{
    SingleInstance first(program, settings());
    ASSERT_TRUE(first.isFirst());
    int calls = 0;
    ASSERT_TRUE(first.listen([&calls] { ++calls; }));

    // The folder spelt another way is the same folder.
    SingleInstance second(program, settings() + "/../settings/");
    EXPECT_FALSE(second.isFirst());
    EXPECT_FALSE(second.listen([] { ADD_FAILURE() << "a second copy listens"; }));
    EXPECT_TRUE(second.callFirst());
    EXPECT_TRUE(QTest::qWaitFor([&calls] { return calls == 1; }, 10'000));
    EXPECT_TRUE(first.isFirst());
}

TEST_F(SingleInstanceTest, CopiesWithSettingsFoldersOfTheirOwnNeverMeet)
{
    SingleInstance first(program, settings());
    SingleInstance other(program, otherSettings());
    EXPECT_TRUE(first.isFirst());
    EXPECT_TRUE(other.isFirst());
    EXPECT_TRUE(first.listen([] { ADD_FAILURE() << "called by a copy on other settings"; }));
    EXPECT_TRUE(other.listen([] { ADD_FAILURE() << "called by a copy on other settings"; }));
    QTest::qWait(100);
}

// The locks end with the copy that held them, however it ended: a later start listens anew.
TEST_F(SingleInstanceTest, TheLockEndsWithTheCopyThatHeldIt)
{
    const auto killedCopy = [&](const QString& mode) {
        OtherProcessCopy killed(settings(), mode);
        ASSERT_EQ(killed.firstLine(), "first");
        if (mode == "listen") {
            ASSERT_TRUE(killed.said("listening"));
        }
        killed.kill();
    };
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"a copy in this process that ended",
         [&] {
             SingleInstance first(program, settings());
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
        SingleInstance next(program, settings());
        EXPECT_TRUE(next.isFirst());
        int calls = 0;
        EXPECT_TRUE(next.listen([&calls] { ++calls; }));
        SingleInstance later(program, settings());
        EXPECT_FALSE(later.isFirst());
        EXPECT_TRUE(later.callFirst());
        EXPECT_TRUE(QTest::qWaitFor([&calls] { return calls == 1; }, 10'000));
    }
}

// A copy still starting up holds the path's names already: a later start's call waits for it.
TEST_F(SingleInstanceTest, AFirstCopyStillStartingUpComesForwardOnceItAnswers)
{
    SingleInstance first(program, settings());
    ASSERT_TRUE(first.isFirst());
    SingleInstance second(program, settings());
    EXPECT_FALSE(second.isFirst());
    EXPECT_TRUE(second.callFirst());
    int calls = 0;
    ASSERT_TRUE(first.listen([&calls] { ++calls; }));
    EXPECT_TRUE(QTest::qWaitFor([&calls] { return calls == 1; }, 10'000));
}

// The folder locked by what holds no name of the path: a later start steps back, and says that it
// cannot reach what holds the folder.
TEST_F(SingleInstanceTest, AFirstCopyThatCannotBeReachedIsToldAsSuch)
{
    const int held = platform::lockFolder(settings(), platform::FolderLink::Followed);
    ASSERT_GE(held, 0);
    SingleInstance second(program, settings());
    EXPECT_FALSE(second.isFirst());
    EXPECT_FALSE(second.callFirst());
    ::close(held);
}

// The first copy takes its lock and then its names: a start between the two finds the folder locked
// and no copy of ours at the names, and waits for the names to reach the first copy rather than
// telling that it cannot reach it. Its looks show through a name of its path that another user's
// copy holds (a copy on the folder that the link given led to before, told as another user's), which
// every look meets: the first copy takes its names only once a look has found none.
TEST_F(SingleInstanceTest, AStartThatFindsTheFolderLockedBeforeTheFirstCopysNamesWaitsForThem)
{
    ASSERT_NO_FATAL_FAILURE(freshFolders());
    ASSERT_NO_FATAL_FAILURE(pointAt(link(), otherSettings()));
    SingleInstance stranger(program, link());
    ASSERT_TRUE(stranger.isFirst());
    ASSERT_NO_FATAL_FAILURE(pointAt(link(), settings()));
    // The first copy's lock, held here until the copy takes its names: the later start cannot tell
    // this from the copy holding it all along.
    const int held = platform::lockFolder(settings(), platform::FolderLink::Followed);
    ASSERT_GE(held, 0);

    std::mutex mutex;
    std::condition_variable changed;
    bool lookedAgain = false, ended = false, namesTaken = false;
    // The second look has begun: the first found no copy of ours. It waits here for the names.
    const ToldPeers peers({anotherUser, anotherUser}, [&](std::size_t asked) {
        if (asked != 2)
            return;
        std::unique_lock lock(mutex);
        lookedAgain = true;
        changed.notify_all();
        changed.wait(lock, [&] { return namesTaken; });
    });
    std::unique_ptr<SingleInstance> later;
    std::thread starting([&] {
        later = std::make_unique<SingleInstance>(program, link(), peers);
        const std::lock_guard lock(mutex);
        ended = true;
        changed.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return lookedAgain || ended; });
    }
    ::close(held);
    SingleInstance first(program, settings());
    {
        const std::lock_guard lock(mutex);
        namesTaken = true;
        changed.notify_all();
    }
    starting.join();
    ASSERT_TRUE(first.isFirst());

    EXPECT_FALSE(later->isFirst());
    ASSERT_TRUE(later->callFirst());
    int calls = 0;
    ASSERT_TRUE(first.listen([&calls] { ++calls; }));
    EXPECT_TRUE(QTest::qWaitFor([&calls] { return calls == 1; }, 10'000));
}

// The names lie in a namespace open to every user. A name of the path held by another user's process
// (one squatted before the first start, here a copy on the folder that was replaced since, told as
// another user's) is no copy of ours: the start runs on the lock and the names it holds.
TEST_F(SingleInstanceTest, ANameOfThePathHeldByAnotherUserIsNoCopyOfOurs)
{
    ASSERT_NO_FATAL_FAILURE(freshFolders());
    SingleInstance squatter(program, settings());
    ASSERT_TRUE(squatter.isFirst());
    ASSERT_NO_FATAL_FAILURE(replaceSettings());

    const ToldPeers strangers({anotherUser, anotherUser, anotherUser});
    SingleInstance start(program, settings(), strangers);
    EXPECT_TRUE(start.isFirst());
    EXPECT_FALSE(start.callFirst());
    EXPECT_TRUE(start.listen([] { ADD_FAILURE() << "called"; }));
}

// Only a start of this user's brings the first copy forward: another user's, who may reach its names,
// is not heeded.
TEST_F(SingleInstanceTest, OnlyAStartOfThisUserBringsTheFirstCopyForward)
{
    const ToldPeers callers({anotherUser, ::geteuid()});
    SingleInstance first(program, settings(), callers);
    ASSERT_TRUE(first.isFirst());
    int calls = 0;
    ASSERT_TRUE(first.listen([&calls] { ++calls; }));

    SingleInstance stranger(program, settings());
    ASSERT_TRUE(stranger.callFirst());
    SingleInstance ours(program, settings());
    ASSERT_TRUE(ours.callFirst());
    // Both calls wait in the first copy's queue, the stranger's first: the first copy comes forward
    // once, at ours.
    EXPECT_TRUE(QTest::qWaitFor([&calls] { return calls > 0; }, 10'000));
    EXPECT_EQ(calls, 1);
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
        SingleInstance first(program, settings());
        EXPECT_TRUE(first.isFirst());
        ASSERT_NO_FATAL_FAILURE(c.after());
        SingleInstance second(program, settings());
        EXPECT_FALSE(second.isFirst());
        ASSERT_TRUE(QFile::setPermissions(settings(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
}

// A folder put in the settings folder's place while the first copy runs is free to lock, and a link
// given as the path may lead elsewhere by then, but the path is the first copy's: a later start, in
// this process or in another, on the path as the first was given it or on the folder it opened, is
// not the first.
TEST_F(SingleInstanceTest, ACopyInAnotherProcessIsFoundEvenWhenItsSettingsFolderIsReplaced)
{
    const auto replaceByLinkToCopy = [&] {
        restoreCopy();
        ASSERT_TRUE(QDir().rename(settings(), settingsAside()));
        pointAt(settings(), restored());
    };
    const struct {
        const char* name;
        QString first;    // the path the first copy is given
        const char* mode; // the first copy's
        std::function<void()> whileItRuns;
        QString later; // the path a later start is given
        bool answers;  // whether it comes forward when a later start asks
    } cases[] = {
        {"the folder left in place", settings(), "listen", [] {}, settings(), true},
        {"the folder moved aside and copied back", settings(), "listen", [&] { replaceSettings(); }, settings(), true},
        {"the folder replaced while the first copy starts up", settings(), "starting", [&] { replaceSettings(); },
         settings(), false},
        {"the link given pointed at a restored copy", link(), "listen",
         [&] {
             restoreCopy();
             pointAt(link(), restored());
         },
         link(), true},
        {"the folder behind the link given replaced by a link to a restored copy", link(), "listen",
         replaceByLinkToCopy, link(), true},
        {"the folder replaced by a link to a restored copy, the later start given the folder's path", link(), "listen",
         replaceByLinkToCopy, settings(), true},
        {"the folder given replaced by a link to a restored copy", settings(), "listen", replaceByLinkToCopy,
         settings(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(freshFolders());
        OtherProcessCopy first(c.first, c.mode);
        ASSERT_EQ(first.firstLine(), "first");
        if (QByteArray(c.mode) == "listen") {
            ASSERT_TRUE(first.said("listening"));
        }
        ASSERT_NO_FATAL_FAILURE(c.whileItRuns());

        SingleInstance second(program, c.later);
        EXPECT_FALSE(second.isFirst());
        EXPECT_FALSE(second.listen([] { ADD_FAILURE() << "a second copy listens"; }));
        EXPECT_TRUE(second.callFirst());
        if (c.answers) {
            EXPECT_TRUE(first.said("called"));
        }
        OtherProcessCopy third(c.later, "listen");
        EXPECT_EQ(third.firstLine(), "not first");
    }
}

// A bind mount shows the settings folder at another path: the folder is the first copy's, which a
// later start there finds by the folder's identity, as it finds the lock.
TEST_F(SingleInstanceTest, ACopyIsFoundThroughABindMountOfItsFolder)
{
    const QString mounted = settingsAside();
    ASSERT_TRUE(QDir().mkpath(mounted));
    if (::mount(QFile::encodeName(settings()).constData(), QFile::encodeName(mounted).constData(), nullptr, MS_BIND,
                nullptr) != 0)
        GTEST_SKIP() << "no bind mount can be made here: " << std::strerror(errno);
    {
        OtherProcessCopy first(settings(), "listen");
        ASSERT_EQ(first.firstLine(), "first");
        ASSERT_TRUE(first.said("listening"));

        SingleInstance second(program, mounted);
        EXPECT_FALSE(second.isFirst());
        EXPECT_TRUE(second.callFirst());
        EXPECT_TRUE(first.said("called"));
    }
    EXPECT_EQ(::umount2(QFile::encodeName(mounted).constData(), MNT_DETACH), 0) << std::strerror(errno);
}

TEST_F(SingleInstanceTest, ASettingsFolderThatCannotHoldTheLockIsNamed)
{
    const QString notAFolder = settings() + "/file";
    writeFile(notAFolder, "");
    for (const QString& folder : {settings() + "/missing", notAFolder}) {
        try {
            SingleInstance copy(program, folder);
            ADD_FAILURE() << "no error for " << folder.toStdString();
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(
                QString::fromLocal8Bit(error.what()).startsWith("Cannot lock the settings folder " + folder + ": "))
                << error.what();
        }
    }
}

} // namespace
