/*
 * Checks that replaceFile either puts the new bytes in place or leaves the old file as it was, and
 * that it follows links, sets the right mode and tells the reason for a failure. Each test starts
 * from a file of known content and mode 0640 in a fresh folder. Failures come from real
 * conditions, such as a file size limit or a folder in the way, and from a WriteCalls whose steps
 * fail with a chosen error. Afterwards the tests look at the reason, the old content and the names
 * in the folder, where a forgotten temporary would show.
 */
#include "platform/os/FileCopy.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/UnprivilegedUser.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using platform::FileError;
using platform::ModeRule;
using platform::replaceFile;
using platform::WriteCalls;
namespace fs = std::filesystem;

namespace {

const std::string oldContent = "[smtp]\r\nSMTPServer=mail.example.com\r\n";
// Longer than the 100 bytes the larger size limit allows, so that a write really is cut short.
const std::string newContent(4096, 'x');

std::string read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Follows links, so a link gives the mode of its file. A file that cannot be looked up gives -1,
// which equals no mode.
int modeOf(const fs::path& file)
{
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

// Hidden entries are listed too, so comparing with the expected names also shows that no temporary
// is left.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The names of hidden entries, as temporaries are named.
std::set<std::string> hiddenNamesIn(const fs::path& folder)
{
    std::set<std::string> hidden;
    for (const std::string& name : namesIn(folder)) {
        if (name.starts_with('.'))
            hidden.insert(name);
    }
    return hidden;
}

// The reason replaceFile gives, or "(nothing thrown)".
std::string reasonOf(const fs::path& target, const WriteCalls& calls)
{
    try {
        // The rule is ForNewFile, so 0600 matters only where no file was there before.
        replaceFile(target, newContent, 0600, ModeRule::ForNewFile, calls);
    } catch (const FileError& e) {
        // The tests compare this text as a whole, so the exception must carry the reason alone,
        // without the path.
        return e.what();
    }
    return "(nothing thrown)";
}

// The system's calls, with one step failing as the file system would fail it.
WriteCalls failing(int error, bool write, bool sync, bool close)
{
    // Starts from the real calls, so the steps that are not replaced still work on a real file.
    WriteCalls calls = WriteCalls::system();
    if (write) {
        // Half of what is asked is taken; the next write finds the disk full.
        calls.write = [error, taken = false](int fd, const void* data, std::size_t size) mutable -> ssize_t {
            // std::exchange hands back the old flag: false on the first call, which writes half,
            // and true on the next, which fails. Asked for 4096 bytes, the first call takes 2048.
            // The flag lives in the lambda, so each WriteCalls made here starts afresh.
            if (std::exchange(taken, true)) {
                errno = error;
                return -1;
            }
            return ::write(fd, data, size / 2);
        };
    }
    if (sync)
        calls.sync = [error](int) {
            errno = error;
            return -1;
        };
    if (close)
        calls.close = [error](int fd) {
            ::close(fd);
            // Set after the real close, which could change errno itself. The descriptor is truly
            // closed, so the failure leaks nothing.
            errno = error;
            return -1;
        };
    return calls;
}

class ReplaceFileTest : public ::testing::Test {
protected:
    // Also called from inside a test to put the content and mode back between cases.
    void SetUp() override
    {
        std::ofstream(target, std::ios::binary) << oldContent;
        // Mode 0640 differs from the 0600 the tests ask for, so a kept mode and a requested one
        // can be told apart.
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    // The order of these members matters: folder is built from m_dir, and target from folder.
    QTemporaryDir m_dir;
    const fs::path folder = m_dir.path().toStdString();
    const fs::path target = folder / "TYRP.ini";
};

TEST_F(ReplaceFileTest, TheNewBytesReplaceTheFileWhichKeepsItsPermissions)
{
    replaceFile(target, newContent, 0600);
    EXPECT_EQ(read(target), newContent);
    // 0600 was asked for, but without a rule given the file there keeps its own mode.
    EXPECT_EQ(modeOf(target), 0640);
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"TYRP.ini"});
}

TEST_F(ReplaceFileTest, TheFileGetsTheModeOfItsRule)
{
    struct Case {
        const char* name;
        mode_t mode;
        ModeRule rule;
        bool exists;
        int expected;
    };
    const Case cases[] = {
        {"a new settings file is the user's alone", 0600, ModeRule::ForNewFile, false, 0600},
        {"a replaced file keeps its own", 0600, ModeRule::ForNewFile, true, 0640},
        {"a mode set always replaces the file's", 0755, ModeRule::Always, true, 0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left its own bytes and mode behind, so the file is either removed or
        // written again with 0640.
        if (!c.exists)
            fs::remove(target);
        else
            SetUp();
        replaceFile(target, newContent, c.mode, c.rule);
        EXPECT_EQ(modeOf(target), c.expected);
        EXPECT_EQ(read(target), newContent);
    }
}

TEST_F(ReplaceFileTest, AFileReachedThroughALinkIsReplacedAndTheLinkStays)
{
    const fs::path link = folder / "link.ini";
    // The link holds only "TYRP.ini", which counts from the link's folder and not from the folder
    // the test runs in.
    fs::create_symlink(target.filename(), link);
    replaceFile(link, newContent);
    // A rename onto the path as given would have put a plain file in the link's place.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(target), newContent);
}

// A file the user made read-only is kept as the user set it, by root too, whom the system would let
// write it: what counts is the write permission of the mode's class that applies to us.
TEST_F(ReplaceFileTest, AFileMadeReadOnlyIsRefusedAndLeftAsItWas)
{
    const fs::path link = folder / "link.ini";
    fs::create_symlink(target.filename(), link);
    struct Case {
        const char* name;
        mode_t mode;
        fs::path named;
    };
    // In 0466 the owner's digit is 4, without write, while the group and others have 6. The test
    // owns the file, so the owner's digit decides and the file counts as read-only.
    const Case cases[] = {
        {"readable by its owner alone", 0400, target},
        {"readable by all", 0444, target},
        {"writable by its group and others but not by its owner", 0466, target},
        {"reached through a link", 0400, link},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        EXPECT_EQ(reasonOf(c.named, WriteCalls::system()), "it is read-only");
        EXPECT_EQ(read(target), oldContent);
        EXPECT_EQ(modeOf(target), static_cast<int>(c.mode));
        EXPECT_EQ(namesIn(folder), (std::set<std::string>{"TYRP.ini", "link.ini"}));
    }
    EXPECT_TRUE(fs::is_symlink(link));
}

// A link that leads to no file yet is followed as the system follows it: the file it leads to is
// made, and the link stays. A relative link is taken from the folder that holds it, as the system
// takes it, a ".." after a link in that folder's path included.
TEST_F(ReplaceFileTest, ALinkToAMissingFileIsFollowedAndTheFileMade)
{
    const fs::path real = folder / "deep" / "real";
    fs::create_directories(real);
    fs::create_directories(folder / "deep" / "elsewhere");
    // Exists so that a link resolved wrongly succeeds in the wrong place, and is caught by the
    // file missing from the right one.
    fs::create_directories(folder / "elsewhere");
    fs::create_directory_symlink(real, folder / "settings"); // settings/.. is deep, not the test's folder
    struct Case {
        const char* name;
        fs::path link;
        std::vector<std::pair<fs::path, fs::path>> links; // each link and what it holds, made in order
        fs::path made;
    };
    // In the third case settings/c.txt is real/c.txt, which holds ../elsewhere/c.txt. Counted from
    // real, that is deep/elsewhere/c.txt; taken as text from settings it would be elsewhere/c.txt
    // in the test's folder. In the fourth, d.txt leads to d2.txt and only that one leads out of
    // the folder.
    const Case cases[] = {
        {"an absolute link",
         real / "a.txt",
         {{real / "a.txt", folder / "elsewhere" / "a.txt"}},
         folder / "elsewhere" / "a.txt"},
        {"a relative link",
         real / "b.txt",
         {{real / "b.txt", "../elsewhere/b.txt"}},
         folder / "deep" / "elsewhere" / "b.txt"},
        {"a relative link in a folder named through a link",
         folder / "settings" / "c.txt",
         {{real / "c.txt", "../elsewhere/c.txt"}},
         folder / "deep" / "elsewhere" / "c.txt"},
        {"a link to a link to a missing file",
         real / "d.txt",
         {{real / "d.txt", "d2.txt"}, {real / "d2.txt", "../elsewhere/d.txt"}},
         folder / "deep" / "elsewhere" / "d.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [link, leadsTo] : c.links)
            fs::create_symlink(leadsTo, link);
        replaceFile(c.link, newContent, 0600);
        EXPECT_EQ(read(c.made), newContent);
        EXPECT_EQ(modeOf(c.made), 0600);
        for (const auto& [link, leadsTo] : c.links) {
            EXPECT_TRUE(fs::is_symlink(link)) << link;
            // The link must also hold the same text as before, not merely still be a link.
            EXPECT_EQ(fs::read_symlink(link), leadsTo) << link;
        }
        // A temporary could be left beside the new file or beside the link, so both folders are
        // searched.
        for (const fs::path& place : {c.made.parent_path(), real})
            EXPECT_EQ(hiddenNamesIn(place), std::set<std::string>{}) << place << ": no temporary left";
    }
}

TEST_F(ReplaceFileTest, ALinkThatLeadsToItselfIsTold)
{
    const fs::path link = folder / "loop.ini";
    // The link holds its own name, so following it never ends; the system gives up, and its
    // message must come through.
    fs::create_symlink(link.filename(), link);
    EXPECT_EQ(reasonOf(link, WriteCalls::system()), "Too many levels of symbolic links");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"TYRP.ini", "loop.ini"}));
}

