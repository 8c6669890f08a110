/*
 * Checks the text format that carries a mail's options: title, To list and CC list on a line each,
 * then the body, with the marker ZipComp asking for a zip. Two readers take the same format and
 * differ in what they return. readEmailOptions gives an empty optional for a missing or short file
 * and ends each body line with CR LF, while EmailOptionFile throws EmailOptionError and gives a
 * body without its final line break. The tests put raw bytes on disk to check reading, and use
 * write() followed by read() to check that nothing is lost between them.
 */
#include "reporter/automation/EmailOptionFile.h"

#include "tests/support/FileContents.h"
#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace reporter {
namespace {

TEST(EmailOptionReading, LinesBodyAndMarkerAsTheMailDeliveryReadsThem)
{
    QTemporaryDir folder;
    // The fields after read count only when read is true. The title has no field because every
    // readable row uses "T".
    struct Case {
        const char* name;
        QByteArray content;
        bool read;
        QString to, cc, body;
        bool zip;
    };
    const Case cases[] = {
        {"CR LF lines", "T\r\na@x.org,b@x.org\r\nc@x.org\r\nline 1\r\nline 2\r\n", true, "a@x.org,b@x.org", "c@x.org",
         "line 1\r\nline 2\r\n", false},
        {"LF lines", "T\na@x.org\n\nbody\n", true, "a@x.org", "", "body\r\n", false},
        {"no break after the last line", "T\r\na@x.org\r\n\r\nbody", true, "a@x.org", "", "body\r\n", false},
        {"exactly three lines", "T\r\na@x.org\r\n\r\n", true, "a@x.org", "", "", false},
        {"the marker line", "T\r\n\r\nc@x.org\r\nbody\r\nZipComp\r\n", true, "", "c@x.org", "body\r\n", true},
        {"the marker inside the text", "T\r\na@x.org\r\n\r\nsee ZipComp here\r\nmore\r\n", true, "a@x.org", "", "see ",
         true},
        {"the marker's case counts", "T\r\na@x.org\r\n\r\nzipcomp\r\n", true, "a@x.org", "", "zipcomp\r\n", false},
        {"two lines", "T\r\na@x.org\r\n", false, "", "", "", false},
        {"empty", "", false, "", "", "", false},
    };
    for (const Case& c : cases) {
        // The same path serves every row, so each write has to replace the content of the row
        // before.
        const QString path = folder.filePath("M");
        writeFile(path, c.content);
        const std::optional<EmailOptions> options = readEmailOptions(path);
        ASSERT_EQ(options.has_value(), c.read) << c.name;
        if (!options)
            continue;
        EXPECT_EQ(options->title, "T") << c.name;
        EXPECT_EQ(options->to, c.to) << c.name;
        EXPECT_EQ(options->cc, c.cc) << c.name;
        EXPECT_EQ(options->body, c.body) << c.name;
        EXPECT_EQ(options->zip, c.zip) << c.name;
    }
    EXPECT_FALSE(readEmailOptions(folder.filePath("missing")).has_value());
}

TEST(EmailOptionFile, IsWrittenOneItemALineAndReadBackUnchanged)
{
    QTemporaryDir dir;
    const EmailOptionFile file(dir.path(), "M240304-083000");
    // The empty CC list and the blank line in the body are the cases where a line could get lost.
    const EmailOptions options{"Weekly sales", "a@example.org,b@example.org", "", "Good morning,\n\nthe report.", true};
    file.write(options);
    // The empty CC list still takes its line, each "\n" of the body becomes CR LF, and the body
    // gets a line break of its own so that the marker starts a new line.
    EXPECT_EQ(fileBytes(file.path()), QByteArray("Weekly sales\r\na@example.org,b@example.org\r\n\r\n"
                                                 "Good morning,\r\n\r\nthe report.\r\nZipComp\r\n"));
    // Only the owner may read or write the file, as it holds addresses and the text of a mail.
    EXPECT_EQ(fileMode(file.path()), 0600);
    // Reading undoes the line ends: CR LF turns back into "\n" and the break before the marker is
    // dropped, or the body would grow with every save.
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
        // Written directly instead of through write(), which ends its lines with CR LF, so that LF
        // files can be read here too.
        writeFile(dir.path() + "/M1", c.content);
        EXPECT_EQ(EmailOptionFile(dir.path(), "M1").read(), c.expected) << c.name;
    }
}

TEST(EmailOptionFile, NamesAreTheMomentAndNeverShared)
{
    QTemporaryDir dir;
    const QDateTime now(QDate(2024, 3, 4), QTime(8, 30, 5));
    // The name is the year, month and day in two digits each, a hyphen, then hour, minute and
    // second: 4 March 2024, 08:30:05 gives 240304-083005 after the "M".
    EXPECT_EQ(EmailOptionFile::newName(dir.path(), now), "M240304-083005");
    writeFile(dir.path() + "/M240304-083005", "x");
    // With the seconds 05 and 06 both taken, the name moves on to 07, so one step forward is not
    // enough.
    writeFile(dir.path() + "/M240304-083006", "x");
    EXPECT_EQ(EmailOptionFile::newName(dir.path(), now), "M240304-083007");
}

TEST(EmailOptionFile, ALineBreakInTheTitleOrAnAddressListIsRefusedAndNothingIsWritten)
{
    const struct {
        const char* name;
        EmailOptions options;
    } cases[] = {
        {"a title of two lines", {"Sales\nbcc@example.org", "to@example.org", "", "", false}},
        {"a To list with a carriage return", {"T", "to@example.org\r", "", "", false}},
        {"a CC list of two lines", {"T", "to@example.org", "cc@example.org\r\nbody", "", false}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const EmailOptionFile file(dir.path(), "M1");
        // An earlier file has to exist, so that the read below can show that the refused write
        // left it whole.
        file.write({"Old", "old@example.org", "", "", false});
        EXPECT_THROW(file.write(c.options), EmailOptionError) << c.name;
        EXPECT_EQ(file.read(), (EmailOptions{"Old", "old@example.org", "", "", false})) << c.name;
    }
}

TEST(EmailOptionFile, FailuresNameTheFile)
{
    QTemporaryDir dir;
    // The constructor itself refuses a name that leads out of the folder, before anything is read
    // or written.
    EXPECT_THROW(EmailOptionFile(dir.path(), "../M1"), EmailOptionError);
    EXPECT_THROW(EmailOptionFile(dir.path(), "M-missing").read(), EmailOptionError);
    // Two lines, one short of the three that title, To and CC need.
    writeFile(dir.path() + "/M-short", "T\r\nto@example.org\r\n");
    EXPECT_THROW(EmailOptionFile(dir.path(), "M-short").read(), EmailOptionError);
    // The missing folder is not created; the write fails instead.
    EXPECT_THROW(EmailOptionFile(dir.path() + "/gone", "M1").write({}), EmailOptionError);
}

} // namespace
} // namespace reporter
