/*
 * Checks mail addresses and turns text into parts of a mail: recipient lists, header words and
 * attachment headers. The functions share no state and work on their arguments alone.
 * splitRecipients only sorts addresses and does not check them; isMailAddress is a separate call.
 * Header text and file names stay as they are while plain ASCII allows it, and are encoded
 * otherwise.
 */
#include "platform/mail/MailText.h"

#include <QFileInfo>
#include <QStringView>

namespace platform {

namespace {

bool isAsciiLetterOrDigit(QChar c)
{
    // Spelled out because QChar's own letter test would also accept letters such as é.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The characters RFC 5322 allows in an unquoted local part besides letters, digits and dots.
bool isLocalPartSymbol(QChar c)
{
    return QStringView(u"!#$%&'*+-/=?^_`{|}~").contains(c);
}

bool isLocalPart(QStringView local)
{
    if (local.isEmpty() || local.size() > 64 || local.startsWith(u'.') || local.endsWith(u'.') || local.contains(u".."))
        return false;
    for (QChar c : local)
        if (!isAsciiLetterOrDigit(c) && c != u'.' && !isLocalPartSymbol(c))
            return false;
    return true;
}

bool isDomain(QStringView domain)
{
    if (domain.isEmpty() || domain.size() > 253)
        return false;
    // A leading, trailing or doubled dot yields an empty label, so "a..b" fails below; a single
    // label without dots passes.
    for (QStringView label : domain.split(u'.')) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (QChar c : label)
            if (!isAsciiLetterOrDigit(c) && c != u'-')
                return false;
    }
    return true;
}

bool isPrintableAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

} // namespace

bool isMailAddress(const QString& address)
{
    const qsizetype at = address.indexOf(u'@');
    if (at < 0 || address.indexOf(u'@', at + 1) >= 0)
        return false;
    return isLocalPart(QStringView(address).left(at)) && isDomain(QStringView(address).mid(at + 1));
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

Recipients splitRecipients(const QString& recipients)
{
    Recipients result;
    QStringList* list = &result.to;
    for (const QString& item : recipients.split(u'\t')) {
        const QString address = item.trimmed();
        // Only the first "cc" switches lists: "a@x", "CC", "b@x" gives one address in each. Once
        // the list is cc, another "cc" is kept as an address.
        if (list == &result.to && address.compare(u"cc", Qt::CaseInsensitive) == 0)
            list = &result.cc;
        else if (!address.isEmpty())
            list->append(address);
    }
    return result;
}

QByteArray encodeHeaderWord(const QString& text)
{
    if (isPrintableAscii(text))
        return text.toLatin1();
    // An encoded word is at most 75 characters: 12 of frame and 60 of base64, which carry 45 bytes.
    // Words end between characters, never inside one's UTF-8 bytes.
    constexpr qsizetype bytesPerWord = 45;
    QList<QByteArray> words;
    QByteArray chunk;
    const auto flush = [&] {
        if (!chunk.isEmpty())
            words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
        chunk.clear();
    };
    // Going by code points keeps a surrogate pair together. With two-byte letters, 22 fill 44
    // bytes; the 23rd would make 46, so it starts a new word.
    for (char32_t codePoint : text.toUcs4()) {
        const QByteArray bytes = QString::fromUcs4(&codePoint, 1).toUtf8();
        if (chunk.size() + bytes.size() > bytesPerWord)
            flush();
        chunk += bytes;
    }
    flush();
    // The line break and space fold the header; readers drop the white space between neighbouring
    // encoded words, so the text joins up without gaps.
    return words.join("\r\n ");
}

QByteArray attachmentDisposition(const QString& fileName)
{
    // A quote or backslash would need escaping inside the quotes, so such names take the encoded
    // form too. "é.zip" becomes %C3%A9.zip.
    if (isPrintableAscii(fileName) && !fileName.contains(u'"') && !fileName.contains(u'\\'))
        return "attachment; filename=\"" + fileName.toLatin1() + '"';
    // RFC 2231: the characters it allows bare stay, every other byte of the UTF-8 name is %XX.
    return "attachment; filename*=UTF-8''" + fileName.toUtf8().toPercentEncoding("!#$&+^`|~");
}

QByteArray attachmentType(const QString& fileName)
{
    // Only what follows the last dot counts, in any case: "a.b.ZIP" is a zip.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == u"zip")
        return "application/zip";
    if (extension == u"xlsx")
        return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    if (extension == u"xlsm")
        return "application/vnd.ms-excel.sheet.macroEnabled.12";
    if (extension == u"xls")
        return "application/vnd.ms-excel";
    return "application/octet-stream";
}

} // namespace platform
