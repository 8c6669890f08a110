#pragma once
// The schedule grid of the main window and of the schedule list window: five columns under one
// header row, one row per schedule in list order, and empty rows below the last one.
#include "reporter/core/Module1.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QTableWidget;

namespace reporter {

inline const QStringList scheduleGridHeaders{"Report ID", "Report file", "Scheduled", "Time to run", "Send Mail"};

struct ScheduleRow {
    std::array<QString, 5> cells;
    QString fault; // why the schedule can never run, one reason a line; "" when it can
};

// How a schedule runs: its frequency, with its day where it has one, as in "Every week (Mon)".
QString scheduledText(const ScheduleEntry& entry);

// The row of one schedule: "Every week (Mon)" for a schedule with a day, "Yes" or "No" for its
// mail. A schedule that can never run shows "Not valid" under "Scheduled" and says why in `fault`;
// a record that is not a schedule at all shows its line as read. `reports` as scheduleFaults takes it.
ScheduleRow scheduleRow(const ScheduleEntry& entry, const std::vector<RegisteredReport>* reports);

// Makes `grid` a schedule grid (columns, header, widths); called once per grid.
void setUpScheduleGrid(QTableWidget* grid);
// Empties every cell, sets the rows (intSchGridRows counts the header row too, so nine empty rows
// follow the last schedule) and writes one row per schedule, each cell of a schedule that can
// never run telling why in its tooltip.
void fillScheduleGrid(QTableWidget* grid, const Module1& module);

} // namespace reporter
