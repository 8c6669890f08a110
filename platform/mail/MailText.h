#pragma once
// The text rules of a mail: which addresses are taken, how the recipient list of SendMail reads, and
// how non-ASCII words travel in headers that must stay ASCII.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// True for a bare address "local@domain": no spaces, angle brackets, quotes, commas, control
// characters or a second "@", and a domain of dot-separated labels. Display names are not taken.
bool isMailAddress(const QString& address);

// True when `text` holds a line break or a NUL, which would end a mail header early.
bool hasLineBreak(const QString& text);

// The recipient list of SendMail: To addresses separated by TAB, then optionally TAB, "cc", TAB and
// the CC addresses separated by TAB. Blanks around an address are dropped, and so are empty items.
struct Recipients {
    QStringList to;
    QStringList cc;
};
Recipients splitRecipients(const QString& recipients);

// A header value as RFC 2047 encoded words ("=?UTF-8?B?...?=") when it holds anything but printable
// ASCII, else unchanged. Long values are folded over several lines.
QByteArray encodeHeaderWord(const QString& text);

// The Content-Disposition of an attachment named `fileName`: a plain quoted name when it is
// printable ASCII, the RFC 2231 form (filename*=UTF-8''...) otherwise.
QByteArray attachmentDisposition(const QString& fileName);

// The MIME type of an attachment, by the file name's extension.
QByteArray attachmentType(const QString& fileName);

} // namespace platform
