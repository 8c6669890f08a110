/*
 * Turns the stored rows of one report into DataEntry values: one query picks the rows by report
 * id, and each row is copied field by field through a small text helper. The texts are carried
 * over as stored; cell references, axis modes, conditions and periods are interpreted later, when
 * EntryFill works on an entry.
 */
#include "reporter/core/DataEntry.h"

namespace reporter {

namespace {

QString field(const platform::Statement& row, const char* name)
{
    return QString::fromStdString(row.text(name));
}

} // namespace

std::vector<DataEntry> loadDataEntries(platform::Database& report, std::int64_t reportId)
{
    // Columns are read by name below, so their order in the table does not matter, but a renamed
    // column must be changed here too. Rows that share a DataNo come in no fixed order.
    platform::Statement rows = report.prepare("SELECT * FROM [DataArea] WHERE [FormID]=? ORDER BY [DataNo] ASC");
    rows.bind(1, reportId);
    std::vector<DataEntry> entries;
    while (rows.step()) {
        // Fresh for each row, as the previous entry was moved into the vector.
        DataEntry e;
        e.intDataNo = rows.integer("DataNo");
        e.strSingleArea = field(rows, "SingleArea");
        e.strWorkSheet = field(rows, "WorkSheet");
        e.strTargetArea_from = field(rows, "TargetArea_from");
        e.strTargetArea_to = field(rows, "TargetArea_to");
        e.strDataFrom = field(rows, "DataFrom");
        e.strDataName = field(rows, "DataName");
        e.strDataFunction = field(rows, "DataFunction");
        e.strFillDirection = field(rows, "FillDirection");
        e.strParaX_Name = field(rows, "ParaX_Name");
        e.strParaX_ReadRefer = field(rows, "ParaX_ReadRefer");
        e.strParaX_Sort = field(rows, "ParaX_Sort");
        e.strParaX_from = field(rows, "ParaX_from");
        e.strParaX_to = field(rows, "ParaX_to");
        e.strParaX_Period = field(rows, "ParaX_Period");
        e.strParaY_Name = field(rows, "ParaY_Name");
        e.strParaY_ReadRefer = field(rows, "ParaY_ReadRefer");
        e.strParaY_Sort = field(rows, "ParaY_Sort");
        e.strParaY_from = field(rows, "ParaY_from");
        e.strParaY_to = field(rows, "ParaY_to");
        e.strParaY_Period = field(rows, "ParaY_Period");
        e.strQuery = field(rows, "Query");
        e.strParameterQuery = field(rows, "ParameterQuery");
        e.strDateQuery_Data = field(rows, "DateQuery_Data");
        e.strDateQuery_Period = field(rows, "DateQuery_Period");
        entries.push_back(std::move(e));
    }
    return entries;
}

} // namespace reporter
