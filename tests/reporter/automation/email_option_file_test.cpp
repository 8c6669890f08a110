#include "reporter/automation/EmailOptionFile.h"

#include "tests/support/FileContents.h"
#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace reporter {
namespace {

TEST(EmailOptionFile, IsWrittenOneItemALineAndReadBackUnchanged)
{
    QTemporaryDir dir;
    const EmailOptionFile file(dir.path(), "M240304-083000");
    const EmailOptions options{"Weekly sales", "a@example.org,b@example.org", "", "Good morning,\n\nthe report.", true};
    file.write(options);
    EXPECT_EQ(fileBytes(file.path()), QByteArray("Weekly sales\r\na@example.org,b@example.org\r\n\r\n"
                                                 "Good morning,\r\n\r\nthe report.\r\nZipComp\r\n"));
    EXPECT_EQ(fileMode(file.path()), 0600);
    EXPECT_EQ(file.read(), options);
    // Saving what was read changes nothing.
    file.write(file.read());
    EXPECT_EQ(file.read(), options);
}

TEST(EmailOptionFile, ReadingRule)
{
    const struct {
        const char* name;
        QByteArray content;
        EmailOptions expected;
    } cases[] = {
        {"only a CC list", "T\r\n\r\ncc@example.org\r\nbody\r\n", {"T", "", "cc@example.org", "body", false}},
        {"an empty body", "T\r\nto@example.org\r\n\r\n\r\n", {"T", "to@example.org", "", "", false}},
        {"the marker cuts the body where it stands",
         "T\r\nto@x\r\n\r\nsee ZipComp here\r\nmore\r\n",
         {"T", "to@x", "", "see ", true}},
        {"LF line ends", "T\nto@x\n\nbody\nZipComp\n", {"T", "to@x", "", "body", true}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        writeFile(dir.path() + "/M1", c.content);
        EXPECT_EQ(EmailOptionFile(dir.path(), "M1").read(), c.expected) << c.name;
    }
}

TEST(EmailOptionFile, NamesAreTheMomentAndNeverShared)
{
    QTemporaryDir dir;
    const QDateTime now(QDate(2024, 3, 4), QTime(8, 30, 5));
    EXPECT_EQ(EmailOptionFile::newName(dir.path(), now), "M240304-083005");
    writeFile(dir.path() + "/M240304-083005", "x");
    writeFile(dir.path() + "/M240304-083006", "x");
    EXPECT_EQ(EmailOptionFile::newName(dir.path(), now), "M240304-083007");
}

TEST(EmailOptionFile, FailuresNameTheFile)
{
    QTemporaryDir dir;
    EXPECT_THROW(EmailOptionFile(dir.path(), "../M1"), EmailOptionError);
    EXPECT_THROW(EmailOptionFile(dir.path(), "M-missing").read(), EmailOptionError);
    writeFile(dir.path() + "/M-short", "T\r\nto@example.org\r\n");
    EXPECT_THROW(EmailOptionFile(dir.path(), "M-short").read(), EmailOptionError);
    EXPECT_THROW(EmailOptionFile(dir.path() + "/gone", "M1").write({}), EmailOptionError);
}

} // namespace
} // namespace reporter
