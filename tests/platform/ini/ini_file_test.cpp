/*
 * Checks reading and writing single keys of INI files against a real file on disk. A test puts raw
 * bytes into one file of a temporary folder, calls readIni or writeIni with its path, and compares
 * the value returned or the bytes left in the file. Bytes are compared rather than text because
 * line ends, the byte order mark and bytes that are not UTF-8 belong to the rules under test. The
 * file does not exist until put or writeIni makes it, and some tests rely on that.
 */
#include "platform/ini/IniFile.h"

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

using platform::readIni;
using platform::writeIni;

// GoogleTest finds this by argument-dependent lookup, so it must stand in the global namespace,
// where QByteArray is declared; inside the unnamed namespace below it would not be found.
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString file() const { return m_dir.filePath("TYRP.ini"); }

    // WriteOnly empties an existing file, so a loop can call this again for every case.
    // ASSERT_TRUE leaves just this function when the open fails; the calling test goes on.
    void put(const QByteArray& content) const
    {
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }

    // The marker text keeps a file that cannot be opened apart from an empty one, which would read
    // as no bytes.
    QByteArray content() const
    {
        QFile in(file());
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(no file)");
    }

    // GoogleTest builds a new fixture object for each test, so each starts with an empty folder,
    // which is deleted with the object.
    QTemporaryDir m_dir;
};

const QByteArray settings = "[Hide]\r\n"
                            "HideRet=Hide\r\n"
                            "; mail settings\r\n"
                            "[smtp]\r\n"
                            "SMTPServer = mail.example.org \r\n"
                            "Domain=\r\n"
                            "From=a=b@example.org\r\n"
                            "SMTPServer=second\r\n"
                            "\r\n"
                            "[backup]\r\n"
                            "Location=/srv/backup\r\n";

TEST_F(IniFileTest, ReadsFindTheKeyOfTheSectionOrGiveTheDefault)
{
    struct Case {
        const char* name;
        QString section;
        QString key;
        QString expected;
    };
    // The SMTPServer row also settles duplicates: the section holds that key twice, and the first
    // value has to win over "second".
    const Case cases[] = {
        {"exact names", "Hide", "HideRet", "Hide"},
        {"section and key without regard to case", "hide", "HIDERET", "Hide"},
        {"blanks around the value are trimmed", "smtp", "SMTPServer", "mail.example.org"},
        {"the value is all after the first =", "smtp", "From", "a=b@example.org"},
        {"an empty value is empty, not the default", "smtp", "Domain", ""},
        {"a missing key gives the default", "smtp", "Port", "default"},
        {"a key of another section gives the default", "backup", "HideRet", "default"},
        {"a missing section gives the default", "ras", "RAS", "default"},
        {"a comment is no key", "Hide", "; mail settings", "default"},
        {"the last section runs to the end of the file", "BACKUP", "location", "/srv/backup"},
    };
    put(settings);
    for (const Case& c : cases)
        EXPECT_EQ(readIni(file(), c.section, c.key, "default"), c.expected) << c.name;
}

