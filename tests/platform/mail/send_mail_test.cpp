/*
 * Sends mails through SendMail to an SMTP server on the loopback interface and checks what arrived
 * there. SendMail returns an empty text on success and otherwise the reason, so the tests look at
 * both the text and the server's list of mails. A received mail is a JSON object with the
 * envelope, the headers both raw and decoded, the body, the attachments and a TLS flag. The
 * fixture's temporary folder holds the attachments and the certificates, which the openssl program
 * makes while a test runs.
 */
#include "platform/mail/SendMail.h"

#include "tests/support/FileContents.h"
#include "tests/support/LoopbackSmtpServer.h"
#include "tests/support/QtPrinters.h"

#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using platform::MailTransport;
using platform::SendMail;

namespace {

// Bytes that a careless transfer would change: every byte value, bare CR and LF, a line holding a
// lone dot, and NUL.
QByteArray awkwardBytes()
{
    QByteArray bytes;
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    bytes += "\r\n.\r\nend\n.\rNUL:";
    // The NUL is added by itself, since appending a literal stops at its first NUL. One round is
    // 256 + 15 + 1 = 272 bytes, so the 40 repeats give 10880.
    bytes += '\0';
    return bytes.repeated(40);
}

// JSON text cannot carry raw bytes, so the data comes as Base64. An index past the end gives an
// empty array rather than a crash, and the comparison in the test then fails.
QByteArray attachmentBytes(const QJsonObject& mail, int index = 0)
{
    return QByteArray::fromBase64(mail["attachments"].toArray().at(index)["data"].toString().toLatin1());
}

// A value that is not an array gives an empty list, and an entry that is not a string gives an
// empty string.
QStringList strings(const QJsonValue& array)
{
    QStringList list;
    for (const QJsonValue& value : array.toArray())
        list << value.toString();
    return list;
}

class SendMailTest : public ::testing::Test {
protected:
    // Returns the full path, which stays valid until the fixture removes its folder at the end of
    // the test.
    QString attachment(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(name);
        writeFile(path, bytes);
        return path;
    }

    // A self-signed certificate for `host` (a name or an IP address), made for this test.
    QString certificate(const QString& name, const QString& host)
    {
        const QString certificate = m_folder.filePath(name + ".pem");
        const QString san = host.front().isDigit() ? "IP:" + host : "DNS:" + host;
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        // With -x509 the certificate is its own issuer, so the same file can serve as the server's
        // certificate and as the trusted root. With -nodes the key has no passphrase, so nothing
        // has to ask for one.
        openssl.start(TABULARIX_OPENSSL,
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
                       "2", "-subj", "/CN=" + host, "-addext", "subjectAltName=" + san, "-keyout",
                       m_folder.filePath(name + ".key"), "-out", certificate});
        // EXPECT is used because ASSERT needs a function that returns void. The merged channels
        // put openssl's error output into the message below.
        EXPECT_TRUE(openssl.waitForFinished(30000));
        EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAll().toStdString();
        return certificate;
    }
    // Names the key that certificate() writes beside the certificate of the same name; it makes
    // nothing itself, so that call has to come first.
    QString keyOf(const QString& name) { return m_folder.filePath(name + ".key"); }

    QTemporaryDir m_folder;
};

