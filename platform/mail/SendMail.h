#pragma once
// Mail with the report attached, sent to an SMTP server. The server's STARTTLS is used whenever it is
// offered, and then the server's certificate must check out (issuer and host name) or nothing is sent.
#include <QString>

namespace platform {

// How the mail reaches its server: the defaults suit the report program; tests point the trusted
// certificates at their own.
struct MailTransport {
    QString caFile;                  // certificates trusted for STARTTLS; "" for the system's
    long connectTimeoutSeconds = 30; // to reach the server and read its greeting
    long stallTimeoutSeconds = 60;   // a server that takes nothing for this long is given up
};

// Sends one mail and returns "" when the server took it, otherwise an error text for the user; it
// throws nothing.
//  - server: "host" (port 25) or "host:port"; an IPv6 address in brackets.
//  - recipients: To addresses separated by TAB, then optionally TAB, "cc", TAB and the CC addresses
//    separated by TAB (platform::splitRecipients).
//  - sender: the From address.
//  - subject, body: any text; non-ASCII travels as UTF-8 in the encodings mail requires.
//  - attachment: the full path of the file to attach, or "" for none. A file that cannot be read is
//    an error, never a mail without it.
QString SendMail(const QString& server, const QString& recipients, const QString& sender, const QString& subject,
                 const QString& body, const QString& attachment, const MailTransport& transport = {});

} // namespace platform
