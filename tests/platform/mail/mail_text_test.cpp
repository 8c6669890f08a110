/*
 * Checks the text rules for mail headers without a network: which addresses are accepted, how a
 * recipient list is split, how text beyond printable ASCII is encoded, and how an attachment is
 * named and typed. Encoded header words are tested by decoding them again with decodeWords, so the
 * exact places where the encoder splits a text stay open. Attachment names and types are compared
 * with fixed results.
 */
#include "platform/mail/MailText.h"

#include "tests/support/QtPrinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(MailAddress, TakesBareAddressesAndRefusesAnythingThatCouldBendAHeader)
{
    struct Case {
        const char* address;
        bool taken;
    };
    // A domain needs no dot, as localhost shows, but a dot may not begin or end a part or stand
    // doubled, and a domain label may not begin with a hyphen. Letters outside ASCII are refused
    // on both sides of the @.
    const Case cases[] = {
        {"reports@example.org", true},
        {"first.last+tag@mail.example.co.uk", true},
        {"o'neil@localhost", true},
        {"", false},
        {"reports", false},
        {"a@b@example.org", false},
        {"a b@example.org", false},
        {"<a@example.org>", false},
        {"Sales <a@example.org>", false},
        {"a@example.org\r\nBcc: spy@example.net", false},
        {"a,b@example.org", false},
        {"a@", false},
        {"@example.org", false},
        {".a@example.org", false},
        {"a..b@example.org", false},
        {"a@example..org", false},
        {"a@-example.org", false},
        {"a@example.org.", false},
        {"jörg@example.org", false},
        {"a@exämple.org", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isMailAddress(QString::fromUtf8(c.address)), c.taken) << c.address;
}

TEST(MailAddress, LineBreaksAndNulAreFound)
{
    EXPECT_FALSE(hasLineBreak("Weekly sales"));
    EXPECT_TRUE(hasLineBreak("Weekly\nsales"));
    EXPECT_TRUE(hasLineBreak("Weekly\rsales"));
    // The NUL is joined on as a QChar because a plain string literal would be cut off at it.
    EXPECT_TRUE(hasLineBreak(QString("Weekly") + QChar(0) + "sales"));
}

TEST(Recipients, ToAndCcListsAreSplitAtTabsAndTheCcWord)
{
    struct Case {
        const char* name;
        QString recipients;
        QStringList to;
        QStringList cc;
    };
    const Case cases[] = {
        {"two To and one CC", "a@x.org\tb@x.org\tcc\tc@x.org", {"a@x.org", "b@x.org"}, {"c@x.org"}},
        {"CC only starts with a TAB", "\tcc\tc@x.org\td@x.org", {}, {"c@x.org", "d@x.org"}},
        {"blanks left by the commas go", "a@x.org \t b@x.org", {"a@x.org", "b@x.org"}, {}},
        {"empty items go", "a@x.org\t\tb@x.org\t", {"a@x.org", "b@x.org"}, {}},
        {"the CC word in any case", "a@x.org\tCC\tc@x.org", {"a@x.org"}, {"c@x.org"}},
        {"a second cc word is an item", "a@x.org\tcc\tcc", {"a@x.org"}, {"cc"}},
        {"nothing", "", {}, {}},
    };
    for (const Case& c : cases) {
        const Recipients split = splitRecipients(c.recipients);
        EXPECT_EQ(split.to, c.to) << c.name;
        EXPECT_EQ(split.cc, c.cc) << c.name;
    }
}

// The text an encoded header carries, decoded as a mail reader would.
QString decodeWords(const QByteArray& header)
{
    static const QRegularExpression word(QStringLiteral(R"(=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=)"));
    // Bytes of all words are joined before the UTF-8 decoding, so a character cut between two
    // words would go unnoticed here. That is why the test below also decodes each word alone.
    QByteArray bytes;
    for (const auto& match : word.globalMatch(QString::fromLatin1(header)))
        bytes += QByteArray::fromBase64(match.captured(1).toLatin1());
    return QString::fromUtf8(bytes);
}

TEST(HeaderWords, PrintableAsciiStaysAsItIs)
{
    EXPECT_EQ(encodeHeaderWord("Report from Tabularix"), "Report from Tabularix");
    EXPECT_EQ(encodeHeaderWord(""), "");
}

TEST(HeaderWords, OtherTextBecomesShortAsciiWordsThatDecodeBackWhole)
{
    // A word may have 75 characters; "=?UTF-8?B?" and "?=" take 12, and the 63 left hold 60 of
    // Base64, or 45 bytes. That is 11 four-byte characters and one byte over, so filling words to
    // the limit would cut a character in two.
    const QString texts[] = {
        QString::fromUtf8("Umsätze März"),
        QString::fromUtf8("週報 ") + QString(40, QChar(0x6708)), // more than one word of three-byte characters
        QString::fromUtf8("Tab\there"),                          // a control character is not printable
        QString::fromUtf8("😀").repeated(30),                     // four-byte characters over several words
    };
    for (const QString& text : texts) {
        const QByteArray encoded = encodeHeaderWord(text);
        EXPECT_EQ(decodeWords(encoded), text);
        // Trimming removes the CR and the blank that starts a folded line, neither of which counts
        // towards the word.
        for (const QByteArray& line : encoded.split('\n')) {
            const QByteArray word = line.trimmed();
            EXPECT_LE(word.size(), 75) << word.constData();
            // Each word holds whole characters, so it decodes alone.
            EXPECT_FALSE(decodeWords(word).contains(QChar::ReplacementCharacter)) << word.constData();
        }
        // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above
        // 0x7e.
        for (char c : encoded)
            EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7f));
    }
}

TEST(Attachment, NamesOutsidePlainAsciiTakeTheEncodedForm)
{
    EXPECT_EQ(attachmentDisposition("(2024-01-05_09-30-12)Sales.xlsx"),
              "attachment; filename=\"(2024-01-05_09-30-12)Sales.xlsx\"");
    // Each UTF-8 byte is escaped on its own: ä is C3 A4 and becomes %C3%A4. Blanks and parentheses
    // are escaped here too, though the quoted form above keeps parentheses.
    EXPECT_EQ(attachmentDisposition(QString::fromUtf8("Umsätze (März).zip")),
              "attachment; filename*=UTF-8''Ums%C3%A4tze%20%28M%C3%A4rz%29.zip");
    // Plain ASCII is not enough for the quoted form: a quote inside the name would end it early.
    EXPECT_EQ(attachmentDisposition("say \"hi\".zip"), "attachment; filename*=UTF-8''say%20%22hi%22.zip");
}

TEST(Attachment, TypeFollowsTheExtension)
{
    EXPECT_EQ(attachmentType("a.ZIP"), "application/zip");
    EXPECT_EQ(attachmentType("a.xlsx"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    EXPECT_EQ(attachmentType("a.xlsm"), "application/vnd.ms-excel.sheet.macroEnabled.12");
    // A name without an extension gets the general type for unknown bytes.
    EXPECT_EQ(attachmentType("a"), "application/octet-stream");
}

} // namespace
