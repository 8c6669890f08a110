#include "reporter/automation/EmailOptionFile.h"

#include "library/LibraryPaths.h"
#include "reporter/automation/MailOptionFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace reporter {

namespace {

const QString zipMarker = QStringLiteral("ZipComp");

} // namespace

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
    const std::optional<MailOptionFile> file = readMailOptionFile(m_path);
    if (!file)
        throw EmailOptionError("Cannot read the email option file " + m_path.toStdString() +
                               ": it is missing, unreadable or has fewer than three lines.");
    QString body = file->strBody;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // The write put one line end after the body; taking it off keeps a save of what was read unchanged.
    if (body.endsWith(u'\n'))
        body.chop(1);
    return {file->strTitle, file->strTo, file->strCC, body, file->blnZipComp};
}

void EmailOptionFile::write(const EmailOptions& options) const
{
    QString text = options.title + u'\n' + options.to + u'\n' + options.cc + u'\n' + options.body + u'\n';
    if (options.zip)
        text += zipMarker + u'\n';
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\n', QLatin1String("\r\n"));
    const QByteArray bytes = text.toUtf8();
    const bool made = !QFileInfo::exists(m_path);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EmailOptionError("Cannot write the email option file " + m_path.toStdString() + ": " +
                               file.errorString().toStdString());
    if (made)
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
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
