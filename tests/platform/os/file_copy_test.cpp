/*
 * Exercises file copies, folder copies and staged copies on real files, in a temporary folder that
 * each test gets anew. The tests write small files, run a copy, then compare the bytes at the
 * target and often the whole listing of names around it, so a leftover temporary fails a test as
 * surely as wrong content does. Failures are judged by the exception and by what the target holds
 * afterwards. The staged copy tests also depend on scope, since the object's destructor has to run
 * before the folder is listed for leftovers.
 */
#include "platform/os/FileCopy.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include <sys/stat.h>

using platform::CopyError;
using platform::copyFile;
using platform::copyFolder;
namespace fs = std::filesystem;

namespace {

// The parent folders come first because an ofstream makes none, and its failure to open would pass
// unnoticed here. The stream is a temporary object, so the file is closed by the end of the
// statement and can be copied at once.
void write(const fs::path& file, const std::string& content)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, so a test should expect content that is
// not empty.
std::string read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file and folder under `folder`, relative to it.
std::set<std::string> treeOf(const fs::path& folder)
{
    std::set<std::string> names;
    // fs::relative resolves links, so a link in the folder is listed by the place it leads to and
    // not by its own name.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// Only CopyError is caught; another exception passes through and fails the test. The fallback text
// holds no path, so a test that looks for a path in the message also fails when nothing was
// thrown.
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CopyError& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

class FileCopyTest : public ::testing::Test {
protected:
    // An empty name gives the test's own folder, which is how treeOf(path("")) lists everything a
    // test made.
    fs::path path(const std::string& name) const { return fs::path(m_dir.path().toStdString()) / name; }
    QTemporaryDir m_dir;
};

TEST_F(FileCopyTest, ACopyMakesTheTargetAndLeavesNothingElse)
{
    // 200,003 bytes with a tail unlike the rest, so a lost or misplaced last piece shows in the
    // comparison.
    write(path("a/forms.mdb"), std::string(200'000, 'x') + "end");
    fs::create_directories(path("b"));
    copyFile(path("a/forms.mdb"), path("b/copy.mdb"));
    EXPECT_EQ(read(path("b/copy.mdb")), read(path("a/forms.mdb")));
    EXPECT_EQ(treeOf(path("b")), std::set<std::string>{"copy.mdb"});
}

TEST_F(FileCopyTest, ACopyReplacesAnExistingTargetAndKeepsItsPermissions)
{
    write(path("source.mdb"), "new");
    // Longer than the new content on purpose: writing over it without cutting it would leave "new
    // and longer".
    write(path("target.mdb"), "old and longer");
    fs::permissions(path("target.mdb"), fs::perms::owner_read | fs::perms::owner_write);
    copyFile(path("source.mdb"), path("target.mdb"));
    EXPECT_EQ(read(path("target.mdb")), "new");
    EXPECT_EQ(fs::status(path("target.mdb")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(treeOf(path("")), (std::set<std::string>{"source.mdb", "target.mdb"}));
}

TEST_F(FileCopyTest, ACopyOntoItselfIsRefusedAndTheFileIsIntact)
{
    write(path("lib/forms.mdb"), "precious");
    fs::create_symlink(path("lib/forms.mdb"), path("link.mdb"));
    fs::create_hard_link(path("lib/forms.mdb"), path("hard.mdb"));
    // Four names of one file. Comparing paths as text would match only the first, and resolving
    // dots and links still misses the hard link, which only the file's identity gives away.
    const fs::path spellings[] = {path("lib/forms.mdb"), path("lib/../lib/./forms.mdb"), path("link.mdb"),
                                  path("hard.mdb")};
    for (const fs::path& target : spellings) {
        const std::string message = messageOf([&] { copyFile(path("lib/forms.mdb"), target); });
        // The message has to name the target as the caller spelled it, not in a resolved form.
        EXPECT_NE(message.find(target.string()), std::string::npos) << message;
        EXPECT_EQ(read(path("lib/forms.mdb")), "precious") << target;
    }
    EXPECT_EQ(treeOf(path("lib")), std::set<std::string>{"forms.mdb"});
}

TEST_F(FileCopyTest, AMissingSourceIsReportedAndTheTargetIsUntouched)
{
    write(path("target.mdb"), "kept");
    const std::string message = messageOf([&] { copyFile(path("missing.mdb"), path("target.mdb")); });
    EXPECT_NE(message.find(path("missing.mdb").string()), std::string::npos) << message;
    EXPECT_EQ(read(path("target.mdb")), "kept");
}

TEST_F(FileCopyTest, ASourceThatFailsWhileBeingReadLeavesTheTargetAsItWas)
{
    // Reading this file's first page fails with an I/O error after it has opened.
    const fs::path failing = "/proc/self/mem";
    write(path("target.mdb"), "kept");
    EXPECT_THROW(copyFile(failing, path("target.mdb")), CopyError);
    EXPECT_EQ(read(path("target.mdb")), "kept");
    EXPECT_EQ(treeOf(path("")), std::set<std::string>{"target.mdb"}) << "no partial file is left";
}

TEST_F(FileCopyTest, ACopyIntoAMissingFolderFailsAndMakesNothing)
{
    write(path("source.mdb"), "data");
    // copyFile makes no parent folders, unlike copyFolder, which makes a missing target with its
    // parents.
    EXPECT_THROW(copyFile(path("source.mdb"), path("nowhere/target.mdb")), CopyError);
    EXPECT_FALSE(fs::exists(path("nowhere")));
}

TEST_F(FileCopyTest, AFolderIsNotReplacedByAFile)
{
    write(path("source.mdb"), "data");
    // The parent of inside.txt is target.mdb, so this makes a folder of that name.
    write(path("target.mdb/inside.txt"), "kept");
    EXPECT_THROW(copyFile(path("source.mdb"), path("target.mdb")), CopyError);
    EXPECT_EQ(read(path("target.mdb/inside.txt")), "kept");
}

TEST_F(FileCopyTest, AFolderCopyMergesIntoTheTarget)
{
    write(path("src/forms.mdb"), "new forms");
    write(path("src/ExcelData/Sales/a.xlsx"), "a");
    // Empty, so no file's path would bring it into being; it reaches the target only if folders
    // are copied in their own right.
    fs::create_directories(path("src/Database"));
    write(path("dst/forms.mdb"), "old forms");
    write(path("dst/only-here.txt"), "kept");

    copyFolder(path("src"), path("dst"));

    EXPECT_EQ(read(path("dst/forms.mdb")), "new forms");
    EXPECT_EQ(read(path("dst/only-here.txt")), "kept");
    EXPECT_EQ(read(path("dst/ExcelData/Sales/a.xlsx")), "a");
    EXPECT_EQ(treeOf(path("dst")), (std::set<std::string>{"Database", "ExcelData", "ExcelData/Sales",
                                                          "ExcelData/Sales/a.xlsx", "forms.mdb", "only-here.txt"}));
}

TEST_F(FileCopyTest, AFolderCopyMakesAMissingTarget)
{
    write(path("src/sub/a.txt"), "a");
    copyFolder(path("src"), path("new/dst"));
    EXPECT_EQ(read(path("new/dst/sub/a.txt")), "a");
}

TEST_F(FileCopyTest, AFolderCopyTakesALinkToAFileAsTheFileInTheLinksPlace)
{
    write(path("disk2/Sales.mdb"), "sales");
    write(path("src/forms.mdb"), "forms");
    fs::create_directories(path("src/Database"));
    fs::create_symlink(path("disk2/Sales.mdb"), path("src/Database/Sales.mdb"));

    copyFolder(path("src"), path("dst"));

    EXPECT_EQ(treeOf(path("dst")), (std::set<std::string>{"Database", "Database/Sales.mdb", "forms.mdb"}));
    EXPECT_EQ(read(path("dst/Database/Sales.mdb")), "sales");
    // Reading goes through a link, so the content alone would not tell a copied link from a copied
    // file.
    EXPECT_FALSE(fs::is_symlink(path("dst/Database/Sales.mdb")));
    EXPECT_EQ(treeOf(path("disk2")), std::set<std::string>{"Sales.mdb"});
}

TEST_F(FileCopyTest, AFolderCopyIsRefusedWhenTheSourceIsMissingOrHoldsTheTarget)
{
    write(path("src/a.txt"), "a");
    EXPECT_THROW(copyFolder(path("missing"), path("dst")), CopyError);
    EXPECT_FALSE(fs::exists(path("dst")));
    EXPECT_THROW(copyFolder(path("src"), path("src")), CopyError);
    // A target inside the source would have the walk meet its own output. The listing below shows
    // that the refusal leaves no "inner" behind.
    EXPECT_THROW(copyFolder(path("src"), path("src/inner")), CopyError);
    EXPECT_EQ(treeOf(path("src")), std::set<std::string>{"a.txt"});
}

} // namespace

// ---- Staged copies

TEST_F(FileCopyTest, AStagedCopyIsHiddenUntilPublishedAndNeverReplacesAFile)
{
    write(path("a/Sales.xlsx"), "new bytes");
    write(path("b/taken.xlsx"), "earlier copy");
    {
        // The constructor already puts the bytes into the folder, under a hidden name; publishing
        // only gives them their final one.
        platform::StagedCopy copy(path("a/Sales.xlsx"), path("b"), "Sales.xlsx");
        const std::set<std::string> staged = treeOf(path("b"));
        ASSERT_EQ(staged.size(), 2u);
        // A dot sorts before "t", so the first of the two names is the temporary and the second is
        // taken.xlsx.
        EXPECT_TRUE(staged.begin()->starts_with(".Sales.xlsx.")) << *staged.begin();

        // A taken name is an answer, not an error: the copy stays staged and can be tried under
        // another name. Once published it is used up, and a further call throws.
        EXPECT_FALSE(copy.publishAs(path("b/taken.xlsx")));
        EXPECT_EQ(read(path("b/taken.xlsx")), "earlier copy");
        EXPECT_TRUE(copy.publishAs(path("b/free.xlsx")));
        EXPECT_THROW(copy.publishAs(path("b/other.xlsx")), platform::FileError);
    }
    // Read after the copy's destructor has run, which must not take the published file with it.
    EXPECT_EQ(read(path("b/free.xlsx")), "new bytes");
    EXPECT_EQ(treeOf(path("b")), (std::set<std::string>{"free.xlsx", "taken.xlsx"}));
}

TEST_F(FileCopyTest, AStagedCopyNeverPublishedLeavesNothing)
{
    write(path("a/Sales.xlsx"), "bytes");
    fs::create_directories(path("b"));
    {
        const platform::StagedCopy copy(path("a/Sales.xlsx"), path("b"), "Sales.xlsx");
    }
    EXPECT_TRUE(treeOf(path("b")).empty());
    // An object whose constructor throws never has its destructor run, so a failed start has to
    // leave the folder empty by other means.
    EXPECT_THROW(platform::StagedCopy(path("a/Missing.xlsx"), path("b"), "Missing.xlsx"), CopyError);
    EXPECT_THROW(platform::StagedCopy(path("a/Sales.xlsx"), path("no/such/folder"), "Sales.xlsx"), CopyError);
    EXPECT_TRUE(treeOf(path("b")).empty());
}

TEST_F(FileCopyTest, OnlyTheTemporariesOfKilledCopiesAreRemoved)
{
    write(path("a/Sales.xlsx"), "bytes");
    const char* const kept[] = {
        "(2024-03-05_14-03-27)Sales.xlsx",   // a finished copy
        "Sales.xlsx.0123456789abcdef.part",  // not hidden: not a temporary of ours
        ".Sales.xlsx.part",                  // no random part
        ".Sales.xlsx.0123456789ABCDEF.part", // not our spelling of the random part
    };
    for (const char* name : kept)
        write(path(std::string("b/") + name), "keep");
    // Both names have the full form of a temporary: a dot, the file's name, a dot, sixteen
    // lowercase hexadecimal digits and ".part". Each name in the list above misses some part of
    // it.
    write(path("b/.Sales.xlsx.0123456789abcdef.part"), "left by a killed copy");
    write(path("b/.(2024-03-05_14-03-27)Sales.xlsx.fedcba9876543210.part"), "left by a killed copy");
    // Its temporary has the same form as the abandoned ones, so the name alone cannot decide what
    // is removed.
    const platform::StagedCopy living(path("a/Sales.xlsx"), path("b"), "Sales.xlsx");
    const std::set<std::string> before = treeOf(path("b"));

    platform::removeAbandonedCopies(path("b"));

    std::set<std::string> expected(std::begin(kept), std::end(kept));
    // The living copy's random part is unknown, so its name is taken from the listing. Seven names
    // were there: four kept, two abandoned and the living one. The filter also passes over one
    // kept name, which is already in the set, so five remain.
    for (const std::string& name : before) {
        if (name.find("abcdef.part") == std::string::npos && name.find("543210.part") == std::string::npos)
            expected.insert(name); // the living copy's temporary among them
    }
    EXPECT_EQ(expected.size(), std::size(kept) + 1);
    EXPECT_EQ(treeOf(path("b")), expected);
}
