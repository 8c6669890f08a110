#include "platform/ini/IniFile.h"

#include "platform/os/FileCopy.h"

#include <QByteArrayList>
#include <QFile>

#include <algorithm>
#include <optional>

namespace platform {

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");

// The file's lines without their ends. Lines are kept as bytes, so that a write leaves every
// line it does not change exactly as it was, even one that is not valid UTF-8.
struct IniLines {
    bool bom = false;
    QByteArrayList lines;
};

std::optional<IniLines> load(const QString& file, QString* failure = nullptr)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        if (failure)
            *failure = in.errorString();
        return std::nullopt;
    }
    QByteArray data = in.readAll();
    IniLines content;
    if (data.startsWith(utf8Bom)) {
        content.bom = true;
        data.remove(0, utf8Bom.size());
    }
    if (data.isEmpty())
        return content;
    content.lines = data.split('\n');
    if (data.endsWith('\n'))
        content.lines.removeLast();
    for (QByteArray& line : content.lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return content;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "[name]" gives the name; a line that opens no section gives nothing.
std::optional<QString> sectionName(const QString& line)
{
    if (!line.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = line.indexOf(u']');
    return line.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

struct Entry {
    QString key;
    QString value;
};

std::optional<Entry> entryOf(const QString& line)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    return Entry{line.left(equals).trimmed(), line.mid(equals + 1).trimmed()};
}

// Where a key lies: the first section of that name and the first key of that name in it.
struct Place {
    qsizetype section = -1; // the section's header line
    qsizetype key = -1;     // the key's line
    qsizetype end = -1;     // after the section's last line that is not blank
    Entry entry;
};

Place find(const IniLines& content, const QString& section, const QString& key)
{
    Place place;
    for (qsizetype i = 0; i < content.lines.size(); ++i) {
        const QString line = QString::fromUtf8(content.lines[i]).trimmed();
        if (const auto name = sectionName(line)) {
            if (place.section >= 0)
                break;
            if (sameName(*name, section))
                place.section = place.end = i;
            continue;
        }
        if (place.section < 0 || line.isEmpty())
            continue;
        place.end = i;
        const auto entry = entryOf(line);
        if (place.key < 0 && entry && sameName(entry->key, key)) {
            place.key = i;
            place.entry = *entry;
        }
    }
    return place;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

QString readIni(const QString& file, const QString& section, const QString& key, const QString& defaultValue)
{
    const auto content = load(file);
    if (!content)
        return defaultValue;
    const Place place = find(*content, section, key);
    return place.key >= 0 ? place.entry.value : defaultValue;
}

bool writeIni(const QString& file, const QString& section, const IniKeys& keys, QString* failure, mode_t newFileMode)
{
    // Such names and values could not be read back as written: they would end the line or the name.
    const auto unreadable = [](const QString& key, const QString& value) {
        return key.trimmed().isEmpty() || hasLineBreak(key) || hasLineBreak(value) || key.contains(u'=') ||
               key.trimmed().startsWith(u'[');
    };
    if (section.trimmed().isEmpty() || hasLineBreak(section) || section.contains(u']') ||
        std::ranges::any_of(keys, [&](const auto& entry) { return unreadable(entry.first, entry.second); })) {
        if (failure)
            *failure = QStringLiteral("the name or the value would not read back as written");
        return false;
    }

    IniLines content;
    if (QFile::exists(file)) {
        auto loaded = load(file, failure);
        if (!loaded)
            return false;
        content = std::move(*loaded);
    }

    for (const auto& [key, value] : keys) {
        const Place place = find(content, section, key);
        if (place.key >= 0) {
            content.lines[place.key] = (place.entry.key + u'=' + value).toUtf8();
        } else if (place.section >= 0) {
            content.lines.insert(place.end + 1, (key + u'=' + value).toUtf8());
        } else {
            content.lines.append((u'[' + section + u']').toUtf8());
            content.lines.append((key + u'=' + value).toUtf8());
        }
    }

    QByteArray data = content.bom ? utf8Bom : QByteArray();
    for (const QByteArray& line : content.lines)
        data += line + "\r\n";

    try {
        replaceFile(file, data, newFileMode);
    } catch (const FileError& error) {
        if (failure)
            *failure = QString::fromUtf8(error.what());
        return false;
    }
    return true;
}

bool writeIni(const QString& file, const QString& section, const QString& key, const QString& value, QString* failure,
              mode_t newFileMode)
{
    return writeIni(file, section, IniKeys{{key, value}}, failure, newFileMode);
}

} // namespace platform
