// The archiver libraries driven by command lines: the arguments they take, what each kind can do
// here, and what answers as a library that cannot be loaded.
#include "platform/archive/ArchiveError.h"
#include "platform/archive/ArchiverLibraries.h"
#include "platform/archive/LibArchive.h"
#include "platform/archive/ZipArchive.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(SplitCommandLine, QuotedArgumentsKeepTheirBlanksAndInnerQuotes)
{
    struct Case {
        QString line;
        QStringList expected;
    };
    // Runs of blanks count as one, so the two blanks after -r give no empty argument. A quote
    // closes an argument only when a blank or the end of the line follows: in "a"b c" the second
    // quote has b after it and stays in the text. An opening quote that nothing closes is an
    // ordinary character, so "unclosed x splits at its blank.
    const Case cases[] = {
        {"-r  /a/Tabularix_Data /a/ @/t/0x", {"-r", "/a/Tabularix_Data", "/a/", "@/t/0x"}},
        {"-r \"/my docs/Tabularix_Data\" \"/my docs/\" @/t/0x",
         {"-r", "/my docs/Tabularix_Data", "/my docs/", "@/t/0x"}},
        {"\"a\"b c\"", {"a\"b c"}}, // enclosed text with a quote inside
        {"a\"b c", {"a\"b", "c"}},  // a quote inside an unquoted argument stays
        {"\"unclosed x", {"\"unclosed", "x"}},
        {"   ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitCommandLine(c.line), c.expected) << c.line.toStdString();
}

class LibrariesTest : public ::testing::Test {
protected:
    // The folder "my docs" has a blank in its name, so a command line that names it has to quote
    // it. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        writeFile(path("my docs/Tabularix_Data/forms.mdb"), "catalogue");
        writeFile(path("my docs/Tabularix_Data/Reports/Sales.xlsx"), "sales");
    }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    // Members are destroyed in reverse order, so the libraries go before the folder they wrote
    // into is removed.
    QTemporaryDir m_dir;
    StandardArchiverLibraries m_libraries;
};

TEST_F(LibrariesTest, ZipTakesAListFileAndAddsItsExtension)
{
    // The list file has a quoted name, CRLF line ends and an empty line; the empty line must not
    // count as an item.
    writeFile(path("list"), "\"Tabularix_Data\"\r\n\r\n");
    const QString line = "-r  \"" + path("my docs/Tabularix_Data") + "\" \"" + path("my docs/") + "\" @" + path("list");
    EXPECT_EQ(m_libraries.load("zip32j").run(0, line), 0);
    QStringList names = verifyZip(path("my docs/Tabularix_Data.zip"));
    // Sorted by code unit, so "Reports" comes before "forms" whatever order the entries were
    // written in.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Tabularix_Data/", "Tabularix_Data/Reports/", "Tabularix_Data/Reports/Sales.xlsx",
                                  "Tabularix_Data/forms.mdb"}));
}

TEST_F(LibrariesTest, ZipCompressesAtTheZipDefaultUnlessALevelIsNamed)
{
    // Words in a varying order: levels 6 and 9 search for matches differently and differ in size.
    QByteArray text;
    // A fixed seed gives the same text on every run. The word is picked from bits 16 to 18,
    // because the low bits of such a generator repeat after a few steps.
    quint32 seed = 7;
    const char* words[] = {"Sales ", "2024 ", "Umsatz ", "total ", "0.125 ", "Region ", "Nord ", "\r\n"};
    while (text.size() < (1 << 20)) {
        seed = seed * 1103515245u + 12345u;
        text += words[(seed >> 16) % 8];
    }
    writeFile(path("my docs/Tabularix_Data/Reports/Sales.xlsx"), text);
    // Packs the folder into an archive of its own name, so that no run meets the archive of the
    // run before, and returns the packed size of the one large file. The size stands in for the
    // level: the same text at the same level packs to the same size.
    const auto compressedSize = [&](const QString& options, const QString& name) {
        const QString line = options + " \"" + path(name) + "\" \"" + path("my docs/") + "\" Tabularix_Data";
        EXPECT_EQ(m_libraries.load("zip32j").run(0, line), 0) << options.toStdString();
        int error = 0;
        zip_t* zip = zip_open(QFile::encodeName(path(name)).constData(), ZIP_RDONLY, &error);
        zip_stat_t stat;
        zip_stat(zip, "Tabularix_Data/Reports/Sales.xlsx", 0, &stat);
        zip_close(zip);
        return stat.comp_size;
    };
    // Equal to -6 and different from -9 together pin the default to level 6; equality alone would
    // also hold if the switch were ignored.
    const auto byDefault = compressedSize("-r ", "default.zip");
    EXPECT_EQ(byDefault, compressedSize("-r -6", "six.zip"));
    EXPECT_NE(byDefault, compressedSize("-r -9", "nine.zip"));
}

