// The archiver wrapper's text rules: the command lines of every Mode, the list file, the helpers,
// the type tests and the failure boxes, against recording libraries; extraction against the real
// ones, hostile archives included.
#include "reporter/automation/ClsArchive.h"

#include "platform/archive/ArchiveError.h"
#include "platform/archive/ZipArchive.h"
#include "tests/reporter/automation/RecordingArchivers.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogsForTest.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

using reporter::ClsArchive;

namespace {

// The wrapper under test with recording libraries and scripted dialogs. No archiver runs unless a
// test brings the real libraries; the recorder keeps each command line and the content of each
// list file.
class ClsArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.isValid()); }
    // A new wrapper for each call, so nothing set on one, such as the options file, carries over
    // to the next case.
    ClsArchive archive() { return ClsArchive(m_libraries, m_dialogs, m_temp.path()); }
    // Archives one item in the given mode. `base` is taken by value because CompArchiver gets it
    // by reference and may change it. The empty last argument leaves the archive's name to be
    // derived from the item.
    int zipBackup(ClsArchive& cls, int mode, QString base = "/data/")
    {
        return cls.CompArchiver(base, "Tabularix_Data\r\n", mode, {});
    }
    // Looks at files directly in the folder and not at subfolders, so a test may keep its working
    // folders there without disturbing the check for a list file left behind.
    QStringList leftInTemp() const { return QDir(m_temp.path()).entryList(QDir::Files); }

    QTemporaryDir m_temp;
    RecordingArchivers m_libraries;
    ScriptedDialogsForTest m_dialogs;
};