TEST_F(IniFileTest, AMissingFileReadsAsTheDefault)
{
    EXPECT_EQ(readIni(file(), "smtp", "From", "none"), "none");
    // Without a default argument, a key that is not found reads as the empty string.
    EXPECT_EQ(readIni(file(), "smtp", "From"), "");
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(IniFileTest, AFileWithLineFeedsOnlyIsRead)
{
    // The last line has no line feed at all, yet RAS must still read as "True".
    put("[cpct]\nFreq=Every week\nTime=03:00\n[ras]\nRAS=True");
    EXPECT_EQ(readIni(file(), "cpct", "Time"), "03:00");
    EXPECT_EQ(readIni(file(), "ras", "RAS"), "True");
}

TEST_F(IniFileTest, UnicodeTextIsReadAndWrittenAsUtf8)
{
    // EF BB BF is the UTF-8 byte order mark. Taken as part of the first line, it would stand
    // before the bracket and [backup] would not be found.
    put("\xEF\xBB\xBF[backup]\r\nLocation=/home/j\xC3\xBCrgen\r\n");
    EXPECT_EQ(readIni(file(), "backup", "Location"), QString::fromUtf8("/home/j\xC3\xBCrgen"));
    ASSERT_TRUE(writeIni(file(), "backup", "Day", QString::fromUtf8("\xE6\x9C\x88")));
    // The mark must still be there once after the write, and the new value is the three UTF-8
    // bytes E6 9C 88, not an escape or a local encoding.
    EXPECT_EQ(content(), QByteArray("\xEF\xBB\xBF[backup]\r\nLocation=/home/j\xC3\xBCrgen\r\nDay=\xE6\x9C\x88\r\n"));
}

TEST_F(IniFileTest, AWriteChangesOneKeyAndKeepsEveryOtherLine)
{
    struct Case {
        const char* name;
        QByteArray before;
        QString section;
        QString key;
        QString value;
        QByteArray after;
    };
    // The expected bytes cover the whole file, so a change to any other line fails too. In the
    // line-feed case two LF become CR LF and the unended last line gains one. In the last case FC
    // alone is not valid UTF-8: decoding and re-encoding that line would turn it into a
    // replacement character.
    const Case cases[] = {
        {"a key is replaced in place, keeping its spelling",
         "[Hide]\r\n; shown at start\r\nhideret=No\r\n[cpct]\r\nFreq=\r\n", "hide", "HideRet", "Hide",
         "[Hide]\r\n; shown at start\r\nhideret=Hide\r\n[cpct]\r\nFreq=\r\n"},
        {"only the first of two same keys changes", "[smtp]\r\nFrom=a\r\nFrom=b\r\n", "smtp", "From", "c",
         "[smtp]\r\nFrom=c\r\nFrom=b\r\n"},
        {"a missing key goes at the end of its section, before the blank line",
         "[cpct]\r\nFreq=Everyday\r\n\r\n[backup]\r\nFreq=\r\n", "CPCT", "Time", "03:00",
         "[cpct]\r\nFreq=Everyday\r\nTime=03:00\r\n\r\n[backup]\r\nFreq=\r\n"},
        {"a missing key goes into the section even when an earlier section has it",
         "[cpct]\r\nDate=1\r\n[backup]\r\nFreq=\r\n", "backup", "Date", "15",
         "[cpct]\r\nDate=1\r\n[backup]\r\nFreq=\r\nDate=15\r\n"},
        {"a missing section goes at the end of the file", "[Hide]\r\nHideRet=\r\n", "ras", "RAS", "True",
         "[Hide]\r\nHideRet=\r\n[ras]\r\nRAS=True\r\n"},
        {"lines of a line-feed file are kept and end with CR LF", "; settings\n[Hide]\nHideRet=No", "Hide", "HideRet",
         "", "; settings\r\n[Hide]\r\nHideRet=\r\n"},
        {"a line that is not UTF-8 stays byte for byte", "[backup]\r\nLocation=C:\\Daten\\M\xFC\r\nDay=\r\n", "backup",
         "Day", "Mon", "[backup]\r\nLocation=C:\\Daten\\M\xFC\r\nDay=Mon\r\n"},
    };
    for (const Case& c : cases) {
        put(c.before);
        EXPECT_TRUE(writeIni(file(), c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(content(), c.after) << c.name;
    }
}

// The keys of a window's OK belong together: a dial-up entry without its password is no setting.
TEST_F(IniFileTest, SeveralKeysOfASectionAreWrittenTogetherOrNotAtAll)
{
    put("[ras]\r\nRAS=\r\nRASEntry=old\r\n[smtp]\r\nFrom=a\r\n");
    // RAS and RASEntry are replaced where they stand; RASUserName has no line yet, so it goes
    // after them and before [smtp].
    ASSERT_TRUE(writeIni(file(), "RAS", {{"RAS", "True"}, {"RASEntry", "office"}, {"RASUserName", "kim"}}));
    const QByteArray written = "[ras]\r\nRAS=True\r\nRASEntry=office\r\nRASUserName=kim\r\n[smtp]\r\nFrom=a\r\n";
    EXPECT_EQ(content(), written);

    QString failure;
    // The bad key comes last on purpose: a writer that saved key by key would already have stored
    // False and home before reaching the "=" in the third name.
    EXPECT_FALSE(writeIni(file(), "ras", {{"RAS", "False"}, {"RASEntry", "home"}, {"RASPass=Word", "x"}}, &failure));
    EXPECT_EQ(failure, "the name or the value would not read back as written");
    EXPECT_EQ(content(), written) << "no key of the section is written when one cannot be";
}

TEST_F(IniFileTest, AWriteMakesAMissingFile)
{
    ASSERT_TRUE(writeIni(file(), "smtp", "SMTPServer", "No"));
    EXPECT_EQ(content(), QByteArray("[smtp]\r\nSMTPServer=No\r\n"));
    EXPECT_EQ(readIni(file(), "SMTP", "smtpserver"), "No");
}

TEST_F(IniFileTest, AWriteKeepsTheFilesPermissionsAndLeavesNoOtherFile)
{
    put(settings);
    namespace fs = std::filesystem;
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    // The rights are narrowed before the write, because a writer that swaps in a new file would
    // give it default rights unless it carried the old ones over.
    fs::permissions(file().toStdString(), ownerOnly);
    ASSERT_TRUE(writeIni(file(), "smtp", "Domain", "example.org"));
    EXPECT_EQ(fs::status(file().toStdString()).permissions(), ownerOnly) << "mail settings stay private";
    // Hidden entries are listed as well, so a temporary file left behind under a dot name would
    // show up.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"TYRP.ini"});
}

TEST_F(IniFileTest, AWriteThatCannotBeDoneChangesNothingAndSaysSo)
{
    struct Case {
        const char* name;
        QString section;
        QString key;
        QString value;
    };
    // Each of these would break the file's lines or could not be read back as written.
    const Case cases[] = {
        {"a value with a line break", "smtp", "From", "a\r\n[ras]\r\nRAS=True"},
        {"a key with a line break", "smtp", "From\nX", "a"},
        {"a key with =", "smtp", "From=X", "a"},
        {"an empty key", "smtp", "", "a"},
        {"a section with ]", "smtp]x", "From", "a"},
        {"an empty section", "", "From", "a"},
    };
    // The file is put once for all the cases, since none of them may change it.
    put(settings);
    for (const Case& c : cases) {
        EXPECT_FALSE(writeIni(file(), c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(content(), settings) << c.name;
    }
    // A write may make the file but not the folder around it.
    EXPECT_FALSE(writeIni(m_dir.filePath("missing/TYRP.ini"), "smtp", "From", "a")) << "a missing folder";
    EXPECT_FALSE(QFile::exists(m_dir.filePath("missing")));
}

} // namespace