// The last step can fail too: a folder of the file's name takes no file in its place.
TEST_F(ReplaceFileTest, ARenameTheSystemRefusesIsToldAndLeavesNoTemporary)
{
    fs::remove(target);
    // Even an empty folder refuses a file renamed onto it. By then the temporary is fully written,
    // so this shows it is removed after the last step fails as well.
    fs::create_directory(target);
    EXPECT_EQ(reasonOf(target, WriteCalls::system()), "Is a directory");
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"TYRP.ini"});
}

TEST_F(ReplaceFileTest, AWriteTheFileSystemRefusesLeavesTheOldFileWholeAndTellsWhy)
{
    // The limit cuts the first write short and refuses the next, as a disk that fills up does.
    for (const rlim_t limit : {rlim_t{0}, rlim_t{100}}) {
        // With a limit of 0 not a single byte is taken; with 100 the first write takes 100 of the
        // 4096 bytes and the next is refused.
        SCOPED_TRACE(limit);
        std::string reason;
        {
            // Lives only for the one call; the reason is declared outside the block so that it
            // outlasts the limit.
            const FileSizeLimit full(limit);
            reason = reasonOf(target, WriteCalls::system());
        }
        EXPECT_EQ(reason, "File too large");
        EXPECT_EQ(read(target), oldContent);
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"TYRP.ini"});
    }
}

