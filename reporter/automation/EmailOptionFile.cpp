#include "reporter/automation/EmailOptionFile.h"

#include "library/LibraryPaths.h"
#include "platform/mail/MailText.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"
#include "platform/os/TextBytes.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace reporter {

namespace {

const QString zipMarker = QStringLiteral("ZipComp");

} // namespace

QStringList mailAddresses(const QString& line)
{
    QStringList list;
    for (const QString& item : line.split(u',')) {
        const QString address = item.trimmed();
        if (!address.isEmpty())
            list.append(address);
    }
    return list;
}

QString firstNonAddress(const QStringList& addresses)
{
    for (const QString& address : addresses)
        if (!platform::isMailAddress(address))
            return address;
    return {};
}

std::optional<EmailOptions> readEmailOptions(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (lines.back().isEmpty())
        lines.removeLast(); // the break that ends the last line starts no line
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (lines.size() < 3)
        return std::nullopt;

    EmailOptions options;
    options.title = lines[0];
    options.to = lines[1];
    options.cc = lines[2];
    for (qsizetype i = 3; i < lines.size(); ++i)
        options.body += lines[i] + QStringLiteral("\r\n");
    const qsizetype marker = options.body.indexOf(zipMarker);
    if (marker >= 0) {
        options.zip = true;
        options.body.truncate(marker);
    }
    return options;
}

EmailOptionFile::EmailOptionFile(const QString& settingsFolder, const QString& name)
{
    try {
        library::checkEntryName(name);
    } catch (const library::EntryNameError& error) {
        throw EmailOptionError(std::string("Not an email option file name: ") + error.what());
    }
    m_path = settingsFolder + u'/' + name;
}

EmailOptions EmailOptionFile::read() const
{
    std::optional<EmailOptions> options = readEmailOptions(m_path);
    if (!options)
        throw EmailOptionError("Cannot read the email option file " + platform::utf8(platform::shownPath(m_path)) +
                               ": it is missing, unreadable or has fewer than three lines.");
    options->body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // The write put one line end after the body; taking it off keeps a save of what was read unchanged.
    if (options->body.endsWith(u'\n'))
        options->body.chop(1);
    return *options;
}

void EmailOptionFile::write(const EmailOptions& options) const
{
    // The title and the lists are one line each: a line break would move the To list into the title's
    // place, or the body into the CC list's.
    for (const QString* line : {&options.title, &options.to, &options.cc}) {
        if (line->contains(u'\r') || line->contains(u'\n'))
            throw EmailOptionError("The title, To and CC of a mail cannot hold a line break.");
    }
    QString text = options.title + u'\n' + options.to + u'\n' + options.cc + u'\n' + options.body + u'\n';
    if (options.zip)
        text += zipMarker + u'\n';
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\n', QLatin1String("\r\n"));
    try {
        platform::replaceFile(m_path, text.toUtf8(), 0600);
    } catch (const platform::FileError& error) {
        throw EmailOptionError("Cannot write the email option file " + platform::utf8(platform::shownPath(m_path)) +
                               ": " + error.what());
    }
}

QString EmailOptionFile::newName(const QString& settingsFolder, const QDateTime& now)
{
    // Two files of one second would share a name, and one schedule would mail the other's recipients.
    for (QDateTime at = now;; at = at.addSecs(1)) {
        const QString name = u'M' + at.toString(QStringLiteral("yyMMdd-HHmmss"));
        if (!QFileInfo::exists(settingsFolder + u'/' + name))
            return name;
    }
}

} // namespace reporter
