#pragma once
// The rules of the two windows of a manual report run, without widgets: which registered report a
// name in the report chooser stands for, which data entries the period window lists and which of
// their period cells can be edited, and which texts are periods that can be applied.
#include "reporter/core/DataEntry.h"
#include "reporter/core/Module1.h"
#include "reporter/core/ReportRun.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace reporter {

// ---- The report chooser

// The names the chooser lists: the registered reports in list order, a name registered twice
// twice, up to the first empty name.
QStringList chooserNames(const Module1& module);

// The registered report that the chooser's text stands for: the picked list position while the
// text is still that item's name (so each of two equal names keeps its own ID), otherwise the first
// listed name equal to the text without regard to case. Nothing for an empty or unknown name.
std::optional<std::size_t> chosenReport(const Module1& module, const QString& text, int pickedPosition);

// The run request for registered report `index`; throws as reportRequest does.
ReportRequest chosenRequest(const Module1& module, std::size_t index);

// ---- The period window

// The grid's columns; the three period columns are the ones a user can edit.
inline const QStringList periodGridHeaders{"WorkSheet",   "from",          "to",          "DataName",     "Data period",
                                           "X axis data", "X axis period", "Y axis data", "Y axis period"};
constexpr int dataPeriodColumn = 4;
constexpr int xPeriodColumn = 6;
constexpr int yPeriodColumn = 8;

// The periods the window offers, in its list's order.
inline const QStringList periodChoices{"NA",           "last day",  "last 3 days", "last 7 days",
                                       "last 31 days", "last week", "last month",  "specific date"};

// A period cell can be edited when the entry has that period: not empty and not "NA".
bool hasPeriod(const QString& period);

// One listed data entry: its index in the run table, its nine cells, and which cells can be edited.
struct PeriodRow {
    std::size_t entry = 0;
    std::array<QString, 9> texts;
    std::array<bool, 9> editable{};
};

// The data entries of a run table that have at least one period, in run-table order, and the
// periods applied back to their entries. Grid rows count from 1: row 0 is the header.
class PeriodTable {
public:
    explicit PeriodTable(std::vector<DataEntry>& runTable);

    const std::vector<PeriodRow>& rows() const { return m_rows; }
    // Whether the cell at grid row `row` (from 1) and `column` is an editable period cell. A cell
    // stays editable after a period was applied to it, "NA" included, so that it can be changed again.
    bool editable(int row, int column) const;
    // Writes `period` into the run-table entry of an editable cell and into the row's text; false
    // (and nothing written) for any other cell.
    bool apply(int row, int column, const QString& period);

private:
    std::vector<DataEntry>& m_runTable;
    std::vector<PeriodRow> m_rows;
};

// "specific date=yyyy/mm/dd:yyyy/mm/dd" for the two dates.
QString specificDatePeriod(const QDate& first, const QDate& last);

// The period that "Apply" writes for the period list's text: "specific date" takes the two dates;
// a keyword of the list, or a specific-date period typed whole with two readable dates, stands as it
// is. Nothing for any other text, which would silently select no period at all.
std::optional<QString> periodToApply(const QString& text, const QDate& first, const QDate& last);

// The message for a text that is no period.
QString notAPeriodMessage(const QString& text);

} // namespace reporter
