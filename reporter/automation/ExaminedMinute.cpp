#include "reporter/automation/ExaminedMinute.h"

#include "library/LibraryPaths.h"
#include "platform/os/FileCopy.h"

#include <QDate>
#include <QFile>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

#include <unistd.h>

namespace reporter {

namespace {

constexpr qint64 minutesPerDay = 24 * 60;
const QString dateFormat = QStringLiteral("yyyy/MM/dd");
const QString timeFormat = QStringLiteral("HH:mm");
// Far more than 500 reports' names take; a file larger than that is not one the scheduler wrote.
constexpr qsizetype largestFile = 4 * 1024 * 1024;

// What makes the kept file unreadable. A QString, not an exception's C string: the line it quotes
// may hold a NUL, which would end it there.
struct Unreadable {
    QString why;
};

// Whether `line` names a job as madeJob writes it. A schedule's names hold no NUL, and the line ends
// in no blank, which an editor may add unseen.
bool isMadeJob(const QString& line)
{
    if (line == madeJob::compaction || line == madeJob::backup)
        return true;
    const QString prefix = QStringLiteral("report ");
    if (!line.startsWith(prefix) || line.contains(QChar(0)) || line.endsWith(u' ') || line.endsWith(u'\t'))
        return false;
    const QStringList fields = line.mid(prefix.size()).split(u',');
    bool isNumber = false;
    const qlonglong id = fields[0].toLongLong(&isNumber);
    return fields.size() == 3 && isNumber && QString::number(id) == fields[0] && !fields[1].isEmpty();
}

// Reads the descriptor to its end, closing it.
QByteArray readAll(int descriptor)
{
    QByteArray bytes;
    char block[8192];
    ssize_t got = 0;
    while (bytes.size() <= largestFile && (got = ::read(descriptor, block, sizeof block)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(descriptor);
            throw platform::FileError(std::strerror(error));
        }
        bytes.append(block, got);
    }
    ::close(descriptor);
    if (bytes.size() > largestFile)
        throw Unreadable{QStringLiteral("it is larger than the scheduler ever writes it")};
    return bytes;
}

KeptMinute parse(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    // An editor may have saved it with CR LF line ends.
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    lines.removeAll(QString());
    if (lines.isEmpty())
        throw Unreadable{QStringLiteral("it is empty")};
    const QString first = lines.takeFirst().trimmed();
    const QStringList fields = first.split(u' ');
    const QDate date = QDate::fromString(fields.value(0), dateFormat);
    const QTime time = QTime::fromString(fields.value(1), timeFormat);
    if (fields.size() < 2 || fields.size() > 3 || !date.isValid() || !time.isValid())
        throw Unreadable{QStringLiteral("its first line \"%1\" is not a minute").arg(first)};
    KeptMinute kept{date.toJulianDay() * minutesPerDay + time.hour() * 60 + time.minute(), {}, 0};
    if (!lines.isEmpty())
        kept.made = lines;
    if (fields.size() == 3) {
        const QString& place = fields[2];
        const bool digits = std::all_of(place.begin(), place.end(), [](QChar c) { return c.isDigit(); });
        bool isNumber = false;
        const qulonglong number = place.toULongLong(&isNumber);
        if (!digits || !isNumber || kept.made)
            throw Unreadable{QStringLiteral("\"%1\" after the minute is not a number of jobs made").arg(place)};
        kept.made = QStringList();
        kept.madeBefore = static_cast<std::size_t>(std::min<qulonglong>(number, SIZE_MAX));
    }
    for (const QString& line : lines) {
        if (!isMadeJob(line))
            throw Unreadable{QStringLiteral("its line \"%1\" is not a job made").arg(line)};
    }
    return kept;
}

} // namespace

namespace madeJob {

const QString compaction = QStringLiteral("compaction");
const QString backup = QStringLiteral("backup");

QString report(std::int64_t id, const QString& file, const QString& mailFile)
{
    // The mail field only tells how the report went out: a mail file whose name ends in a blank is
    // written without it, as the file's lines end in none.
    QString mail = mailFile;
    while (mail.endsWith(u' ') || mail.endsWith(u'\t'))
        mail.chop(1);
    return QStringLiteral("report %1,%2,%3").arg(id).arg(file, mail);
}

QString job(const QString& line)
{
    // The fields of a schedule hold no comma, and the compaction and the backup have none.
    const qsizetype mail = line.lastIndexOf(u',');
    return mail < 0 ? line : line.left(mail);
}

} // namespace madeJob

const QString ExaminedMinuteFile::fileName = QStringLiteral("ExaminedMinute.txt");
const QString ExaminedMinuteFile::setAsideSuffix = QStringLiteral(".not-a-file");

ExaminedMinuteFile::ExaminedMinuteFile(platform::FolderName settingsFolder)
    : m_settingsFolder(std::move(settingsFolder))
{
    m_kept = read();
}

QString ExaminedMinuteFile::path() const
{
    if (!m_settingsFolder)
        return {};
    const QString folder = m_settingsFolder();
    return folder.isEmpty() ? QString() : folder + u'/' + fileName;
}

std::optional<KeptMinute> ExaminedMinuteFile::read()
{
    const QString name = path();
    if (name.isEmpty())
        return std::nullopt;
    const std::filesystem::path path = library::toPath(name);
    std::error_code ignored;
    // A first start finds nothing and keeps nothing yet, also through a link to a file not made yet,
    // which the first write makes. A link that loops is no such start: the open below names it.
    if (std::filesystem::status(path, ignored).type() == std::filesystem::file_type::not_found)
        return std::nullopt;
    try {
        // A named pipe would hold open() until another program writes to it, and the start with it.
        int descriptor = -1;
        try {
            descriptor = platform::openRegularFile(path);
        } catch (const platform::FileError&) {
            const std::filesystem::file_status status = std::filesystem::status(path, ignored);
            if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
                setAside(name);
                return std::nullopt;
            }
            throw;
        }
        return parse(readAll(descriptor));
    } catch (const Unreadable& error) {
        m_notice = QStringLiteral("The scheduler cannot read %1: %2. It begins at the present minute and makes the "
                                  "jobs due in it, even those that a run before this start made")
                       .arg(name, error.why);
    } catch (const platform::FileError& error) {
        m_notice = QStringLiteral("The scheduler cannot read %1: %2. It begins at the present minute")
                       .arg(name, QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

void ExaminedMinuteFile::setAside(const QString& name)
{
    const QString aside = name + setAsideSuffix;
    QString failure;
    try {
        if (platform::renameWithoutReplacing(library::toPath(name), library::toPath(aside))) {
            m_notice = QStringLiteral("%1 is not a file: the scheduler renamed it %2 and begins at the present minute")
                           .arg(name, aside);
            return;
        }
        failure = aside + QStringLiteral(" is there already");
    } catch (const platform::FileError& error) {
        failure = QString::fromUtf8(error.what());
    }
    // Left as it is, and not written over.
    m_notice = QStringLiteral("%1 is not a file, and the scheduler cannot set it aside: %2. It keeps nothing while "
                              "this program runs, so a start within a minute whose jobs ran would run them again")
                   .arg(name, failure);
    m_settingsFolder = nullptr;
}

QString ExaminedMinuteFile::keep(const std::optional<KeptMinute>& kept)
{
    m_kept = kept;
    const QString name = path();
    if (name.isEmpty())
        return {};
    QString error;
    if (kept) {
        const QDate date = QDate::fromJulianDay(kept->minute / minutesPerDay);
        const QTime time(static_cast<int>(kept->minute % minutesPerDay / 60), static_cast<int>(kept->minute % 60));
        QStringList lines{date.toString(dateFormat) + u' ' + time.toString(timeFormat)};
        if (kept->made)
            lines += *kept->made;
        const QByteArray bytes = (lines.join(u'\n') + u'\n').toUtf8();
        try {
            platform::replaceFile(name, bytes);
        } catch (const platform::FileError& failure) {
            error = QString::fromUtf8(failure.what());
        }
    } else if (::unlink(QFile::encodeName(name).constData()) != 0 && errno != ENOENT) {
        error = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (error.isEmpty()) {
        m_keepFailed = false;
        return {};
    }
    // Told once until a write succeeds: every job keeps its progress.
    if (std::exchange(m_keepFailed, true))
        return {};
    return "The scheduler cannot keep what a restart needs in " + platform::shownPath(name) + ": " + error +
           ". A start within a minute whose jobs ran would run them again";
}

QString ExaminedMinuteFile::takeNotice()
{
    return std::exchange(m_notice, {});
}

} // namespace reporter
