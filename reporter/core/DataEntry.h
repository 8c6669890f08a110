#pragma once
// One report data entry: a [DataArea] row of report.mdb, which names the worksheet and target cells
// of the report form that receive the values of one data name of one data form, with its
// conditions, periods, axes, sort orders and summary function. A Null field reads as "".
#include "platform/db/Database.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace reporter {

struct DataEntry {
    std::int64_t intDataNo = 0;
    QString strSingleArea;
    QString strWorkSheet;
    QString strTargetArea_from;
    QString strTargetArea_to;
    QString strDataFrom;
    QString strDataName;
    QString strDataFunction;
    QString strFillDirection;
    QString strParaX_Name, strParaX_ReadRefer, strParaX_Sort, strParaX_from, strParaX_to, strParaX_Period;
    QString strParaY_Name, strParaY_ReadRefer, strParaY_Sort, strParaY_from, strParaY_to, strParaY_Period;
    QString strQuery;          // the stored conditions on data names
    QString strParameterQuery; // the stored conditions on parameter columns
    QString strDateQuery_Data;
    QString strDateQuery_Period;
};

// The data entries of report `reportId`, in [DataNo] order.
std::vector<DataEntry> loadDataEntries(platform::Database& report, std::int64_t reportId);

} // namespace reporter