TEST_F(SendMailTest, TheServerGetsEnvelopeHeadersBodyAndTheAttachmentUnchanged)
{
    LoopbackSmtpServer server;
    const QByteArray bytes = awkwardBytes();
    const QString report = attachment("(2024-01-05_09-30-12)Sales.xlsx", bytes);
    // A line with a lone dot ends a message in SMTP, so the sender must double the dot and the
    // server take it off again. Without that the body would stop after its first line.
    const QString body = "Weekly figures.\r\n.\r\nLine after a lone dot.\r\n";

    EXPECT_EQ(SendMail(server.address(), "boss@example.org\tteam@example.org\tcc\taudit@example.net",
                       "reports@example.org", "Weekly sales", body, report),
              "");

    // ASSERT, not EXPECT, because the next line takes the first element and must not run on an
    // empty list.
    ASSERT_EQ(server.mails().size(), 1);
    const QJsonObject mail = server.mails().at(0);
    EXPECT_EQ(mail["mail_from"].toString(), "reports@example.org");
    // The envelope lists the Cc address along with the To addresses; only the headers keep the two
    // apart.
    EXPECT_EQ(strings(mail["rcpt_tos"]), QStringList({"boss@example.org", "team@example.org", "audit@example.net"}));
    const QJsonObject headers = mail["headers"].toObject();
    EXPECT_EQ(headers["From"].toString(), "reports@example.org");
    EXPECT_EQ(headers["To"].toString(), "boss@example.org, team@example.org");
    EXPECT_EQ(headers["Cc"].toString(), "audit@example.net");
    EXPECT_EQ(headers["Subject"].toString(), "Weekly sales");
    EXPECT_FALSE(headers["Date"].toString().isEmpty());
    EXPECT_TRUE(headers["Message-ID"].toString().endsWith("@example.org>"));
    EXPECT_FALSE(headers.contains("Bcc"));
    EXPECT_EQ(mail["body"].toString(), body);
    ASSERT_EQ(mail["attachments"].toArray().size(), 1);
    const QJsonObject file = mail["attachments"].toArray().at(0).toObject();
    EXPECT_EQ(file["filename"].toString(), "(2024-01-05_09-30-12)Sales.xlsx");
    EXPECT_EQ(file["content_type"].toString(), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    EXPECT_EQ(attachmentBytes(mail), bytes);
    // This server was given no certificate, so the mail goes over the plain connection.
    EXPECT_FALSE(mail["tls"].toBool());
}

TEST_F(SendMailTest, TextOutsideAsciiArrivesEncodedAndReadsBackTheSame)
{
    LoopbackSmtpServer server;
    // The 30 é alone are 60 bytes in UTF-8, more than the 45 that fit into one encoded word, so
    // the subject needs several words that the server joins again.
    const QString subject = QString::fromUtf8("Umsätze März: 週報 ") + QString(30, QChar(0x00e9));
    const QString name = QString::fromUtf8("(2024-03-01_08-00-00)Umsätze.zip");
    const QString body = QString::fromUtf8("Grüße aus dem Büro\r\n");
    const QString report = attachment(name, "PK\x03\x04 zipped");

    EXPECT_EQ(SendMail(server.address(), "chef@example.org", "reports@example.org", subject, body, report), "");

    ASSERT_EQ(server.mails().size(), 1);
    const QJsonObject mail = server.mails().at(0);
    // The raw header shows what went over the wire; the decoded one further down shows what a
    // reader would see.
    const QString rawSubject = mail["raw_headers"].toObject()["Subject"].toString();
    EXPECT_TRUE(rawSubject.startsWith("=?UTF-8?B?")) << rawSubject.toStdString();
    for (QChar c : rawSubject)
        EXPECT_LT(c.unicode(), 0x80);
    EXPECT_EQ(mail["headers"].toObject()["Subject"].toString(), subject);
    EXPECT_EQ(mail["body"].toString(), body);
    EXPECT_EQ(mail["attachments"].toArray().at(0)["filename"].toString(), name);
    EXPECT_EQ(mail["attachments"].toArray().at(0)["content_type"].toString(), "application/zip");
    EXPECT_EQ(attachmentBytes(mail), QByteArray("PK\x03\x04 zipped"));
}

TEST_F(SendMailTest, CcWithoutToSendsToTheCcAddressesOnly)
{
    LoopbackSmtpServer server;
    EXPECT_EQ(SendMail(server.address(), "\tcc\taudit@example.net", "reports@example.org", "s", "b",
                       attachment("r.xlsx", "x")),
              "");
    ASSERT_EQ(server.mails().size(), 1);
    EXPECT_EQ(strings(server.mails().at(0)["rcpt_tos"]), QStringList{"audit@example.net"});
    // With no To address the header is left out altogether, not sent empty.
    EXPECT_FALSE(server.mails().at(0)["headers"].toObject().contains("To"));
    EXPECT_EQ(server.mails().at(0)["headers"].toObject()["Cc"].toString(), "audit@example.net");
}

TEST_F(SendMailTest, BadInputIsRefusedWithATextAndNothingIsSent)
{
    // The server is running and would take a mail, so a refusal below comes from the input and not
    // from a failed connection.
    LoopbackSmtpServer server;
    const QString report = attachment("r.xlsx", "x");
    struct Case {
        const char* name;
        QString server;
        QString recipients;
        QString sender;
        QString subject;
        QString attachment;
    };
    const QString good = server.address();
    // Each row has one bad field and keeps the others good. Port 99999 is above the limit of
    // 65535, the recipients "\tcc\t" split into two empty lists, and the sender "No" has no @.
    const Case cases[] = {
        {"no server", "", "a@x.org", "r@x.org", "s", report},
        {"a URL for a server", "smtp://" + good, "a@x.org", "r@x.org", "s", report},
        {"a server with a path", good + "/evil", "a@x.org", "r@x.org", "s", report},
        {"a port out of range", "127.0.0.1:99999", "a@x.org", "r@x.org", "s", report},
        {"a user in the server", "user@127.0.0.1", "a@x.org", "r@x.org", "s", report},
        {"no recipient", good, "\tcc\t", "r@x.org", "s", report},
        {"a bad recipient", good, "a@x.org\tcc\tnot an address", "r@x.org", "s", report},
        {"a recipient with a header", good, "a@x.org\r\nBcc: spy@x.org", "r@x.org", "s", report},
        {"a bad sender", good, "a@x.org", "No", "s", report},
        {"a subject with a line break", good, "a@x.org", "r@x.org", "s\r\nBcc: spy@x.org", report},
        {"a missing attachment", good, "a@x.org", "r@x.org", "s", m_folder.filePath("gone.xlsx")},
        {"a folder as attachment", good, "a@x.org", "r@x.org", "s", m_folder.path()},
    };
    for (const Case& c : cases)
        EXPECT_NE(SendMail(c.server, c.recipients, c.sender, c.subject, "body", c.attachment), "") << c.name;
    // One check after the loop covers all the rows, because the server keeps every mail it
    // accepted.
    EXPECT_TRUE(server.mails().isEmpty());
}

TEST_F(SendMailTest, AMissingAttachmentIsNamedInTheText)
{
    const QString gone = m_folder.filePath("gone.xlsx");
    // No server is started here, so the text must name the file whether or not anything answers at
    // port 25.
    EXPECT_TRUE(SendMail("127.0.0.1:25", "a@x.org", "r@x.org", "s", "b", gone).contains(gone));
}

// The refusal is told in the server's own words: its reply to the command that failed, not the one
// to the QUIT that follows ("221 Bye").
TEST_F(SendMailTest, ServerRefusalsComeBackAsTextsWithTheServersReply)
{
    struct Case {
        const char* refuse;
        const char* code;
        const char* reply;
    };
    for (const Case& c :
         {Case{"rcpt", "550", "550 5.1.1 No such user here"}, Case{"data", "554", "554 5.6.0 Message refused"}}) {
        // Each case gets its own server, set to refuse one step: a recipient in the first, the
        // message data in the second.
        LoopbackSmtpServer server({.refuse = c.refuse, .certificate = {}, .key = {}});
        const QString result = SendMail(server.address(), "a@x.org", "r@x.org", "s", "b", attachment("r.xlsx", "x"));
        EXPECT_TRUE(result.contains(c.code)) << c.refuse << ": " << result.toStdString();
        EXPECT_TRUE(result.endsWith(QStringLiteral("(the server answered \"%1\")").arg(c.reply)))
            << c.refuse << ": " << result.toStdString();
        // A refused message must not be counted as received, even when the refusal comes as late
        // as the data step.
        EXPECT_TRUE(server.mails().isEmpty());
    }
}

TEST_F(SendMailTest, ARefusedConnectionIsAnErrorText)
{
    // A port that was free a moment ago and has no listener now.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the system to pick a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Reads back which port was picked. The socket is bound but never set to listen, and is closed
    // before the mail is sent, so a connection to that port is refused.
    ASSERT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(socket);
    // The port is stored in network byte order and must be turned round before it is printed.
    const int port = ntohs(address.sin_port);
    const QString server = QStringLiteral("127.0.0.1:%1").arg(port);
    const QString result = SendMail(server, "a@x.org", "r@x.org", "s", "b", attachment("r.xlsx", "x"));
    EXPECT_TRUE(result.contains(server)) << result.toStdString();
}

TEST_F(SendMailTest, StartTlsIsUsedWhenOfferedAndTheCertificateMustCheckOut)
{
    // The first two certificates carry the same name and differ in their key, so the second case
    // can fail only on trust. The third is trusted in its case and can fail only on its name.
    const QString ours = certificate("ours", "localhost");
    const QString stranger = certificate("stranger", "localhost");
    const QString elsewhere = certificate("elsewhere", "mail.example.org");
    struct Case {
        const char* name;
        QString serverCertificate;
        QString serverKey;
        QString trusted;
        bool sent;
    };
    const Case cases[] = {
        {"a trusted certificate for the server's name", ours, keyOf("ours"), ours, true},
        {"a certificate from an unknown issuer", stranger, keyOf("stranger"), ours, false},
        {"a trusted certificate for another name", elsewhere, keyOf("elsewhere"), elsewhere, false},
    };
    for (const Case& c : cases) {
        LoopbackSmtpServer server({.refuse = {}, .certificate = c.serverCertificate, .key = c.serverKey});
        MailTransport transport;
        transport.caFile = c.trusted;
        // The certificate is checked against the name used to connect, hence addressByName; the
        // first case passes only if that name is localhost.
        const QString result =
            SendMail(server.addressByName(), "a@x.org", "r@x.org", "s", "b", attachment("r.xlsx", "x"), transport);
        EXPECT_EQ(result.isEmpty(), c.sent) << c.name << ": " << result.toStdString();
        // When the check fails no mail may arrive at all, so falling back to the unencrypted
        // connection would fail here.
        ASSERT_EQ(server.mails().size(), c.sent ? 1 : 0) << c.name;
        if (c.sent) {
            // A mail that arrived is not enough: the flag shows that the offered encryption was
            // really used.
            EXPECT_TRUE(server.mails().at(0)["tls"].toBool()) << c.name;
        }
    }
}

} // namespace
