#include "reporter/automation/ScheduleGrid.h"

#include "platform/ui/WholeTexts.h"
#include "reporter/core/ScheduleRules.h"

#include <QHeaderView>
#include <QTableWidget>

namespace reporter {

namespace {

// The column widths of the schedule grids, 900, 2800, 1500, 1100 and 1100 twips at 15 twips per pixel.
constexpr std::array<int, 5> columnWidths{60, 187, 100, 73, 73};

const QString notValid = QStringLiteral("Not valid");

} // namespace

ScheduleRow scheduleRow(const ScheduleEntry& entry, const std::vector<RegisteredReport>* reports)
{
    const QString fault = scheduleFaults(entry, reports).join(u'\n');
    if (!entry.blnValid)
        return {{QString(), entry.strRecord, notValid, QString(), QString()}, fault};
    return {{QString::number(entry.intID), entry.strFileName, fault.isEmpty() ? scheduledText(entry) : notValid,
             entry.strTime, entry.strMailFile.isEmpty() ? QStringLiteral("No") : QStringLiteral("Yes")},
            fault};
}

void setUpScheduleGrid(QTableWidget* grid)
{
    grid->setColumnCount(static_cast<int>(scheduleGridHeaders.size()));
    grid->setHorizontalHeaderLabels(scheduleGridHeaders);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    for (std::size_t column = 0; column < columnWidths.size(); ++column)
        grid->setColumnWidth(static_cast<int>(column), columnWidths[column]);
}

void fillScheduleGrid(QTableWidget* grid, const Module1& module)
{
    grid->clearContents();
    grid->setRowCount(module.schedules.intSchGridRows() - 1);
    for (int row = 0; row < module.schedules.intSchCount(); ++row) {
        const ScheduleRow texts =
            scheduleRow(module.schedules.entries[static_cast<std::size_t>(row)], knownReports(module));
        for (int column = 0; column < static_cast<int>(texts.cells.size()); ++column) {
            auto* item = new QTableWidgetItem(texts.cells[static_cast<std::size_t>(column)]);
            item->setToolTip(texts.fault);
            item->setTextAlignment(column == 1 ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignHCenter | Qt::AlignTop);
            grid->setItem(row, column, item);
        }
    }
    platform::widenColumnsToContents(grid);
}

} // namespace reporter
