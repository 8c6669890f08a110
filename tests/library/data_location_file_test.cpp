#include "library/DataLocationFile.h"

#include "library_test_support.h"

TEST(DataLocationFile, IsWrittenAsOneLineEndingWithCrLf)
{
    QTemporaryDir dir;
    const library::DataLocationFile file(dir.path());
    EXPECT_FALSE(file.exists());
    file.write("/srv/Tabularix_Data");
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.path(), dir.path() + "/DataLocation.txt");
    EXPECT_EQ(fileBytes(file.path()), QByteArray("/srv/Tabularix_Data\r\n"));

    file.write("/srv/other/Tabularix_Data");
    EXPECT_EQ(fileBytes(file.path()), QByteArray("/srv/other/Tabularix_Data\r\n"));
}

TEST(DataLocationFile, IsReadBackAsItsFirstField)
{
    const struct {
        const char* name;
        QByteArray content;
        const char* expected;
    } cases[] = {
        {"CR LF line", "/srv/Tabularix_Data\r\n", "/srv/Tabularix_Data"},
        {"LF-only line", "/srv/Tabularix_Data\nsecond line\n", "/srv/Tabularix_Data"},
        {"no line end", "/srv/Tabularix_Data", "/srv/Tabularix_Data"},
        {"leading blanks skipped", "  \t/srv/Tabularix_Data\r\n", "/srv/Tabularix_Data"},
        {"cut at a comma", "/srv/a,b/Tabularix_Data\r\n", "/srv/a"},
        {"empty file", "", ""},
        {"empty line", "\r\n/srv/Tabularix_Data\r\n", ""},
        {"UTF-8 text", "/srv/Daten \xc3\xa4/Tabularix_Data\r\n", "/srv/Daten \xc3\xa4/Tabularix_Data"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        writeFile(dir.path() + "/DataLocation.txt", c.content);
        EXPECT_EQ(library::DataLocationFile(dir.path()).read(), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(DataLocationFile, ALocationComesBackAsItWasWritten)
{
    const struct {
        const char* name;
        QString location;
        QByteArray stored;
    } cases[] = {
        {"a plain path is written as it is", "/srv/Tabularix_Data", "/srv/Tabularix_Data\r\n"},
        {"a quote inside a plain path stays as it is", "/srv/5\" disk/Tabularix_Data",
         "/srv/5\" disk/Tabularix_Data\r\n"},
        {"a comma is kept inside quotes", "/srv/a,b/Tabularix_Data", "\"/srv/a,b/Tabularix_Data\"\r\n"},
        {"a line break is kept inside quotes", "/srv/a\nb/Tabularix_Data", "\"/srv/a\nb/Tabularix_Data\"\r\n"},
        {"a leading blank is kept inside quotes", " srv/Tabularix_Data", "\" srv/Tabularix_Data\"\r\n"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const library::DataLocationFile file(dir.path());
        file.write(c.location);
        EXPECT_EQ(fileBytes(file.path()), c.stored) << c.name;
        // A path that begins with a blank is relative: it comes back from the current folder.
        EXPECT_EQ(file.read(), QDir::current().filePath(c.location)) << c.name;
    }
}

TEST(DataLocationFile, ARelativeLocationIsReadAsTheAbsolutePathItNamesFromTheCurrentFolder)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString current = QDir::currentPath(); // as the system spells it
    const struct {
        const char* name;
        QByteArray content;
        QString expected;
    } cases[] = {
        {"relative", "office/Tabularix_Data\r\n", current + "/office/Tabularix_Data"},
        {"relative with dots and doubled separators", "./office//./Tabularix_Data/\r\n",
         current + "/office/Tabularix_Data"},
        // The file system takes ".." after following a link before it: lexically dropping the
        // folder before it could name another folder.
        {"a parent step stays", "office/../Tabularix_Data\r\n", current + "/office/../Tabularix_Data"},
        {"absolute, cleaned", "/srv//shared/./Tabularix_Data/\r\n", "/srv/shared/Tabularix_Data"},
        {"the root", "/\r\n", "/"},
        {"no location", "\r\n", ""},
    };
    for (const auto& c : cases) {
        writeFile(dir.path() + "/DataLocation.txt", c.content);
        EXPECT_EQ(library::DataLocationFile(dir.path()).read(), c.expected) << c.name;
    }
    QDir::setCurrent(previous);
}

TEST(DataLocationFile, ALocationThatCannotBeReadBackIsRefusedAndTheFileKept)
{
    QTemporaryDir dir;
    const library::DataLocationFile file(dir.path());
    file.write("/srv/Tabularix_Data");
    EXPECT_THROW(file.write("/srv/a,\"b\"/Tabularix_Data"), library::DataLocationFileError);
    EXPECT_EQ(file.read(), "/srv/Tabularix_Data");
}

TEST(DataLocationFile, FailuresNameTheFile)
{
    QTemporaryDir dir;
    const library::DataLocationFile file(dir.path() + "/missing-folder");
    try {
        file.write("/srv/Tabularix_Data");
        FAIL() << "writing into a missing folder succeeded";
    } catch (const library::DataLocationFileError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(file.path())) << error.what();
    }
    EXPECT_THROW(file.read(), library::DataLocationFileError);
}