TEST_F(LibrariesTest, ZipFailuresAreCodesNotExceptions)
{
    struct Case {
        const char* name;
        QString line;
        int code;
    };
    // After the switches come the archive, the base folder and the items. "no items" stops after
    // the base folder and "no archive" after -r; both are errors of the line itself, while a name
    // that leads to nothing on disk gives notFound.
    const Case cases[] = {
        {"missing list file", "-r " + path("a") + " \"" + path("my docs/") + "\" @" + path("no-list"),
         archiver_code::notFound},
        {"missing item", "-r " + path("a") + " \"" + path("my docs/") + "\" nothing", archiver_code::notFound},
        {"unknown switch", "-q " + path("a") + " \"" + path("my docs/") + "\" x", archiver_code::badCommandLine},
        {"no items", "-r " + path("a") + " \"" + path("my docs/") + "\"", archiver_code::badCommandLine},
        {"no archive", "-r", archiver_code::badCommandLine},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_libraries.load("zip32j").run(0, c.line), c.code) << c.name;
}

TEST_F(LibrariesTest, TarWritesAndExtractsEachCompression)
{
    // The options end in a blank because the quoted archive path is appended to them directly.
    const std::pair<const char*, const char*> kinds[] = {
        {"-c ", "a.tar"}, {"-c -z ", "a.tar.gz"}, {"-c -B ", "a.tar.bz2"}};
    ArchiverLibrary& tar = m_libraries.load("tar32");
    for (const auto& [options, name] : kinds) {
        EXPECT_EQ(tar.run(0, QString(options) + "\"" + path(name) + "\" \"" + path("my docs/") + "\" Tabularix_Data"),
                  0);
        // The two results read in opposite ways: check answers nonzero for an archive it
        // recognises, run answers 0 for success.
        EXPECT_NE(tar.check(path(name), 0), 0) << name;
        // Each kind is extracted into its own folder, so a file left by an earlier kind cannot
        // satisfy the comparison below.
        EXPECT_EQ(tar.run(0, "-x \"" + path(name) + "\" \"" + path(QString("out ") + name) + "/\" *"), 0);
        EXPECT_EQ(fileBytes(path(QString("out ") + name + "/Tabularix_Data/Reports/Sales.xlsx")), "sales") << name;
    }
}

TEST_F(LibrariesTest, EachReaderChecksItsOwnKindAndUnzipExtracts)
{
    writeZip(path("a.zip"), path("my docs"), {"Tabularix_Data"});
    EXPECT_NE(m_libraries.load("Unzip32").check(path("a.zip"), 1), 0);
    for (const char* other : {"Unlha32", "cab32", "unrar32", "tar32"})
        EXPECT_EQ(m_libraries.load(other).check(path("a.zip"), 1), 0) << other;
    // The pattern has no folder part and still matches forms.mdb one level down, which keeps its
    // folder below the target.
    EXPECT_EQ(m_libraries.load("Unzip32").run(0, "-x -i \"" + path("a.zip") + "\" \"" + path("x y/") + "\" *.mdb"), 0);
    EXPECT_EQ(fileBytes(path("x y/Tabularix_Data/forms.mdb")), "catalogue");
    EXPECT_FALSE(QFile::exists(path("x y/Tabularix_Data/Reports/Sales.xlsx")));
}

TEST_F(LibrariesTest, WhatNoLibraryHereDoesAnswersAsALibraryThatCannotBeLoaded)
{
    for (const char* missing : {"UnGCA32", "Bga32", "Unarj32j", "nosuch"})
        EXPECT_THROW(m_libraries.load(missing), ArchiverUnavailable) << missing;
    struct Case {
        const char* library;
        QString line;
    };
    // These three libraries load in the tests above, so here it is run that throws. A caller can
    // treat a task that is not supported like a library that is not there.
    const Case cases[] = {
        {"Unlha32", "u -a1 -r2 -x1 -l1 -jp1 -o2  /t/a /t/ @/t/l"},
        {"Unlha32", "s -gw3 /t/a.lzh /t/ "},
        {"cab32", "-a -r  /t/a /t/ @/t/l"},
        {"cab32", "-f /t/a.cab /t/ "},
        {"zip32j", "--sfx /t/a.zip / "},
    };
    for (const Case& c : cases)
        EXPECT_THROW(m_libraries.load(c.library).run(0, c.line), ArchiverUnavailable) << c.library;
}

TEST_F(LibrariesTest, OnlyTheLibrariesThatWorkHereAreFound)
{
    // isAvailable is asked with file names, extension included and in mixed case, where load above
    // takes bare names.
    for (const char* found :
         {"Unlha32.DLL", "unzip32.dll", "Cab32.DLL", "unrar32.DLL", "Unrar.DLL", "unrar.DLL", "tar32.DLL"})
        EXPECT_TRUE(m_libraries.isAvailable(found)) << found;
    for (const char* absent : {"UnGCA32.DLL", "Bga32.DLL", "Unarj32j.DLL", "other.DLL"})
        EXPECT_FALSE(m_libraries.isAvailable(absent)) << absent;
}

} // namespace
