#pragma once
// The fill of one report data entry into the open report form: the axis labels of a "Read" axis,
// then the plain area or the axis table that the entry's axis modes ask for. The entry's conditions
// are worked out once, and each area's values are read in one pass over the datafile, grouped by
// the target cells they belong to.
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/workbook/Workbook.h"
#include "reporter/core/Comparison.h"
#include "reporter/core/DataEntry.h"

#include <QDate>
#include <QString>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace reporter {

// A fault of one data entry (a malformed cell reference or condition string, a missing worksheet or
// datafile): the entry is skipped with a message that names it, and the run goes on.
class EntryFault : public std::runtime_error {
public:
    explicit EntryFault(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Which fill an entry gets, by its two axis modes (exact, case-sensitive).
enum class AreaFill { TableXY, TableX, TableY, Plain, None };
AreaFill areaFillFor(const QString& strParaX_ReadRefer, const QString& strParaY_ReadRefer);

// The scratch tables of a report run, [TempTable], [TempTableX] and [TempTableY], made as TEMP tables
// of the run's own connection: the datafile stays read-only and two runs never mix their rows.
void createScratchTables(platform::Database& datafile);

// The messages of the summary functions over a value that is no number.
QString plainFunctionMessage();
QString tableFunctionMessage();

class EntryFill {
public:
    // `sheet` is the entry's worksheet of `workbook`; `today` dates the periods.
    EntryFill(platform::Database& datafile, platform::Workbook& workbook, std::string sheet, const DataEntry& entry,
              platform::Dialogs& messages, const QDate& today);

    // The axis labels of a "Read" axis, then the one fill of the dispatch table.
    void FillDataArea();

    void FillAxisLabelsX();
    void FillAxisLabelsY();
    void FillPlainArea();
    void FillTableXY();
    void FillTableX();
    void FillTableY();

private:
    struct Axis;
    struct ValueRow;
    struct Table;
    struct LabelLookup;
    enum class Side { X, Y };
    enum class RowOrder { Stored, ImportOrder, NewestFirst };

    void FillAxisLabels(Side side);
    void checkTargetsWritable(AreaFill fill);
    using ImportConditions = std::vector<std::pair<QString, Comparisons>>; // data name -> its conditions
    void prepareConditions();
    ImportConditions sortQueryConditions();
    void prepareParameterConditions();
    Axis readAxis(Side side);
    void fillTable(bool useX, bool useY);
    std::optional<Table> layOutTable(bool useX, bool useY);
    void tallyValues(Table& table);
    void writeCrossings(Table& table);
    template <typename Visit> void readValueRows(RowOrder order, std::vector<int> parameters, Visit&& visit);
    std::string qualifyingImports() const;
    template <typename Offer> void offerValuesAsStored(const std::string& columns, Offer&& offer);
    template <typename Offer> void offerValuesByImport(RowOrder order, const std::string& columns, Offer&& offer);
    bool passesParameters(const ValueRow& row) const;
    bool selected(QStringView data) const;
    bool qualifies(QStringView data) const;
    void write(std::int32_t columnCode, std::int32_t row, platform::CellValue value);
    platform::CellValue labelValue(std::int32_t columnCode, std::int32_t row, const std::string& label);
    std::string labelText(const platform::Sheet& sheet, std::int32_t columnCode, std::int32_t row) const;
    QString entryName() const;

    platform::Database& m_datafile;
    platform::Workbook& m_workbook;
    std::string m_sheet;
    const DataEntry& m_entry;
    platform::Dialogs& m_messages;
    QDate m_today;

    // The entry's conditions, worked out once.
    bool m_conditionsReady = false;
    bool blnHasQuery = false;          // the entry's condition sets are in [TempTable] and the values join it
    Comparisons m_ownConditions;       // on the entry's own data name
    Comparisons m_parameterConditions; // on parameter columns, period conditions included
    std::vector<int> m_parameterConditionColumns; // the parameter column of each, by index

    // The labels that the entry's "Read" axes wrote: (column code, row) -> the stored text written.
    std::map<std::pair<std::int32_t, std::int32_t>, std::string> m_writtenLabels;
};

} // namespace reporter
