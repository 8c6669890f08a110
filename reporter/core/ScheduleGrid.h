#pragma once
// The schedule grid of the main window and of the schedule list window: five columns under one
// header row, one row per schedule in list order, and empty rows below the last one.
#include "reporter/core/Module1.h"

#include <QString>
#include <QStringList>

#include <array>

class QTableWidget;

namespace reporter {

inline const QStringList scheduleGridHeaders{"Report ID", "Report file", "Scheduled", "Time to run", "Send Mail"};

// The texts of one schedule's row: "Every week (Mon)" for a schedule with a day, "Yes" or "No" for
// its mail. A record that is not a schedule shows its line as read, marked as not valid.
std::array<QString, 5> scheduleRow(const ScheduleEntry& entry);

// Makes `grid` a schedule grid (columns, header, widths); called once per grid.
void setUpScheduleGrid(QTableWidget* grid);
// Empties every cell, sets the rows (intSchGridRows counts the header row too, so nine empty rows
// follow the last schedule) and writes one row per schedule.
void fillScheduleGrid(QTableWidget* grid, const Module1& module);

} // namespace reporter
