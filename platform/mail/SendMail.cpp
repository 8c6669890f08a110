#include "platform/mail/SendMail.h"

#include "platform/mail/MailText.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <optional>

namespace platform {

namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// Appends one line; false when there was no memory for it.
bool append(List& list, const QByteArray& line)
{
    curl_slist* grown = curl_slist_append(list.get(), line.constData());
    if (!grown)
        return false;
    list.release();
    list.reset(grown);
    return true;
}

// Letters, digits, "-" and "." of ASCII: an IPv4 address or a DNS name.
bool isHostName(QStringView host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    for (QChar c : host)
        if (c.unicode() > 0x7f || (!c.isLetterOrNumber() && c != u'-' && c != u'.'))
            return false;
    return host.front() != u'-' && host.front() != u'.';
}

bool isIpv6Literal(QStringView host)
{
    if (host.size() < 4 || host.front() != u'[' || host.back() != u']')
        return false;
    for (QChar c : host.mid(1, host.size() - 2))
        if (c.unicode() > 0x7f || (!isxdigit(c.toLatin1()) && c != u':' && c != u'.'))
            return false;
    return true;
}

// "smtp://host:port" for a server typed as "host" or "host:port"; nothing for any other text, so a
// setting can never make the URL name another scheme, a user or a path.
std::optional<QByteArray> smtpUrl(const QString& server)
{
    QStringView host = server;
    QStringView port = u"25";
    const qsizetype colon = server.lastIndexOf(u':');
    if (colon >= 0 && !server.endsWith(u']')) {
        host = QStringView(server).left(colon);
        port = QStringView(server).mid(colon + 1);
    }
    bool numeric = false;
    const int portNumber = port.toInt(&numeric);
    if (!numeric || portNumber < 1 || portNumber > 65535 || !port.front().isDigit())
        return std::nullopt;
    if (!isHostName(host) && !isIpv6Literal(host))
        return std::nullopt;
    return "smtp://" + host.toLatin1() + ':' + QByteArray::number(portNumber);
}

// "a@x, b@x" folded so that no header line grows past mail's recommended width.
QByteArray addressHeader(const char* name, const QStringList& addresses)
{
    QByteArray header = name;
    qsizetype lineLength = header.size();
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const QByteArray address = addresses[i].toLatin1();
        QByteArray separator = i == 0 ? " " : ", ";
        if (i > 0 && lineLength + address.size() + 2 > 76) {
            separator = ",\r\n ";
            lineLength = 1;
        }
        header += separator + address;
        lineLength += separator.size() + address.size();
    }
    return header;
}

QByteArray crlfLines(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace("\r\n", "\n").replace('\r', '\n');
    return bytes.replace("\n", "\r\n");
}

// The text of the first failed check of what SendMail was given; "" when all is well.
QString refusal(const QString& server, const Recipients& recipients, const QString& sender, const QString& subject)
{
    if (server.trimmed().isEmpty())
        return QStringLiteral("No mail server is set.");
    if (!smtpUrl(server.trimmed()))
        return QStringLiteral("The mail server \"%1\" is not a host name or host:port.").arg(server);
    if (!isMailAddress(sender))
        return QStringLiteral("The sender \"%1\" is not a mail address.").arg(sender);
    if (recipients.to.isEmpty() && recipients.cc.isEmpty())
        return QStringLiteral("No recipient address is given.");
    for (const QStringList* list : {&recipients.to, &recipients.cc})
        for (const QString& address : *list)
            if (!isMailAddress(address))
                return QStringLiteral("The recipient \"%1\" is not a mail address.").arg(address);
    if (hasLineBreak(subject))
        return QStringLiteral("The mail's subject holds a line break.");
    return {};
}

