#pragma once
// What the scheduler keeps in the settings folder for a restart, ExaminedMinute.txt: the latest minute
// whose jobs ran and, until all of them were made, the jobs of it made so far, known by what they are,
// so that a list changed in between neither repeats a made job nor skips one that is due. One value,
// read once and then written after each job, through a temporary name and a rename; what is in memory
// is what the file holds, or what it is to hold when a write failed.
//
// The file: the minute as the local clock shows it, "yyyy/MM/dd HH:mm", on a line of its own once all
// of its jobs were made; while they run, each job made follows on a line of its own, as madeJob
// writes it. The minute is a wall-clock reading, so a minute that the clock shows twice is kept as
// one, as it is examined. A file of the earlier layout holds, while the jobs run, the place in the
// list of the first job not made after the minute ("yyyy/MM/dd HH:mm N").
#include "platform/os/Folders.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace reporter {

// The line that names a job made: "compaction", "backup", or a report's
// "report <ID>,<file>,<email option file>", with the mail file it had then ("" for none). Which job a
// line names leaves the mail out: a report's mail is how it went out, not which job it is, so a mail
// box ticked or unticked in the report's minute does not make it again, and a line written while the
// mail was still part of the job counts whatever the mail is now.
namespace madeJob {
extern const QString compaction;
extern const QString backup;
QString report(std::int64_t id, const QString& file, const QString& mailFile);
// The job that `line` names: a report's line without its mail field, "report 26,A.xlsx".
QString job(const QString& line);
} // namespace madeJob

struct KeptMinute {
    qint64 minute = 0; // minutes of the local clock since the start of Julian day 0
    // While the minute's jobs run, those made, each by its madeJob line, as often as it was made;
    // nothing once all were made.
    std::optional<QStringList> made;
    // Read from a file of the earlier layout, never written: the jobs before this place in the list
    // were made (with `made` empty).
    std::size_t madeBefore = 0;

    bool operator==(const KeptMinute&) const = default;
};

class ExaminedMinuteFile {
public:
    static const QString fileName;
    // Where a kept file that is not a file goes, beside it.
    static const QString setAsideSuffix;

    // Reads what the folder that `settingsFolder` names keeps, and writes there, asking for its name
    // at each use; no folder keeps nothing. A kept file that is not a file is renamed aside; one that
    // cannot be read, or holds a line that is no minute or no madeJob line, keeps nothing. Both are
    // told through takeNotice().
    explicit ExaminedMinuteFile(platform::FolderName settingsFolder);

    // "" when nothing is kept.
    QString path() const;
    const std::optional<KeptMinute>& kept() const { return m_kept; }
    // Puts `kept` in the file in place of what it held, or removes the file for nothing. What a
    // restart is to find stays in memory whether or not the file takes it, as a later write may.
    // Returns what the user must be told of a failure, once until a write succeeds; else "".
    QString keep(const std::optional<KeptMinute>& kept);
    // What reading found that the user must be told, once; "" when nothing.
    QString takeNotice();

private:
    std::optional<KeptMinute> read();
    void setAside(const QString& name);

    platform::FolderName m_settingsFolder; // empty: nothing is kept
    std::optional<KeptMinute> m_kept;
    bool m_keepFailed = false; // the last write failed and was told
    QString m_notice;
};

} // namespace reporter
