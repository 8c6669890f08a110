// ZIP written with libzip and read back by other readers (libarchive, Debian's unzip); archives of
// other kinds detected, listed and extracted through libarchive, hostile ones refused whole.
#include "platform/archive/ArchiveError.h"
#include "platform/archive/ArchiveItems.h"
#include "platform/archive/LibArchive.h"
#include "platform/archive/ZipArchive.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Gives each test its own temporary folder with a small library below Shared, which the tests use
// as the base of their archives. Archives and extracted trees go beside it, and QTemporaryDir
// removes everything when the fixture is destroyed. The names hold a blank and umlauts, so that
// quoting and encoding are tested along the way.
class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so nothing is written to
        // paths built on a folder that does not exist.
        ASSERT_TRUE(m_dir.isValid());
        writeFile(path("Shared/Tabularix_Data/forms.mdb"), "catalogue");
        writeFile(path("Shared/Tabularix_Data/Reports/Sales report.xlsx"), QByteArray(5000, 'x'));
        writeFile(path("Shared/Tabularix_Data/Reports/Übersicht März.xlsx"), "umlauts");
        QDir().mkpath(path("Shared/Tabularix_Data/Report_Forms")); // an empty folder keeps its entry
    }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    QTemporaryDir m_dir;
};

// What an archive of the library must list, with folders ending in a slash. The order is that of
// QStringList::sort, by character code: "Report_Forms" comes before "Reports" because '_' is below
// 's', and both before "forms.mdb" because capitals come first. A new entry has to be put in at
// its sorted place.
const QStringList libraryEntries = {
    "Tabularix_Data/",
    "Tabularix_Data/Report_Forms/",
    "Tabularix_Data/Reports/",
    "Tabularix_Data/Reports/Sales report.xlsx",
    "Tabularix_Data/Reports/Übersicht März.xlsx",
    "Tabularix_Data/forms.mdb",
};

TEST_F(ArchiveTest, AFolderZipsWithEntriesBelowItsNameThatOtherReadersRead)
{
    const QString zip = path("Backup folder/Tabularix_Data.zip");
    QDir().mkpath(path("Backup folder"));
    writeZip(zip, path("Shared"), {"Tabularix_Data"});

    QStringList listed = listArchive(zip); // libarchive, not the writer's own library
    // The order of entries in the archive is not part of what is tested.
    listed.sort();
    EXPECT_EQ(listed, libraryEntries);
    EXPECT_EQ(verifyZip(zip).size(), libraryEntries.size());

    QString output;
    // The option -t makes unzip read every entry and check its checksum. The result is -1 where
    // unzip is missing, so the test then fails instead of passing unnoticed.
    ASSERT_EQ(runUnzip({"-t", zip}), 0) << "Debian's unzip must accept the archive (is unzip installed?)";
    ASSERT_EQ(runUnzip({"-Z1", zip}, &output), 0);
    EXPECT_TRUE(output.contains("Tabularix_Data/Reports/Übersicht März.xlsx")) << output.toStdString();

    extractArchive(zip, path("Restored"), {"*"});
    // Compares names and bytes in both directions, and so also shows that the empty folder came
    // back and that "*" reaches entries in subfolders.
    EXPECT_EQ(treeOf(path("Restored/Tabularix_Data")), treeOf(path("Shared/Tabularix_Data")));
}

