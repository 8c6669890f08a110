#pragma once
// The schedule list file ScheduledReports.txt in the settings folder: one record per line, six
// fields joined by "," (report file, frequency, day, time, report ID, email option file), every line
// ending with CR LF; read with CR LF or LF, each field as an item of a sequential file (its leading
// blanks skipped).
#include "reporter/core/Module1.h"

#include <QString>

#include <stdexcept>
#include <vector>

namespace reporter {

class ScheduleListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScheduleList {
public:
    static constexpr char fileName[] = "ScheduledReports.txt";

    explicit ScheduleList(const QString& settingsFolder);

    const QString& path() const { return m_path; }
    bool exists() const;

    // Every line as one entry, in file order; an empty list when the file is missing. A line that
    // is not a schedule is kept as an invalid entry. Throws ScheduleListError when the file exists
    // but cannot be read.
    std::vector<ScheduleEntry> read() const;
    // Replaces the file with `entries` as a whole, through a temporary name and a rename, so a
    // failed write leaves the old file. Throws ScheduleListError naming the file.
    void write(const std::vector<ScheduleEntry>& entries) const;

    // One line of the file, without its line end, as an entry.
    static ScheduleEntry parseRecord(const QString& line);
    // The line of an entry, without its line end; an invalid entry gives the line it was read from.
    static QString record(const ScheduleEntry& entry);
    // False for a field value that a record cannot hold: a comma or a line break would split it.
    static bool storable(const QString& field);

private:
    QString m_path;
};

// Changes of the schedule list. Each writes the file first and changes `module` only when the
// write succeeded, so that file and list never part; a failed write throws ScheduleListError.
// Positions count from 1, as the schedule windows show them.
class ScheduleLimitError : public std::runtime_error {
public:
    ScheduleLimitError();
};
// Throws ScheduleLimitError when the list already holds Module1::maxSchedules.
void addSchedule(Module1& module, const ScheduleList& list, const ScheduleEntry& entry);
void replaceSchedule(Module1& module, const ScheduleList& list, int position, const ScheduleEntry& entry);
void deleteSchedule(Module1& module, const ScheduleList& list, int position);

} // namespace reporter
