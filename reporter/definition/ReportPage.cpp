#include "reporter/definition/ReportPage.h"

#include "reporter/core/ConditionString.h"

#include <optional>
#include <utility>

namespace reporter {

namespace keywords {

namespace {

// Shown and stored forms of the summary functions, in the order of the wizard's list.
const std::array<std::pair<const char*, const char*>, 6> functionPairs{{{"Sum", "SUM"},
                                                                        {"Average", "AVG"},
                                                                        {"Stdev", "SDV"},
                                                                        {"Min", "MIN"},
                                                                        {"Max", "MAX"},
                                                                        {"Number of data", "COUNT"}}};

constexpr char includesOperator[] = "includes";
constexpr char likeOperator[] = "like";

} // namespace

const QStringList& shownOperators()
{
    static const QStringList list{"=", ">", "<", ">=", "<=", "<>", includesOperator};
    return list;
}

const QStringList& shownFunctions()
{
    static const QStringList list = [] {
        QStringList names;
        for (const auto& [shown, stored] : functionPairs)
            names << shown;
        return names;
    }();
    return list;
}

const QStringList& periods()
{
    static const QStringList list{noPeriod,       "last day",  "last 3 days", "last 7 days",
                                  "last 31 days", "last week", "last month"};
    return list;
}

QString storedOperator(const QString& shown)
{
    return shown == QLatin1String(includesOperator) ? QString(likeOperator) : shown;
}

QString shownOperator(const QString& stored)
{
    return stored == QLatin1String(likeOperator) ? QString(includesOperator) : stored;
}

QString storedFunction(const QString& shown)
{
    for (const auto& [shownName, stored] : functionPairs)
        if (shown == QLatin1String(shownName))
            return stored;
    return {};
}

QString shownFunction(const QString& stored)
{
    for (const auto& [shown, storedName] : functionPairs)
        if (stored == QLatin1String(storedName))
            return shown;
    return {};
}

QString storedSort(int code)
{
    switch (code) {
    case 1:
        return "None";
    case 2:
        return "ASC";
    case 3:
        return "DESC";
    default:
        return {};
    }
}

int sortCode(const QString& stored)
{
    for (int code = 1; code <= 3; ++code)
        if (stored == storedSort(code))
            return code;
    return 0;
}

} // namespace keywords

namespace {

std::optional<QString> unlessEmpty(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> readRefer(const AxisPage& axis)
{
    if (axis.read)
        return QString("Read");
    if (axis.refer)
        return QString("Refer");
    if (axis.none)
        return QString("None");
    return std::nullopt;
}

void setReadRefer(AxisPage& axis, const QString& stored)
{
    axis.read = stored == QLatin1String("Read");
    axis.refer = stored == QLatin1String("Refer");
    axis.none = stored == QLatin1String("None");
}

} // namespace

EntryRows entryRows(const ReportPage& page, std::int64_t formId, std::int64_t dataNo)
{
    using namespace area_field;
    EntryRows rows;
    DataAreaRow& area = rows.area;
    area.formId = formId;
    area.dataNo = dataNo;
    auto set = [&area](int field, std::optional<QString> text) {
        area.fields[static_cast<std::size_t>(field)] = std::move(text);
    };

    set(SingleArea, page.SingleArea);
    set(WorkSheet, page.WorkSheet);
    set(TargetArea_from, page.TargetArea_from);
    const bool openEnded = page.TargetArea_to.isEmpty() || page.isSingleCell();
    set(TargetArea_to, openEnded ? QString(keywords::singleCellTargetTo) : page.TargetArea_to);
    set(DataFrom, page.DataFrom);
    set(DataName, page.DataName);
    if (page.isTable()) {
        set(FillDirection, unlessEmpty(page.FillDirection));
        set(ParaX_ReadRefer, readRefer(page.x));
        set(ParaX_Sort, unlessEmpty(keywords::storedSort(page.x.sort)));
        set(ParaX_Name, unlessEmpty(page.x.name));
        set(ParaX_from, unlessEmpty(page.x.from));
        set(ParaX_to, unlessEmpty(page.x.to));
        set(ParaY_ReadRefer, readRefer(page.y));
        set(ParaY_Sort, unlessEmpty(keywords::storedSort(page.y.sort)));
        set(ParaY_Name, unlessEmpty(page.y.name));
        set(ParaY_from, unlessEmpty(page.y.from));
        set(ParaY_to, unlessEmpty(page.y.to));
    }

    std::vector<ConditionRow> conditionRows;
    for (const ConditionTexts& row : page.conditions)
        conditionRows.push_back({row.dataName, keywords::storedOperator(row.equation), row.value});
    const ConditionStrings strings = buildConditionStrings(conditionRows);
    set(Query, unlessEmpty(strings.query));
    set(ParameterQuery, unlessEmpty(strings.parameterQuery));
    set(DataFunction, unlessEmpty(keywords::storedFunction(page.DataFunction)));
    if (page.isTable()) {
        set(ParaX_Period, unlessEmpty(page.x.period));
        set(ParaY_Period, unlessEmpty(page.y.period));
    }
    set(DateQuery_Data, unlessEmpty(page.DateQuery_Data));
    set(DateQuery_Period, unlessEmpty(page.DateQuery_Period));

    rows.queries.formId = formId;
    rows.queries.dataNo = dataNo;
    for (std::size_t k = 0; k < conditionRows.size(); ++k) {
        rows.queries.conditions[k] = {unlessEmpty(conditionRows[k].name), unlessEmpty(conditionRows[k].op),
                                      unlessEmpty(conditionRows[k].value)};
    }
    return rows;
}

std::vector<ReportPage> pagesFromDefinition(const StoredDefinition& definition)
{
    using namespace area_field;
    std::vector<ReportPage> pages;
    for (const DataAreaRow& row : definition.areas) {
        ReportPage page;
        page.SingleArea = row.text(SingleArea);
        page.WorkSheet = row.text(WorkSheet);
        page.TargetArea_from = row.text(TargetArea_from);
        page.TargetArea_to = row.text(TargetArea_to);
        page.DataFrom = row.text(DataFrom);
        page.DataName = row.text(DataName);
        page.FillDirection = row.text(FillDirection);
        setReadRefer(page.x, row.text(ParaX_ReadRefer));
        page.x.sort = keywords::sortCode(row.text(ParaX_Sort));
        page.x.name = row.text(ParaX_Name);
        page.x.from = row.text(ParaX_from);
        page.x.to = row.text(ParaX_to);
        page.x.period = row.text(ParaX_Period);
        setReadRefer(page.y, row.text(ParaY_ReadRefer));
        page.y.sort = keywords::sortCode(row.text(ParaY_Sort));
        page.y.name = row.text(ParaY_Name);
        page.y.from = row.text(ParaY_from);
        page.y.to = row.text(ParaY_to);
        page.y.period = row.text(ParaY_Period);
        page.DataFunction = keywords::shownFunction(row.text(DataFunction));
        page.DateQuery_Data = row.text(DateQuery_Data);
        page.DateQuery_Period = row.text(DateQuery_Period);
        pages.push_back(std::move(page));
    }
    const std::size_t count = pages.size();
    std::size_t taken = 0;
    for (const QueriesRow& row : definition.queries) {
        if (taken++ == count)
            break;
        if (row.dataNo < 1 || row.dataNo > static_cast<std::int64_t>(count))
            continue;
        ReportPage& page = pages[static_cast<std::size_t>(row.dataNo - 1)];
        for (std::size_t k = 0; k < row.conditions.size(); ++k) {
            const QueriesRow::Condition& condition = row.conditions[k];
            page.conditions[k] = {condition.dataName.value_or(QString()),
                                  keywords::shownOperator(condition.equation.value_or(QString())),
                                  condition.value.value_or(QString())};
        }
    }
    return pages;
}

} // namespace reporter
