#include "reporter/automation/MailOptionFile.h"

#include <QFile>
#include <QStringList>

namespace reporter {

std::optional<MailOptionFile> readMailOptionFile(const QString& path)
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

    MailOptionFile options;
    options.strTitle = lines[0];
    options.strTo = lines[1];
    options.strCC = lines[2];
    for (qsizetype i = 3; i < lines.size(); ++i)
        options.strBody += lines[i] + QStringLiteral("\r\n");
    const qsizetype marker = options.strBody.indexOf(QStringLiteral("ZipComp"));
    if (marker >= 0) {
        options.blnZipComp = true;
        options.strBody.truncate(marker);
    }
    return options;
}

} // namespace reporter
