/*
 * Runs an iniEdit on a real folder and checks both sides of it: what ReadIni returns and the exact
 * bytes and mode of the file on disk. Comparing bytes makes the CR LF line ends and the untouched
 * lines part of the contract. A fixture holds a fresh temporary folder and the iniEdit bound to
 * it, so a test starts with no ini file and makes one by CreateIniTemplate, by a first WriteIni or
 * by hand.
 */
#include "reporter/core/iniEdit.h"

#include "tests/support/FileContents.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace reporter {
namespace {

class IniEditTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Must stay declared after dir: members are initialised in order, and this one takes the
    // folder's path.
    iniEdit ini{dir.path()};
};

TEST_F(IniEditTest, TheBlankFileIsTheTwentyTwoLinesWithCrLfAndOwnerOnly)
{
    ini.CreateIniTemplate();
    EXPECT_EQ(fileBytes(dir.path() + "/TYRP.ini"), QByteArray("[Hide]\r\nHideRet=\r\n"
                                                              "[cpct]\r\nFreq=\r\nTime=\r\nDay=\r\nDate=\r\n"
                                                              "[smtp]\r\nSMTPServer=\r\nDomain=\r\nFrom=\r\n"
                                                              "[ras]\r\nRAS=\r\nRASEntry=\r\nRASUserName=\r\n"
                                                              "RASPassWord=\r\n"
                                                              "[backup]\r\nFreq=\r\nTime=\r\nDay=\r\nDate=\r\n"
                                                              "Location=\r\n"));
    EXPECT_EQ(fileMode(ini.path()), 0600);
    // A blank key and a section that does not exist read alike, as an empty text, so a caller
    // cannot tell them apart.
    for (const auto& [section, key] : {std::pair{"Hide", "HideRet"},
                                       {"cpct", "Freq"},
                                       {"ras", "RASPassWord"},
                                       {"backup", "Location"},
                                       {"nosuch", "Freq"}})
        EXPECT_EQ(ini.ReadIni(section, key), "") << section << " " << key;
}

TEST_F(IniEditTest, NamesMatchWithoutRegardToCase)
{
    ini.CreateIniTemplate();
    ASSERT_TRUE(ini.WriteIni("hide", "hideret", "Hide"));
    EXPECT_EQ(ini.ReadIni("HIDE", "HideRet"), "Hide");
    // The key changed in place: no second section, every other line as it was.
    QByteArray expected = iniEdit::blankTemplate();
    // "HideRet=" with its line end occurs once in the blank file, so this changes one line.
    expected.replace("HideRet=\r\n", "HideRet=Hide\r\n");
    EXPECT_EQ(fileBytes(ini.path()), expected);
}

TEST_F(IniEditTest, AKeyOfAMissingSectionIsAppendedAndTheRestKept)
{
    writeFile(ini.path(), "[Hide]\r\nHideRet=No\r\n");
    ASSERT_TRUE(ini.WriteIni("smtp", "From", "me@example.org"));
    EXPECT_EQ(fileBytes(ini.path()), QByteArray("[Hide]\r\nHideRet=No\r\n[smtp]\r\nFrom=me@example.org\r\n"));
}

TEST_F(IniEditTest, AReadGivesAtMost1023Characters)
{
    // 1024 is the first length to be cut. The write still succeeds; the limit shows when the value
    // is read.
    const struct {
        int length;
        int expected;
    } cases[] = {{0, 0}, {1023, 1023}, {1024, 1023}, {1500, 1023}};
    for (const auto& c : cases) {
        ASSERT_TRUE(ini.WriteIni("backup", "Location", QString(c.length, u'x')));
        EXPECT_EQ(ini.ReadIni("backup", "Location").size(), c.expected) << c.length;
    }
}

TEST_F(IniEditTest, AFileMadeByAWriteIsTheOwnersAloneAndAnExistingFileKeepsItsMode)
{
    ASSERT_TRUE(ini.WriteIni("ras", "RAS", "True"));
    EXPECT_EQ(fileMode(ini.path()), 0600);
    ASSERT_TRUE(ini.WriteIni("ras", "RASEntry", "office"));
    EXPECT_EQ(fileMode(ini.path()), 0600);
}

TEST_F(IniEditTest, FailuresToWrite)
{
    // The folder is not created, so the three calls show their own ways of failing: false, an
    // exception and an empty text.
    iniEdit missingFolder(dir.path() + "/gone");
    EXPECT_FALSE(missingFolder.WriteIni("hide", "HideRet", "Hide"));
    EXPECT_THROW(missingFolder.CreateIniTemplate(), IniTemplateError);
    EXPECT_EQ(missingFolder.ReadIni("hide", "HideRet"), "");
}

} // namespace
} // namespace reporter
