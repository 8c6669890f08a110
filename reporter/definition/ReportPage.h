#pragma once
// One page of a report definition wizard, as the page store keeps it, and the two ways between a
// page and the catalogue: the rows that Finish writes for it and the page that the edit wizard
// makes from stored rows. The page holds texts as the wizard shows them ("includes", "Sum"); the
// catalogue holds the stored keywords ("like", "SUM").
#include "reporter/core/ReportCatalogue.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace reporter {

// The fixed lists of the wizards, with their stored keywords.
namespace keywords {
const QStringList& shownOperators();          // "=" ... "<>", "includes"
const QStringList& shownFunctions();          // "Sum", "Average", "Stdev", "Min", "Max", "Number of data"
const QStringList& periods();                 // "NA", "last day", ... "last month"
QString storedOperator(const QString& shown); // "includes" gives "like"; any other text stays
QString shownOperator(const QString& stored); // "like" gives "includes"; any other text stays
QString storedFunction(const QString& shown); // "" for a text that is none of the six
QString shownFunction(const QString& stored); // "" for a keyword that is none of the six
QString storedSort(int code);                 // 1 "None", 2 "ASC", 3 "DESC", else ""
int sortCode(const QString& stored);          // the reverse; 0 for any other text
inline constexpr char singleCell[] = "S";
inline constexpr char tableArea[] = "A";
inline constexpr char downThenRight[] = "DR";
inline constexpr char rightThenDown[] = "RD";
inline constexpr char noPeriod[] = "NA";
inline constexpr char singleCellTargetTo[] = "-"; // TargetArea_to of a single cell, or of an area left open
} // namespace keywords

// One axis of a table page: its role (at most one flag set), its sort code (1 "None", 2 "A -> Z",
// 3 "Z -> A", 0 none chosen), what labels it and where, and the period of its labels.
struct AxisPage {
    bool read = false;
    bool refer = false;
    bool none = false;
    int sort = 0;
    QString name;
    QString from;
    QString to;
    QString period;
    friend bool operator==(const AxisPage&, const AxisPage&) = default;
};

// A condition row as shown: data name or parameter item, operator, value.
struct ConditionTexts {
    QString dataName;
    QString equation;
    QString value;
    friend bool operator==(const ConditionTexts&, const ConditionTexts&) = default;
};

struct ReportPage {
    static constexpr int conditionCount = 7;

    QString SingleArea; // "S", "A", or "" for a page never saved
    QString WorkSheet;
    QString TargetArea_from;
    QString TargetArea_to;
    QString DataFrom;
    QString DataName;
    AxisPage x;
    AxisPage y;
    std::array<ConditionTexts, conditionCount> conditions;
    QString DataFunction; // as shown
    QString DateQuery_Data;
    QString DateQuery_Period;
    QString FillDirection; // "DR", "RD" or ""

    bool isSingleCell() const { return SingleArea == keywords::singleCell; }
    bool isTable() const { return SingleArea == keywords::tableArea; }
    friend bool operator==(const ReportPage&, const ReportPage&) = default;
};

// The two rows of one report data entry.
struct EntryRows {
    DataAreaRow area;
    QueriesRow queries;
};

// The rows that Finish writes for `page` as data number `dataNo` of report `formId`: "-" as the last
// cell of a single cell or of an area left open, the area-only fields for tables only, the shown
// keywords turned into stored ones and the condition strings built from the condition rows. Throws
// ConditionError for a condition row outside the stored form (the wizard's checks refuse it first).
EntryRows entryRows(const ReportPage& page, std::int64_t formId, std::int64_t dataNo);

// The pages of a stored definition, for the edit wizard: the k-th [DataArea] row is page k; each
// [Queries] row fills the page of its DataNo (1 to the number of pages); every keyword is shown
// again, an unknown one as empty (flags false, sort 0). `Query` and `ParameterQuery` are not read:
// they are built again from the condition rows.
std::vector<ReportPage> pagesFromDefinition(const StoredDefinition& definition);

} // namespace reporter