// Fixes the whole command line of each mode, blanks included, since the archiver libraries get
// nothing but this text.
TEST_F(ClsArchiveTest, EachModeCallsItsLibraryWithItsCommandLine)
{
    struct Case {
        int mode;
        std::vector<RecordedCall> calls;
    };
    // The two blanks before the archive name enclose the place of the compression option, empty
    // when no options file is set. Modes 9 to 13 begin with the calls of modes 0, 1, 2, 6 and 7
    // and add a second one on the finished archive. Modes 8, 14 and -1 call nothing. @LIST stands
    // for the list file, whose real name changes.
    const Case cases[] = {
        {0, {{"Unlha32", "u -a1 -r2 -x1 -l1 -jp1 -o2  /data/Tabularix_Data /data/ @LIST"}}},
        {1, {{"zip32j", "-r  /data/Tabularix_Data /data/ @LIST"}}},
        {2, {{"cab32", "-a -r  /data/Tabularix_Data /data/ @LIST"}}},
        {3, {{"tar32", "-c  /data/Tabularix_Data.tar /data/ @LIST"}}},
        {4, {{"tar32", "-c -z  /data/Tabularix_Data.tar.gz /data/ @LIST"}}},
        {5, {{"tar32", "-c -B  /data/Tabularix_Data.tar.bz2 /data/ @LIST"}}},
        {6, {{"Bga32", "a -a -r  /data/Tabularix_Data.gza /data/ @LIST"}}},
        {7, {{"Bga32", "a -a -r  /data/Tabularix_Data.bza /data/ @LIST"}}},
        {8, {}},
        {9,
         {{"Unlha32", "u -a1 -r2 -x1 -l1 -jp1 -o2  /data/Tabularix_Data /data/ @LIST"},
          {"Unlha32", "s -gw3  /data/Tabularix_Data.lzh /data/ "}}},
        {10, {{"zip32j", "-r  /data/Tabularix_Data /data/ @LIST"}, {"zip32j", "--sfx /data/Tabularix_Data.zip / "}}},
        {11, {{"cab32", "-a -r  /data/Tabularix_Data /data/ @LIST"}, {"cab32", "-f /data/Tabularix_Data.cab /data/ "}}},
        {12,
         {{"Bga32", "a -a -r  /data/Tabularix_Data.gza /data/ @LIST"},
          {"Bga32", "s /data/Tabularix_Data.gza /data/ "}}},
        {13,
         {{"Bga32", "a -a -r  /data/Tabularix_Data.bza /data/ @LIST"},
          {"Bga32", "s /data/Tabularix_Data.bza /data/ "}}},
        {14, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        m_libraries.calls.clear();
        m_libraries.listFiles.clear();
        ClsArchive cls = archive();
        // The modes without a call return 0 as well, so 0 by itself does not tell that an archive
        // was made.
        EXPECT_EQ(zipBackup(cls, c.mode), 0) << "Mode " << c.mode;
        EXPECT_EQ(m_libraries.calls, c.calls) << "Mode " << c.mode;
        // The item list is written with one more line break than it was given:
        // "Tabularix_Data\r\n" ends up with two.
        for (const QString& list : m_libraries.listFiles)
            EXPECT_EQ(list, "Tabularix_Data\r\n\r\n") << "Mode " << c.mode;
        EXPECT_TRUE(leftInTemp().isEmpty()) << "Mode " << c.mode << ": the list file stays";
    }
    EXPECT_TRUE(m_dialogs.shown().empty());
}

// Having an options file is enough to fill the option's place in the line: a missing section gives
// the default of the archive type, where no file at all leaves the place empty.
TEST_F(ClsArchiveTest, AnOptionsFileAddsTheCompressionOptionsOrTheirDefaults)
{
    struct Case {
        const char* name;
        QByteArray file;
        int mode;
        QString line;
    };
    // ZIPComp=-1 in [Other] is not taken, so the default -6 appears. Section and key are found in
    // lower case too: zipcomp=-9 gives -9. The TAR mode stays without an option even when the file
    // has one for ZIP.
    const Case cases[] = {
        {"no section: ZIP default", "[Other]\r\nZIPComp=-1\r\n", 1, "-r -6 /data/Tabularix_Data /data/ @LIST"},
        {"no section: LZH default", "", 0, "u -a1 -r2 -x1 -l1 -jp1 -o2 -jm2 /data/Tabularix_Data /data/ @LIST"},
        {"no section: CAB default", "", 2, "-a -r -ml19 /data/Tabularix_Data /data/ @LIST"},
        {"a key of its own", "[archive]\r\nzipcomp=-9\r\n", 1, "-r -9 /data/Tabularix_Data /data/ @LIST"},
        {"TAR reads nothing", "[Archive]\r\nZIPComp=-9\r\n", 3, "-c  /data/Tabularix_Data.tar /data/ @LIST"},
    };
    for (const Case& c : cases) {
        m_libraries.calls.clear();
        const QString options = m_temp.filePath("options.ini");
        writeFile(options, c.file);
        ClsArchive cls = archive();
        cls.setINIFilePath(options);
        zipBackup(cls, c.mode);
        ASSERT_EQ(m_libraries.calls.size(), 1u) << c.name;
        EXPECT_EQ(m_libraries.calls[0].line, c.line) << c.name;
    }
}

// Covers how the archive's name is derived when the caller gives none, and that a given name is
// passed on with its extension untouched.
TEST_F(ClsArchiveTest, TheArchiveNameComesFromTheFirstItem)
{
    struct Case {
        const char* name;
        QString files;
        QString given;
        QString expectedArchive;
    };
    // The first row step by step: the quotes go, leaving my report.xlsx; the extension goes,
    // leaving my report; the folder is put in front, giving /r/my report; and the blank in it
    // brings the quotes back around the whole path. Later items have no influence on the name.
    const Case cases[] = {
        {"quoted item loses its quotes, quoted again for the blank", "\"my report.xlsx\"\r\n", {}, "\"/r/my report\""},
        {"the extension goes", "report.xlsx\r\nother.xlsx\r\n", {}, "/r/report"},
        {"the last extension only", "a.b.c\r\n", {}, "/r/a.b"},
        {"a pattern names its folder", "*.xlsx\r\n", {}, "/r"},
        {"an inner quote stays", "a\"b.xlsx\r\n", {}, "/r/a\"b"},
        {"a given name is used unchanged", "report.xlsx\r\n", "/out/name.xlsx", "/out/name.xlsx"},
    };
    for (const Case& c : cases) {
        m_libraries.calls.clear();
        ClsArchive cls = archive();
        QString base = "/r/";
        cls.CompArchiver(base, c.files, 1, c.given);
        ASSERT_EQ(m_libraries.calls.size(), 1u) << c.name;
        EXPECT_EQ(m_libraries.calls[0].line, "-r  " + c.expectedArchive + " /r/ @LIST") << c.name;
        // With this form of the list the caller's folder stays as it was, in contrast to the next
        // test.
        EXPECT_EQ(base, "/r/") << c.name;
    }
}

TEST_F(ClsArchiveTest, OneItemArchivesTheFolderFromItsParentAndChangesTheCallersFolder)
{
    ClsArchive cls = archive();
    QString base = "/data/Reports";
    EXPECT_EQ(cls.CompArchiver(base, "Backup", 1, {}), 0);
    EXPECT_EQ(m_libraries.calls, (std::vector<RecordedCall>{{"zip32j", "-r  Backup /data/ Reports/*"}}));
    // CompArchiver writes the parent back into the caller's variable. Whoever calls it again with
    // the same variable starts from another folder.
    EXPECT_EQ(base, "/data/");
    EXPECT_TRUE(m_libraries.listFiles.isEmpty());

    // Parent and pattern are quoted separately, each because of its own blank.
    base = "/my data/Old Reports";
    cls.CompArchiver(base, "Backup", 1, {});
    EXPECT_EQ(m_libraries.calls.back().line, "-r  Backup \"/my data/\" \"Old Reports/*\"");
}

// The second step works on the archive of the first. So a failed first step must end the matter,
// and the intermediate archive may go just after the second has succeeded.
TEST_F(ClsArchiveTest, SelfExtractingModesGoOnOnlyAfterSuccessAndRemoveTheIntermediateArchive)
{
    // A real folder this time, because the removal of the intermediate archive is checked on disk.
    const QString base = m_temp.filePath("work") + "/";
    QDir().mkpath(base);
    struct Case {
        const char* name;
        int mode;
        std::deque<int> results;
        size_t calls;
        int result;
        const char* intermediate;
        bool intermediateStays;
    };
    // `results` is handed out call by call. The first row has one value because no second call may
    // follow; in the others the result of the second call is what the caller gets.
    const Case cases[] = {
        {"first call fails: no second call", 9, {5}, 1, 5, "Tabularix_Data.lzh", true},
        {"second call fails: intermediate stays", 11, {0, 0x8004}, 2, 0x8004, "Tabularix_Data.cab", true},
        {"both succeed: intermediate removed", 12, {0, 0}, 2, 0, "Tabularix_Data.gza", false},
        {"ZIP's second call removes nothing", 10, {0, 0}, 2, 0, "Tabularix_Data.zip", true},
    };
    // Two answers for the two failing rows. The successful ones must not show a box, which the
    // count after the loop confirms.
    m_dialogs.answer(platform::Answer::Ok);
    m_dialogs.answer(platform::Answer::Ok);
    for (const Case& c : cases) {
        m_libraries.calls.clear();
        m_libraries.runResults = c.results;
        // The recorder makes no archives, so the test puts the file there that the first call
        // would have made.
        writeFile(base + c.intermediate, "made by the first call");
        ClsArchive cls = archive();
        EXPECT_EQ(zipBackup(cls, c.mode, base), c.result) << c.name;
        EXPECT_EQ(m_libraries.calls.size(), c.calls) << c.name;
        EXPECT_EQ(QFile::exists(base + c.intermediate), c.intermediateStays) << c.name;
    }
    ASSERT_EQ(m_dialogs.shown().size(), 2u);
    EXPECT_EQ(m_dialogs.shown()[0].text, "Failed to compress file. Error Code:0x5");
    EXPECT_EQ(m_dialogs.shown()[1].text, "Failed to compress file. Error Code:0x8004");
}

// The box informs the user and the return value informs the caller, which gets the library's
// number unchanged, negative ones included.
TEST_F(ClsArchiveTest, FailuresShowTheirBoxAndReturnTheLibrarysResult)
{
    struct Case {
        int result;
        QString text;
    };
    // 14 has a text of its own. Other numbers appear in upper-case hexadecimal without leading
    // zeros, taken as 32 bits: 255 is 0xFF and -1 is 0xFFFFFFFF.
    const Case cases[] = {
        {14, "Failed to compress file. Disk full."},
        {0x8002, "Failed to compress file. Error Code:0x8002"},
        {255, "Failed to compress file. Error Code:0xFF"},
        {-1, "Failed to compress file. Error Code:0xFFFFFFFF"},
    };
    for (const Case& c : cases) {
        m_dialogs.answer(platform::Answer::Ok);
        m_libraries.runResults = {c.result};
        ClsArchive cls = archive();
        EXPECT_EQ(zipBackup(cls, 1), c.result);
        const platform::ShownDialog& box = m_dialogs.shown().back();
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.title, "Failed");
        EXPECT_EQ(box.icon, platform::Icon::Critical);
        EXPECT_EQ(box.buttons, platform::Buttons::Ok);
        EXPECT_TRUE(leftInTemp().isEmpty());
    }
    // Extraction has no special text for 14 and shows it as the number 0xE.
    EXPECT_EQ(reporter::extractFailureText(14), "失敗しました。Error Code:0xE");
}