// Keeps the server's last refusal (a reply line of code 400 or above), so that it reaches the user in
// the server's own words: the reply to the command that failed, not the one to the QUIT that follows
// it ("221 Bye").
int keepServerRefusal(CURL*, curl_infotype type, char* data, size_t size, void* refusal)
{
    if (type == CURLINFO_HEADER_IN && size > 0 && (data[0] == '4' || data[0] == '5'))
        *static_cast<QByteArray*>(refusal) = QByteArray(data, qsizetype(size)).trimmed();
    return 0;
}

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString send(const QString& server, const QString& recipientList, const QString& sender, const QString& subject,
             const QString& body, const QString& attachment, const MailTransport& transport)
{
    const Recipients recipients = splitRecipients(recipientList);
    if (QString refused = refusal(server, recipients, sender, subject); !refused.isEmpty())
        return refused;

    QByteArray attachmentBytes;
    if (!attachment.isEmpty()) {
        QFile file(attachment);
        if (!QFileInfo(attachment).isFile() || !file.open(QIODevice::ReadOnly))
            return QStringLiteral("The attachment %1 cannot be read: %2").arg(attachment, file.errorString());
        attachmentBytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return QStringLiteral("The attachment %1 cannot be read: %2").arg(attachment, file.errorString());
    }

    initialiseCurlOnce();
    const QString noMemory = QStringLiteral("The mail could not be prepared: out of memory.");
    Easy easy(curl_easy_init());
    if (!easy)
        return noMemory;
    CURL* curl = easy.get();

    List headers;
    bool made = append(headers, "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1()) &&
                append(headers, "From: " + sender.toLatin1()) &&
                (recipients.to.isEmpty() || append(headers, addressHeader("To:", recipients.to))) &&
                (recipients.cc.isEmpty() || append(headers, addressHeader("Cc:", recipients.cc))) &&
                append(headers, "Subject: " + encodeHeaderWord(subject)) &&
                append(headers, "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' +
                                    sender.section(u'@', 1).toLatin1() + '>');
    List envelope;
    for (const QStringList* list : {&recipients.to, &recipients.cc})
        for (const QString& address : *list)
            made = made && append(envelope, '<' + address.toLatin1() + '>');
    if (!made)
        return noMemory;

    Mime mime(curl_mime_init(curl));
    if (!mime)
        return noMemory;
    const QByteArray text = crlfLines(body);
    curl_mimepart* textPart = curl_mime_addpart(mime.get());
    if (!textPart || curl_mime_data(textPart, text.constData(), size_t(text.size())) != CURLE_OK ||
        curl_mime_type(textPart, "text/plain; charset=UTF-8") != CURLE_OK ||
        curl_mime_encoder(textPart, "quoted-printable") != CURLE_OK)
        return noMemory;
    if (!attachment.isEmpty()) {
        const QString fileName = QFileInfo(attachment).fileName();
        List partHeaders;
        curl_mimepart* filePart = curl_mime_addpart(mime.get());
        if (!filePart || !append(partHeaders, "Content-Disposition: " + attachmentDisposition(fileName)) ||
            curl_mime_data(filePart, attachmentBytes.constData(), size_t(attachmentBytes.size())) != CURLE_OK ||
            curl_mime_type(filePart, attachmentType(fileName).constData()) != CURLE_OK ||
            curl_mime_encoder(filePart, "base64") != CURLE_OK ||
            curl_mime_headers(filePart, partHeaders.get(), 1) != CURLE_OK)
            return noMemory;
        partHeaders.release(); // the part owns its headers now
    }

    const QByteArray url = *smtpUrl(server.trimmed());
    const QByteArray from = '<' + sender.toLatin1() + '>';
    const QByteArray caFile = QFile::encodeName(transport.caFile);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, envelope.get());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
    // STARTTLS whenever the server offers it; the peer's certificate and name are checked (curl's
    // defaults, set here so that no one turns them off by accident).
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, transport.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, transport.stallTimeoutSeconds);
    QByteArray serverRefusal;
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, keepServerRefusal);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &serverRefusal);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);

    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK)
        return {};
    QString detail = error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(result));
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 400 && serverRefusal.startsWith(QByteArray::number(code)))
        detail += QStringLiteral(" (the server answered \"%1\")").arg(QString::fromUtf8(serverRefusal));
    return QStringLiteral("The mail could not be sent through %1: %2").arg(server.trimmed(), detail);
}

} // namespace

QString SendMail(const QString& server, const QString& recipients, const QString& sender, const QString& subject,
                 const QString& body, const QString& attachment, const MailTransport& transport)
{
    try {
        return send(server, recipients, sender, subject, body, attachment, transport);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("The mail could not be prepared: out of memory.");
    }
}

} // namespace platform
