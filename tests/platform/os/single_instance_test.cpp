// One running copy per settings folder: a second copy on the folder finds the first and reaches it;
// copies on folders of their own never meet; the lock goes with the copy that held it.
#include "platform/os/SingleInstance.h"

#include "tests/support/FileContents.h"
#include "tests/support/QtApplicationForTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using platform::SingleInstance;

namespace {

const QString program = QStringLiteral("Tabularix_Reporter");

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

TEST_F(SingleInstanceTest, TheLockEndsWithTheCopyThatHeldIt)
{
    {
        SingleInstance first(program, settings(), runtime());
        ASSERT_TRUE(first.isFirst());
        ASSERT_TRUE(first.listen([] {}));
    }
    // Its socket is left behind as an ended copy would leave it; the next first copy listens anew.
    SingleInstance next(program, settings(), runtime());
    EXPECT_TRUE(next.isFirst());
    int calls = 0;
    EXPECT_TRUE(next.listen([&calls] { ++calls; }));
    SingleInstance later(program, settings(), runtime());
    EXPECT_TRUE(later.callFirst());
    EXPECT_TRUE(QTest::qWaitFor([&calls] { return calls == 1; }, 10'000));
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