// An archiver that is not available is told by an exception and not by a result or a box, so the
// caller has to be ready for both ways of failing. The list file must be gone on this way out too.
TEST_F(ClsArchiveTest, ALibraryThatCannotBeLoadedReachesTheCallerAndLeavesNoListFile)
{
    platform::StandardArchiverLibraries real;
    ClsArchive cls(real, m_dialogs, m_temp.path());
    QString base = m_temp.filePath("none/");
    EXPECT_THROW(cls.CompArchiver(base, "Tabularix_Data\r\n", 6, {}), platform::ArchiverUnavailable);
    EXPECT_THROW(cls.CompArchiver(base, "Tabularix_Data\r\n", 0, {}), platform::ArchiverUnavailable);
    EXPECT_TRUE(m_dialogs.shown().empty());
    EXPECT_TRUE(leftInTemp().isEmpty());
}

TEST_F(ClsArchiveTest, AListFileTheDiskCannotTakeIsToldWithItsReasonAndLeftNowhere)
{
    ClsArchive cls(m_libraries, m_dialogs, m_temp.path());
    QString base = m_temp.filePath("none/");
    std::string message;
    {
        // No file may grow beyond 0 bytes while this object lives, so creating the list file works
        // but writing to it fails. The inner block ends before the checks, so that the limit does
        // not affect them.
        const FileSizeLimit full(0);
        try {
            cls.CompArchiver(base, "Tabularix_Data\r\n", 1, {});
        } catch (const std::runtime_error& error) {
            message = error.what();
        }
    }
    // The list file's name is not fixed, so the message is checked at its two ends: the folder in
    // front and the system's reason behind.
    EXPECT_TRUE(message.starts_with("Cannot write the list file " + m_temp.path().toStdString() + "/")) << message;
    EXPECT_TRUE(message.ends_with(": File too large")) << message;
    EXPECT_TRUE(m_dialogs.shown().empty());
    // The file had been created before the write failed, and must be removed all the same.
    EXPECT_TRUE(leftInTemp().isEmpty());
}