TEST_F(ReplaceFileTest, AFailingWriteFlushOrSyncLeavesTheOldFileWholeAndTellsWhy)
{
    struct Case {
        const char* name;
        WriteCalls calls;
        std::string reason;
    };
    // The old file must survive a failing close too, so the rename may come only after the close
    // has succeeded.
    const Case cases[] = {
        {"the disk fills during the write", failing(ENOSPC, true, false, false), "No space left on device"},
        {"the sync cannot put the bytes on the disk", failing(EIO, false, true, false), "Input/output error"},
        {"the close tells of a write the server refused", failing(EDQUOT, false, false, true), "Disk quota exceeded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reasonOf(target, c.calls), c.reason);
        EXPECT_EQ(read(target), oldContent);
        EXPECT_EQ(modeOf(target), 0640);
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"TYRP.ini"});
    }
}

TEST_F(ReplaceFileTest, AFolderThatCannotBeWrittenIsTold)
{
    const fs::path settings = folder / "settings";
    fs::create_directory(settings);
    const fs::path file = settings / "TYRP.ini";
    std::ofstream(file, std::ios::binary) << oldContent;
    // The folder can be read and entered but takes no new entries. The file itself stays writable,
    // so the refusal comes from the folder and not from the read-only rule.
    fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_exec);
    // Root is not held back by a folder's mode, so the call runs as a user who is. No value comes
    // back when there is no such user, and the test is skipped.
    const std::optional<QString> reason = asUserWhoCannotReadEverything(
        m_dir.path(), [&file] { return QString::fromStdString(reasonOf(file, WriteCalls::system())); });
    // Put back before the skip and the checks, so the temporary folder can be removed however the
    // test ends.
    fs::permissions(settings, fs::perms::owner_all);
    if (!reason)
        GTEST_SKIP() << "no user can be had for whom the folder's modes hold";
    EXPECT_EQ(*reason, "Permission denied");
    EXPECT_EQ(read(file), oldContent);
    EXPECT_EQ(namesIn(settings), std::set<std::string>{"TYRP.ini"});
}

} // namespace