TEST_F(ArchiveTest, ABaseFolderNamedThroughALinkAndParentIsTheFolderTheSystemOpens)
{
    // ln leads to the library, so the system takes ln/.. as Shared; taken as text it would be the
    // test's own folder, where an old copy lies.
    ASSERT_EQ(::symlink(QFile::encodeName(path("Shared/Tabularix_Data")).constData(),
                        QFile::encodeName(path("ln")).constData()),
              0);
    // The wrong folder holds files of the same names, so a base resolved as text would still give
    // an archive, and only the bytes would tell it apart.
    writeFile(path("Tabularix_Data/forms.mdb"), "old copy");
    writeFile(path("Tabularix_Data/Reports/Sales report.xlsx"), "old copy");
    const QString zip = path("ln/../Tabularix_Data.zip"); // beside the library, left out of "*"
    writeZip(zip, path("ln/.."), {"*"});

    // The archive's own path runs through the link as well and has to be resolved in the same way
    // as the base.
    EXPECT_TRUE(QFileInfo::exists(path("Shared/Tabularix_Data.zip")));
    extractArchive(path("Shared/Tabularix_Data.zip"), path("Restored"), {"*"});
    // The archive lies in the folder it packs; a second name here would mean that it had taken
    // itself in.
    EXPECT_EQ(QDir(path("Restored")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Tabularix_Data"});
    EXPECT_EQ(treeOf(path("Restored/Tabularix_Data")), treeOf(path("Shared/Tabularix_Data")));
}

TEST_F(ArchiveTest, EntriesRestoreWithTheirSourcesModesAndWithoutPipesOrSockets)
{
    const QString library = path("Shared/Tabularix_Data");
    // The modes differ, so no single default could satisfy all of them. The empty name is the
    // library folder itself. The owner keeps full rights on the folders, without which the files
    // in them could not be read or restored.
    const std::map<QString, int> modes = {
        {"", 0750}, {"Reports", 0700}, {"Report_Forms", 0755}, {"forms.mdb", 0640}, {"Reports/Sales report.xlsx", 0600},
    };
    // chmod sets exactly the mode given, while a mode passed at creation would be cut by the
    // umask.
    for (const auto& [relative, mode] : modes)
        ASSERT_EQ(::chmod(QFile::encodeName(library + u'/' + relative).constData(), static_cast<mode_t>(mode)), 0);
    // Opening a pipe for reading waits for a writer that never comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(library + "/Reports/pipe.xlsx").constData(), 0600), 0);

    const QString zip = path("modes.zip");
    writeZip(zip, path("Shared"), {"Tabularix_Data"});
    EXPECT_FALSE(verifyZip(zip).contains("Tabularix_Data/Reports/pipe.xlsx"));

    QDir().mkpath(path("Restored"));
    // A foreign reader restores the files, so the modes must stand in the archive itself and
    // cannot come from this library's own extraction.
    ASSERT_EQ(runUnzip({"-q", zip, "-d", path("Restored")}), 0) << "is unzip installed?";
    for (const auto& [relative, mode] : modes)
        EXPECT_EQ(fileMode(path("Restored/Tabularix_Data/") + relative), mode) << relative.toStdString();
}

TEST_F(ArchiveTest, ItemsArePatternsFilesOrFoldersAndTheArchiveLeavesItselfOut)
{
    struct Case {
        const char* name;
        QStringList items;
        bool recurse;
        QStringList expected;
    };
    const Case cases[] = {
        {"a pattern in the last part",
         {"Tabularix_Data/Reports/*"},
         true,
         {"Tabularix_Data/Reports/Sales report.xlsx", "Tabularix_Data/Reports/Übersicht März.xlsx"}},
        {"one file with a blank",
         {"Tabularix_Data/Reports/Sales report.xlsx"},
         true,
         {"Tabularix_Data/Reports/Sales report.xlsx"}},
        {"a folder without recursion is its entry alone", {"Tabularix_Data"}, false, {"Tabularix_Data/"}},
        {"an item named twice is one entry",
         {"Tabularix_Data/forms.mdb", "Tabularix_Data/forms.mdb"},
         true,
         {"Tabularix_Data/forms.mdb"}},
        {"the archive inside the base is left out",
         {"Tabularix_Data/Reports/*"},
         true,
         {"Tabularix_Data/Reports/Sales report.xlsx", "Tabularix_Data/Reports/Übersicht März.xlsx"}},
    };
    for (const Case& c : cases) {
        QStringList names;
        for (const ArchiveSource& source :
             expandItems(path("Shared"), c.items, c.recurse, path("Shared/Tabularix_Data/Reports/out.zip")))
            names << source.entryName;
        EXPECT_EQ(names, c.expected) << c.name;
    }
}

TEST_F(ArchiveTest, ItemsOutsideTheBaseOrMissingAreRefused)
{
    struct Case {
        const char* name;
        QString item;
        int code;
    };
    // "../outside" does not exist either, yet the code is badCommandLine, so leaving the base is
    // what counts first. In "Tabularix_Data/../../outside" the first step up only returns to the
    // base and the second leaves it; looking at the start of the item alone would miss that.
    const Case cases[] = {
        {"climbs out", "../outside", archiver_code::badCommandLine},
        {"climbs out below", "Tabularix_Data/../../outside", archiver_code::badCommandLine},
        {"absolute", "/etc/passwd", archiver_code::badCommandLine},
        {"missing", "Tabularix_Data/nothing.mdb", archiver_code::notFound},
    };
    for (const Case& c : cases) {
        try {
            writeZip(path("out.zip"), path("Shared"), {c.item});
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const ArchiveError& error) {
            EXPECT_EQ(error.code(), c.code) << c.name;
        }
        // A refused item must leave no archive behind, not even an empty one.
        EXPECT_FALSE(QFile::exists(path("out.zip"))) << c.name;
    }
}

TEST_F(ArchiveTest, AnEmptySelectionStillMakesAnArchiveThatReadersAccept)
{
    QDir().mkpath(path("Empty"));
    // By default libzip leaves no file at all for an archive without entries, so this case needs
    // care of its own in writeZip.
    writeZip(path("empty.zip"), path("Empty"), {"*"});
    EXPECT_TRUE(verifyZip(path("empty.zip")).isEmpty());
    // An empty ZIP starts with its end record instead of the header of a first entry, and
    // detection has to know that beginning too.
    EXPECT_EQ(detectFormat(path("empty.zip")), ArchiveFormat::Zip);
}

// A disk that takes no more bytes: the archive is not written, the one of that name stays whole, and
// the error names the archive and the system's reason.
TEST_F(ArchiveTest, AnArchiveThatTheDiskCannotTakeLeavesTheOldOneWholeAndSaysWhy)
{
    QDir().mkpath(path("Empty"));
    const struct {
        const char* name;
        QString base;
    } cases[] = {
        {"an empty selection", path("Empty")},
        {"the library", path("Shared")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each round and before the limit is set, so that there is a complete archive
        // to lose.
        writeZip(path("old.zip"), path("Shared/Tabularix_Data/Reports"), {"*"});
        const QByteArray old = fileBytes(path("old.zip"));
        std::string message;
        {
            // The limit on file size plays the full disk, hence "File too large" as the system's
            // reason. The inner braces end it before the checks and before the next round writes
            // its archive.
            const FileSizeLimit full(0);
            try {
                writeZip(path("old.zip"), c.base, {"*"});
            } catch (const ArchiveError& error) {
                // If nothing is thrown the message stays empty, and the checks on its beginning
                // and end fail.
                message = error.what();
            }
        }
        // libzip puts its own words before the system's: "Seek error: File too large".
        EXPECT_TRUE(message.starts_with("Cannot write the archive " + path("old.zip").toStdString() + ": ")) << message;
        EXPECT_TRUE(message.ends_with("File too large")) << message;
        EXPECT_EQ(fileBytes(path("old.zip")), old);
        // The work must leave no temporary file beside the archive; the Hidden flag brings names
        // that start with a dot into the list.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.zip"});
    }
}

TEST_F(ArchiveTest, TarArchivesOfEachCompressionRoundTrip)
{
    const std::pair<TarCompression, const char*> kinds[] = {
        {TarCompression::None, "a.tar"}, {TarCompression::Gzip, "a.tar.gz"}, {TarCompression::Bzip2, "a.tar.bz2"}};
    for (const auto& [compression, name] : kinds) {
        writeTar(path(name), path("Shared"), {"Tabularix_Data"}, compression);
        // The compression is no format of its own: a gzip or bzip2 TAR is still reported as Tar.
        EXPECT_EQ(detectFormat(path(name)), ArchiveFormat::Tar) << name;
        // Each kind has its own target, so files left by an earlier round cannot make a later one
        // pass.
        const QString target = path(QString("out-") + name);
        extractArchive(path(name), target, {"*"});
        EXPECT_EQ(treeOf(target + "/Tabularix_Data"), treeOf(path("Shared/Tabularix_Data"))) << name;
    }
}

// As for a ZIP: a TAR that the disk cannot take leaves the old one whole, and the error names the
// system's reason after libarchive's own words, which alone ("Write error") say nothing of it.
TEST_F(ArchiveTest, ATarThatTheDiskCannotTakeLeavesTheOldOneWholeAndSaysWhy)
{
    writeFile(path("Big/big"), QByteArray(200'000, 'b')); // past the blocks libarchive holds back
    // The cases differ in the moment the first byte reaches the disk. The big file overflows the
    // held-back blocks while it is being added, so the message names the file. The small library
    // stays in them until the close, and so does the big file under gzip, since 200,000 equal
    // bytes shrink to a tiny part of a block; both then name the archive.
    const struct {
        const char* name;
        QString base;
        TarCompression compression;
        std::string failure; // what the message begins with
    } cases[] = {
        {"a file larger than a block", path("Big"), TarCompression::None, "Cannot add big: "},
        {"the last blocks, written at the close", path("Shared"), TarCompression::None,
         "Cannot write the archive " + path("old.tar").toStdString() + ": "},
        {"compressed, written at the close", path("Big"), TarCompression::Gzip,
         "Cannot write the archive " + path("old.tar").toStdString() + ": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeTar(path("old.tar"), path("Shared/Tabularix_Data/Reports"), {"*"}, TarCompression::None);
        const QByteArray old = fileBytes(path("old.tar"));
        std::string message;
        {
            const FileSizeLimit full(0);
            try {
                writeTar(path("old.tar"), c.base, {"*"}, c.compression);
            } catch (const ArchiveError& error) {
                message = error.what();
            }
        }
        // The whole message is compared, as in "Cannot add big: Write error: File too large", so
        // the system's reason must appear exactly once.
        EXPECT_EQ(message, c.failure + "Write error: File too large");
        EXPECT_EQ(fileBytes(path("old.tar")), old);
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.tar"});
    }
}

TEST_F(ArchiveTest, AnExtractionThatTheDiskCannotTakeSaysWhy)
{
    // Written before the limit is set, so only the extraction can fail.
    writeTar(path("a.tar"), path("Shared"), {"Tabularix_Data"}, TarCompression::None);
    std::string message;
    {
        const FileSizeLimit full(0);
        try {
            extractArchive(path("a.tar"), path("Out"), {"*"});
        } catch (const ArchiveError& error) {
            message = error.what();
        }
    }
    // The limit stops file contents but not the making of folders, so the failure comes at a file
    // below Tabularix_Data/. The test leaves open which one.
    EXPECT_TRUE(message.starts_with("Cannot extract Tabularix_Data/")) << message;
    EXPECT_TRUE(message.ends_with(": Write failed: File too large")) << message;
}

TEST_F(ArchiveTest, FormatsAreToldByContentNotByName)
{
    writeZip(path("zip-named.tar"), path("Shared"), {"Tabularix_Data/forms.mdb"});
    writeFile(path("text.zip"), "not an archive at all");
    EXPECT_EQ(detectFormat(path("zip-named.tar")), ArchiveFormat::Zip);
    EXPECT_EQ(detectFormat(path("text.zip")), ArchiveFormat::Unknown);
    // A file that cannot be opened is Unknown as well and raises no exception, so callers cannot
    // tell it from a file of another kind.
    EXPECT_EQ(detectFormat(path("missing.zip")), ArchiveFormat::Unknown);
}

TEST_F(ArchiveTest, ExtractionTakesOnlyTheSelectedEntries)
{
    writeZip(path("a.zip"), path("Shared"), {"Tabularix_Data"});
    extractArchive(path("a.zip"), path("Out"), {"*.mdb"});
    // The star also matches across slashes, since "*.mdb" finds a file one folder down. The folder
    // above it is made although the pattern does not select it, while the other folders stay out.
    EXPECT_EQ(treeOf(path("Out")),
              (std::map<QString, QByteArray>{{"Tabularix_Data/", {}}, {"Tabularix_Data/forms.mdb", "catalogue"}}));
}

TEST_F(ArchiveTest, HostileArchivesAreRefusedWholeAndWriteNothing)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // The harmless entry comes first in each archive: an extraction that checked names one by one
    // would have written fine.txt before it met the bad one. Its absence later shows that all
    // names are checked before the first write.
    const Case cases[] = {
        {"a parent step", {{"fine.txt", "ok"}, {"../escaped.txt", "bad"}}},
        {"a parent step deeper in", {{"fine.txt", "ok"}, {"sub/../../escaped.txt", "bad"}}},
        {"an absolute path", {{"fine.txt", "ok"}, {(m_dir.path() + "/escaped.txt").toStdString(), "bad"}}},
    };
    for (const Case& c : cases) {
        writeRawZip(path("hostile.zip"), c.entries);
        // The target lies two folders deep, so both parent-step names would land at
        // Target/escaped.txt, still inside the temporary folder. The absolute name would land at
        // escaped.txt directly in it, hence the two checks below.
        const QString target = path("Target/inner");
        try {
            extractArchive(path("hostile.zip"), target, {"*"});
            ADD_FAILURE() << c.name << ": extracted";
        } catch (const ArchiveError& error) {
            EXPECT_EQ(error.code(), archiver_code::unsafeEntry) << c.name;
        }
        EXPECT_FALSE(QFile::exists(path("Target/escaped.txt"))) << c.name;
        EXPECT_FALSE(QFile::exists(path("escaped.txt"))) << c.name;
        EXPECT_FALSE(QFile::exists(target + "/fine.txt")) << c.name;
    }

    writeTarWithLink(path("link.tar"), "link", "/etc");
    EXPECT_THROW(extractArchive(path("link.tar"), path("Linked"), {"*"}), ArchiveError);
    // isSymLink looks at the link itself, where a check for existence would follow it to its
    // target.
    EXPECT_FALSE(QFileInfo(path("Linked/link")).isSymLink());
}

} // namespace