TEST_F(ClsArchiveTest, WithoutAPrivateTemporaryFolderNoListFileIsWrittenAnywhere)
{
    // An empty folder would put the list file at the root of the file system.
    ClsArchive cls(m_libraries, m_dialogs, QString());
    QString base = m_temp.path() + '/';
    // Refused with an exception and no box. The wrapper does not look for another folder by
    // itself.
    EXPECT_THROW(cls.CompArchiver(base, "Tabularix_Data\r\n", 1, {}), std::runtime_error);
    EXPECT_TRUE(m_dialogs.shown().empty());
}

TEST(ClsArchiveRules, TheHelpersFollowTheirTextRules)
{
    struct Case {
        const char* helper;
        // A plain function pointer, so each helper in the table has to be a free or static
        // function that depends on its argument alone.
        QString (*rule)(const QString&);
        QString in;
        QString out;
    };
    // QuoteIfSpace looks just for blanks, so text that is already quoted gets a second pair;
    // quotes must come off before. RemoveExtension does not count a dot that has a separator or a
    // blank after it: in "Sales v1.2 final" the rest "2 final" is no extension, while in "Sales
    // v1.2 final.xlsx" the last dot starts one. ExtractFileName gives nothing when there is no
    // separator.
    const Case cases[] = {
        {"QuoteIfSpace", reporter::QuoteIfSpace, "a b", "\"a b\""},
        {"QuoteIfSpace", reporter::QuoteIfSpace, "ab", "ab"},
        {"QuoteIfSpace", reporter::QuoteIfSpace, "a\"b", "a\"b"},
        {"QuoteIfSpace", reporter::QuoteIfSpace, "\"a b\"", "\"\"a b\"\""},
        {"AddBackslash", ClsArchive::AddBackslash, "/data  ", "/data/"},
        {"AddBackslash", ClsArchive::AddBackslash, "/data/", "/data/"},
        {"AddBackslash", ClsArchive::AddBackslash, "", "/"},
        {"ExtractFileName", ClsArchive::ExtractFileName, "/data/Reports", "Reports"},
        {"ExtractFileName", ClsArchive::ExtractFileName, "/data/", ""},
        {"ExtractFileName", ClsArchive::ExtractFileName, "Reports", ""},
        {"ExtractFolder", ClsArchive::ExtractFolder, "/data/Reports", "/data"},
        {"ExtractFolder", ClsArchive::ExtractFolder, "/data/", "/data"},
        {"RemoveExtension", ClsArchive::RemoveExtension, "report.xls", "report"},
        {"RemoveExtension", ClsArchive::RemoveExtension, "a.b.c", "a.b"},
        {"RemoveExtension", ClsArchive::RemoveExtension, "noext", "noext"},
        {"RemoveExtension", ClsArchive::RemoveExtension, "/v1.2/noext", "/v1.2/noext"},
        {"RemoveExtension", ClsArchive::RemoveExtension, "Sales v1.2 final", "Sales v1.2 final"}, // no blank in one
        {"RemoveExtension", ClsArchive::RemoveExtension, "Sales v1.2 final.xlsx", "Sales v1.2 final"},
        {"UnquotePath", ClsArchive::UnquotePath, "\"a b\"", "a b"},
        {"UnquotePath", ClsArchive::UnquotePath, "\"a b", "\"a b"},
        {"UnquotePath", ClsArchive::UnquotePath, "a\"b", "a\"b"},
        {"TrimNull", ClsArchive::TrimNull, QString("ab") + QChar(u'\0') + "cd", "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rule(c.in), c.out) << c.helper << "(" << c.in.toStdString() << ")";
    // The folder gets its separator before it is quoted, so /my data becomes "/my data/" with the
    // slash inside. The last argument goes in as it is. The option text brings its own blank,
    // hence the two in a row.
    EXPECT_EQ(ClsArchive::BuildCommandLine("-r ", "/my data/x", "/my data", "@/t/0a"),
              "-r  \"/my data/x\" \"/my data/\" @/t/0a");
}

// ArcCheck first asks the library that belongs to the extension and, if that does not settle it,
// goes through the libraries in a fixed order until one accepts the file. The recorded checks show
// both the order and where it stops.
TEST_F(ClsArchiveTest, ArcCheckTriesTheRowOfTheLastThreeLettersThenProbes)
{
    struct Case {
        const char* name;
        QString file;
        std::map<QString, int> results;
        QStringList missing;
        int code;
        std::vector<RecordedCheck> checks;
    };
    // The full probing order with the number passed to each library. A case that ends sooner lists
    // just the beginning of it.
    const std::vector<RecordedCheck> probes = {{"Unlha32", 1}, {"Unzip32", 1}, {"cab32", 1}, {"UnGCA32", 24},
                                               {"unrar32", 1}, {"tar32", 0},   {"Bga32", 1}, {"Unarj32j", 1}};
    // Probing does not leave out the library that the extension has already tried, so Unlha32 is
    // asked twice.
    std::vector<RecordedCheck> lzhThenProbes = {{"Unlha32", 1}};
    lzhThenProbes.insert(lzhThenProbes.end(), probes.begin(), probes.end());
    // For RAR, unrar32 counts as missing unless Unrar.DLL is there too, and is then passed over
    // both by extension and in probing. For Bga32 the results 2 and 3 both end the search without
    // probing, 2 with code 7 and 3 with code 0. In the last row both missing libraries are
    // skipped, so cab32 is the first one asked.
    const Case cases[] = {
        {"lower case", "x.lzh", {{"Unlha32", 1}}, {}, 1, {{"Unlha32", 1}}},
        {"mixed case", "x.Lzh", {{"Unlha32", 1}}, {}, 1, {{"Unlha32", 1}}},
        {"upper case", "x.LZH", {{"Unlha32", 1}}, {}, 1, {{"Unlha32", 1}}},
        {"GCA tests with 16", "x.gca", {{"UnGCA32", 1}}, {}, 4, {{"UnGCA32", 16}}},
        {"tgz has no row: probing",
         "x.tgz",
         {{"tar32", 1}},
         {},
         6,
         {{"Unlha32", 1}, {"Unzip32", 1}, {"cab32", 1}, {"UnGCA32", 24}, {"unrar32", 1}, {"tar32", 0}}},
        {"a failed row test probes", "x.lzh", {}, {}, 0, lzhThenProbes},
        {"RAR needs both files",
         "x.rar",
         {{"unrar32", 1}},
         {"Unrar.DLL"},
         0,
         {{"Unlha32", 1}, {"Unzip32", 1}, {"cab32", 1}, {"UnGCA32", 24}, {"tar32", 0}, {"Bga32", 1}, {"Unarj32j", 1}}},
        {"RAR with both", "x.rar", {{"unrar32", 1}}, {}, 5, {{"unrar32", 1}}},
        {"BGA result 2", "x.bza", {{"Bga32", 2}}, {}, 7, {{"Bga32", 1}}},
        {"BGA result 3 ends at 0", "x.gza", {{"Bga32", 3}}, {}, 0, {{"Bga32", 1}}},
        {"a missing library is skipped",
         "x.zip",
         {{"tar32", 1}},
         {"Unzip32.DLL", "Unlha32.DLL"},
         6,
         {{"cab32", 1}, {"UnGCA32", 24}, {"unrar32", 1}, {"tar32", 0}}},
    };
    for (const Case& c : cases) {
        // A recorder for each case, since the case removes files from its list of those found.
        RecordingArchivers libraries;
        libraries.checkResults = c.results;
        for (const QString& file : c.missing)
            libraries.found.removeAll(file);
        ClsArchive cls(libraries, m_dialogs, m_temp.path());
        EXPECT_EQ(cls.ArcCheck(c.file), c.code) << c.name;
        EXPECT_EQ(libraries.checks, c.checks) << c.name;
    }
}

// The library found by ArcCheck decides which options are used. The target folder gets its
// separator, /out becoming /out/, before it goes into the line.
TEST_F(ClsArchiveTest, MeltArchiverChoosesTheOptionsOfTheArchiveType)
{
    struct Case {
        QString file;
        QString library;
        QString selection;
        QString line;
    };
    // GCA is the type here whose command changes with the selection: "*" uses e, a narrower
    // pattern uses ex with -xx1 added. The selection is passed on without quotes, as the ARJ row
    // with its blank shows.
    const Case cases[] = {
        {"/a/x.gca", "UnGCA32", "*", "e -yx1 -sx1  /a/x.gca /out/ *"},
        {"/a/x.gca", "UnGCA32", "*.xlsx", "ex -xx1 -yx1 -sx1  /a/x.gca /out/ *.xlsx"},
        {"/a/x.lzh", "Unlha32", "*", "e -a1 -x1 -l1 -jp1 -m1 -c0 /a/x.lzh /out/ *"},
        {"/a/x.zip", "Unzip32", "*", "-x -i  /a/x.zip /out/ *"},
        {"/a/x.arj", "Unarj32j", "a b", "x -a+ -hp+ -!@ /a/x.arj /out/ a b"},
    };
    for (const Case& c : cases) {
        RecordingArchivers libraries;
        // Just this library accepts the file, so the type does not depend on what the others would
        // answer.
        libraries.checkResults = {{c.library, 1}};
        ClsArchive cls(libraries, m_dialogs, m_temp.path());
        EXPECT_EQ(cls.MeltArchiver(c.file, "/out", c.selection), 0);
        EXPECT_EQ(libraries.calls, (std::vector<RecordedCall>{{c.library, c.line}}));
    }
    // A file that no library accepts gives 0 with no call and no box, so a caller cannot tell it
    // from a successful extraction by the result.
    RecordingArchivers none;
    ClsArchive cls(none, m_dialogs, m_temp.path());
    EXPECT_EQ(cls.MeltArchiver("/a/x.txt", "/out", "*"), 0);
    EXPECT_TRUE(none.calls.empty());
    EXPECT_TRUE(m_dialogs.shown().empty());
}

// Uses the real libraries, first on an archive with entries that lead out of the target folder,
// then on one the wrapper has made.
TEST_F(ClsArchiveTest, AHostileArchiveIsRefusedAndWritesNothingOutsideTheFolder)
{
    platform::StandardArchiverLibraries real;
    const QString hostile = m_temp.filePath("hostile.zip");
    int error = 0;
    // Built with libzip directly, so that the entry names go in exactly as written here.
    zip_t* zip = zip_open(QFile::encodeName(hostile).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    // Both bad names still point into the test's temporary folder: this one directly, and
    // ../escaped.txt, seen from out/in, at out/escaped.txt. A failing check would therefore leave
    // nothing elsewhere on the machine.
    const std::string absolute = m_temp.filePath("absolute.txt").toStdString();
    for (const std::string& name : {std::string("fine.txt"), std::string("../escaped.txt"), absolute})
        zip_file_add(zip, name.c_str(), zip_source_buffer(zip, "x", 1, 0), 0);
    // libzip reads the sources and writes the file here and not at zip_file_add. The buffer is a
    // string literal, so it is still there by then, and the 0 given with it keeps libzip from
    // freeing it.
    ASSERT_EQ(zip_close(zip), 0);

    ClsArchive cls(real, m_dialogs, m_temp.path());
    m_dialogs.answer(platform::Answer::Ok);
    // One bad entry refuses the whole archive. fine.txt comes first and is harmless, yet it must
    // not be there afterwards either.
    EXPECT_EQ(cls.MeltArchiver(hostile, m_temp.filePath("out/in"), "*"), platform::archiver_code::unsafeEntry);
    ASSERT_EQ(m_dialogs.shown().size(), 1u);
    EXPECT_EQ(m_dialogs.shown()[0].text, "失敗しました。Error Code:0x8005");
    EXPECT_FALSE(QFile::exists(m_temp.filePath("out/escaped.txt")));
    EXPECT_FALSE(QFile::exists(m_temp.filePath("absolute.txt")));
    EXPECT_FALSE(QFile::exists(m_temp.filePath("out/in/fine.txt")));

    // A sound archive made by the wrapper itself comes back whole.
    writeFile(m_temp.filePath("src/Tabularix_Data/Reports/Über sicht.xlsx"), "bytes");
    // Ends with the separator and goes with a list ending in a line break, so this takes the list
    // file form and the archive is named after the item: src/Tabularix_Data.zip.
    QString base = m_temp.filePath("src") + "/";
    EXPECT_EQ(cls.CompArchiver(base, "Tabularix_Data\r\n", 1, {}), 0);
    // The same wrapper goes on working after the refusal. No further answer is queued, as neither
    // call should show a box.
    EXPECT_EQ(cls.MeltArchiver(m_temp.filePath("src/Tabularix_Data.zip"), m_temp.filePath("back"), "*"), 0);
    EXPECT_EQ(fileBytes(m_temp.filePath("back/Tabularix_Data/Reports/Über sicht.xlsx")), "bytes");
}

} // namespace
