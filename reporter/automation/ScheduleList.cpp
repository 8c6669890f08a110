#include "reporter/automation/ScheduleList.h"

#include "library/LibraryPaths.h"
#include "library/SequentialItems.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"
#include "platform/os/TextBytes.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace reporter {

namespace {

constexpr int fieldCount = 6;

bool plainName(const QString& name)
{
    try {
        library::checkEntryName(name);
        return true;
    } catch (const library::EntryNameError&) {
        return false;
    }
}

} // namespace

ScheduleList::ScheduleList(const QString& settingsFolder) : m_path(settingsFolder + u'/' + QLatin1String(fileName)) {}

bool ScheduleList::exists() const
{
    return QFileInfo(m_path).isFile();
}

ScheduleEntry ScheduleList::parseRecord(const QString& line)
{
    ScheduleEntry entry;
    entry.strRecord = line;
    // The items of a sequential file: each field runs to the next comma, its leading blanks skipped.
    const QStringList fields = library::SequentialItems::itemsOfLine(line);
    const auto field = [&fields](int index) { return index < fields.size() ? fields[index] : QString(); };
    entry.strFileName = field(0);
    entry.strFreq = field(1);
    entry.strDay = field(2);
    entry.strTime = field(3);
    entry.strMailFile = field(5);
    bool isNumber = false;
    entry.intID = field(4).trimmed().toLongLong(&isNumber);
    if (!isNumber)
        entry.intID = 0;

    // A quoted field may hold a comma, which no rewrite could keep.
    entry.blnValid = fields.size() == fieldCount && isNumber && plainName(entry.strFileName) &&
                     (entry.strMailFile.isEmpty() || plainName(entry.strMailFile)) &&
                     std::all_of(fields.begin(), fields.end(), storable);
    return entry;
}

QString ScheduleList::record(const ScheduleEntry& entry)
{
    if (!entry.blnValid)
        return entry.strRecord;
    return QStringList{entry.strFileName, entry.strFreq, entry.strDay, entry.strTime, QString::number(entry.intID),
                       entry.strMailFile}
        .join(u',');
}

bool ScheduleList::storable(const QString& field)
{
    return !field.contains(u',') && !field.contains(u'\r') && !field.contains(u'\n');
}

std::vector<ScheduleEntry> ScheduleList::read() const
{
    std::vector<ScheduleEntry> entries;
    if (!exists())
        return entries;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw ScheduleListError("Cannot read the schedule list " + platform::utf8(platform::shownPath(m_path)) + ": " +
                                file.errorString().toStdString());
    QString text = library::decodeText(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(u'\n');
    // Every line ends with a line end, so the text after the last one is no record.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (const QString& line : lines)
        entries.push_back(parseRecord(line));
    return entries;
}

void ScheduleList::write(const std::vector<ScheduleEntry>& entries) const
{
    QByteArray bytes;
    for (const ScheduleEntry& entry : entries)
        bytes += record(entry).toUtf8() + "\r\n";
    try {
        platform::replaceFile(m_path, bytes, 0600);
    } catch (const platform::FileError& error) {
        throw ScheduleListError("Cannot write the schedule list " + platform::utf8(platform::shownPath(m_path)) + ": " +
                                error.what());
    }
}

ScheduleLimitError::ScheduleLimitError()
    : std::runtime_error("The schedule list holds at most 500 reports. Please delete a schedule before you add "
                         "a new one.")
{
}

void addSchedule(Schedules& schedules, const ScheduleList& list, const ScheduleEntry& entry)
{
    if (schedules.intSchCount() >= Schedules::maxSchedules)
        throw ScheduleLimitError();
    auto changed = schedules.entries;
    changed.push_back(entry);
    list.write(changed);
    schedules.entries = std::move(changed);
}

void replaceSchedule(Schedules& schedules, const ScheduleList& list, int position, const ScheduleEntry& entry)
{
    if (position < 1 || position > schedules.intSchCount())
        throw std::out_of_range("no schedule at that position");
    auto changed = schedules.entries;
    changed[static_cast<std::size_t>(position - 1)] = entry;
    list.write(changed);
    schedules.entries = std::move(changed);
}

void deleteSchedule(Schedules& schedules, const ScheduleList& list, int position)
{
    if (position < 1 || position > schedules.intSchCount())
        throw std::out_of_range("no schedule at that position");
    auto changed = schedules.entries;
    changed.erase(changed.begin() + (position - 1));
    list.write(changed);
    schedules.entries = std::move(changed);
}

} // namespace reporter
